#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The unit side's own reading and writing of binary frames. The simulator deliberately keeps a
// codec apart from the service's packet class: a fault shared by both ends would otherwise pass
// every end-to-end test unseen.
namespace sim {

inline constexpr std::uint8_t kFrameStart = '@';
inline constexpr std::size_t kFrameHeaderSize = 12;
inline constexpr std::size_t kMaxWordCount = 2045;

inline constexpr std::uint8_t kFlagQuery = 0x40;
inline constexpr std::uint8_t kFlagAbsolute = 0x20;
inline constexpr std::uint8_t kFlagFromUnit = 0x10;

inline constexpr std::uint8_t kDeviceThis = 254;
inline constexpr std::uint8_t kDeviceAll = 255;

// One binary command as it travels: the header fields and the words behind the header, kept as
// the big-endian bytes of the wire (4 x word count).
struct Frame {
    std::uint16_t port = 0;
    std::uint8_t flags = kFlagAbsolute;
    std::uint8_t deviceType = 0;
    std::uint8_t deviceId = 0;
    std::uint16_t command = 0;
    std::vector<std::uint8_t> payload;

    std::size_t WordCount() const { return payload.size() / 4; }

    // Word i in host order; 0 past the end.
    std::uint32_t Word(std::size_t i) const;

    // Sets word i, growing the payload with zero words when needed.
    void SetWord(std::size_t i, std::uint32_t value);

    bool IsQuery() const { return (flags & kFlagQuery) != 0; }

    bool IsAbsolute() const { return (flags & kFlagAbsolute) != 0; }

    // The address word of a channel-addressed command: channel, group, signed 16-bit value.
    std::uint8_t Channel() const { return static_cast<std::uint8_t>(Word(0) >> 24); }

    std::uint8_t Group() const { return static_cast<std::uint8_t>(Word(0) >> 16); }

    std::int16_t Value() const { return static_cast<std::int16_t>(Word(0) & 0xFFFF); }
};

// Word 0 of a channel-addressed command.
std::uint32_t AddressWord(std::uint8_t channel, std::uint8_t group, std::int16_t value);

// The 16-bit wrapping sum of the big-endian words at even offsets, the one at offset 10 left
// out; 0 for an odd length.
std::uint16_t FrameChecksum(const std::uint8_t* bytes, std::size_t length);

// The wire form: header, payload padded with zero bytes to whole words, checksum filled in. A
// payload beyond the largest word count is cut there.
std::vector<std::uint8_t> EncodeFrame(const Frame& frame);

// Reads a complete frame of `length` bytes whose checksum was already checked.
Frame DecodeFrame(const std::uint8_t* bytes, std::size_t length);

}  // namespace sim
