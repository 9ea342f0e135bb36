/*
 * Pins the conversion between command lines, CQVXTextPacket and binary packets. Text enters
 * through Parse or SetArgText, ToBinPacket turns it into argument words and Serialize into wire
 * bytes; the way back is Parse on the bytes, FromBinPacket and Format. The round trip tests
 * compare both ends, while the table tests fix the rules for single fields: address letters by
 * group, device characters, and the range and spelling of each argument kind. SetArgText stores
 * text unjudged, so bad values show up only when they are read, validated or converted.
 */
#include "service/codec/text_packet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "service/codec/arg_text.h"
#include "service/codec/bin_packet.h"
#include "service/codec/cmd_table.h"
#include "tests/support/known_frames.h"
#include "tests/support/packet_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace Cmd = packet_test::Cmd;
using packet_test::Frame;

struct RoundTrip {
    const char* line;
    Bytes wire;
};

// Text to binary: the wire bytes; binary back to text: the same line.
TEST(TextPacket_RoundTrip, LinesToWireAndBack) {
    // In the GAIN and MUTE rows the word holds channel, group and a 16 bit value: "1 O 1.50" gives
    // 0x01, 0x02 and 150 hundredths, 0x0096. FILTER spreads over three words: 1000.00 is 100000 or
    // 0x000186A0, and -3.50 and 0.70 share the last as 0xFEA2 and 0x0046.
    const RoundTrip cases[] = {
        {"#30 GAIN 3 M -12.00 A", test::GainMicThreeFrame()},
        {"#30 GAIN 1 O 1.50 R", Frame(Cmd::kGain, {0x01020096}, {.flags = 0})},
        {"#30 MUTE 2 O 2", Frame(Cmd::kMute, {0x02020002})},
        {"#30 MUTE * M 1", Frame(Cmd::kMute, {0xFF030001})},
        {"#30 FILTER 1 M 3 4 1000.00 -3.50 0.70",
         Frame(Cmd::kFilter, {0x01030304, 0x000186A0, 0xFEA20046})},
        {"#30 MTRX 1 M 2 O 1", Frame(Cmd::kMtrx, {0x01030202, 1})},
        {"#30 MTRX B P O E 0", Frame(Cmd::kMtrx, {0x02050106, 0})},
        {"#A1 DIAL 1 5551234",
         Frame(Cmd::kDial,
               {0x01110000, 0x35353531, 0x32333400, 0, 0, 0, 0, 0, 0, 0, 0, 0},
               {.deviceType = 10, .deviceId = 1})},
        {"#30 PRESET 4 1", Frame(Cmd::kPreset, {0x040D0001})},
        {"#** MUTE 255 C 0", Frame(Cmd::kMute, {0xFF0E0000}, {.deviceType = 255, .deviceId = 255})},
    };
    for (const RoundTrip& c : cases) {
        CQVXTextPacket text;
        ASSERT_TRUE(text.Parse(c.line)) << c.line;
        CQVXBinPacket packet;
        ASSERT_TRUE(text.ToBinPacket(&packet)) << c.line;
        EXPECT_EQ(packet.Serialize(), c.wire) << c.line;

        CQVXBinPacket received;
        // The way back starts from the expected bytes and not from the packet made above, so each
        // direction is judged on its own.
        ASSERT_TRUE(received.Parse(c.wire.data(), c.wire.size(), true, false)) << c.line;
        CQVXTextPacket back;
        ASSERT_TRUE(back.FromBinPacket(&received, true)) << c.line;
        std::string expected = c.line;
        if (expected == "#** MUTE 255 C 0") {
            expected = "#** MUTE -1 C 0";  // channel 255 of the macros is written as -1
        }
        EXPECT_EQ(back.Format(), expected) << c.line;
    }
}

TEST(TextPacket_RoundTrip, PutGetLineNamesChannelAndGroupOnly) {
    // The last two values leave no trace in the line, so a block packet cannot be rebuilt from its
    // text.
    auto query = CreateBlockQueryPacket(2, 9, 1, 1);
    query->SetDeviceId(3);
    CQVXTextPacket text;
    ASSERT_TRUE(text.FromBinPacket(query.get(), true));
    EXPECT_EQ(text.Format(), "#33 PUTGET 2 U");
}

