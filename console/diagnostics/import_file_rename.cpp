/*
 * Asks for a new name for an import file and answers with the full path it would have; no file is
 * renamed or replaced here. Execute shows the dialog modally, Ok checks the typed name and stores
 * the path, and Execute returns that path or an empty string. RenamedImportPath builds the path,
 * keeping the old folder and extension.
 */
#include "console/diagnostics/import_file_rename.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "console/shell/form_bases.h"
#include "console/views/object_names.h"

namespace diagnostics {

std::optional<QString> RenamedImportPath(const QString& oldPath, const QString& typed) {
    const std::optional<QString> name = views::CheckedObjectName(typed);
    // The rule is checked before the name is joined to the folder, so a refused name never becomes
    // part of a path.
    if (!name) {
        return std::nullopt;
    }
    const QFileInfo old(oldPath);
    // The suffix is what follows the last dot: "lib/Mic.old.dev" renamed to "Hall" gives
    // "lib/Hall.dev". A file without a suffix gets no trailing dot.
    const QString suffix = old.suffix();
    return old.path() + '/' + *name + (suffix.isEmpty() ? QString() : '.' + suffix);
}

TfrmImportFileRename::TfrmImportFileRename(const shell::TUserInterface& ui,
                                           shell::Prompter& prompter,
                                           const QString& path,
                                           QWidget* owner)
    : QDialog(owner),
      m_prompter(prompter),
      m_path(path),
      m_edtFileName(new QLineEdit(QFileInfo(path).completeBaseName(), this)) {
    setWindowTitle(QStringLiteral("Rename Import File"));
    shell::SetFormColor(*this, ui.FormColor);
    m_edtFileName->setObjectName(QStringLiteral("edtFileName"));
    m_edtFileName->setMaxLength(views::kMaxObjectNameLength);
    m_edtFileName->installEventFilter(new views::ObjectNameKeyFilter(m_edtFileName));
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
    layout->addWidget(m_edtFileName, 0, 1, 1, 2);
    layout->addWidget(ok, 1, 1);
    layout->addWidget(cancel, 1, 2);
}

// Each refusal returns before accept(), which leaves the dialog open with the typed text still in
// the edit.
bool TfrmImportFileRename::Ok() {
    const QString typed = m_edtFileName->text();
    // Blank input is caught first so that it gets its own message and not the one for an invalid
    // name.
    if (typed.trimmed().isEmpty()) {
        m_prompter.MessageForm(QStringLiteral("File name cannot be blank"),
                               QStringLiteral("Error"),
                               shell::kMbIconError,
                               true);
        return false;
    }
    const std::optional<QString> path = RenamedImportPath(m_path, typed);
    if (!path) {
        m_prompter.MessageForm(QStringLiteral("\"%1\" is not a valid file name").arg(typed),
                               QStringLiteral("Error"),
                               shell::kMbIconError,
                               true);
        return false;
    }
    // The question is asked only when the target exists. Keeping the prefilled name counts too, as
    // the path is then that of the old file itself.
    if (QFileInfo::exists(*path) &&
        m_prompter.MessageForm(QStringLiteral("File \"%1\" exists. Replace?").arg(*path),
                               QStringLiteral("Confirm"),
                               shell::kMbYesNo | shell::kMbIconQuestion,
                               true) != shell::kIdYes) {
        return false;
    }
    // Set before accept(), as Execute reads it as soon as exec() returns.
    m_accepted = *path;
    accept();
    return true;
}

QString TfrmImportFileRename::Execute(const shell::TUserInterface& ui,
                                      shell::Prompter& prompter,
                                      const QString& path,
                                      QWidget* owner) {
    // exec() runs an event loop, so Execute can be entered again while the dialog is up; the
    // second call returns empty at once. The pointer clears itself when the dialog is destroyed,
    // on an exception too, so it needs no reset.
    static QPointer<TfrmImportFileRename> open;
    if (open) {
        return {};
    }
    TfrmImportFileRename dialog(ui, prompter, path, owner);
    open = &dialog;
    return dialog.exec() == QDialog::Accepted ? dialog.AcceptedPath() : QString();
}

}  // namespace diagnostics
