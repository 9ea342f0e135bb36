/*
 * Gives fixed names to command numbers, so that code can compare a packet's command with a name
 * instead of a bare figure. The type matches the 16-bit command that CQVXTextPacket stores and
 * returns.
 */
#pragma once

#include <cstdint>

// Numbers of the unit commands that the service's own logic (not only the command table) knows
// by name.
namespace cmd {

// The list rises by number and has gaps, for example 7, 12, 14, so a value cannot be worked out
// from its neighbour.
inline constexpr std::uint16_t kCompress = 7;
inline constexpr std::uint16_t kDid = 12;
inline constexpr std::uint16_t kFilter = 14;
inline constexpr std::uint16_t kGain = 18;
inline constexpr std::uint16_t kGate = 19;
inline constexpr std::uint16_t kLvl = 29;
inline constexpr std::uint16_t kMtrxLvl = 40;
inline constexpr std::uint16_t kPreset = 46;
inline constexpr std::uint16_t kSigGen = 52;
inline constexpr std::uint16_t kUid = 55;
inline constexpr std::uint16_t kVer = 56;
inline constexpr std::uint16_t kMmask = 57;
inline constexpr std::uint16_t kPgpio = 62;
inline constexpr std::uint16_t kPutGet = 64;
inline constexpr std::uint16_t kError = 66;
inline constexpr std::uint16_t kReset = 67;
inline constexpr std::uint16_t kAgcSet = 96;
inline constexpr std::uint16_t kNcd = 97;
inline constexpr std::uint16_t kMin = 119;
inline constexpr std::uint16_t kMax = 120;
inline constexpr std::uint16_t kMinMax = 123;
inline constexpr std::uint16_t kSftyMute = 135;
inline constexpr std::uint16_t kPttThreshold = 155;

}  // namespace cmd
