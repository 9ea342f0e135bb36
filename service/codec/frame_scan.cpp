/*
 * Looks for one frame at the front of a byte buffer, checking the cheap header fields before the
 * checksum, and reports its place without copying or consuming anything.
 */
#include "service/codec/frame_scan.h"

#include <cstring>

#include "service/codec/bin_packet.h"
#include "service/store/byte_order.h"

FrameScan ScanFrame(const std::uint8_t* bytes, std::size_t length) {
    FrameScan scan;
    // An empty buffer may come with a null pointer, which memchr must not be given even for length
    // 0.
    const void* start = length == 0 ? nullptr : std::memchr(bytes, kPacketStart, length);
    if (start == nullptr) {
        scan.skip = length;
        return scan;
    }
    scan.skip = static_cast<std::size_t>(static_cast<const std::uint8_t*>(start) - bytes);
    const std::uint8_t* frame = bytes + scan.skip;
    const std::size_t available = length - scan.skip;
    if (available < kPacketHeaderSize) {
        scan.result = FrameScanResult::Incomplete;
        return scan;
    }
    const std::uint16_t words = byte_order::LoadBe16(frame + 8);
    // Units send port numbers with a zero low byte; anything else is no frame start.
    if (words > kMaxWordCount || frame[2] != 0) {
        scan.result = FrameScanResult::Bad;
        return scan;
    }
    // The length follows from the word count alone: 3 words give 12 + 4 x 3 = 24 bytes.
    const std::size_t frameLength = kPacketHeaderSize + 4 * std::size_t{words};
    if (available < frameLength) {
        scan.result = FrameScanResult::Incomplete;
        return scan;
    }
    if (PacketChecksum(frame, frameLength) != byte_order::LoadBe16(frame + 10)) {
        scan.result = FrameScanResult::Bad;
        return scan;
    }
    scan.result = FrameScanResult::Frame;
    scan.length = frameLength;
    return scan;
}
