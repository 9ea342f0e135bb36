#pragma once

#include <QString>

#include "console/shell/controls/prompter.h"

namespace shell {

// Message-box flags, with the values of the system's message box: one button code plus one
// icon code.
inline constexpr int kMbOk = 0;
inline constexpr int kMbYesNoCancel = 3;
inline constexpr int kMbYesNo = 4;
inline constexpr int kMbIconError = 16;
inline constexpr int kMbIconQuestion = 32;
inline constexpr int kMbIconWarning = 48;
inline constexpr int kMbIconInformation = 64;

// The buttons' results, and the result of a box that is not modal.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr int kIdNotModal = -1;

enum class MessageIcon { None, Error, Question, Warning, Information };
enum class MessageButtons { Ok, YesNo, YesNoCancel };

struct MessageFlags {
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

// Splits flags as the message form does: 64, 48 and 32 are taken off in that order, then 16;
// 16 or more left means the error icon, else the last one taken off names the icon. The rest
// is the button code: 3 Yes/No/Cancel, 4 Yes/No, anything else OK.
MessageFlags SplitMessageFlags(int flags);

using controls::FileDialogRequest;
using controls::Prompter;

}  // namespace shell
