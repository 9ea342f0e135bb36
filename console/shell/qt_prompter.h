#pragma once

#include <QString>

#include "console/shell/prompter.h"

namespace shell {

// Whether the running application's platform shows its windows to a person (not offscreen or
// minimal).
bool PlatformShowsWindows();

// The console's boxes as plain Qt dialogs. Where nobody can see them nothing can be answered:
// the text goes to standard error and a box answers with its first button, so a run without a
// display never waits for a click. Needs a QApplication.
class QtPrompter final : public Prompter {
  public:
    // `showsWindows`: whether a person sees the windows; by default what the platform says.
    explicit QtPrompter(bool showsWindows = PlatformShowsWindows())
        : m_showsWindows(showsWindows) {}

    int MessageForm(const QString& text, const QString& caption, int flags, bool modal) override;
    bool UserPasswordDialog(const QString& caption, QString& user, QString& password) override;

  private:
    bool m_showsWindows;
};

// `text` with every carriage return, alone or before a line feed, as one line break.
QString WithLineBreaks(const QString& text);

}  // namespace shell
