#pragma once

#include <array>
#include <string_view>

namespace shell {

// The console's key under HKEY_CURRENT_USER of the registry.
inline constexpr std::string_view kConsoleKey = "Software\\Tessaryn\\Dovrance Console";

// The names of the object kinds, in the order of the object lists and exports.
inline constexpr std::array<std::string_view, 13> kObjectKindNames{"Mic",
                                                                   "Mic Filter",
                                                                   "Line",
                                                                   "Processing",
                                                                   "Processing Filter",
                                                                   "Expansion Bus",
                                                                   "Output",
                                                                   "Fader",
                                                                   "Telco Rx",
                                                                   "Telco Tx",
                                                                   "Matrix",
                                                                   "GPIO",
                                                                   "Preset"};

// Joins the lines of a message.
inline constexpr std::string_view kLineBreak = "\r\n";

// The object library's folders, by index 0 to 7.
inline constexpr std::array<std::string_view, 8> kObjectLibraryFolders{
    "All", "Microphones", "Inputs", "Telco RX", "Outputs", "Telco TX", "Processing", "Fader"};

// The kinds of audio-visual device, by device type 0 to 6.
inline constexpr std::array<std::string_view, 7> kDeviceKindNames{
    "All", "Microphone", "DVD_CD", "Video Codecs", "VCR", "Sound Card", "Amplifier"};

}  // namespace shell
