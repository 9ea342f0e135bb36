/*
 * Checks the output record as plain bytes, with no output object around it: its defaults, its
 * validity rules and its conversion to network order. Most tests start from Defaults, which has
 * InitOutputRecord write over a patterned buffer, then change fields and look at the result. The
 * last test covers the text helpers that read and write the record's UTF-16 fields.
 */
#include "service/records/output_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "service/store/byte_order.h"

namespace {

// The buffer is filled with 0xCD first, so a byte that InitOutputRecord leaves unwritten shows up
// as 0xCD instead of passing for a zero default.
sOutput Defaults(int number, std::uint8_t deviceType) {
    sOutput output;
    std::memset(&output, 0xCD, sizeof(output));
    InitOutputRecord(output, number, deviceType);
    return output;
}

TEST(OutputRecord_Defaults, NameAndGainPerUnitType) {
    struct Case {
        std::uint8_t deviceType;
        int number;
        std::u16string name;
        std::int16_t gain;
    };

    // Device type and number decide together: output 9 is a speaker on type 3 but not on 13, and
    // output 13 the other way round.
    const Case cases[] = {
        {3, 9, u"Speaker", -1000},    // the Merq's loudspeaker output
        {13, 13, u"Speaker", -1000},  // the Sarn's
        {1, 9, u"Output 9", 0},       // the Jyr has none
        {3, 1, u"Output 1", 0},
        {13, 9, u"Output 9", 0},
        {3, 13, u"Output 13", 0},
        {16, 12, u"Output 12", 0},
    };
    for (const Case& c : cases) {
        const sOutput output = Defaults(c.number, c.deviceType);
        const std::string label = std::to_string(c.deviceType) + "/" + std::to_string(c.number);
        EXPECT_EQ(channel_record::GetText(output.head.name, 17), c.name) << label;
        // The unary plus turns the packed field into a temporary int, since the macro takes its
        // arguments by reference and the field may be unaligned. It also prints byte fields as
        // numbers.
        EXPECT_EQ(+output.head.gain, c.gain) << label;
        EXPECT_EQ(+output.head.size, 190u) << label;
        EXPECT_EQ(+output.head.mute, 0) << label;
        EXPECT_EQ(+output.head.maxGain, 2000) << label;
        EXPECT_EQ(+output.head.minGain, -6500) << label;
        EXPECT_EQ(+output.nom, 1) << label;
        EXPECT_TRUE(IsValidOutputRecord(output)) << label;
    }
}

TEST(OutputRecord_Defaults, SubRecordAndUnusedNameCharactersZero) {
    const sOutput output = Defaults(2, 1);
    sIOSubRecord zero;
    InitIOSubRecord(zero);
    EXPECT_EQ(std::memcmp(&output.io, &zero, sizeof(zero)), 0);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&output);
    // The name starts after the 4-byte size, and "Output 2" takes 8 two-byte characters, so the
    // unused part runs from byte 20 up to the mute byte at 38.
    for (std::size_t i = 4 + 2 * 8; i < 38; ++i) {
        EXPECT_EQ(bytes[i], 0) << i;
    }
}

TEST(OutputRecord_Validity, EachRule) {
    struct Case {
        const char* name;
        std::function<void(sOutput&)> change;
        bool valid;
    };

    const Case cases[] = {
        {"defaults", [](sOutput&) {}, true},
        {"longer record", [](sOutput& o) { o.head.size = 200; }, true},
        {"short size", [](sOutput& o) { o.head.size = 189; }, false},
        {"mute on", [](sOutput& o) { o.head.mute = 1; }, true},
        {"mute toggle", [](sOutput& o) { o.head.mute = 2; }, false},
        {"NOM toggle", [](sOutput& o) { o.nom = 2; }, false},
        {"gain at 20 dB", [](sOutput& o) { o.head.gain = 2000; }, true},
        {"gain above 20 dB", [](sOutput& o) { o.head.gain = 2001; }, false},
        {"gain below -65 dB", [](sOutput& o) { o.head.gain = -6501; }, false},
        {"gain outside the limits",
         [](sOutput& o) {
             // Validity holds the gain to the fixed range of -6500 to 2000 only, so 1000 passes
             // although the record's own maximum is 0.
             o.head.maxGain = 0;
             o.head.gain = 1000;
         },
         true},
        {"max above 20 dB", [](sOutput& o) { o.head.maxGain = 2001; }, false},
        {"min below -65 dB", [](sOutput& o) { o.head.minGain = -6501; }, false},
        {"max equal to min",
         [](sOutput& o) {
             // Only a maximum below the minimum is refused; equal limits are valid.
             o.head.maxGain = 500;
             o.head.minGain = 500;
         },
         true},
        {"max below min",
         [](sOutput& o) {
             o.head.maxGain = -100;
             o.head.minGain = 100;
         },
         false},
        {"any attached-device bytes",
         [](sOutput& o) { std::memset(&o.io, 0xFF, sizeof(o.io)); },
         true},
    };
    for (const Case& c : cases) {
        sOutput output = Defaults(1, 3);
        c.change(output);
        EXPECT_EQ(IsValidOutputRecord(output), c.valid) << c.name;
    }
}

