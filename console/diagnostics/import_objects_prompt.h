#pragma once

#include <QDialog>

#include "console/shell/user_interface.h"

class QCheckBox;
class QLabel;

namespace diagnostics {

// The object library's duplicate prompt: Overwrite, Rename, Ignore or Cancel, with "Apply to
// all" where offered. Its result is the button's code (1 to 4) in the low byte and 1 in the
// high byte when "Apply to all" is checked; closed without a button it answers 4 (Cancel).
// Without the offer Ignore and the check box are hidden. GUI thread.
class TfrmImportObjects : public QDialog {
  public:
    TfrmImportObjects(const shell::TUserInterface& ui,
                      const QString& caption,
                      const QString& message,
                      bool offerIgnore,
                      QWidget* owner = nullptr);

    // Shows the prompt modally; 4 when one is already open.
    static int Execute(const shell::TUserInterface& ui,
                       const QString& caption,
                       const QString& message,
                       bool offerIgnore,
                       QWidget* owner);

    int Result() const { return m_result; }

    QCheckBox& ApplyToAll() { return *m_ckbApplyToAll; }

    // Presses the button of `action` (1 Overwrite to 4 Cancel).
    void Press(int action);

  private:
    QCheckBox* m_ckbApplyToAll;
    int m_result = 4;
};

}  // namespace diagnostics
