#pragma once

#include <array>
#include <cstdint>

namespace shell {

// One event-selection box of the device log: the bit of the unit's LogMask it shows and sets.
struct LogMaskBox {
    int bit;
    const char* name;
    const char* caption;
};

// Bits 8, 10 and 11 have no box; they keep what the unit reports.
inline constexpr std::array<LogMaskBox, 13> kLogMaskBoxes{{
    {0, "ckbReset", "Reset"},
    {1, "ckbErrors", "Errors"},
    {2, "ckbPassword", "Access"},
    {3, "ckbTelco", "Telco On/Off"},
    {4, "ckbDial", "Dial"},
    {5, "ckbCallDuration", "Call Duration"},
    {6, "ckbSystemChecks", "System Checks"},
    {7, "ckbFirmwareDownload", "Firmware Download"},
    {9, "ckbDefault", "Default"},
    {12, "ckbSafetyMute", "Safety Mute"},
    {13, "ckbMacro", "Macro"},
    {14, "ckbPreset", "Preset"},
    {15, "ckbAudioClip", "Audio Clipping"},
}};

// Whether the box of `bit` shows for a unit type: units without a telephone line (51, 53, 55)
// have no telephone events.
bool LogBoxVisible(int bit, int unitType);

// `mask` with `bit` set or cleared, every other bit as it was.
std::uint16_t WithLogBit(std::uint16_t mask, int bit, bool on);

}  // namespace shell
