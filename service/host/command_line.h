#pragma once

#include <string>
#include <string_view>

namespace host {

enum class ServerRequest { Run, Register, Unregister };

// Scans a command line for tokens that follow a '-' or a '/'. The first token that equals
// "UnregServer" or "RegServer" without regard to case, as the whole rest of the line, decides;
// any other token is skipped. So "/x /RegServer" registers, "/RegServerX" and "/RegServer now"
// do not.
ServerRequest ParseCommandLine(std::string_view commandLine);

// The command line of a started program: its arguments after the program name, joined by
// single blanks.
std::string JoinArguments(int argc, const char* const* argv);

}  // namespace host
