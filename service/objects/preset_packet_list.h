#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "service/codec/bin_packet.h"

// The packets a preset collects: at most one per command and object. A packet replaces the
// listed one for the same command and object in its place, else it goes to the front. An index
// by command and object keeps a pass that lists thousands of packets linear.
class PresetPacketList {
  public:
    void AddOrReplace(std::unique_ptr<CQVXBinPacket> packet);

    // The packets from the front.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (auto it = m_packets.rbegin(); it != m_packets.rend(); ++it) {
            visit(**it);
        }
    }

    void RemoveAll();

  private:
    using Key = std::tuple<std::uint16_t, std::uint8_t, std::uint8_t, std::uint64_t>;
    static Key KeyOf(const CQVXBinPacket& packet);

    // Back to front: the front of the list is the end of the vector.
    std::vector<std::unique_ptr<CQVXBinPacket>> m_packets;
    std::map<Key, std::size_t> m_index;
};
