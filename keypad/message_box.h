#pragma once

namespace keypad {

// Message-box flags and results of the Prompter, with the values of the system's message box:
// one button code plus one icon code.
inline constexpr int kMbOk = 0;
inline constexpr int kMbYesNoCancel = 3;
inline constexpr int kMbYesNo = 4;
inline constexpr int kMbIconError = 16;
inline constexpr int kMbIconQuestion = 32;
inline constexpr int kMbIconWarning = 48;
inline constexpr int kMbIconInformation = 64;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr int kIdNotModal = -1;

}  // namespace keypad
