/*
 * Pins down the binary packet format and the helpers around it. Most tests build a packet,
 * serialize it to big-endian bytes and compare these with fixed values, or parse them back and
 * compare the fields. The frame they rely on is a 12-byte header with the command at offset 6, the
 * word count at 8 and the checksum at 10, followed by 32-bit argument words. Others cover frames
 * that must be refused, the older document form, block data split into chunks, setters, matching
 * rules and packets following each other in a stream.
 */
#include "service/codec/bin_packet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "service/store/byte_order.h"
#include "tests/support/known_frames.h"
#include "tests/support/packet_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace Cmd = packet_test::Cmd;
using packet_test::Frame;

// Compares with a fixed frame rather than a round trip, so an error made alike in writing and
// reading still shows. The value -1200 travels as the 16-bit 0xFB50 in the low half of the address
// word.
TEST(BinPacket_Serialize, GainSetForMicThree_GoldenBytes) {
    auto packet = CreateSetPacket(Cmd::kGain, 0);
    ASSERT_NE(packet, nullptr);
    packet->SetDeviceType(3);
    packet->SetDeviceId(0);
    packet->SetAddress(3, packet_test::kGroupM, -1200);

    EXPECT_EQ(packet->Serialize(), test::GainMicThreeFrame());
    EXPECT_EQ(packet->GetChecksum(), 0x4186);
    // One argument word after the header: 12 + 4 = 16.
    EXPECT_EQ(packet->GetWireSize(false), 16u);
}

// The data follows three words (address, chunk count, chunk number). 190 bytes are padded to 192,
// or 48 words, so the word count is 3 + 48 = 51 and the size 12 + 51 * 4 = 216.
TEST(BinPacket_Serialize, PutGetSetWith190Bytes_Is216BytesWordCount51) {
    Bytes record(190);
    std::iota(record.begin(), record.end(), std::uint8_t{1});
    auto packet = CreateBlockSetPacket(4, 2, 0, record.data(), record.size(), kPutGetChunkSize);
    ASSERT_NE(packet, nullptr);

    const Bytes wire = packet->Serialize();
    ASSERT_EQ(wire.size(), 216u);
    EXPECT_EQ(byte_order::LoadBe16(wire.data() + 6), Cmd::kPutGet);
    EXPECT_EQ(byte_order::LoadBe16(wire.data() + 8), 51);
    EXPECT_EQ(byte_order::LoadBe32(wire.data() + 12), 0x04020000u);  // channel 4, group O
    EXPECT_EQ(byte_order::LoadBe32(wire.data() + 16), 1u);           // chunks
    EXPECT_EQ(byte_order::LoadBe32(wire.data() + 20), 1u);           // this chunk
    EXPECT_TRUE(std::equal(record.begin(), record.end(), wire.begin() + 24));
    EXPECT_EQ(wire[214], 0);  // padding
    EXPECT_EQ(wire[215], 0);
    // The sum leaves out its own field, so it can be computed again over the finished frame and
    // must give the stored number.
    EXPECT_EQ(byte_order::LoadBe16(wire.data() + 10), PacketChecksum(wire.data(), wire.size()));
}

TEST(BinPacket_Checksum, OddLengthIsZeroAndOffsetTenIsLeftOut) {
    const Bytes odd = {0x40, 0x01, 0x02};
    EXPECT_EQ(PacketChecksum(odd.data(), odd.size()), 0);
    Bytes even(12, 0);
    even[0] = 0xFF;
    even[1] = 0xFF;
    even[2] = 0x00;
    even[3] = 0x02;
    even[10] = 0x12;  // the checksum field itself
    even[11] = 0x34;
    // 0xFFFF + 0x0002 is 0x10001, and the carry is dropped. Folding it back in would give 0x0002,
    // and counting the checksum field would give 0x1235.
    EXPECT_EQ(PacketChecksum(even.data(), even.size()), 0x0001);  // wraps
}

