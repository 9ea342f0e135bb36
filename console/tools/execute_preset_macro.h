#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "console/shell/form_bases.h"
#include "platform/com/com_ptr.h"
#include "service/idl/unit_interfaces.h"

namespace shell {
class ConsoleContext;
struct TUserInterface;
}  // namespace shell

namespace tools {

// The execute dialog: runs a stored preset (mode 0, "Execute Preset") or macro (mode 1, "Run
// Macro") of a unit, chosen among those the unit reports present; each entry carries its
// number. A connected unit whose data are not yet current refuses with a timed notice and the
// dialog stays. Frees itself when closed. GUI thread.
class TfrmExecutePresetMacro : public shell::TfrmBasePopup {
  public:
    static constexpr int kPresetMode = 0;
    static constexpr int kMacroMode = 1;

    TfrmExecutePresetMacro(shell::ConsoleContext& context,
                           const shell::TUserInterface& ui,
                           QWidget* owner = nullptr);

    // Sets the texts of `mode` and fills the list. Throws ServiceError.
    void Bind(IQVXUnitObj& unit, int mode);

    // The chosen entry's preset or macro, or the notice when the unit is not synchronized.
    void btnRunClick();

    QLabel* lblSelection;
    QComboBox* cmbSelcton;
    QPushButton* btnRun;
    QPushButton* btnCancel;

  private:
    shell::ConsoleContext& m_context;
    const shell::TUserInterface& m_ui;
    com::ComPtr<IQVXUnitObj> m_unit;
    int m_mode = kPresetMode;
};

}  // namespace tools