TEST(TextPacket_ToggleArg, BinaryPacketReadsAndWritesItsToggleThroughText) {
    CQVXTextPacket text;
    ASSERT_TRUE(text.Parse("#30 MUTE 4 L 2"));
    CQVXBinPacket packet;
    ASSERT_TRUE(text.ToBinPacket(&packet));
    EXPECT_TRUE(packet.IsToggleArg(0));
    EXPECT_EQ(packet.GetToggleArg(), 2);
    packet.SaveToggleArg();
    packet.SetToggleArg(0);
    EXPECT_EQ(packet.GetArg(0), 0x04070000u);
    // -1 is what GetToggleArg gives for a packet without a toggle, and writing it changes nothing,
    // so such an answer can be handed straight back.
    packet.SetToggleArg(-1);
    EXPECT_EQ(packet.GetArg(0), 0x04070000u);
    packet.RestoreToggleArg(true);
    EXPECT_EQ(packet.GetArg(0), 0x04070002u);
    packet.SetToggleArg(1);
    packet.RestoreToggleArg(false);  // forgotten: nothing to restore
    EXPECT_EQ(packet.GetArg(0), 0x04070001u);

    CQVXBinPacket preset;
    ASSERT_TRUE(preset.SetCommand(Cmd::kPreset));
    EXPECT_TRUE(preset.IsToggleArg(0));  // one address descriptor for a fixed group
    auto gain = CreateSetPacket(Cmd::kGain, 0);
    EXPECT_FALSE(gain->IsToggleArg(0));
    EXPECT_EQ(gain->GetToggleArg(), -1);
}

struct AddressCase {
    std::int32_t channel;
    std::int32_t group;
    const char* text;
};

TEST(TextPacket_Address, ChannelFormsByGroup) {
    // Letters start at a different channel in each group: A is 1 for P, O is 1 for E, and A is 5
    // for G, where channels up to 4 stay numbers. Past Z the number is used, as for 13 in E.
    // Otherwise the channel is written as a signed byte, 200 - 256 = -56, and 255 becomes "*" or
    // "-1" by group.
    const AddressCase cases[] = {
        {2, packet_test::kGroupP, "B"},
        {1, packet_test::kGroupE, "O"},
        {6, packet_test::kGroupG, "B"},
        {3, packet_test::kGroupG, "3"},
        {255, packet_test::kGroupC, "-1"},
        {255, packet_test::kGroupM, "*"},
        {12, packet_test::kGroupM, "12"},
        {200, packet_test::kGroupO, "-56"},
        {0, packet_test::kGroupP, "0"},
        {12, packet_test::kGroupE, "Z"},
        {13, packet_test::kGroupE, "13"},
        {30, packet_test::kGroupG, "Z"},
    };
    for (const AddressCase& c : cases) {
        EXPECT_EQ(FormatAddressField(c.channel, c.group), c.text) << c.channel << "/" << c.group;
        EXPECT_EQ(ReadAddressField(c.text, c.group), c.channel) << c.text << "/" << c.group;
    }
    EXPECT_EQ(ReadAddressField("b", packet_test::kGroupP), 2);
    // Empty text counts as channel 0 and is not refused.
    EXPECT_EQ(ReadAddressField("", packet_test::kGroupP), 0);
    EXPECT_FALSE(ReadAddressField("B", packet_test::kGroupM));
    EXPECT_FALSE(ReadAddressField("B", packet_test::kGroupE));  // before 'O'
    EXPECT_FALSE(ReadAddressField("3x", packet_test::kGroupM));
    EXPECT_FALSE(ReadAddressField("256", packet_test::kGroupM));
}

// In refused rows the two device values are fillers; the loop reads them only for valid lines.
struct ParseCase {
    const char* line;
    bool valid;
    std::uint8_t deviceType;
    std::uint8_t deviceId;
};

