/*
 * Entries are unique pointers, so erasing, overwriting or clearing one also frees its packet. The
 * three methods that add packets turn away null, which is why the loops can dereference entries
 * unchecked. Whether a newcomer matches a listed packet is decided by the newcomer's own Replaces.
 */
#include "service/codec/bin_packet_collection.h"

bool CQVXBinPacketCollection::InsertAt(std::size_t position,
                                       std::unique_ptr<CQVXBinPacket> packet) {
    if (packet == nullptr) {
        return false;
    }
    // With 3 packets, positions 3 and 7 both give end().
    const auto where = position < m_packets.size()
                           ? m_packets.begin() + static_cast<std::ptrdiff_t>(position)
                           : m_packets.end();
    m_packets.insert(where, std::move(packet));
    return true;
}

bool CQVXBinPacketCollection::RemoveAt(std::size_t position) {
    if (position >= m_packets.size()) {
        return false;
    }
    m_packets.erase(m_packets.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

void CQVXBinPacketCollection::AddOrReplace(std::unique_ptr<CQVXBinPacket> packet) {
    if (packet == nullptr) {
        return;
    }
    for (auto& listed : m_packets) {
        if (packet->Replaces(*listed)) {
            // The move leaves packet null, so the loop must stop before it calls Replaces again.
            listed = std::move(packet);
            return;
        }
    }
    // Without matches, adding A, B, C leaves the order C, B, A.
    m_packets.insert(m_packets.begin(), std::move(packet));
}

void CQVXBinPacketCollection::AppendOrReplaceLast(std::unique_ptr<CQVXBinPacket> packet) {
    if (packet == nullptr) {
        return;
    }
    if (!m_packets.empty() && packet->Replaces(*m_packets.back())) {
        m_packets.back() = std::move(packet);
        return;
    }
    m_packets.push_back(std::move(packet));
}

std::size_t CQVXBinPacketCollection::GetTotalWireSize() const {
    std::size_t total = 0;
    for (const auto& packet : m_packets) {
        total += packet->GetWireSize(false);
    }
    return total;
}

CQVXBinPacket* CQVXBinPacketCollection::GetAt(std::size_t position) const {
    return position < m_packets.size() ? m_packets[position].get() : nullptr;
}
