// The simulated units against the service's own packet code: what the service writes, the units
// read, and what the units answer, the service's frame scan and parser accept as the answer.
#include <gtest/gtest.h>

#include <numeric>

#include "service/codec/bin_packet.h"
#include "service/codec/frame_scan.h"
#include "tests/sim/command_traits.h"
#include "tests/sim/input_scanner.h"
#include "tests/sim/sim_unit.h"

namespace sim {
namespace {

// The two addresses differ in both type and id, so a frame naming one unit in full cannot reach
// the other.
constexpr UnitAddress kCompatJyr{1, 0};
constexpr UnitAddress kCompatMerq{3, 1};

// Takes the place of the link between the service and two units. A packet goes out through
// Serialize and InputScanner, and the replies come back through EncodeFrame and Parse, so both
// codecs have to agree on the same bytes.
class ServiceCompatTest : public ::testing::Test {
  protected:
    // The units' answers to a packet the service serialised, as the service parses them.
    std::vector<std::unique_ptr<CQVXBinPacket>> Exchange(CQVXBinPacket& sent) {
        const std::vector<std::uint8_t> wire = sent.Serialize();
        EXPECT_FALSE(wire.empty());
        InputScanner scanner;
        scanner.SetBinaryMode(true);
        scanner.Feed(wire.data(), wire.size());
        // Just the first item is taken, so a test should send one frame per call; a longer
        // transfer calls Exchange once per chunk.
        const auto item = scanner.Next();
        EXPECT_TRUE(item && item->kind == InputItem::Kind::Frame);
        std::vector<std::unique_ptr<CQVXBinPacket>> replies;
        if (!item) {
            return replies;
        }
        for (SimUnit& unit : m_units) {
            const UnitAddress a = unit.Address();
            const Frame& f = item->frame;
            // Type and id are matched separately, and kDeviceAll in either one fits each unit.
            // Units are visited in the order of m_units, which fixes the order of the replies.
            if ((f.deviceType != kDeviceAll && f.deviceType != a.deviceType) ||
                (f.deviceId != kDeviceAll && f.deviceId != a.deviceId)) {
                continue;
            }
            for (const Frame& reply : unit.Handle(f, m_faults)) {
                replies.push_back(Parse(EncodeFrame(reply)));
            }
        }
        return replies;
    }

    // The scanned length must equal the buffer size, so a reply with bytes left over after its
    // frame fails. The checks do not stop the test, so a packet is returned even when parsing
    // failed.
    static std::unique_ptr<CQVXBinPacket> Parse(const std::vector<std::uint8_t>& bytes) {
        const FrameScan scan = ScanFrame(bytes.data(), bytes.size());
        EXPECT_EQ(scan.result, FrameScanResult::Frame);
        EXPECT_EQ(scan.length, bytes.size());
        auto packet = std::make_unique<CQVXBinPacket>();
        EXPECT_TRUE(packet->Parse(bytes.data(), bytes.size(), true, false));
        EXPECT_NE(packet->GetPort(), 0);  // the service drops port-0 packets
        return packet;
    }

    // The order matters: tests use index 0 for type 1 and index 1 for type 3.
    std::vector<SimUnit> m_units{SimUnit(kCompatJyr, 0x0001A2B3), SimUnit(kCompatMerq, 0x00C0FFEE)};
    Faults m_faults;
};

TEST_F(ServiceCompatTest, GainSet_EchoIsTheAnswerTheServiceWaitsFor) {
    auto set = CreateSetPacket(cmd::kGain, 0);
    set->SetAddress(3, 3, -1200);
    set->SetDeviceType(1);
    set->SetDeviceId(0);
    const auto replies = Exchange(*set);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(set->MatchesReply(*replies[0]));
    // Besides matching, the echo must keep the sign of the value and must not be marked as a
    // query.
    EXPECT_EQ(replies[0]->GetValue(), -1200);
    EXPECT_FALSE(replies[0]->IsQuery());
}

TEST_F(ServiceCompatTest, UidQueryToAll_EachUnitsReplyMatchesTheQuery) {
    auto query = CreateQueryPacket(cmd::kUid);
    query->SetDeviceType(255);
    query->SetDeviceId(255);
    const auto replies = Exchange(*query);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0]->GetArg(0), 0x0001A2B3u);
    EXPECT_EQ(replies[1]->GetArg(0), 0x00C0FFEEu);
    for (const auto& reply : replies) {
        // Matching is asked in both directions, so it must not depend on which packet is the
        // query.
        EXPECT_TRUE(reply->MatchesReply(*query));
        EXPECT_TRUE(query->MatchesReply(*reply));
    }
}

