/*
 * Turns a typed command line into a frame by way of the codec's text and binary packets, then
 * decodes the serialized bytes.
 */
#include "tests/sim/text_command.h"

#include "service/codec/bin_packet.h"
#include "service/codec/text_packet.h"

namespace sim {

std::optional<Frame> FrameOfText(std::string_view line, std::string& error) {
    CQVXTextPacket text;
    if (!text.Parse(line)) {
        error = "'" + std::string(line) + "' is no command line of the units";
        return std::nullopt;
    }
    CQVXBinPacket packet;
    const std::vector<std::uint8_t> bytes =
        text.ToBinPacket(&packet) ? packet.Serialize() : std::vector<std::uint8_t>{};
    // A failed conversion leaves `bytes` empty, so this one check covers that and a packet too
    // short for a header.
    if (bytes.size() < kFrameHeaderSize) {
        error = "the arguments of '" + std::string(line) + "' do not convert";
        return std::nullopt;
    }
    return DecodeFrame(bytes.data(), bytes.size());
}

char AddressChar(std::uint8_t value) {
    // 9 gives '9', 10 gives 'A' and 35 gives 'Z'.
    return value < 10 ? static_cast<char>('0' + value) : static_cast<char>('A' + value - 10);
}

}  // namespace sim
