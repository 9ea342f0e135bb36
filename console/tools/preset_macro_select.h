#pragma once

#include <QListWidget>
#include <QPushButton>

#include "console/shell/form_bases.h"
#include "platform/com/com_ptr.h"
#include "service/idl/preset_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace shell {
class ConsoleContext;
struct TUserInterface;
}  // namespace shell

namespace tools {

// "Preset Macros": the macros a preset triggers, one check box for each of the unit's 255
// macros. OK writes all 255 selections; Cancel after a click asks "Keep changes?". Frees itself
// when closed. GUI thread.
class TfrmPresetMacroSelect : public shell::TfrmBasePopup {
  public:
    static constexpr int kMacroCount = 255;

    TfrmPresetMacroSelect(shell::ConsoleContext& context,
                          const shell::TUserInterface& ui,
                          QWidget* owner = nullptr);

    // Keeps the unit and the preset and fills the list; without either the dialog closes.
    // Throws ServiceError.
    void SetPresetMacros(IQVXUnitObj* unit, IQVXPreset* preset);

    // Throws ServiceError "PresetMacroSelect UnitIntf not found" without a unit.
    int exec() override;

    void btnOKClick();
    void btnCancelClick();

    bool Changed() const { return m_changed; }

    QListWidget* clbMacros;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  private:
    void WriteSelections();

    shell::ConsoleContext& m_context;
    com::ComPtr<IQVXUnitObj> m_unit;
    com::ComPtr<IQVXPreset> m_preset;
    bool m_changed = false;
};

}  // namespace tools
