#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The binary commands stored in a macro's or a preset's command bytes.
namespace conversion {

// The packets of bytes in order, each as long as its own header says. The split stops at the
// first place that holds no whole packet the protocol accepts; nothing past bytes is read.
std::vector<std::span<const std::uint8_t>> SplitPackets(std::span<const std::uint8_t> bytes);

// The hexadecimal text of a preset's packet. An MTRX2 packet, when the matrix has a shift point
// (the first output that is a processing block, fader or virtual reference), has its three
// output masks rebuilt for the settings matrix: bits below the shift point stay, set bits from it
// up to the last of outputs move up by 6, bits beyond the outputs are dropped.
std::string PresetPacketText(std::span<const std::uint8_t> packet,
                             std::optional<std::size_t> shiftPoint,
                             std::size_t outputs);

// The number of 32-bit words that bytes fill, rounded up.
std::int16_t WordCount(std::size_t bytes);

}  // namespace conversion
