#pragma once

#include <cstddef>
#include <cstdint>

// What the front of a received byte stream holds.
enum class FrameScanResult {
    NoStart,     // no '@' at all
    Incomplete,  // a frame starts but not all of it has arrived
    Frame,       // a whole frame with a correct checksum
    Bad,         // a '@' that starts no valid frame (port low byte, word count or checksum)
};

struct FrameScan {
    FrameScanResult result = FrameScanResult::NoStart;
    // Bytes before the '@'; all of them for NoStart.
    std::size_t skip = 0;
    // Frame bytes from the '@' (Frame only): 12 + 4 x word count.
    std::size_t length = 0;
};

// Finds the first frame in bytes[0, length). Never reads outside that range; a frame is at most
// 8,192 bytes, so a buffer of that size never stays Incomplete. A Bad result is meant to be
// skipped one byte past the '@' before scanning again.
FrameScan ScanFrame(const std::uint8_t* bytes, std::size_t length);
