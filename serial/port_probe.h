#pragma once

#include <cstdint>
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

// How many probes this process has written, to any port. The purge that ends an attempt may drop a
// probe before the device reads it, so the device cannot count the attempts; this can. A probe
// counts from just before its bytes go out (a device that has read it finds it counted) and is
// taken off again when the device took none of them. Any thread.
std::uint64_t ProbesWritten();

}  // namespace serial
