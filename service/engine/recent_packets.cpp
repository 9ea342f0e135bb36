/*
 * Keeps a bounded, newest-first history of packets in a deque. PushFront adds at the front and the
 * searches start there, so the first match is the newest one. Each member holds the one mutex for
 * its whole run, so a search and the erase after it are a single step to other threads.
 */
#include "service/engine/recent_packets.h"

#include <algorithm>
#include <utility>

std::uint64_t RecentPackets::PushFront(std::unique_ptr<CQVXBinPacket> packet,
                                       platform::sync::Tick time) {
    std::lock_guard lock(m_mutex);
    // Making room before the insert keeps the bound: with 20 entries the oldest is destroyed, and
    // the push brings 19 back to 20.
    if (m_entries.size() >= kCapacity) {
        m_entries.pop_back();
    }
    // Numbers are not reused, even after Clear, so a stale one makes Remove return false instead
    // of deleting a newer packet.
    const std::uint64_t number = m_nextNumber++;
    m_entries.push_front({number, time, std::move(packet)});
    return number;
}

bool RecentPackets::Remove(std::uint64_t entry) {
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(
        m_entries.begin(), m_entries.end(), [entry](const Entry& e) { return e.number == entry; });
    if (it == m_entries.end()) {
        return false;
    }
    m_entries.erase(it);
    return true;
}

void RecentPackets::RemoveIf(const Test& test) {
    std::lock_guard lock(m_mutex);
    // The test gets the packet by reference, so an entry must not hold a null packet.
    std::erase_if(m_entries, [&test](const Entry& e) { return test(*e.packet, e.time); });
}

std::unique_ptr<CQVXBinPacket> RecentPackets::TakeFirst(const Test& test) {
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&test](const Entry& e) {
        return test(*e.packet, e.time);
    });
    if (it == m_entries.end()) {
        return nullptr;
    }
    // The packet has to be moved out first, as erasing the entry destroys whatever it still owns.
    std::unique_ptr<CQVXBinPacket> packet = std::move(it->packet);
    m_entries.erase(it);
    return packet;
}

bool RecentPackets::Any(const Test& test) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [&test](const Entry& e) {
        return test(*e.packet, e.time);
    });
}

std::size_t RecentPackets::Size() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

void RecentPackets::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}
