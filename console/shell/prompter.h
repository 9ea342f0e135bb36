#pragma once

#include <QString>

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

// Every box, notice, prompt and dialog the console shows goes through one Prompter, so tests
// can answer them from a script. GUI thread only.
class Prompter {
  public:
    virtual ~Prompter() = default;

    // The message form: the button's result (kIdOk, kIdCancel, kIdYes, kIdNo) when modal,
    // kIdNotModal at once otherwise. A carriage return in `text` is a line break.
    virtual int MessageForm(const QString& text, const QString& caption, int flags, bool modal) = 0;

    // Asks for a user name and a password, filled in with `user` and `password`: true with
    // what was typed; false when cancelled, with `user` empty and `password` "{CANCEL}".
    virtual bool UserPasswordDialog(const QString& caption, QString& user, QString& password) = 0;
};

}  // namespace shell
