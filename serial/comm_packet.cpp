/*
 * Copies bytes into even-length packets and passes them between threads in order, holding one
 * mutex for each queue operation.
 */
#include "serial/comm_packet.h"

namespace serial {

CQVXCommPacket::CQVXCommPacket(const std::uint8_t* bytes, std::int32_t length) {
    if (bytes == nullptr || length <= 0) {
        return;
    }
    const auto size = static_cast<std::size_t>(length);
    // 3 bytes give 3 + 1 = 4, the last staying zero; 4 stay 4.
    m_data.assign(size + size % 2, 0);
    std::copy(bytes, bytes + size, m_data.begin());
}

std::size_t CQVXCommPacketQueue::Push(std::unique_ptr<CQVXCommPacket> packet) {
    std::lock_guard lock(m_mutex);
    m_packets.push_back(std::move(packet));
    return m_packets.size();
}

std::unique_ptr<CQVXCommPacket> CQVXCommPacketQueue::Pop() {
    std::lock_guard lock(m_mutex);
    if (m_packets.empty()) {
        return nullptr;
    }
    // Moved out first, since pop_front destroys the slot and any packet still in it.
    std::unique_ptr<CQVXCommPacket> packet = std::move(m_packets.front());
    m_packets.pop_front();
    return packet;
}

void CQVXCommPacketQueue::Clear() {
    std::lock_guard lock(m_mutex);
    m_packets.clear();
}

std::size_t CQVXCommPacketQueue::Size() const {
    std::lock_guard lock(m_mutex);
    // Other threads can change the count once the lock is released.
    return m_packets.size();
}

}  // namespace serial
