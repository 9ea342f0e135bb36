#pragma once

#include <QString>

#include "console/shell/controls/prompter.h"

namespace shell {

// The message-box codes belong to the Prompter's contract.
using controls::kIdCancel;
using controls::kIdNo;
using controls::kIdNotModal;
using controls::kIdOk;
using controls::kIdYes;
using controls::kMbIconError;
using controls::kMbIconInformation;
using controls::kMbIconQuestion;
using controls::kMbIconWarning;
using controls::kMbOk;
using controls::kMbYesNo;
using controls::kMbYesNoCancel;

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
