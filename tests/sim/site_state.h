#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/sim/sim_unit.h"

namespace sim {

// What one unit was told, beyond what a fresh unit of its model holds: the records written to
// it (network byte order), the words of its channel commands and its safety mute.
struct UnitState {
    UnitAddress address;
    std::uint16_t safetyMute = 0;
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<std::uint8_t>> records;
    std::map<StoreKey, std::vector<std::uint32_t>> words;

    bool operator==(const UnitState&) const = default;
};

// The state file of a site: a readable text, one line per unit, record and set of words.
std::string FormatSiteState(const std::vector<UnitState>& units);

// The units of a state file; none with the line that does not read and why.
std::optional<std::vector<UnitState>> ParseSiteState(std::string_view text, std::string& error);

// The state file at `path`, written whole or not at all; false with the reason.
bool SaveStateFile(const std::filesystem::path& path,
                   const std::vector<UnitState>& units,
                   std::string& error);
// The units of the state file at `path`: none when there is no such file; an error when it
// cannot be read or does not read.
std::optional<std::vector<UnitState>> LoadStateFile(const std::filesystem::path& path,
                                                    std::string& error);

}  // namespace sim