TEST(TextPacket_Parse, LineTable) {
    // Both device characters ignore case, but the second goes no further than F: "Gf" is type 16
    // and id 15, "3Z" fails. Trailing arguments may be missing, as in the GAIN line without its A,
    // while one too many is refused. "700" fails because 70000 hundredths do not fit the 16 bit
    // value.
    const ParseCase cases[] = {
        {"#1* GAIN 1 I 1.00 A", true, 1, 255},
        {"#E1 GAIN 1 I 1.00 A", false, 0, 0},
        {"#** RESET", true, 255, 255},
        {"#.. RESET", true, 254, 254},
        {"#Gf RESET", true, 16, 15},
        {"#3Z GAIN 3 M 1.00 A", false, 0, 0},
        {"#30 ABCDEFGHIJKLMNOPQ", false, 0, 0},
        {"#30 GAINS", false, 0, 0},
        {"#300 RESET", false, 0, 0},
        {"30 RESET", false, 0, 0},
        {"#30", false, 0, 0},
        {"", false, 0, 0},
        {"#30 gain 3 m -1.00 a", true, 3, 0},
        {"#30   GAIN  3   M 1.00", true, 3, 0},
        {"#30 GAIN 3 M 12abc A", false, 0, 0},
        {"#30 GAIN 3 M 700 A", false, 0, 0},
        {"#30 GAIN 3 M 1e3 A", false, 0, 0},
        {"#30 MUTE 2 O 1 9", false, 0, 0},
        {"#30 MUTE 2 O 70000", false, 0, 0},
        {"#30 MUTE Q O 1", false, 0, 0},
        {"#30 FILTER 1 M 3 4 1000.00 -3.50 0.70 1", false, 0, 0},
    };
    for (const ParseCase& c : cases) {
        CQVXTextPacket text;
        EXPECT_EQ(text.Parse(c.line), c.valid) << c.line;
        EXPECT_EQ(text.IsValid(), c.valid) << c.line;
        if (c.valid) {
            EXPECT_EQ(text.GetDeviceType(), c.deviceType) << c.line;
            EXPECT_EQ(text.GetDeviceId(), c.deviceId) << c.line;
        }
    }
    CQVXTextPacket text;
    // The length is given because a plain C string would end at the NUL: 9 characters, the NUL and
    // 7 more make 17. The parser is expected to stop at the NUL too.
    const std::string withNul("#30 RESET\0garbage", 17);
    EXPECT_TRUE(text.Parse(withNul));
}

TEST(TextPacket_Parse, QuotedWordRunsToTheClosingQuote) {
    CQVXTextPacket text;
    ASSERT_TRUE(text.Parse("#31 DIAL 1 \"555 1234\""));
    // The opening quote stays in the text and tells a quoted word from a plain one; the closing
    // quote is dropped. Without a closing quote the word runs to the end of the line, as below.
    EXPECT_EQ(text.GetArgText(2), "\"555 1234");
    ASSERT_TRUE(text.Parse("#31 DIAL 1 \"5551234"));
    EXPECT_EQ(text.GetArgText(2), "\"5551234");
}

TEST(TextPacket_Values, ScaledAndDecimalReads) {
    CQVXTextPacket text;
    ASSERT_TRUE(text.SetCommand(Cmd::kGain));
    // Values are given in stored form, hundredths here, so -650 reads as "-6.50".
    ASSERT_TRUE(text.SetArgValue(2, static_cast<std::uint32_t>(-650)));
    EXPECT_EQ(text.GetArgText(2), "-6.50");
    ASSERT_TRUE(text.SetArgText(2, "-6.5"));
    EXPECT_EQ(text.GetArgValue(2), 0xFD76u);  // -650 in 16 bits
    ASSERT_TRUE(text.SetArgText(2, "-0.125"));
    EXPECT_EQ(text.GetArgValue(2), 0xFFF3u);  // -13: half away from zero
    // Storing "--1" succeeds; only reading it as a number fails. An index past the last argument
    // is refused at once.
    ASSERT_TRUE(text.SetArgText(2, "--1"));
    EXPECT_FALSE(text.GetArgValue(2));
    EXPECT_FALSE(text.GetArgValue(9));
    EXPECT_FALSE(text.SetArgText(9, "1"));
    EXPECT_EQ(text.GetArgText(9), "");

    // The limits are in hundredths as well: 100000 stands for 1000.00, so "1000.01" is just
    // outside. Digits may be missing on one side of the point but not on both.
    EXPECT_EQ(ReadHundredths("1.", -100000, 100000), 100);
    EXPECT_EQ(ReadHundredths(".5", -100000, 100000), 50);
    EXPECT_EQ(ReadHundredths("0.004", -100000, 100000), 0);
    EXPECT_EQ(ReadHundredths("-0.005", -100000, 100000), -1);
    EXPECT_FALSE(ReadHundredths(".", -100000, 100000));
    EXPECT_FALSE(ReadHundredths("1.2.3", -100000, 100000));
    EXPECT_FALSE(ReadHundredths("1000.01", -100000, 100000));
    // The lowest value has no positive counterpart in 32 bits, so it must not be built as a
    // positive number and then negated.
    EXPECT_EQ(ReadDecimal("-2147483648", INT32_MIN, INT32_MAX), INT32_MIN);
    EXPECT_FALSE(ReadDecimal("2147483648", INT32_MIN, INT32_MAX));
    // Far more digits than any integer type holds must be refused, not wrapped into the range.
    EXPECT_FALSE(ReadDecimal("99999999999999999999999", 0, INT32_MAX));
    EXPECT_FALSE(ReadDecimal("12 ", 0, 100));
    EXPECT_FALSE(ReadDecimal("", 0, 100));
}

