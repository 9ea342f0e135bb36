#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "console/shell/prompter.h"
#include "console/shell/user_interface.h"

namespace shell {

// Whether the running application's platform shows its windows to a person (not offscreen or
// minimal).
bool PlatformShowsWindows();

// The console's boxes: the message form, the run-time password dialogs and the file dialogs,
// centred on the main window once there is one. Where nobody can see them nothing can be answered:
// the text goes to standard error and a box answers with its first button, so a run without a
// display never waits for a click. Needs a QApplication.
class QtPrompter final : public Prompter {
  public:
    // `showsWindows`: whether a person sees the windows; by default what the platform says.
    explicit QtPrompter(bool showsWindows = PlatformShowsWindows())
        : m_showsWindows(showsWindows) {}

    int MessageForm(const QString& text, const QString& caption, int flags, bool modal) override;
    int DetailedMessageForm(const QString& text,
                            const QString& details,
                            const QString& caption,
                            int flags) override;
    bool UserPasswordDialog(const QString& caption,
                            const QString& notice,
                            QString& user,
                            QString& password) override;
    QString OpenFileDialog(const FileDialogRequest& request) override;
    QString SaveFileDialog(const FileDialogRequest& request) override;
    std::optional<QString> PasswordPrompt(const QString& caption, const QString& label) override;
    void Beep() override;
    bool PrintText(const QString& caption, const QString& text) override;
    bool PrintDialog(QPrinter& printer, const QString& caption) override;

    // The window the boxes are centred on; none by default.
    void SetMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }

  private:
    bool m_showsWindows;
    QPointer<QWidget> m_mainWindow;
    TUserInterface m_ui;
};

// `text` with every carriage return, alone or before a line feed, as one line break.
QString WithLineBreaks(const QString& text);

}  // namespace shell
