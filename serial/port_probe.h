#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "serial/timing.h"

namespace serial {

// Asks whether a device on `port` answers `probe` with `reply` at the baud rate `baud`: up to two
// attempts, the first with RTS let go, the second with RTS held on (hardware flow), each after
// draining what was pending. Blocks for the attempts; opens the port itself and closes it again.
// Returns the open text at which the device answered: "port:baud,N,8,1" for the first attempt,
// "...,H" for the second, and "port:38400,N,8,1,H" when it answered at 9,600 baud or less.
std::optional<std::string> ProbePort(std::string_view port,
                                     std::string_view baud,
                                     std::string_view probe,
                                     std::string_view reply,
                                     const Timing& timing);

// A received chunk answers when, both trimmed of white space, the reply is not empty and the
// chunk (a text ending at its first zero byte) begins with it; case matters.
bool ProbeReplyMatches(std::string_view chunk, std::string_view reply);

}  // namespace serial