TEST(BinPacket_Parse, GainFrame_RoundTripsEveryField) {
    auto sent = CreateSetPacket(Cmd::kGain, 0);
    sent->SetDeviceType(13);
    sent->SetDeviceId(5);
    sent->SetPort(0x0200);
    sent->SetAddress(7, packet_test::kGroupO, 250);
    const Bytes wire = sent->Serialize();

    CQVXBinPacket parsed;
    // The two flags ask for the checksum to be checked and for the older document form to be read,
    // in that order.
    ASSERT_TRUE(parsed.Parse(wire.data(), wire.size(), true, false));
    EXPECT_TRUE(parsed.IsValid());
    EXPECT_EQ(parsed.GetCommand(), Cmd::kGain);
    EXPECT_EQ(parsed.GetDeviceType(), 13);
    EXPECT_EQ(parsed.GetDeviceId(), 5);
    EXPECT_EQ(parsed.GetPort(), 0x0200);
    EXPECT_EQ(parsed.GetChannel(), 7);
    EXPECT_EQ(parsed.GetGroup(), packet_test::kGroupO);
    EXPECT_EQ(parsed.GetValue(), 250);
    EXPECT_FALSE(parsed.IsQuery());
    EXPECT_EQ(parsed.Serialize(), wire);
}

TEST(BinPacket_Parse, PutGetFrame_TakesDataFromOffset24) {
    Bytes record(20000);
    for (std::size_t i = 0; i < record.size(); ++i) {
        // 7 is odd, so the pattern runs through all 256 byte values before it repeats; a lost or
        // shifted byte shows up in the final comparison.
        record[i] = static_cast<std::uint8_t>(i * 7);
    }
    auto block = CreateBlockSetPacket(1, 9, 0, record.data(), record.size(), kPutGetChunkSize);
    // Set on the whole block alone; each chunk has to take it over, as checked after parsing.
    block->SetDeviceId(2);
    ASSERT_EQ(GetChunkCount(record.size()), 3u);

    Bytes joined;
    // Chunk numbers start at 1, and both 0 and a number past the last give a null pointer.
    for (std::uint32_t k = 1; k <= 3; ++k) {
        auto chunk = CreateBlockChunk(*block, k);
        ASSERT_NE(chunk, nullptr);
        const Bytes wire = chunk->Serialize();
        ASSERT_LE(wire.size(), kMaxPacketSize);
        CQVXBinPacket parsed;
        ASSERT_TRUE(parsed.Parse(wire.data(), wire.size(), true, false)) << "chunk " << k;
        EXPECT_EQ(parsed.GetArg(1), 3u);
        EXPECT_EQ(parsed.GetArg(2), k);
        EXPECT_EQ(parsed.GetDeviceId(), 2);
        // Parsed data includes the padding up to a whole word, so joining gives back the record
        // only when no chunk needs padding.
        joined.insert(joined.end(), parsed.GetRawData().begin(), parsed.GetRawData().end());
    }
    EXPECT_EQ(joined, record);
    EXPECT_EQ(CreateBlockChunk(*block, 0), nullptr);
    EXPECT_EQ(CreateBlockChunk(*block, 4), nullptr);
}

TEST(BinPacket_Serialize, RefusesShortCapacityAndOversizeBlock) {
    auto gain = CreateSetPacket(Cmd::kGain, 0);
    // One byte less than the 16 that the frame needs.
    std::uint8_t out[15];
    EXPECT_FALSE(gain->Serialize(out, sizeof out));

    // One byte over a full chunk: the block already reports two chunks, and serializing it in one
    // piece gives an empty result. Exactly one full chunk fills the largest packet.
    Bytes record(kPutGetChunkSize + 1);
    auto whole = CreateBlockSetPacket(1, 2, 0, record.data(), record.size(), kPutGetChunkSize);
    EXPECT_EQ(whole->GetArg(1), 2u);
    EXPECT_TRUE(whole->Serialize().empty());  // must go in chunks
    Bytes exact(kPutGetChunkSize);
    auto full = CreateBlockSetPacket(1, 2, 0, exact.data(), exact.size(), kPutGetChunkSize);
    EXPECT_EQ(full->Serialize().size(), kMaxPacketSize);
}

