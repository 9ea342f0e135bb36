#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "service/codec/bin_packet_collection.h"

// A macro's content: its packets in wire form one after another.
namespace macro_content {

// The bytes a packet takes of a macro's storage.
std::size_t SpaceOf(const CQVXBinPacket& packet);

// The listed packets in order, stopping before the first that would make the content longer
// than `limit` bytes.
std::vector<std::uint8_t> Encode(const CQVXBinPacketCollection& packets, std::size_t limit);

// The packets of a content, appended to `packets`, frame by frame until the first frame that
// does not read; frames of command 0 are skipped. `olderLayout` reads the packets of an older
// document (older command numbers and block layout); there the frames of the older keypad
// commands (WallPlate, PirRemote) carry more than their word count says: they are skipped whole
// and their command numbers appended to `skipped` when given. The storage the packets take.
std::size_t Decode(std::span<const std::uint8_t> content,
                   bool olderLayout,
                   CQVXBinPacketCollection& packets,
                   std::vector<std::uint16_t>* skipped = nullptr);

// The older command numbers of the frames that older documents hold but no unit takes.
inline constexpr std::uint16_t kOldWallPlate = 70;
inline constexpr std::uint16_t kOldPirRemote = 213;

// A packet of an older document in today's numbering of device types, object kinds and values.
void NormalizeOlderPacket(CQVXBinPacket& packet);

}  // namespace macro_content
