#pragma once

#include <QDialog>
#include <optional>

#include "console/shell/prompter.h"
#include "console/shell/user_interface.h"

class QLineEdit;

namespace diagnostics {

// The path a file at `oldPath` is renamed to: its folder, `typed` trimmed and its extension;
// nothing when `typed` breaks the object-name rule (so the name never leaves the folder).
std::optional<QString> RenamedImportPath(const QString& oldPath, const QString& typed);

// "Rename Import File": asks a new name for an imported object file whose name is taken. Ok
// refuses a blank name and one the object-name rule refuses and stays open; a name whose file
// exists is accepted only after "Replace?". GUI thread.
class TfrmImportFileRename : public QDialog {
  public:
    TfrmImportFileRename(const shell::TUserInterface& ui,
                         shell::Prompter& prompter,
                         const QString& path,
                         QWidget* owner = nullptr);

    // The accepted full path, or empty when cancelled or when one is already open.
    static QString Execute(const shell::TUserInterface& ui,
                           shell::Prompter& prompter,
                           const QString& path,
                           QWidget* owner);

    QLineEdit& NameEdit() { return *m_edtFileName; }

    // What Ok does: true when the dialog accepted.
    bool Ok();

    QString AcceptedPath() const { return m_accepted; }

  private:
    shell::Prompter& m_prompter;
    QString m_path;
    QString m_accepted;
    QLineEdit* m_edtFileName;
};

}  // namespace diagnostics