struct RefusalCase {
    const char* name;
    Bytes bytes;
    // Off where the bytes were cut or changed after the frame was made, so that a stale checksum
    // is not what the row depends on. Where it is on, apart from the bad checksum row, the
    // checksum fits and the refusal has another cause.
    bool checkChecksum;
};

TEST(BinPacket_Parse, RefusalTable) {
    const Bytes gain = Frame(Cmd::kGain, {0x03030000});
    Bytes badChecksum = gain;
    // Byte 11 is the low half of the checksum field, so the rest of the frame stays correct.
    badChecksum[11] ^= 0x01;
    Bytes gainTwoWords = Frame(Cmd::kGain, {0x03030000, 0});
    Bytes shortByOne = gain;
    shortByOne.pop_back();
    Bytes countTooLarge = Frame(Cmd::kLvlQuery, {});
    byte_order::StoreBe16(countTooLarge.data() + 8, kMaxWordCount + 1);

    const RefusalCase cases[] = {
        {"command 0", Frame(0, {0}), true},
        {"command 193", Frame(193, {0, 0, 0}), true},
        {"command 0xFFFF", Frame(0xFFFF, {}), false},
        {"empty", {}, false},
        {"header only, 11 bytes", Bytes(gain.begin(), gain.begin() + 11), false},
        {"frame cut by one byte", shortByOne, false},
        {"word count 2 for GAIN", gainTwoWords, true},
        {"bad checksum", badChecksum, true},
        {"PUTGET word count 2", Frame(Cmd::kPutGet, {0x01090000, 1}), true},
        {"PUTGET word count 0", Frame(Cmd::kPutGet, {}), true},
        {"word count above 2045", countTooLarge, false},
    };
    for (const RefusalCase& c : cases) {
        // A new packet for each row, so the validity check cannot see the result of an earlier
        // parse.
        CQVXBinPacket packet;
        EXPECT_FALSE(packet.Parse(c.bytes.data(), c.bytes.size(), c.checkChecksum, false))
            << c.name;
        EXPECT_FALSE(packet.IsValid()) << c.name;
    }
    CQVXBinPacket packet;
    // The same frame is accepted once the checksum is not checked, which shows that nothing else
    // in it was wrong.
    EXPECT_TRUE(packet.Parse(badChecksum.data(), badChecksum.size(), false, false));
    EXPECT_FALSE(packet.Parse(nullptr, 16, false, false));
}

