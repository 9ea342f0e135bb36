#pragma once

#include <QDialog>

#include "console/shell/prompter.h"
#include "console/shell/user_interface.h"

class QLineEdit;

namespace diagnostics {

class DeviceStore;

// "Rename Import Record": asks a new name for an imported device whose name is taken. Ok
// refuses a blank name and a name a stored device has (without regard to case) and stays open.
// GUI thread.
class TfrmAVDeviceRename : public QDialog {
  public:
    TfrmAVDeviceRename(const shell::TUserInterface& ui,
                       shell::Prompter& prompter,
                       const DeviceStore& store,
                       const QString& name,
                       QWidget* owner = nullptr);

    // The accepted name, or empty when cancelled or when one is already open.
    static QString Execute(const shell::TUserInterface& ui,
                           shell::Prompter& prompter,
                           const DeviceStore& store,
                           const QString& name,
                           QWidget* owner);

    QLineEdit& NameEdit() { return *m_edtRecName; }

    // The Ok button: accepts when the name is free, else says why.
    void Ok();

  private:
    shell::Prompter& m_prompter;
    const DeviceStore& m_store;
    QLineEdit* m_edtRecName;
};

}  // namespace diagnostics
