/*
 * Tests the LVLQUERY data block in both directions: Encode and CreateRequest build it from level
 * entries, Decode reads it back. The block is a 4-byte count followed by 8-byte entries of
 * channel, group, meter kind and level. The tests fix the bytes on the wire, the limit of 255
 * entries, when a waiting request may absorb a new one, and how Decode treats a count that does
 * not fit the data.
 */
#include "service/codec/level_query.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/store/byte_order.h"

namespace {

using level_query::LevelEntry;

// Count and real number of entries are given separately, so a block can claim more or fewer
// entries than it holds. The entries stay zero.
std::vector<std::uint8_t> DataWithCount(std::uint32_t count, std::size_t entries) {
    std::vector<std::uint8_t> data(level_query::kCountSize + level_query::kEntrySize * entries);
    byte_order::StoreBe32(data.data(), count);
    return data;
}

TEST(LevelQuery_Request, GoldenBytesForTwoMetersOfOutputThree) {
    const std::vector<LevelEntry> entries{{3, 2, 1, 0}, {3, 2, 2, 0}};
    const std::unique_ptr<CQVXBinPacket> packet = level_query::CreateRequest(3, 1, entries);
    ASSERT_TRUE(packet);
    EXPECT_FALSE(packet->GetWaitForReply());
    // The checksum here equals the sum of the packet's other 16-bit words: 0x4000 + 0x0060 +
    // 0x0301 + 0x009C + 0x0005 gives 0x4402, and the data adds 0x0609 to reach 0x4A0B.
    const std::vector<std::uint8_t> golden{
        '@',  0x00, 0x00,        // start, port
        0x60,                    // flags: query, absolute
        0x03, 0x01,              // device type (Merq), device id
        0x00, 0x9C,              // LVLQUERY
        0x00, 0x05,              // five words follow
        0x4A, 0x0B,              // checksum
        0x00, 0x00, 0x00, 0x02,  // two entries
        0x03, 0x02, 0x00, 0x01,  // channel 3, group 2, meter kind 1
        0x00, 0x00, 0x00, 0x00,  // level 0
        0x03, 0x02, 0x00, 0x02,  // channel 3, group 2, meter kind 2
        0x00, 0x00, 0x00, 0x00,  // level 0
    };
    EXPECT_EQ(packet->Serialize(), golden);
}

TEST(LevelQuery_Request, SurvivesTheWireAsTheSameData) {
    std::vector<LevelEntry> entries;
    // Fills a request to its limit, where the cast to one byte still loses nothing because k ends
    // at 255. The block is then 4 + 255 * 8 = 2044 bytes.
    for (std::uint16_t k = 1; k <= level_query::kMaxEntries; ++k) {
        entries.push_back({static_cast<std::uint8_t>(k), 3, k, 0});
    }
    const std::unique_ptr<CQVXBinPacket> packet = level_query::CreateRequest(16, 7, entries);
    ASSERT_TRUE(packet);
    const std::vector<std::uint8_t> wire = packet->Serialize();
    ASSERT_FALSE(wire.empty());
    CQVXBinPacket parsed;
    ASSERT_TRUE(parsed.Parse(wire.data(), wire.size(), true, false));
    EXPECT_EQ(parsed.GetDeviceType(), 16);
    EXPECT_EQ(parsed.GetDeviceId(), 7);
    EXPECT_EQ(level_query::Decode(parsed.GetRawData()), entries);
}

TEST(LevelQuery_Request, WaitingRequestTakesOnlyTheSameEntries) {
    const std::vector<LevelEntry> first{{1, 3, 1, 0}};
    const std::vector<LevelEntry> second{{2, 3, 1, 0}};
    const auto waiting = level_query::CreateRequest(3, 1, first);
    // Equal entries for the same unit need only one request on the wire. Other entries or another
    // device id must stay separate, since one reply could not serve both.
    EXPECT_TRUE(level_query::CreateRequest(3, 1, first)->MergeInto(waiting.get()));
    EXPECT_FALSE(level_query::CreateRequest(3, 1, second)->MergeInto(waiting.get()));
    EXPECT_FALSE(level_query::CreateRequest(3, 2, first)->MergeInto(waiting.get()));
    EXPECT_EQ(level_query::Decode(waiting->GetRawData()), first);
}

TEST(LevelQuery_Request, MoreThan255EntriesRefused) {
    // One entry over the limit. Encode gives no value and CreateRequest passes the refusal on as a
    // null pointer, so callers must check it.
    const std::vector<LevelEntry> entries(level_query::kMaxEntries + 1);
    EXPECT_FALSE(level_query::Encode(entries));
    EXPECT_FALSE(level_query::CreateRequest(3, 0, entries));
}

TEST(LevelQuery_Reply, LevelsReadSigned) {
    // A negative level must come back negative, and channel and group must survive at 255.
    const std::vector<LevelEntry> entries{{1, 3, 4, -2000}, {12, 7, 11, 1500}, {255, 255, 0, 0}};
    const auto data = level_query::Encode(entries);
    ASSERT_TRUE(data);
    EXPECT_EQ(level_query::Decode(*data), entries);
}

TEST(LevelQuery_Reply, CountBoundedByTheData) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        bool accepted;
        std::size_t entries;
    };

    const std::vector<std::uint8_t> oversize = DataWithCount(300, 300);
    std::vector<std::uint8_t> cut = DataWithCount(2, 2);
    cut.pop_back();
    // The count decides how much is read, but only if the data really holds it: extra bytes are
    // ignored, missing ones refuse the whole block. For 0x20000000 entries the size is 8 times
    // that, exactly 2 to the power of 32, which would wrap to 0 in 32 bits. For 300 entries 2404
    // bytes are needed, over the limit of 2048.
    const Case cases[] = {
        {"empty", {}, false, 0},
        {"count word cut", {0, 0, 0}, false, 0},
        {"no entries", DataWithCount(0, 0), true, 0},
        {"entries as counted", DataWithCount(2, 2), true, 2},
        {"fewer than counted", DataWithCount(3, 2), false, 0},
        {"one byte short", cut, false, 0},
        {"extra bytes after the entries", DataWithCount(1, 3), true, 1},
        // A count whose byte size would wrap a 32-bit test.
        {"huge count", DataWithCount(0x20000000, 4), false, 0},
        {"all ones", DataWithCount(0xFFFFFFFF, 4), false, 0},
        // Only the first 2048 bytes are read: 255 entries fit, 300 do not.
        {"beyond the read limit", oversize, false, 0},
        {"255 in a long block", DataWithCount(255, 300), true, 255},
    };
    for (const Case& c : cases) {
        const auto decoded = level_query::Decode(c.data);
        EXPECT_EQ(decoded.has_value(), c.accepted) << c.name;
        // Refused blocks have no list to measure, so their expected 0 is not compared.
        if (decoded) {
            EXPECT_EQ(decoded->size(), c.entries) << c.name;
        }
    }
}

}  // namespace
