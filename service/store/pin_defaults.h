#pragma once

#include <cstdint>
#include <optional>

// The commands a unit's control pins carry until the user sets their own.
struct PinCommand {
    std::uint16_t command;
    // Argument word: channel in bits 31-24, group in bits 23-16, value in bits 15-0.
    std::uint32_t argument;
};

// The default command of pin (1 to 24) in the active or inactive state for a unit of
// deviceType; none for a pin, state or device type without one.
std::optional<PinCommand> DefaultPinCommand(int deviceType, int pin, bool active);
