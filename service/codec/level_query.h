#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class CQVXBinPacket;

// The raw data of a LVLQUERY packet, the same for the request and the reply (big-endian): u32
// entry count n, then n entries of 8 bytes: u8 channel, u8 group, u16 meter kind, i32 level in
// hundredths of a dB (0 in a request).
namespace level_query {

inline constexpr std::size_t kEntrySize = 8;
inline constexpr std::size_t kCountSize = 4;
// One request holds at most this many entries; replies are read from at most kMaxData bytes.
inline constexpr std::size_t kMaxEntries = 255;
inline constexpr std::size_t kMaxData = 2048;

struct LevelEntry {
    std::uint8_t channel = 0;
    std::uint8_t group = 0;
    std::uint16_t kind = 0;
    std::int32_t level = 0;

    bool operator==(const LevelEntry&) const = default;
};

// The data of up to kMaxEntries entries; none when there are more.
std::optional<std::vector<std::uint8_t>> Encode(std::span<const LevelEntry> entries);

// The entries of a reply's data, read from at most its first kMaxData bytes. None when the data
// cannot hold its count word or fewer entries than the count claims (the count is compared with
// the room the data has, so a huge count cannot wrap the test).
std::optional<std::vector<LevelEntry>> Decode(std::span<const std::uint8_t> data);

// A LVLQUERY query for one unit (device type and id as packets carry them) asking for the levels
// of `entries` (at most kMaxEntries, else none); no reply is awaited, since replies come to the
// poller as they arrive.
std::unique_ptr<CQVXBinPacket> CreateRequest(std::uint8_t deviceType,
                                             std::uint8_t deviceId,
                                             std::span<const LevelEntry> entries);

}  // namespace level_query
