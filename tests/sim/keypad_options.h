#pragma once

#include <string>
#include <vector>

#include "tests/sim/sim_keypad.h"

namespace sim {

// The command line of the keypadsim program.
struct KeypadProgramOptions {
    KeypadOptions keypad;
    bool help = false;
};

// Parses the arguments after the program name. False with a reason on the first bad one.
bool ParseKeypadOptions(const std::vector<std::string>& args,
                        KeypadProgramOptions& options,
                        std::string& error);

// The text of --help: every option and every fault switch.
std::string KeypadHelp();

}  // namespace sim
