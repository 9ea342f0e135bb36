#pragma once

#include <QPointer>
#include <QWidget>

#include "console/shell/controls/prompter.h"

namespace keypad {

// Pannora's boxes: plain Qt message boxes and file dialogs over the main window. Where nobody
// can see them (offscreen or minimal platform) the text goes to standard error and a box
// answers with its first button, a dialog as cancelled, so a run without a display never
// waits. GUI thread.
class PlainPrompter final : public controls::Prompter {
  public:
    PlainPrompter();

    void SetMainWindow(QWidget* window) { m_window = window; }

    int MessageForm(const QString& text, const QString& caption, int flags, bool modal) override;
    bool UserPasswordDialog(const QString& caption,
                            const QString& notice,
                            QString& user,
                            QString& password) override;
    QString OpenFileDialog(const controls::FileDialogRequest& request) override;
    QString SaveFileDialog(const controls::FileDialogRequest& request) override;
    std::optional<QString> PasswordPrompt(const QString& caption, const QString& label) override;
    void Beep() override;
    bool PrintText(const QString& caption, const QString& text) override;

  private:
    bool m_showsWindows;
    QPointer<QWidget> m_window;
};

}  // namespace keypad
