#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "console/shell/prompter.h"
#include "platform/com/com_ptr.h"
#include "service/idl/preset_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace tools {

inline constexpr int kPresetCount = 32;
inline constexpr int kPresetMaskPositions = 10;
inline constexpr int kPresetNameLength = 16;
inline constexpr int kPresetDescriptionLength = 31;

// What the panel's operations need of the main window: its views' redraw lock, the context
// object handed to the views (null: none) and the wait cursor.
struct PresetNavigationHost {
    std::function<void(bool lock)> lockViewsRedraw;
    std::function<void(IDispatch* context)> setContext;
    std::function<void(bool busy)> waitCursor;
};

// A mask cell's state (low, not set, high) for a pin condition and back.
int MaskStateOfCondition(ePinCondition condition);
ePinCondition ConditionOfMaskState(int state);

// The preset panel's rules without a display: which of the unit's presets is edited, the
// transaction the service keeps it in while it is current, and each operation's steps and
// questions. Every operation locks the views' redraw for its run and unlocks it however it
// ends; failures of the service raise ServiceError, after the current preset was put back in a
// transaction when a failed step had ended it. GUI thread.
class PresetNavigationPresenter {
  public:
    PresetNavigationPresenter(shell::Prompter& prompter, PresetNavigationHost host);

    // Binds the unit (none: unbound); no preset is current afterwards.
    void Bind(com::ComPtr<IQVXUnitObj> unit);

    IQVXUnitObj* Unit() const { return m_unit.Get(); }

    // 0 while none.
    int Current() const { return m_current; }

    IQVXPreset* Preset() const { return m_preset.Get(); }

    // Whether a preset is current and in its transaction, as preset mode needs: false before
    // the first preset was opened, and after a failure the service would not let the preset
    // back into a transaction.
    bool Editing() const;

    // "*%d %s" for a preset the unit reports present, else "%d".
    QString PresetCaption(int number) const;
    QStringList Captions() const;
    bool Dirty() const;
    std::array<int, kPresetMaskPositions> MaskStates() const;
    QString Name() const;
    QString Description() const;

    // False when nothing changed: the preset was current already or the save question was
    // closed.
    bool SelectPreset(int number);
    // Ends the current preset's transaction, asking to save a dirty one; false when the
    // question was closed: then nothing is committed or rolled back.
    bool EndPresetEdit();
    // False when the preset was clean.
    bool Save();
    bool ClearPreset();
    void CopyPreset();
    bool CanPaste() const;
    void PastePreset();
    // Whether the export dialog may open; warns otherwise.
    bool CanExport();
    // False when nothing was loaded (no file, or the operator kept the preset).
    bool LoadPresetFile(const QString& path);

    // Writes and announces the name (characters a file name refuses dropped, cut at 16), the
    // description (cut at 31) and a mask position changed by the operator.
    void SetName(const QString& name);
    void SetDescription(const QString& description);
    void SetMaskPosition(int position, int state);

  private:
    class Scope;

    com::ComPtr<IQVXPreset> PresetOf(int number) const;
    bool HasPreset(int number) const;
    bool InTransaction() const;
    // Runs `steps`, which may end the current preset's transaction on their way. When one of
    // them fails, the preset is put back in a transaction before the failure goes on.
    void KeepingTransaction(const std::function<void()>& steps);
    // The save question's answer for a dirty preset: Commit or RollBack; false when closed.
    bool AskToSave();

    shell::Prompter& m_prompter;
    PresetNavigationHost m_host;
    com::ComPtr<IQVXUnitObj> m_unit;
    com::ComPtr<IQVXPreset> m_preset;
    int m_current = 0;
};

}  // namespace tools
