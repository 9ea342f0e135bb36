#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/sync/clock.h"

namespace sim {

class UnitSite;

// What one line of the simulator's script or terminal did.
struct ScriptOutcome {
    bool ok = true;
    std::string text;                            // the answer to show, or the reason it failed
    std::optional<platform::sync::Tick> waitMs;  // `wait`: hold the next line this long
};

// Runs one line typed at the simulator's terminal or read from its script: a change at the
// units' side, reported to the service as a unit reports it (see ScriptHelp for the lines). A
// line that does not read changes nothing and says why.
ScriptOutcome RunScriptLine(UnitSite& site, std::string_view line);

// The lines RunScriptLine takes, for --help and the `help` line.
std::string ScriptHelp();

}  // namespace sim