struct KindCase {
    std::uint8_t kind;
    std::uint16_t size;
    std::uint32_t value;
    const char* text;
};

TEST(TextPacket_Values, ArgumentKindTable) {
    // The size decides where the sign sits: 0xFF in one byte is -1, and 0xFD76 in two bytes is
    // -650, written "-6.50". Kind 4 reads the same width unsigned, so 0xFFFF is 655.35. In kind 14
    // letters begin after 4, which makes 5 an "A". In kind 17 the byte 0x80 has an empty text, and
    // 0xF6 is -10.
    const KindCase cases[] = {
        {1, 1, 0xFF, "-1"},
        {1, 4, 0xFFFFFFFE, "-2"},
        {2, 2, 0xFFFF, "65535"},
        {3, 2, 0xFD76, "-6.50"},
        {4, 2, 0xFFFF, "655.35"},
        {11, 4, 2000000, "20000.00"},
        {6, 4, 0xBEEF, "beef"},
        {10, 1, 255, "*"},
        {29, 1, 3, "3"},
        {14, 1, 255, "*"},
        {14, 1, 5, "A"},
        {14, 1, 4, "4"},
        {16, 4, 0xC0A80105, "192.168.1.5"},
        {17, 1, 0x80, ""},
        {17, 1, 0xF6, "-10"},
        {128, 1, 20, "B"},
        {128, 1, 19, "V"},
        {128, 1, 0, "N"},
        {129, 1, 10, "M"},
        {23, 2, 2, "2"},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(FormatArgValue(c.kind, c.size, c.value, 0), c.text)
            << "kind " << int{c.kind} << " value " << c.value;
        // Reading must undo formatting, with one exception: group 0 is written N, but N reads as
        // 15.
        EXPECT_EQ(ReadArgValue(c.kind, c.size, c.text, 0, Cmd::kGain),
                  c.kind == 128 && c.value == 0 ? 15u : c.value)
            << "kind " << int{c.kind} << " text " << c.text;
    }
    // K is a second spelling of group 19, which is written V, so this pair does not return to the
    // same letter.
    EXPECT_EQ(ReadArgValue(128, 1, "K", 0, Cmd::kGain), 19u);
    EXPECT_EQ(ReadArgValue(128, 1, "n", 0, 24), 0u);  // EREF: N is no group
    EXPECT_EQ(ReadArgValue(128, 1, "Z", 0, Cmd::kGain), 0u);
    // The command dictionary's meter letters Y and Z read as the types written M and S.
    EXPECT_EQ(ReadArgValue(129, 1, "Y", 0, Cmd::kGain), 10u);
    EXPECT_EQ(ReadArgValue(129, 1, "z", 0, Cmd::kGain), 11u);
    EXPECT_EQ(FormatArgValue(129, 1, 11, 0), "S");
    EXPECT_EQ(FormatArgValue(128, 1, 23, 0), "?");
    // Nine hex digits exceed 32 bits; the next line shows that the argument's own size counts too,
    // as 1FF needs more than one byte.
    EXPECT_FALSE(ReadArgValue(6, 4, "123456789", 0, Cmd::kGain));
    EXPECT_FALSE(ReadArgValue(6, 1, "1FF", 0, Cmd::kGain));
    EXPECT_FALSE(ReadArgValue(16, 4, "1.2.3", 0, Cmd::kGain));
    EXPECT_FALSE(ReadArgValue(16, 4, "1.2.3.256", 0, Cmd::kGain));
    EXPECT_FALSE(ReadArgValue(1, 1, "256", 0, Cmd::kGain));
    EXPECT_FALSE(FormatArgValue(0, 2, 5, 0));
    EXPECT_FALSE(FormatArgValue(9, 0, 5, 0));
}

