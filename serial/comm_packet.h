#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace serial {

// One queued write. The transport sends every packet whole; an odd length is padded with one
// zero byte, so a packet's length is always even.
class CQVXCommPacket {
  public:
    // A null pointer or a length of 0 or less gives an empty packet.
    CQVXCommPacket(const std::uint8_t* bytes, std::int32_t length);

    const std::uint8_t* Data() const { return m_data.data(); }

    std::int32_t Length() const { return static_cast<std::int32_t>(m_data.size()); }

  private:
    std::vector<std::uint8_t> m_data;
};

// First-in first-out queue of packets, filled on callers' threads and emptied on the reader
// thread. Thread-safe; it owns the packets it holds.
class CQVXCommPacketQueue {
  public:
    // Returns the number of packets queued.
    std::size_t Push(std::unique_ptr<CQVXCommPacket> packet);
    // The oldest packet, or null when the queue is empty.
    std::unique_ptr<CQVXCommPacket> Pop();
    void Clear();
    std::size_t Size() const;

  private:
    mutable std::mutex m_mutex;
    std::deque<std::unique_ptr<CQVXCommPacket>> m_packets;
};

}  // namespace serial