TEST(OutputRecord_Swap, NetworkOrderAtTheRecordsOffsets) {
    sOutput output = Defaults(9, 3);
    output.head.maxGain = 1200;
    output.head.minGain = -3000;
    output.io.extType = 7;
    output.io.extSubType = 4;
    channel_record::SetText(output.io.extName, 17, u"Amp");
    channel_record::SetText(output.io.extSerialNo, 20, u"SN-0123456789012345");
    // Kept in host order to show at the end that a second swap undoes the first.
    const sOutput host = output;
    SwapOutputRecord(output);

    const auto* wire = reinterpret_cast<const std::uint8_t*>(&output);
    EXPECT_EQ(byte_order::LoadBe32(wire + 0), 190u);
    // Output 9 of device type 3 has the default name "Speaker", whose characters are swapped one
    // by one and keep their order.
    EXPECT_EQ(byte_order::LoadBe16(wire + 4), u'S');
    EXPECT_EQ(byte_order::LoadBe16(wire + 6), u'p');
    // Mute is a single byte, so it needs no swap, and it pushes the gain to the odd offset 39.
    EXPECT_EQ(wire[38], 0);
    EXPECT_EQ(static_cast<std::int16_t>(byte_order::LoadBe16(wire + 39)), -1000);
    EXPECT_EQ(static_cast<std::int16_t>(byte_order::LoadBe16(wire + 41)), 1200);
    EXPECT_EQ(static_cast<std::int16_t>(byte_order::LoadBe16(wire + 43)), -3000);
    EXPECT_EQ(wire[45], 7);
    EXPECT_EQ(wire[46], 4);
    EXPECT_EQ(byte_order::LoadBe16(wire + 47), u'A');
    EXPECT_EQ(byte_order::LoadBe16(wire + 51), u'p');
    EXPECT_EQ(byte_order::LoadBe16(wire + 53), 0);
    EXPECT_EQ(byte_order::LoadBe16(wire + 149), u'S');
    // The serial number fills all 19 characters: the last one is at 149 + 36 = 185, its zero at
    // 187, and the NOM byte follows at 189.
    EXPECT_EQ(byte_order::LoadBe16(wire + 149 + 2 * 18), u'5');
    EXPECT_EQ(wire[189], 1);

    SwapOutputRecord(output);
    EXPECT_EQ(std::memcmp(&output, &host, sizeof(host)), 0);
}

TEST(ChannelRecord_Text, UnalignedFieldsReadAndWrittenBytewise) {
    sIOSubRecord sub;
    InitIOSubRecord(sub);
    EXPECT_TRUE(channel_record::SetText(sub.extModel, 17, u"Model X"));
    // SetText returns whether the stored text changed, so the same text again gives false.
    EXPECT_FALSE(channel_record::SetText(sub.extModel, 17, u"Model X"));
    EXPECT_EQ(channel_record::GetText(sub.extModel, 17), u"Model X");
    // Longer than the field: cut to 16 characters and a zero.
    EXPECT_TRUE(channel_record::SetText(sub.extModel, 17, u"abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(channel_record::GetText(sub.extModel, 17), u"abcdefghijklmnop");
    // The comparison is made after the cut: the first 16 characters equal the stored ones, so
    // nothing changes.
    EXPECT_FALSE(channel_record::SetText(sub.extModel, 17, u"abcdefghijklmnopXYZ"));
    EXPECT_TRUE(channel_record::SetText(sub.extModel, 17, u""));
    EXPECT_EQ(channel_record::GetText(sub.extModel, 17), u"");
    EXPECT_EQ(channel_record::GetText(sub.extManufacturer, 17), u"");
}

}  // namespace
