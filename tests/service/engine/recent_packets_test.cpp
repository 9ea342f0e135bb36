/*
 * Checks a bounded list of recent packets that keeps the newest twenty, searches from the newest,
 * hands a match back to the caller and removes entries by the id PushFront returned. The tests
 * tell packets apart by device id.
 */
#include "service/engine/recent_packets.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<CQVXBinPacket> Packet(std::uint8_t deviceId) {
    auto packet = CreateQueryPacket(18);
    packet->SetDeviceId(deviceId);
    return packet;
}

bool IdIs(const CQVXBinPacket& p, std::uint8_t id) {
    return p.GetDeviceId() == id;
}

TEST(RecentPackets, PushFront_KeepsTheNewestTwenty) {
    RecentPackets list;
    const int liveBefore = CQVXBinPacket::GetLiveCount();
    // Ids 0 to 24 go in, so 0 to 4 are pushed out and 5 is the oldest left. The live count shows
    // that dropped packets are also deleted.
    for (std::uint8_t id = 0; id < 25; ++id) {
        list.PushFront(Packet(id), id);
    }
    EXPECT_EQ(list.Size(), RecentPackets::kCapacity);
    EXPECT_EQ(CQVXBinPacket::GetLiveCount() - liveBefore, 20);
    EXPECT_FALSE(list.Any([](const CQVXBinPacket& p, auto) { return IdIs(p, 4); }));
    EXPECT_TRUE(list.Any([](const CQVXBinPacket& p, auto) { return IdIs(p, 5); }));
}

TEST(RecentPackets, TakeFirst_TakesTheNewestMatch) {
    RecentPackets list;
    list.PushFront(Packet(1), 10);
    list.PushFront(Packet(1), 20);
    list.PushFront(Packet(2), 30);
    platform::sync::Tick seen = 0;
    auto taken = list.TakeFirst([&seen](const CQVXBinPacket& p, platform::sync::Tick time) {
        // Noted for each packet tried: 30 first, then 20, where the match ends the search.
        seen = time;
        return IdIs(p, 1);
    });
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(seen, 20);
    EXPECT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.TakeFirst([](const CQVXBinPacket& p, auto) { return IdIs(p, 9); }), nullptr);
}

TEST(RecentPackets, RemoveAndRemoveIf) {
    RecentPackets list;
    const std::uint64_t first = list.PushFront(Packet(1), 0);
    list.PushFront(Packet(2), 0);
    list.PushFront(Packet(2), 0);
    EXPECT_TRUE(list.Remove(first));
    // An id works once; a second removal finds nothing.
    EXPECT_FALSE(list.Remove(first));
    list.RemoveIf([](const CQVXBinPacket& p, auto) { return IdIs(p, 2); });
    EXPECT_EQ(list.Size(), 0u);
}

}  // namespace
