#pragma once

#include <QString>

#include "console/shell/prompter.h"

namespace shell {

// The console's boxes as plain Qt dialogs. On a platform nobody can see (offscreen, minimal)
// nothing can be answered: the text goes to standard error and a box answers with its first
// button, so a run without a display never waits for a click. Needs a QApplication.
class QtPrompter final : public Prompter {
  public:
    int MessageForm(const QString& text, const QString& caption, int flags, bool modal) override;
    bool UserPasswordDialog(const QString& caption, QString& user, QString& password) override;
};

// Whether the running application's platform shows its windows to a person.
bool PlatformShowsWindows();

// `text` with every carriage return, alone or before a line feed, as one line break.
QString WithLineBreaks(const QString& text);

}  // namespace shell