TEST_F(ServiceCompatTest, FixedSizeQueries_AreAnsweredWithTheTablesWordCount) {
    // The expected word count comes from the query packet itself and not from a number written
    // here, so a change of a command's size needs no edit in this test.
    for (std::uint16_t command :
         {cmd::kVer, cmd::kDver, cmd::kSftyMute, cmd::kMinMax, cmd::kLabel, cmd::kMtrx2}) {
        auto query = CreateQueryPacket(command);
        query->SetDeviceType(3);
        query->SetDeviceId(1);
        const auto answered = Exchange(*query);
        ASSERT_EQ(answered.size(), 1u) << CommandName(command);
        EXPECT_EQ(answered[0]->GetArgCount(), query->GetArgCount()) << CommandName(command);
        EXPECT_TRUE(answered[0]->MatchesReply(*query)) << CommandName(command);
    }
}

TEST_F(ServiceCompatTest, PutGetRecordOfThreeChunks_WrittenAndReadBackThroughTheServicesPackets) {
    std::vector<std::uint8_t> record(20000);
    // Bytes run 3, 4 and so on to 255, then wrap to 0. A chunk stored at a wrong offset therefore
    // shows up, unless it is off by a multiple of 256.
    std::iota(record.begin(), record.end(), std::uint8_t{3});
    // The packet functions take channel 2 before group 13, while Record takes the group first,
    // hence Record(13, 2) below.
    auto block = CreateBlockSetPacket(2, 13, 1, record.data(), record.size(), kPutGetChunkSize);
    block->SetDeviceType(3);
    block->SetDeviceId(1);
    const std::uint32_t chunks = GetChunkCount(record.size());
    ASSERT_EQ(chunks, 3u);
    // Chunk numbers start at 1. Each chunk is echoed before the next is sent, and word 2 of the
    // echo repeats its number.
    for (std::uint32_t k = 1; k <= chunks; ++k) {
        auto chunk = CreateBlockChunk(*block, k);
        ASSERT_TRUE(chunk);
        const auto echo = Exchange(*chunk);
        ASSERT_EQ(echo.size(), 1u);
        EXPECT_TRUE(chunk->MatchesReply(*echo[0]));
        EXPECT_EQ(echo[0]->GetArg(2), k);
    }
    EXPECT_EQ(m_units[1].Record(13, 2), record);

    std::vector<std::uint8_t> read;
    // The reader starts without knowing the length: a total of 1 gets the first query sent, and
    // word 1 of its reply raises the total to 3 and keeps the loop going.
    std::uint32_t total = 1;
    for (std::uint32_t k = 1; k <= total; ++k) {
        auto query = CreateBlockQueryPacket(2, 13, k, total);
        query->SetDeviceType(3);
        query->SetDeviceId(1);
        const auto reply = Exchange(*query);
        ASSERT_EQ(reply.size(), 1u);
        EXPECT_TRUE(reply[0]->MatchesReply(*query));
        total = reply[0]->GetArg(1);
        const auto& data = reply[0]->GetRawData();
        // Chunks are appended as they come, so they have to be asked for in ascending order.
        read.insert(read.end(), data.begin(), data.end());
    }
    EXPECT_EQ(total, 3u);
    EXPECT_EQ(read, record);
}

TEST_F(ServiceCompatTest, LevelQuery_ReplyCarriesTheLevelsInTheRawData) {
    m_units[0].SetLevel(2, 5, 1, -2000);
    auto query = CreateQueryPacket(cmd::kLvlQuery);
    query->SetDeviceType(1);
    query->SetDeviceId(0);
    query->SetWaitForReply(false);
    // After a leading word of 1 come 5 and 2, the reverse of their order in SetLevel, then the 1
    // in two bytes and four bytes where the reply puts the level.
    const std::vector<std::uint8_t> request = {0, 0, 0, 1, 5, 2, 0, 1, 0, 0, 0, 0};
    query->SetData(request.data(), request.size());
    const auto replies = Exchange(*query);
    ASSERT_EQ(replies.size(), 1u);
    const auto& data = replies[0]->GetRawData();
    ASSERT_GE(data.size(), 12u);
    EXPECT_EQ(data[3], 1);
    EXPECT_EQ(data[4], 5);
    EXPECT_EQ(data[5], 2);
    // Joins four bytes, high byte first; the cast restores the sign, so 0xFFFFF830 becomes -2000.
    const auto level =
        static_cast<std::int32_t>((data[8] << 24) | (data[9] << 16) | (data[10] << 8) | data[11]);
    EXPECT_EQ(level, -2000);
}

TEST_F(ServiceCompatTest, UnitError_CarriesTheFailedCommandAndTheCode) {
    auto query = CreateBlockQueryPacket(1, 9, 5, 1);  // chunk 5 of a one-chunk record
    query->SetDeviceType(1);
    query->SetDeviceId(0);
    const auto replies = Exchange(*query);
    ASSERT_EQ(replies.size(), 1u);
    // A failure is still answered with one packet. The high half of word 0 names the command that
    // failed, and word 1 holds the reason.
    EXPECT_EQ(replies[0]->GetCommand(), cmd::kError);
    EXPECT_EQ(replies[0]->GetArg(0) >> 16, cmd::kPutGet);
    EXPECT_EQ(replies[0]->GetArg(1), kErrorArgument);
}

}  // namespace
}  // namespace sim
