/*
 * Cuts a macro's or preset's command bytes into packets and turns a preset's packets into hex
 * text. The cut trusts the protocol parser to accept each header before the length in it is used,
 * and returns views into the caller's bytes, which must outlive them. PresetPacketText rewrites
 * just the MTRX2 masks and formats other packets unchanged.
 */
#include "conversion/objects/command_packets.h"

#include "platform/text/hex.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/store/byte_order.h"

namespace conversion {

namespace {

// The three masks of an MTRX2 packet start at these argument words, each two words long.
constexpr std::size_t kMaskWords[] = {1, 3, 5};
constexpr std::size_t kExpansionColumns = 6;

// With shiftPoint 8 and outputs 12, mask 0x300 (bits 8 and 9) becomes 0xC000 (bits 14 and 15). A
// bit that would land at 64 or above is dropped, as shifting that far is undefined.
std::uint64_t MoveMask(std::uint64_t mask, std::size_t shiftPoint, std::size_t outputs) {
    std::uint64_t moved = 0;
    for (std::size_t bit = 0; bit < outputs && bit < 64; ++bit) {
        if ((mask >> bit & 1) == 0) {
            continue;
        }
        const std::size_t to = bit < shiftPoint ? bit : bit + kExpansionColumns;
        if (to < 64) {
            moved |= std::uint64_t{1} << to;
        }
    }
    return moved;
}

}  // namespace

std::vector<std::span<const std::uint8_t>> SplitPackets(std::span<const std::uint8_t> bytes) {
    std::vector<std::span<const std::uint8_t>> packets;
    std::size_t at = 0;
    while (bytes.size() - at >= kPacketHeaderSize) {
        const std::span<const std::uint8_t> rest = bytes.subspan(at);
        CQVXBinPacket packet;
        if (!packet.Parse(rest.data(), rest.size(), false, false)) {
            break;
        }
        // Bytes 8 and 9 count the argument words, big-endian: a count of 7 gives the header plus
        // 28 bytes.
        const std::size_t length = kPacketHeaderSize + 4 * byte_order::LoadBe16(rest.data() + 8);
        packets.push_back(rest.first(length));
        at += length;
    }
    return packets;
}

std::string PresetPacketText(std::span<const std::uint8_t> packet,
                             std::optional<std::size_t> shiftPoint,
                             std::size_t outputs) {
    CQVXBinPacket parsed;
    if (!shiftPoint || !parsed.Parse(packet.data(), packet.size(), false, false) ||
        byte_order::LoadBe16(packet.data() + 6) != cmd::kMtrx2) {
        return platform::text::FormatHex(packet);
    }
    for (const std::size_t word : kMaskWords) {
        const std::uint64_t mask = MoveMask(parsed.GetArg64(word), *shiftPoint, outputs);
        parsed.SetArgPair(
            word, static_cast<std::uint32_t>(mask), static_cast<std::uint32_t>(mask >> 32));
    }
    return platform::text::FormatHex(parsed.Serialize());
}

std::int16_t WordCount(std::size_t bytes) {
    return static_cast<std::int16_t>((bytes + 3) / 4);
}

}  // namespace conversion
