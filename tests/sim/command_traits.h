#pragma once

#include <cstdint>
#include <string>

namespace sim {

// Command numbers the simulated units treat on their own.
namespace cmd {
inline constexpr std::uint16_t kGain = 18;
inline constexpr std::uint16_t kLvl = 29;
inline constexpr std::uint16_t kMtrx = 39;
inline constexpr std::uint16_t kMtrxLvl = 40;
inline constexpr std::uint16_t kMute = 41;
inline constexpr std::uint16_t kPreset = 46;
inline constexpr std::uint16_t kPrgString = 47;
inline constexpr std::uint16_t kUid = 55;
inline constexpr std::uint16_t kVer = 56;
inline constexpr std::uint16_t kPgpio = 62;
inline constexpr std::uint16_t kPutGet = 64;
inline constexpr std::uint16_t kMtrx2 = 65;
inline constexpr std::uint16_t kError = 66;
inline constexpr std::uint16_t kReset = 67;
inline constexpr std::uint16_t kMin = 119;
inline constexpr std::uint16_t kMax = 120;
inline constexpr std::uint16_t kDver = 122;
inline constexpr std::uint16_t kMinMax = 123;
inline constexpr std::uint16_t kSftyMute = 135;
inline constexpr std::uint16_t kLvlQuery = 156;
inline constexpr std::uint16_t kTep = 158;
inline constexpr std::uint16_t kLabel = 26;
inline constexpr std::uint16_t kGReport = 25;
inline constexpr std::uint16_t kLvlReportEn = 60;
inline constexpr std::uint16_t kSigGen = 52;
inline constexpr std::uint16_t kMtrxClear = 186;
inline constexpr std::uint16_t kGate = 19;
inline constexpr std::uint16_t kSysChecks = 87;
inline constexpr std::uint16_t kSysResult = 147;
}  // namespace cmd

// What a unit needs to know of a command to apply a set.
struct CommandTraits {
    bool valid = false;             // a command number the units know (1 to 192)
    bool channelAddressed = false;  // word 0 holds channel, group and value
    bool toggleValue = false;       // the value is on/off/toggle: 2 flips the stored value
    bool relativeValue = false;     // without the absolute flag the value is a step
    int words = -1;                 // argument words of its packets; -1 for a block command
};

CommandTraits TraitsOf(std::uint16_t command);

// The command's name, or its number in brackets for one the table does not name.
std::string CommandName(std::uint16_t command);

// The command number of a name (any letter case), 0 when there is none.
std::uint16_t CommandByName(const std::string& name);

}  // namespace sim