TEST(TextPacket_Format, DeviceCharactersAndRefSelHex) {
    CQVXTextPacket text;
    ASSERT_TRUE(text.SetCommand(Cmd::kRefSel));
    text.SetDeviceType(13);
    text.SetDeviceId(11);
    ASSERT_TRUE(text.SetArgText(0, "2"));
    ASSERT_TRUE(text.SetArgText(1, "O"));
    ASSERT_TRUE(text.SetArgText(2, "C"));  // the reference channel is hexadecimal
    CQVXBinPacket packet;
    ASSERT_TRUE(text.ToBinPacket(&packet));
    EXPECT_EQ(packet.GetArg(0), 0x0203020Cu);  // mic 2, fixed group M, reference O 12
    CQVXTextPacket back;
    ASSERT_TRUE(back.FromBinPacket(&packet, true));
    EXPECT_EQ(back.Format(), "#DB REFSEL 2 O C");

    // The mic channel is written for the fixed group M, not for the reference group.
    ASSERT_TRUE(text.Parse("#30 REFSEL 2 P 1"));
    EXPECT_EQ(text.GetGroup(), packet_test::kGroupM);
    EXPECT_EQ(text.Format(), "#30 REFSEL 2 P 1");

    // Types 14 and 15 take the places E and F would have, so letters go from D at 13 to G at 16
    // and end with Z at 35. This is why a line starting with "#E1" is refused.
    EXPECT_EQ(DeviceTypeChar(14), '.');
    EXPECT_EQ(DeviceTypeChar(15), '*');
    EXPECT_EQ(DeviceTypeChar(35), 'Z');
    EXPECT_EQ(DeviceTypeChar(36), '?');
    EXPECT_EQ(DeviceIdChar(16), '?');
}

TEST(TextPacket_GetText, NeedsRoomForTheTerminatingNul) {
    CQVXTextPacket text;
    ASSERT_TRUE(text.Parse("#30 MUTE 2 O 1"));
    const std::string line = "#30 MUTE 2 O 1";
    // The line has 14 characters: a buffer of 14 is refused outright and not filled with a cut
    // text, and 15 is enough.
    std::vector<char> buffer(line.size());
    EXPECT_FALSE(text.GetText(buffer.data(), buffer.size()));
    buffer.resize(line.size() + 1);
    ASSERT_TRUE(text.GetText(buffer.data(), buffer.size()));
    EXPECT_EQ(std::string(buffer.data()), line);

    ASSERT_TRUE(text.SetArgText(2, ""));
    EXPECT_FALSE(text.Validate());
    // The buffer is large enough now; the refusal comes from the empty argument.
    EXPECT_FALSE(text.GetText(buffer.data(), buffer.size()));
    ASSERT_TRUE(text.SetArgText(2, "x"));
    EXPECT_FALSE(text.Validate());
}

TEST(TextPacket_ToBinPacket, BadArgumentLeavesThePacketUnchanged) {
    auto packet = CreateSetPacket(Cmd::kMute, 0);
    packet->SetAddress(1, packet_test::kGroupO, 1);
    const Bytes before = packet->Serialize();
    CQVXTextPacket text;
    ASSERT_TRUE(text.SetCommand(Cmd::kGain));
    text.SetArgText(0, "1");
    text.SetArgText(1, "O");
    // The bad value comes last, after a good channel and group, so a conversion that wrote into
    // the packet as it went would be caught by the comparison below.
    text.SetArgText(2, "loud");
    EXPECT_FALSE(text.ToBinPacket(packet.get()));
    EXPECT_EQ(packet->Serialize(), before);
    EXPECT_FALSE(text.ToBinPacket(nullptr));
    CQVXTextPacket empty;
    EXPECT_FALSE(empty.ToBinPacket(packet.get()));
    EXPECT_FALSE(empty.FromBinPacket(nullptr, true));
    EXPECT_EQ(empty.Format(), "");
}

TEST(TextPacket_FromBinPacket, HostOrderWordsOfOlderData) {
    // Word 0 of a MUTE as this machine keeps it in memory: value, group, channel.
    CQVXBinPacket packet;
    ASSERT_TRUE(packet.SetCommand(Cmd::kMute));
    // With its four bytes reversed the word is 0x03020001: channel 3, group O, value 1.
    packet.SetArg(0, 0x01000203);
    CQVXTextPacket text;
    ASSERT_TRUE(text.FromBinPacket(&packet, false));
    EXPECT_EQ(text.Format(), "#30 MUTE 3 O 1");
}

