#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tests/sim/wire_frame.h"

namespace sim {

// A unit command written as text, as a person types it at a unit's terminal or in the
// simulator's script ("#30 GAIN 3 O -12 A": device type, device id, name, then the arguments in
// the command table's order; arguments left out take their defaults), read with the units'
// command table into the frame it stands for. These lines are a person's input, never the
// service's output, so the table's own reader serves. None with a reason for a line that does
// not read.
std::optional<Frame> FrameOfText(std::string_view line, std::string& error);

// The one-character unit address of text commands: digits, then letters from 'A' for 10 up.
char AddressChar(std::uint8_t value);

}  // namespace sim
