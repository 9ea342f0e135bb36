#pragma once

#include <cstdint>

#include "service/store/stored_command.h"

namespace fw {

using _sBinCmd1 = sStoredCommand;

}  // namespace fw

namespace Settings {

// The pin states of the "Low" and "High" command sets.
constexpr int kGpioLowState = 1;
constexpr int kGpioHighState = 0;

// The GPIO command of port (1-2), pin (1-25) and pin state (kGpioLowState or kGpioHighState) that a new unit of this record unit type carries: the blank command unless the
// model's table of port 1 has one. The models the service knows take its pin table; Nirv, Dulve
// and Lumbrek have rows of their own.
fw::_sBinCmd1 DefaultGpioCommand(int port, int pin, int pinState, std::int32_t unitType);

// The empty command for this unit with its checksum.
fw::_sBinCmd1 BlankCommand();

}  // namespace Settings
