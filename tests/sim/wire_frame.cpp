/*
 * Converts frames to big-endian wire bytes and back. EncodeFrame lays down the header and padded
 * payload before the checksum that covers them. DecodeFrame relies on its caller for a complete
 * frame and skips the start byte, word count and checksum. Word and SetWord reach the payload by
 * word index.
 */
#include "tests/sim/wire_frame.h"

#include <algorithm>

#include "service/store/byte_order.h"

namespace sim {

// A trailing partial word also reads as 0: with 5 payload bytes, word 1 would need 8.
std::uint32_t Frame::Word(std::size_t i) const {
    if (4 * i + 4 > payload.size()) {
        return 0;
    }
    return byte_order::LoadBe32(payload.data() + 4 * i);
}

void Frame::SetWord(std::size_t i, std::uint32_t value) {
    if (4 * i + 4 > payload.size()) {
        payload.resize(4 * i + 4, 0);
    }
    byte_order::StoreBe32(payload.data() + 4 * i, value);
}

std::uint32_t AddressWord(std::uint8_t channel, std::uint8_t group, std::int16_t value) {
    // The 16-bit cast keeps a negative value's sign bits out of channel and group: (3, 3, -1200)
    // gives 0x0303FB50.
    return (std::uint32_t{channel} << 24) | (std::uint32_t{group} << 16) |
           static_cast<std::uint16_t>(value);
}

std::uint16_t FrameChecksum(const std::uint8_t* bytes, std::size_t length) {
    if (length % 2 != 0) {
        return 0;
    }
    std::uint16_t sum = 0;
    for (std::size_t offset = 0; offset + 1 < length; offset += 2) {
        if (offset != 10) {
            sum = static_cast<std::uint16_t>(sum + byte_order::LoadBe16(bytes + offset));
        }
    }
    return sum;
}

std::vector<std::uint8_t> EncodeFrame(const Frame& frame) {
    const std::size_t words = std::min((frame.payload.size() + 3) / 4, kMaxWordCount);
    std::vector<std::uint8_t> out(kFrameHeaderSize + 4 * words, 0);
    out[0] = kFrameStart;
    byte_order::StoreBe16(out.data() + 1, frame.port);
    out[3] = frame.flags;
    out[4] = frame.deviceType;
    out[5] = frame.deviceId;
    byte_order::StoreBe16(out.data() + 6, frame.command);
    byte_order::StoreBe16(out.data() + 8, static_cast<std::uint16_t>(words));
    std::copy_n(frame.payload.begin(),
                std::min(frame.payload.size(), 4 * words),
                out.begin() + kFrameHeaderSize);
    // Comes last because the sum covers the other header fields and the payload; its own slot is
    // skipped.
    byte_order::StoreBe16(out.data() + 10, FrameChecksum(out.data(), out.size()));
    return out;
}

Frame DecodeFrame(const std::uint8_t* bytes, std::size_t length) {
    Frame frame;
    frame.port = byte_order::LoadBe16(bytes + 1);
    frame.flags = bytes[3];
    frame.deviceType = bytes[4];
    frame.deviceId = bytes[5];
    frame.command = byte_order::LoadBe16(bytes + 6);
    // A length below the header size would make this range run backwards.
    frame.payload.assign(bytes + kFrameHeaderSize, bytes + length);
    return frame;
}

}  // namespace sim
