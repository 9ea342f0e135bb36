#pragma once

#include <QString>
#include <optional>

class QPrinter;

namespace controls {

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

// What a file dialog starts with: its caption, the folder it opens in, the file name it
// offers, the filter ("Site Files (*.dvn)") and the extension added to a name without one.
struct FileDialogRequest {
    QString caption;
    QString folder;
    QString fileName;
    QString filter;
    QString defaultSuffix;
};

// Every box, notice, prompt and dialog the console shows goes through one Prompter, so tests
// can answer them from a script. GUI thread only.
class Prompter {
  public:
    virtual ~Prompter() = default;

    // The message form: the button's result (kIdOk, kIdCancel, kIdYes, kIdNo) when modal,
    // kIdNotModal at once otherwise. A carriage return in `text` is a line break.
    virtual int MessageForm(const QString& text, const QString& caption, int flags, bool modal) = 0;

    // A modal message form whose `details` (codes, the service's own words) are kept apart
    // from its text, for whoever wants them. Without a form of its own, the details follow
    // the text after an empty line.
    virtual int DetailedMessageForm(const QString& text,
                                    const QString& details,
                                    const QString& caption,
                                    int flags) {
        return MessageForm(text + QStringLiteral("\r\r") + details, caption, flags, true);
    }

    // Asks for a user name and a password, filled in with `user` and `password`, with
    // `notice` (why it asks again; empty: nothing) above them: true with what was typed;
    // false when cancelled, with `user` empty and `password` "{CANCEL}".
    virtual bool UserPasswordDialog(const QString& caption,
                                    const QString& notice,
                                    QString& user,
                                    QString& password) = 0;

    // The file to open; empty when cancelled.
    virtual QString OpenFileDialog(const FileDialogRequest& request) = 0;

    // The file to save into (the dialog asks before overwriting); empty when cancelled.
    virtual QString SaveFileDialog(const FileDialogRequest& request) = 0;

    // A masked prompt for one password; nothing when cancelled.
    virtual std::optional<QString> PasswordPrompt(const QString& caption, const QString& label) = 0;

    // The system's default beep: a refused key, a step of a read-only field.
    virtual void Beep() = 0;

    // Prints plain text on the printer chosen in the print dialog: false when cancelled.
    virtual bool PrintText(const QString& caption, const QString& text) = 0;

    // The print dialog for a printer the caller has set up: true when the user prints on it.
    // A prompter without one cancels.
    virtual bool PrintDialog(QPrinter& /*printer*/, const QString& /*caption*/) { return false; }
};

}  // namespace controls
