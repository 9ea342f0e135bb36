#pragma once

#include <QDialog>

#include "console/shell/user_interface.h"

class QCheckBox;
class QLabel;

namespace diagnostics {

// The "Duplicate Record Resolution" prompt of an import: Overwrite, Rename or Ignore, with
// "Apply to all" where offered. Its result is the button's code (1, 2, 3) in the low byte and
// 1 in the high byte when "Apply to all" is checked. No close box. GUI thread.
class TfrmDatabaseExportPrompt : public QDialog {
  public:
    TfrmDatabaseExportPrompt(const shell::TUserInterface& ui,
                             const QString& caption,
                             const QString& message,
                             bool offerApplyAll,
                             QWidget* owner = nullptr);

    // Shows the prompt modally; 4 (Cancel) when one is already open.
    static int Execute(const shell::TUserInterface& ui,
                       const QString& caption,
                       const QString& message,
                       bool offerApplyAll,
                       QWidget* owner);

    // The result once a button was pressed; 4 before.
    int Result() const { return m_result; }

    QCheckBox& ApplyToAll() { return *m_ckbApplayToAll; }

    // Presses the button of `action` (1 Overwrite, 2 Rename, 3 Ignore).
    void Press(int action);

  protected:
    void reject() override {}

  private:
    QLabel* m_lblMessage;
    QCheckBox* m_ckbApplayToAll;
    int m_result = 4;
};

}  // namespace diagnostics
