/*
 * Checks that a filled site record turns into the expected bytes and back, and that a failed load
 * or a refused text leaves its destination as it was. The record tests share one sample record and
 * a helper that serializes it; the layout test then reads the bytes by hand, while the others feed
 * them, intact or damaged, to a fresh record.
 */
#include "service/records/site_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "service/store/byte_order.h"

namespace {

// The measuring pass takes no buffer and returns the byte count, which sizes the buffer for the
// saving pass.
std::vector<std::uint8_t> Save(SiteRecord& record, SerialTarget target = SerialTarget::DOC) {
    const int size = record.Serialize(SerialDirection::Measure, target, nullptr, 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    EXPECT_GT(record.Serialize(SerialDirection::Save, target, bytes.data(), bytes.size()), 0);
    return bytes;
}

SiteRecord Filled() {
    SiteRecord record;
    SetFieldText(record.name, SiteRecord::kNameCapacity, u"Hall");
    SetFieldText(record.author, SiteRecord::kAuthorCapacity, u"Ana");
    SetFieldText(record.description, SiteRecord::kDescriptionCapacity, u"Two rooms");
    SetFieldText(record.tcpAddress, SiteRecord::kTcpAddressCapacity, u"127.0.0.1");
    record.tcpPort = 5023;
    SetFieldText(record.filePassword, SiteRecord::kFilePasswordCapacity, std::u16string(64, u'p'));
    std::snprintf(record.version, sizeof record.version, "%s", "1.0.0.1");
    return record;
}

TEST(SiteRecord, Layout_FieldsInOrder) {
    SiteRecord record = Filled();
    const std::vector<std::uint8_t> bytes = Save(record);
    std::size_t at = 0;
    // The length prefix counts bytes, not characters: "Hall" is stored as 8 and moves the offset
    // on by 10.
    const auto wide = [&](std::u16string_view expected) {
        ASSERT_EQ(byte_order::LoadLe16(bytes.data() + at), 2 * expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(byte_order::LoadLe16(bytes.data() + at + 2 + 2 * i), expected[i]);
        }
        at += 2 + 2 * expected.size();
    };
    wide(u"Hall");
    wide(u"Ana");
    wide(u"Two rooms");
    wide(u"127.0.0.1");
    // The port is a bare 16-bit value without a length, at offset 10 + 8 + 20 + 20 = 58.
    EXPECT_EQ(byte_order::LoadLe16(bytes.data() + at), 5023);
    at += 2;
    wide(std::u16string(64, u'p'));
    // Unlike the other texts, the version takes one byte per character, so its length is 7; no
    // terminator follows it.
    ASSERT_EQ(byte_order::LoadLe16(bytes.data() + at), 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + at + 2), 7), "1.0.0.1");
    EXPECT_EQ(at + 2 + 7, bytes.size());
}

TEST(SiteRecord, RoundTrip_EveryTarget) {
    for (SerialTarget target : {SerialTarget::DOC, SerialTarget::CLP, SerialTarget::QVX}) {
        SiteRecord record = Filled();
        std::vector<std::uint8_t> bytes = Save(record, target);
        SiteRecord loaded;
        EXPECT_GT(loaded.Serialize(SerialDirection::Load, target, bytes.data(), bytes.size()), 0);
        EXPECT_EQ(loaded, record);
    }
}

TEST(SiteRecord, Load_TextBeyondLimitOrShort_RecordUnchanged) {
    SiteRecord source = Filled();
    std::vector<std::uint8_t> bytes = Save(source);
    // The name's length field claims 65 characters: one beyond the limit.
    std::vector<std::uint8_t> tooLong = bytes;
    byte_order::StoreLe16(tooLong.data(), 130);
    // Pads the name from 8 to the claimed 130 bytes, so the later fields still line up and only
    // the limit can cause the refusal.
    tooLong.insert(tooLong.begin() + 2 + 8, 130 - 8, 0x41);
    // Cuts into the version, the last field: the fields before it are intact, yet none may reach
    // the target.
    std::vector<std::uint8_t> truncated(bytes.begin(), bytes.end() - 3);
    for (std::vector<std::uint8_t>* image : {&tooLong, &truncated}) {
        SiteRecord target;
        EXPECT_LT(target.Serialize(
                      SerialDirection::Load, SerialTarget::DOC, image->data(), image->size()),
                  0);
        EXPECT_EQ(target, SiteRecord{});
    }
}

TEST(SiteRecordText, SetFieldText_RefusesWhatDoesNotFit) {
    char16_t field[4] = {u'x', u'y', 0, 0};
    // The capacity includes the terminator: four characters need five places, three fit exactly.
    EXPECT_FALSE(SetFieldText(field, 4, u"abcd"));
    EXPECT_EQ(FieldText(field, 4), u"xy");
    EXPECT_TRUE(SetFieldText(field, 4, u"abc"));
    EXPECT_EQ(FieldText(field, 4), u"abc");
    EXPECT_TRUE(SetFieldText(field, 4, u""));
    EXPECT_EQ(FieldText(field, 4), u"");
}

}  // namespace
