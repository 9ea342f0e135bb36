#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/sim/discovery_responder.h"
#include "tests/sim/unit_site.h"

namespace sim {

// The command line of the unitsim program.
struct ProgramOptions {
    SiteOptions site;
    std::optional<ResponderOptions> discovery;  // none: no discovery responder
    std::string logFile;                        // empty: no log
    std::string scriptFile;                     // empty: no script
    std::string portFile;                       // empty: the ports are only printed
    std::string stateFile;                      // empty: the units start fresh and forget
    bool help = false;
};

// A whole text as a number of T in `base`; false for anything else (a sign, blanks, a value
// out of T's range).
template <typename T>
bool ParseNumber(std::string_view text, T& out, int base = 10) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A device type written as its number (1, 2, 3, 10, 13, 16) or its model's name (jyr, plux,
// merq, qz, sarn, kasdre); false for anything else.
bool ParseDeviceType(std::string_view text, std::uint8_t& type);

// Parses the arguments after the program name. False with a reason on the first bad one; a
// password is only ever read from a file, so it never shows in a process list.
bool ParseProgramOptions(const std::vector<std::string>& args,
                         ProgramOptions& options,
                         std::string& error);

// The text of --help: every option and every fault switch.
std::string ProgramHelp();

}  // namespace sim