// A text that reads by the argument's kind, as a person would write it.
std::string SampleText(std::uint8_t kind, std::uint16_t size, std::mt19937& random) {
    // K is not in the list because it would come back as V; the meter letters Y and Z are absent
    // below for the same reason, as they come back as M and S.
    static const char* const kGroups[] = {"I", "O", "M", "G", "P", "E", "L", "A", "U", "Y", "X",
                                          "F", "S", "C", "T", "R", "D", "V", "B", "Q", "W"};
    static const char* const kMeters[] = {"I", "A", "N", "G", "R", "E", "T", "D", "C", "M", "S"};
    // Gives 0 to n - 1; n must not be zero, since it is the divisor.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    switch (kind) {
        case ARG_INTEGER:
            // From -50 to 49, which fits even a signed argument of one byte.
            return std::to_string(pick(100) - 50);
        case ARG_FLOATING:
        case ARG_GAINSLOPE:
            // Two decimals, so nothing is rounded on the way to hundredths, and at most 40 either
            // side of zero, well within 16 bits.
            return std::to_string(pick(60) - 40) + ".2" + std::to_string(pick(10));
        case ARG_UFLOATING:
        case ARG_FREQUENCY:
        case ARG_BANDSUB:
            return std::to_string(pick(200)) + ".0" + std::to_string(pick(10));
        case ARG_STRING:
            return std::string(static_cast<std::size_t>(1 + pick(std::min<int>(size, 12))), 'K');
        case ARG_HEXINT:
            return "a" + std::to_string(pick(9));
        case ARG_CHANNEL:
        case ARG_CHANNELALL:
            return pick(4) == 0 ? "*" : std::to_string(1 + pick(8));
        case ARG_ABSOLREL:
            return pick(2) == 0 ? "A" : "R";
        case ARG_WILDCARD:
        case ARG_NODE:
        case ARG_CHANNELMIXER:
            return pick(3) == 0 ? "*" : std::to_string(1 + pick(4));
        case ARG_IPADDR:
            return "10.0." + std::to_string(pick(256)) + "." + std::to_string(pick(256));
        case ARG_RAMPTARGET:
            return std::to_string(pick(40) - 20);
        case ARG_GROUP:
            return kGroups[pick(std::size(kGroups))];
        case ARG_METERTYPE:
            return kMeters[pick(std::size(kMeters))];
        default:
            return std::to_string(pick(3));
    }
}

// Every command of the table: a line written by kind goes to the wire and comes back as the same
// line and the same words.
TEST(TextPacket_RoundTrip, EveryCommandOfTheTable) {
    const CQVXCmdTable& table = CommandTable();
    std::mt19937 random(42);
    int converted = 0;
    for (std::uint16_t command = 1; command <= 192; ++command) {
        // Lines of block commands do not carry the block itself, so they cannot come back as the
        // same packet.
        if (IsBlockCommand(command)) {
            continue;
        }
        for (int sample = 0; sample < 5; ++sample) {
            CQVXTextPacket text;
            ASSERT_TRUE(text.SetCommand(command));
            for (std::size_t i = 0; i < text.GetArgCount(); ++i) {
                const auto kind = table.GetDescriptorKind(command, static_cast<std::uint32_t>(i));
                const auto size = table.GetDescriptorSize(command, static_cast<std::uint32_t>(i));
                if (kind != ARG_UNDEFINED) {
                    text.SetArgText(i, SampleText(kind, size, random));
                }
            }
            CQVXBinPacket packet;
            if (!text.ToBinPacket(&packet)) {
                // The first refusal ends all samples of this command, because it is taken as a
                // property of the argument kinds and not of the random values.
                break;  // arguments without a text form (wide text, serial numbers, ...)
            }
            ++converted;
            const std::string line = text.Format();
            const std::vector<std::uint8_t> wire = packet.Serialize();
            ASSERT_FALSE(wire.empty()) << line;

            CQVXBinPacket received;
            ASSERT_TRUE(received.Parse(wire.data(), wire.size(), true, false)) << line;
            CQVXTextPacket back;
            ASSERT_TRUE(back.FromBinPacket(&received, true)) << line;
            CQVXTextPacket reread;
            ASSERT_TRUE(reread.Parse(back.Format())) << line << " -> " << back.Format();
            CQVXBinPacket again;
            ASSERT_TRUE(reread.ToBinPacket(&again)) << line;
            // Bytes are compared because one value can have two spellings, such as 255 and -1 for
            // a channel.
            EXPECT_EQ(again.Serialize(), wire) << line << " -> " << back.Format();
        }
    }
    // With five samples each, more than 500 conversions need over 100 different commands, so the
    // break above cannot quietly empty the test.
    EXPECT_GT(converted, 500);
}

}  // namespace
