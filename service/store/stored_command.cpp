/*
 * Builds a stored command from the layout's defaults and, for port 1, a preset, then seals it with
 * a checksum over the wire form, which IsValidCmd computes again to compare.
 */
#include "service/store/stored_command.h"

#include <utility>

#include "service/store/byte_order.h"
#include "service/store/pin_defaults.h"

namespace {

constexpr std::size_t kChecksumOffset = offsetof(sStoredCommand, checksum);
constexpr int kPinPort = 1;
constexpr int kActiveState = 1;

}  // namespace

void SwapStoredCommand(sStoredCommand& command) {
    record::Swap(kStoredCommandLayout, record::AsBytes(command));
}

std::uint16_t ComputeStoredCommandChecksum(const sStoredCommand& command) {
    sStoredCommand wire = command;
    SwapStoredCommand(wire);
    const auto bytes = record::AsBytes(std::as_const(wire));
    std::uint16_t sum = 0;
    // The sum wraps at 16 bits: words 0x4000, 0xFEFE, 0x0001 and zeros give 0x13EFF, kept as
    // 0x3EFF. Leaving out the checksum word lets the same sum be taken before and after it is
    // stored.
    for (std::size_t offset = 0; offset < bytes.size(); offset += 2) {
        if (offset != kChecksumOffset) {
            sum = static_cast<std::uint16_t>(sum + byte_order::LoadBe16(bytes.data() + offset));
        }
    }
    return sum;
}

bool IsValidCmd(const sStoredCommand& command) {
    return command.checksum == ComputeStoredCommandChecksum(command);
}

void BuildStoredCommand(sStoredCommand& out, int port, int pin, int state, int deviceType) {
    record::Initialise(kStoredCommandLayout, record::AsBytes(out));
    if (port == kPinPort) {
        if (const auto preset = DefaultPinCommand(deviceType, pin, state == kActiveState)) {
            out.command = preset->command;
            out.argument = preset->argument;
        }
    }
    out.checksum = ComputeStoredCommandChecksum(out);
}
