/*
 * Checks that a packet can report a quality to its owner without keeping that owner alive. The
 * packet is given a shared link; CountedOwner cuts it before deleting itself and refuses new
 * references once its count is zero, so a late reply finds nobody. One test walks through this in
 * order, the other races the last Release against fifty notifications.
 */
#include "service/codec/packet_owner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "service/codec/bin_packet.h"

namespace {

// An owner with a reference count that cuts its link when the last reference goes, as the base
// object does.
class CountedOwner final : public IPacketOwner {
  public:
    static CountedOwner* Create(std::atomic<int>& qualities, std::atomic<int>& destroyed) {
        auto* owner = new CountedOwner(qualities, destroyed);
        // The owner starts with a count of one, which the caller gives up through Release.
        owner->m_link = std::make_shared<PacketOwnerLink>(*owner);
        return owner;
    }

    const std::shared_ptr<PacketOwnerLink>& Link() const { return m_link; }

    void AddRef() { m_count.fetch_add(1); }

    void Release() {
        if (m_count.fetch_sub(1) == 1) {
            // The cut must come before the delete, since packets may hold the link longer than the
            // owner lives.
            m_link->Cut();
            delete this;
        }
    }

    bool TryAddRefOwner() override {
        int count = m_count.load();
        // A failed exchange reloads count, so zero is tested again each time. A plain increment
        // could raise the count from 0 to 1 while the owner is being deleted.
        while (count > 0) {
            if (m_count.compare_exchange_weak(count, count + 1)) {
                return true;
            }
        }
        return false;
    }

    void ReleaseOwner() override { Release(); }

    void SetPacketQuality(std::int32_t quality) override { m_qualities += quality; }

  private:
    CountedOwner(std::atomic<int>& qualities, std::atomic<int>& destroyed)
        : m_qualities(qualities), m_destroyed(destroyed) {}

    ~CountedOwner() { ++m_destroyed; }

    std::atomic<int> m_count{1};
    std::shared_ptr<PacketOwnerLink> m_link;
    std::atomic<int>& m_qualities;
    std::atomic<int>& m_destroyed;
};

TEST(PacketOwner, QualityReachesALiveOwnerOnly) {
    std::atomic<int> qualities{0};
    std::atomic<int> destroyed{0};
    CountedOwner* owner = CountedOwner::Create(qualities, destroyed);
    auto packet = CreateQueryPacket(18);
    packet->SetOwner(owner->Link());
    CQVXBinPacket copy(*packet);

    EXPECT_TRUE(packet->NotifyOwnerQuality(6));
    EXPECT_EQ(qualities, 6);

    owner->Release();  // the reply comes after the object was released
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(packet->NotifyOwnerQuality(5));
    EXPECT_FALSE(copy.NotifyOwnerQuality(5));
    EXPECT_EQ(qualities, 6);

    CQVXBinPacket orphan;
    EXPECT_FALSE(orphan.NotifyOwnerQuality(6));
}

TEST(PacketOwner, ReleaseRacingWithNotificationsNeverTouchesAFreedOwner) {
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> qualities{0};
        std::atomic<int> destroyed{0};
        CountedOwner* owner = CountedOwner::Create(qualities, destroyed);
        auto packet = CreateQueryPacket(18);
        packet->SetOwner(owner->Link());
        std::atomic<bool> go{false};
        std::thread notifier([&] {
            while (!go) {
            }
            for (int i = 0; i < 50; ++i) {
                packet->NotifyOwnerQuality(1);
            }
        });
        go = true;
        owner->Release();
        // Whichever thread drops the last reference deletes the owner, so destroyed is final only
        // after the join.
        notifier.join();
        EXPECT_EQ(destroyed, 1);
    }
}

}  // namespace
