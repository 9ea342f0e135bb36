#pragma once

#include <QString>

namespace controls {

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

    // The system's default beep: a refused key, a step of a read-only field.
    virtual void Beep() = 0;
};

}  // namespace controls