TEST(BinPacket_Parse, BlockFramesKeepTheirDataInsideTheFrame) {
    // ERROR: failed command in the high half of word 0, unit error in word 1.
    const Bytes error = Frame(Cmd::kError, {std::uint32_t{Cmd::kGain} << 16, 0x80000005u});
    // One packet parses all three frames, so each parse must replace what the one before left. Raw
    // length depends on the command: 4 bytes for the two words of ERROR, 12 for the three words of
    // LVLQUERY.
    CQVXBinPacket packet;
    ASSERT_TRUE(packet.Parse(error.data(), error.size(), true, false));
    EXPECT_EQ(packet.GetArgHigh16(0), Cmd::kGain);
    EXPECT_EQ(packet.GetArg(1), 0x80000005u);
    EXPECT_EQ(packet.GetRawLength(), 4u);

    // The last word is -1200 again, this time as a full 32-bit number.
    const Bytes levels = Frame(Cmd::kLvlQuery, {1, 0x01030000, 0xFFFFFB50});
    ASSERT_TRUE(packet.Parse(levels.data(), levels.size(), true, false));
    EXPECT_EQ(packet.GetRawLength(), 12u);
    EXPECT_EQ(packet.GetArg(2), 0xFFFFFB50u);

    // An older document's PUTGET: address word, then the data from offset 16.
    const Bytes older = Frame(Cmd::kPutGet, {0x01020000, 0x11223344});
    ASSERT_TRUE(packet.Parse(older.data(), older.size(), true, true));
    EXPECT_EQ(packet.GetRawData(), (Bytes{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(packet.GetWireSize(false), 20u);
}

TEST(BinPacket_Parse, OlderDocumentsUseTheOlderCommandNumbers) {
    // 212 was TELCOLVLCTRL (140) in the older numbering; 36 is MLINE (157) now.
    const Bytes older = Frame(212, {0x01110005});
    CQVXBinPacket packet;
    // Today's numbering ends before 193, so 212 is refused unless the older form is asked for. The
    // packet then reports the translated number, not the one on the wire.
    EXPECT_FALSE(packet.Parse(older.data(), older.size(), true, false));
    ASSERT_TRUE(packet.Parse(older.data(), older.size(), true, true));
    EXPECT_EQ(packet.GetCommand(), 140);
    EXPECT_EQ(packet.GetValue(), 5);

    // An older MTRX2 row carries fewer words than today's; its own count is kept.
    const Bytes row = Frame(Cmd::kMtrx2, {0x01030000, 0x0000000F, 0x000000F0});
    EXPECT_FALSE(packet.Parse(row.data(), row.size(), true, false));
    ASSERT_TRUE(packet.Parse(row.data(), row.size(), true, true));
    EXPECT_EQ(packet.GetArgCount(), 3u);
    EXPECT_EQ(packet.GetArg(2), 0xF0u);
    // Reading a word past the packet's own count gives 0, though today's row would have that word.
    EXPECT_EQ(packet.GetArg(5), 0u);
}

TEST(BinPacket_Parse, LargeTrailingBufferReadsOnlyTheFrame) {
    Bytes stream = Frame(Cmd::kMute, {0x02020001});
    const std::size_t frameLength = stream.size();
    // The word count in the header decides where the frame ends, not the length of the buffer; the
    // 100 filler bytes must not count as data.
    stream.resize(frameLength + 100, 0xEE);
    CQVXBinPacket packet;
    ASSERT_TRUE(packet.Parse(stream.data(), stream.size(), true, false));
    EXPECT_EQ(packet.GetWireSize(false), frameLength);
}

TEST(BinPacket_Setters, RefuseOutOfRangeAndChangeNothing) {
    CQVXBinPacket packet;
    EXPECT_FALSE(packet.SetCommand(0));
    EXPECT_FALSE(packet.SetCommand(193));
    EXPECT_FALSE(packet.IsValid());
    ASSERT_TRUE(packet.SetCommand(Cmd::kGain));
    // A refused command number leaves the old one in place but makes the packet invalid, until a
    // good number is set.
    EXPECT_FALSE(packet.SetCommand(200));
    EXPECT_FALSE(packet.IsValid());
    EXPECT_EQ(packet.GetCommand(), Cmd::kGain);

    ASSERT_TRUE(packet.SetCommand(Cmd::kMute));
    packet.SetAddress(1, 2, 0x1234);
    // MUTE has one argument word, so index 1 is refused for writing, and a read outside the count
    // gives 0.
    EXPECT_FALSE(packet.SetArg(1, 5));
    EXPECT_EQ(packet.GetArg(7), 0u);
    EXPECT_FALSE(packet.SetValueHigh(-128));
    EXPECT_FALSE(packet.SetValueHigh(256));
    EXPECT_FALSE(packet.SetValueLow(-1));
    EXPECT_FALSE(packet.SetValueLow(256));
    EXPECT_EQ(packet.GetValue(), 0x1234);
    // The halves are changed one at a time: 0x1234 becomes 0xFF34, then 0xFF80. The high half
    // accepts -1 and reads back unsigned as 0xFF; the low half refuses -1 and reads back signed,
    // so 0x80 is -128.
    EXPECT_TRUE(packet.SetValueHigh(-1));
    EXPECT_TRUE(packet.SetValueLow(0x80));
    EXPECT_EQ(packet.GetValueHigh(), 0xFF);
    EXPECT_EQ(packet.GetValueLow(), -128);
    // Channel 1, group 2 and the 16-bit value, from the highest byte down.
    EXPECT_EQ(packet.GetArg(0), 0x0102FF80u);  // the address word follows the value
}

TEST(BinPacket_Args, StringsPackFourAndTwoCharactersAWord) {
    CQVXBinPacket packet;
    ASSERT_TRUE(packet.SetCommand(Cmd::kLabel));  // address word and 8 words of name
    EXPECT_TRUE(packet.SetArgString(1, "Lectern", 16));
    EXPECT_EQ(packet.GetArg(1), 0x4C656374u);  // "Lect"
    EXPECT_EQ(packet.GetArg(2), 0x65726E00u);  // "ern" and the zero
    EXPECT_EQ(packet.GetArg(3), 0u);
    EXPECT_EQ(packet.GetArgString(1, 16), "Lectern");
    // From word 2 on, 7 of the 8 name words are left, or 28 bytes, which is too few for a 32-byte
    // field.
    EXPECT_FALSE(packet.SetArgString(2, "too long for the words left", 32));

    EXPECT_TRUE(packet.SetArgWideString(1, u"Podium\u00e9", 16));
    // Each wide character takes half a word: 0x0050 is "P" and 0x006F is "o".
    EXPECT_EQ(packet.GetArg(1), 0x0050006Fu);
    EXPECT_EQ(packet.GetArgWideString(1, 16), u"Podium\u00e9");

    // Two-byte characters written low byte first read back narrowed.
    packet.SetArgBytes(1, 'O', 0, 'K', 0);
    // The bytes 0 and 1, low one first, make the character 0x0100, which does not fit a narrow
    // string and comes back as a question mark. The zero pair after it ends the string.
    packet.SetArgBytes(2, 0, 0x01, 0, 0);
    EXPECT_EQ(packet.GetArgString(1, 16), "OK?");
}

TEST(BinPacket_Args, PairsHalvesAndScaledValues) {
    CQVXBinPacket packet;
    ASSERT_TRUE(packet.SetCommand(Cmd::kMtrx2));
    // The low half is passed first and the high half second, and both words must lie within the
    // command's count; a pair starting at word 6 does not.
    EXPECT_TRUE(packet.SetArgPair(1, 0x89ABCDEF, 0x01234567));
    EXPECT_EQ(packet.GetArg64(1), 0x0123456789ABCDEFull);
    EXPECT_FALSE(packet.SetArgPair(6, 1, 2));
    EXPECT_TRUE(packet.SetArgHigh16(3, 0xBEEF));
    EXPECT_TRUE(packet.SetArgLow16(3, 0xCAFE));
    EXPECT_EQ(packet.GetArg(3), 0xBEEFCAFEu);
    // Values are kept in hundredths. -0.125 becomes -12.5 and is rounded away from zero to -13, so
    // it reads back as -0.13.
    EXPECT_TRUE(packet.SetArgScaled(4, -0.125));
    EXPECT_EQ(static_cast<std::int32_t>(packet.GetArg(4)), -13);
    EXPECT_DOUBLE_EQ(packet.GetArgScaled(4), -0.13);
}

TEST(BinPacket_Helpers, UnitTypesAndMatchRules) {
    // Unknown types convert to 0 in both directions, while NormalizeDeviceType maps 4 to 16 and 7
    // to 3 and returns 13 unchanged.
    EXPECT_EQ(ObjectTypeToDeviceType(50), 3);
    EXPECT_EQ(ObjectTypeToDeviceType(55), 16);
    EXPECT_EQ(ObjectTypeToDeviceType(-2), 254);
    EXPECT_EQ(ObjectTypeToDeviceType(49), 0);
    EXPECT_EQ(DeviceTypeToObjectType(10), 53);
    EXPECT_EQ(DeviceTypeToObjectType(255), -1);
    EXPECT_EQ(DeviceTypeToObjectType(4), 0);
    EXPECT_EQ(NormalizeDeviceType(4), 16);
    EXPECT_EQ(NormalizeDeviceType(7), 3);
    EXPECT_EQ(NormalizeDeviceType(13), 13);

    // Group 1 matches both 3 and 7, yet 3 and 7 do not match each other, so matches cannot be
    // chained. 255 stands for any group.
    EXPECT_TRUE(GroupsMatch(1, 3));
    EXPECT_TRUE(GroupsMatch(7, 1));
    EXPECT_FALSE(GroupsMatch(3, 7));
    EXPECT_TRUE(GroupsMatch(255, 9));
    EXPECT_FALSE(GroupsMatch(2, 3));
    EXPECT_TRUE(MatchIntOrAny(-1, 7));
    EXPECT_FALSE(MatchIntOrAny(6, 7));
    // Just the low byte is compared, so 0x103 matches 3; the short version likewise reduces
    // 0x10005 to 5. Each helper has its own "any" value, such as -1, 254, 0 or 255.
    EXPECT_TRUE(MatchByteOrAny(0x103, 3));
    EXPECT_TRUE(MatchByteOrAny(254, 3));
    EXPECT_FALSE(MatchByteOrAny(2, 3));
    EXPECT_TRUE(MatchNonZeroOrAny(0, 9));
    EXPECT_TRUE(MatchShortOrAny(0x10005, 5));
    EXPECT_TRUE(MatchShortOrAny(255, 4));
}

TEST(BinPacket_Flags, ReportsAndAddresses) {
    auto packet = CreateQueryPacket(Cmd::kGain);
    EXPECT_TRUE(packet->IsQuery());
    EXPECT_FALSE(packet->IsRelative());
    EXPECT_FALSE(packet->IsReport());  // made by the service
    packet->SetDirection(PacketDirection::Received);
    packet->SetPort(0xFE00);
    EXPECT_TRUE(packet->IsReport());
    // Port 0xFE00 and the from-unit flag can each mark a received packet as a report. The port is
    // cleared first so that the flag is tested alone.
    packet->SetPort(0);
    EXPECT_FALSE(packet->IsReport());
    packet->SetFlags(kFlagFromUnit);
    EXPECT_TRUE(packet->IsReport());
    EXPECT_TRUE(packet->IsFromUnit());
    EXPECT_TRUE(packet->IsRelative());

    packet->SetAddress(4, 3, 0);
    // The stored group is 3, and asking for 1 succeeds by the same pairing as in GroupsMatch. 255
    // serves as any channel.
    EXPECT_TRUE(packet->MatchesAddress(4, 1));
    EXPECT_TRUE(packet->MatchesAddress(255, 3));
    EXPECT_FALSE(packet->MatchesAddress(5, 3));
    EXPECT_FALSE(packet->IsBroadcast());
    packet->SetDeviceId(255);
    EXPECT_TRUE(packet->IsBroadcast());

    auto mtrx = CreateSetPacket(Cmd::kMtrx, 0);
    EXPECT_TRUE(mtrx->MatchesAddress(9, 9));  // not channel-addressed
}

TEST(BinPacket_NormalizeAddressKinds, OlderGroupCodes) {
    CQVXBinPacket packet;
    ASSERT_TRUE(packet.SetCommand(Cmd::kMtrxLvl));
    // The word holds two channel and group pairs. The group codes 0x08 and 0x15 become 0x06 and
    // 0x14, while channels 0x01 and 0x02 stay. The second word shows that a code needing no
    // change, 0x03, is left alone.
    packet.SetArg(0, 0x01080215);
    packet.NormalizeAddressKinds();
    EXPECT_EQ(packet.GetArg(0), 0x01060214u);
    packet.SetArg(0, 0x02030408);
    packet.NormalizeAddressKinds();
    EXPECT_EQ(packet.GetArg(0), 0x02030406u);
}

TEST(BinPacket_Lifetime, CopiesAndLiveCount) {
    // Compared as a difference, since other packets may be alive when the test starts. The inner
    // block ends the life of both packets before the last check.
    const std::int32_t before = CQVXBinPacket::GetLiveCount();
    {
        auto original = CreateBlockSetPacket(1, 2, 1, nullptr, 0, kPutGetChunkSize);
        const Bytes data = {1, 2, 3};
        original->SetData(data.data(), data.size());
        original->SetUserData(77);
        CQVXBinPacket copy(*original);
        EXPECT_EQ(CQVXBinPacket::GetLiveCount(), before + 2);
        // Data set directly keeps its 3 bytes; padding appears when the packet is written to the
        // wire.
        EXPECT_EQ(copy.GetRawData(), data);
        EXPECT_EQ(copy.GetUserData(), 77u);
        EXPECT_EQ(copy.Serialize(), original->Serialize());
    }
    EXPECT_EQ(CQVXBinPacket::GetLiveCount(), before);
}

TEST(BinPacket_Names, KnownAndUnknown) {
    CQVXBinPacket packet;
    EXPECT_EQ(packet.GetCommandName(), "[UNKNOWN]");
    packet.SetCommand(Cmd::kGain);
    EXPECT_EQ(packet.GetCommandName(), "GAIN");
}

TEST(BinPacket_Stream, PacketsFollowEachOtherInAStream) {
    vt::CVSimpleStream stream;
    auto gain = CreateSetPacket(Cmd::kGain, 0);
    gain->SetAddress(3, packet_test::kGroupM, -1200);
    const Bytes record(10, 0x42);
    auto block = CreateBlockSetPacket(1, 2, 1, record.data(), record.size(), kPutGetChunkSize);
    ASSERT_TRUE(WritePacketToStream(stream, *gain));
    ASSERT_TRUE(WritePacketToStream(stream, *block));
    CQVXBinPacket invalid;
    EXPECT_FALSE(WritePacketToStream(stream, invalid));
    // GAIN takes 12 + 4 bytes. The block takes 24 + 12, its 10 data bytes being padded to 12. The
    // invalid packet must add nothing.
    EXPECT_EQ(stream.GetSize(), 16u + 36u);

    stream.SetPosition(0);
    CQVXBinPacket first;
    CQVXBinPacket second;
    ASSERT_TRUE(ReadPacketFromStream(stream, first));
    EXPECT_EQ(first.GetValue(), -1200);
    ASSERT_TRUE(ReadPacketFromStream(stream, second));
    Bytes padded = record;
    padded.resize(12, 0);  // the wire carries whole words
    EXPECT_EQ(second.GetRawData(), padded);
    EXPECT_EQ(stream.GetRemaining(), 0u);
    EXPECT_FALSE(ReadPacketFromStream(stream, second));

    // A damaged frame leaves the cursor where it was.
    Bytes damaged = Frame(Cmd::kMute, {0x01020001});
    // Byte 13 lies in the argument word, so the stored checksum no longer fits and the read fails.
    // The caller can then still deal with the bytes, because the cursor has not moved.
    damaged[13] ^= 1;
    vt::CVSimpleStream bad;
    bad.CopyFrom(damaged.data(), static_cast<std::uint32_t>(damaged.size()));
    EXPECT_FALSE(ReadPacketFromStream(bad, first));
    EXPECT_EQ(bad.GetPosition(), 0u);
}

TEST(BinPacket_Stream, OlderDocumentPutGetSkipsItsWholeFrame) {
    const Bytes older = Frame(Cmd::kPutGet, {0x01020000, 0x11223344, 0x55667788});
    const Bytes next = Frame(Cmd::kMute, {0x01020001});
    Bytes both = older;
    both.insert(both.end(), next.begin(), next.end());
    vt::CVSimpleStream stream;
    stream.CopyFrom(both.data(), static_cast<std::uint32_t>(both.size()));
    CQVXBinPacket packet;
    // User data of 1 is how a caller tells the stream reader to expect the older form.
    packet.SetUserData(1);  // read in the older form
    ASSERT_TRUE(ReadPacketFromStream(stream, packet));
    EXPECT_EQ(packet.GetRawLength(), 8u);
    // The frame is 12 + 3 * 4 = 24 bytes. Working the size out from 8 data bytes in today's layout
    // would give 24 + 8 = 32 and land inside the MUTE frame, so the next read would fail.
    EXPECT_EQ(stream.GetPosition(), older.size());
    CQVXBinPacket mute;
    ASSERT_TRUE(ReadPacketFromStream(stream, mute));
    EXPECT_EQ(mute.GetCommand(), Cmd::kMute);
}

}  // namespace
