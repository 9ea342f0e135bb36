#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/sync/clock.h"
#include "service/codec/bin_packet.h"

// The packets a connection received or sent most recently, newest first, each with its time;
// the list owns them and keeps at most kCapacity (the oldest goes). Thread-safe: every member
// takes the list's own lock, and the tests it is given run under that lock (they must not call
// back into the list).
class RecentPackets {
  public:
    static constexpr std::size_t kCapacity = 20;

    using Test = std::function<bool(const CQVXBinPacket& packet, platform::sync::Tick time)>;

    // Puts the packet at the front; returns a number that names the entry for Remove.
    std::uint64_t PushFront(std::unique_ptr<CQVXBinPacket> packet, platform::sync::Tick time);
    // Deletes the entry; false when it has gone already.
    bool Remove(std::uint64_t entry);
    // Deletes every entry that passes the test.
    void RemoveIf(const Test& test);
    // Takes out the newest entry that passes the test; none when no entry does.
    std::unique_ptr<CQVXBinPacket> TakeFirst(const Test& test);
    bool Any(const Test& test) const;

    std::size_t Size() const;
    void Clear();

  private:
    struct Entry {
        std::uint64_t number;
        platform::sync::Tick time;
        std::unique_ptr<CQVXBinPacket> packet;
    };

    mutable std::mutex m_mutex;
    std::deque<Entry> m_entries;
    std::uint64_t m_nextNumber = 1;
};
