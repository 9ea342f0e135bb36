/*
 * Converts between stored commands, their wire bytes and command text. Text conversion goes
 * through the wire form and the binary and text packet classes in both directions, so the command
 * table decides what can be read or written.
 */
#include "service/codec/stored_command_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/text/code_page.h"
#include "service/codec/bin_packet.h"
#include "service/codec/text_packet.h"

namespace stored_command {

namespace {

constexpr std::size_t kMaxTextCharacters = 255;
constexpr std::size_t kCommandOffset = offsetof(sStoredCommand, command);

}  // namespace

sStoredCommand Empty() {
    sStoredCommand command{};
    record::Initialise(kStoredCommandLayout, record::AsBytes(command));
    // The checksum covers the initialised fields, so it has to be computed after them.
    command.checksum = ComputeStoredCommandChecksum(command);
    return command;
}

std::u16string ToText(const sStoredCommand& command) {
    if (command.command == 0) {
        return {};
    }
    std::uint8_t wire[sizeof(sStoredCommand)];
    ToWire(command, wire);
    CQVXBinPacket packet;
    CQVXTextPacket text;
    if (!packet.Parse(wire, sizeof wire, false, false) || !text.FromBinPacket(&packet, true)) {
        return {};
    }
    return AnsiToWide(text.Format());
}

Compiled FromText(std::u16string_view text, sStoredCommand& out) {
    CQVXTextPacket parsed;
    CQVXBinPacket packet;
    if (!parsed.Parse(WideToAnsi(text.substr(0, kMaxTextCharacters))) ||
        !parsed.ToBinPacket(&packet)) {
        return Compiled::Invalid;
    }
    const std::vector<std::uint8_t> wire = packet.Serialize();
    if (wire.size() < kPacketHeaderSize) {
        return Compiled::Invalid;
    }
    // A header and one argument word make 12 + 4 = 16 bytes, which just fit; a second word makes
    // 20.
    if (wire.size() > sizeof(sStoredCommand)) {
        return Compiled::TooManyWords;
    }
    out = FromWire(wire.data(), wire.size());
    return Compiled::Ok;
}

sStoredCommand FromWire(const std::uint8_t* bytes, std::size_t length) {
    // Testing both command bytes for zero gives the same answer in either byte order, so it can
    // precede the swap.
    if (bytes == nullptr || length < kPacketHeaderSize ||
        (bytes[kCommandOffset] == 0 && bytes[kCommandOffset + 1] == 0)) {
        return Empty();
    }
    sStoredCommand command{};
    // A bare 12-byte header leaves the argument word at the zero set above.
    std::memcpy(&command, bytes, std::min(length, sizeof command));
    SwapStoredCommand(command);
    return command;
}

void ToWire(const sStoredCommand& command, std::uint8_t* out) {
    // The swap works on a copy, leaving the caller's command in host order.
    sStoredCommand wire = command;
    SwapStoredCommand(wire);
    std::memcpy(out, &wire, sizeof wire);
}

}  // namespace stored_command
