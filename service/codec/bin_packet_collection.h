#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "service/codec/bin_packet.h"

// An ordered list of packets that owns them: the stored packets of presets and macros.
// Positions count from 0. Not thread-safe.
class CQVXBinPacketCollection {
  public:
    // Inserts before position; a position past the end appends. False (nothing kept) for no
    // packet.
    bool InsertAt(std::size_t position, std::unique_ptr<CQVXBinPacket> packet);
    // Deletes the packet at position; false when there is none.
    bool RemoveAt(std::size_t position);
    // The first listed packet, from the front, that the new one replaces (same command and
    // object, see CQVXBinPacket::Replaces) is deleted and the new packet takes its place; with
    // none the new packet goes to the front.
    void AddOrReplace(std::unique_ptr<CQVXBinPacket> packet);
    // The same with the last packet only; with no match the new packet is appended.
    void AppendOrReplaceLast(std::unique_ptr<CQVXBinPacket> packet);

    std::size_t GetCount() const { return m_packets.size(); }

    // The sum of the packets' full wire sizes.
    std::size_t GetTotalWireSize() const;
    // The packet at position, still owned by the list; null past the end.
    CQVXBinPacket* GetAt(std::size_t position) const;

    void RemoveAll() { m_packets.clear(); }

  private:
    std::vector<std::unique_ptr<CQVXBinPacket>> m_packets;
};
