/*
 * Asks for a new name for an imported device and returns it, or an empty string when the user
 * gives up. Execute builds the dialog on the stack, runs it modally and reads the edit field after
 * it closes. Ok accepts only a name that RenameRefusal finds no fault with; otherwise the reason
 * is shown and the dialog stays open. The prompter and the store are held by the dialog while it
 * runs, so they must outlive the call.
 */
#include "console/diagnostics/av_device_rename.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "console/diagnostics/av_device_columns.h"
#include "console/diagnostics/av_device_import.h"
#include "console/shell/form_bases.h"

namespace diagnostics {

TfrmAVDeviceRename::TfrmAVDeviceRename(const shell::TUserInterface& ui,
                                       shell::Prompter& prompter,
                                       const DeviceStore& store,
                                       const QString& name,
                                       QWidget* owner)
    : QDialog(owner),
      m_prompter(prompter),
      m_store(store),
      m_edtRecName(new QLineEdit(name, this)) {
    setWindowTitle(QStringLiteral("Rename Import Record"));
    shell::SetFormColor(*this, ui.FormColor);
    m_edtRecName->setObjectName(QStringLiteral("edtRecName"));
    // Keeps the typed name within what the table column and the file reader accept.
    m_edtRecName->setMaxLength(kDeviceTextLength);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    // Connected to the checking slot and not to accept, so the dialog cannot be accepted with a
    // refused name.
    connect(ok, &QPushButton::clicked, this, &TfrmAVDeviceRename::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
    layout->addWidget(m_edtRecName, 0, 1, 1, 2);
    layout->addWidget(ok, 1, 1);
    layout->addWidget(cancel, 1, 2);
}

void TfrmAVDeviceRename::Ok() {
    const QString refusal = RenameRefusal(m_store, m_edtRecName->text());
    if (!refusal.isEmpty()) {
        m_prompter.MessageForm(refusal, QStringLiteral("Error"), shell::kMbIconError, true);
        return;
    }
    accept();
}

QString TfrmAVDeviceRename::Execute(const shell::TUserInterface& ui,
                                    shell::Prompter& prompter,
                                    const DeviceStore& store,
                                    const QString& name,
                                    QWidget* owner) {
    // Allows one dialog at a time: a call made while another is open returns empty, the same as a
    // cancel. The QPointer clears itself when the dialog is destroyed, so the next call can open
    // again.
    static QPointer<TfrmAVDeviceRename> open;
    if (open) {
        return {};
    }
    TfrmAVDeviceRename dialog(ui, prompter, store, name, owner);
    open = &dialog;
    return dialog.exec() == QDialog::Accepted ? dialog.NameEdit().text() : QString();
}

}  // namespace diagnostics
