#pragma once

#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "console/cmdedit/argument_editor.h"
#include "console/cmdedit/arrange_fields.h"
#include "console/cmdedit/command_editor_policy.h"
#include "console/cmdedit/command_parameters.h"
#include "dictionary/cmd_editor_interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"

namespace cmdedit {

class TvnSingleCommandEditor;
class CmdEditorSink;

// Runs a user edit's body and reports what it throws; the host passes one, so nothing reaches
// Qt's event loop.
using ErrorGuard = std::function<void(const std::function<void()>&)>;

// The model of one command-line control: the field controls, the CmdEditor (made by activation
// on first need) and the handlers of its events. Cantorel fires inside the causing call, on the
// GUI thread; each event is handled here, then passed to the host. GUI thread only.
class TvnCommandEditorCommand {
  public:
    TvnCommandEditorCommand(TvnSingleCommandEditor& owner,
                            const CommandEditorPolicy& policy,
                            controls::Prompter& prompter,
                            controls::TimerSource& timers);
    ~TvnCommandEditorCommand();

    ICmdEditor& Editor();
    // The dictionary the editor holds, if any.
    com::ComPtr<ICmdDictionary> Dictionary();

    QComboBox& Combo(int position) { return *m_combos.at(static_cast<std::size_t>(position - 1)); }

    QLabel& Label(int position) { return *m_labels.at(static_cast<std::size_t>(position)); }

    TvnArgumentEditor& Argument(int item) {
        return *m_arguments.at(static_cast<std::size_t>(item));
    }

    bool LocalOnly() const { return m_localOnly; }

    void SetLocalOnly(bool localOnly) { m_localOnly = localOnly; }

    int CommandSet() const { return m_cmdSet; }

    void SetCommandSet(int cmdSet) { m_cmdSet = cmdSet; }

    void BeginPopulate(LONG argType, LONG count, LONG ctrlType);
    void NextPopulate(LONG argType, const QString& arg, LONG ctrlType);
    void EndPopulate(LONG argType, const QString& currentArg, LONG ctrlType);
    void SetArg(LONG argType, const QString& newArg, LONG ctrlType);
    void EditorDirty(bool dirty);

  private:
    void UnitTypeChosen(int index);
    void FieldChosen(int position, int index);
    void ArgumentChanged(int item);
    // Applies the argument's parameter (none for a kind without one) and shows `value`.
    void ShowArgument(int item,
                      TvnCommandParameter* parameter,
                      const QString& value,
                      LONG ctrlType);
    // The argument's caption (a filter command's own label) and hint.
    void RefreshArgumentLabel(int item);
    // The filter command object of `command` in the present group and filter type; none for
    // any other command.
    com::ComPtr<IFilterCmd> FilterCommand(ICmdDictionary& dictionary, const QString& command);
    // A spin parameter's step: a decimal item of a filter command from its command object.
    std::optional<double> Increment(ICmdDictionary& dictionary,
                                    const QString& command,
                                    int item,
                                    SpinKind kind);
    bool HasConstGroup();
    void SetFieldHint(LONG argType);
    void SelectText(QComboBox& combo, const QString& text);
    // The command field's hint and the host's two description events, for a chosen command.
    void TellDescriptions(const QString& command);
    QString CurrentCommand();
    LONG ProductLine();

    TvnSingleCommandEditor& m_owner;
    const CommandEditorPolicy& m_policy;
    std::array<QComboBox*, 5> m_combos{};
    std::array<QLabel*, kFieldCount> m_labels{};
    std::array<TvnArgumentEditor*, 5> m_arguments{};
    std::array<bool, 3> m_inChange{};
    // The eCmdArgDataType of each value item's spin edit, from its last population.
    std::array<LONG, 5> m_dataTypes{};
    int m_savedIndex = -1;
    bool m_localOnly = false;
    int m_cmdSet = 0;
    TvnCommand m_command;
    std::unique_ptr<TvnCommandParameter> m_pending;
    com::ComPtr<ICmdEditor> m_editor;
    com::ComPtr<CmdEditorSink> m_sink;
    com::ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

// One row that edits one command line field by field (unit type, device id, command, channel,
// group, up to five values), each filled, checked and explained by the control's own Cantorel
// CmdEditor. The host sets dictionary, product line and command set, reads and writes the line
// and follows the events. GUI thread only; the policy, prompter and timer source outlive it.
class TvnSingleCommandEditor : public QWidget {
  public:
    TvnSingleCommandEditor(const CommandEditorPolicy& policy,
                           controls::Prompter& prompter,
                           controls::TimerSource& timers,
                           ErrorGuard guard,
                           QWidget* parent = nullptr);
    ~TvnSingleCommandEditor() override;

    std::function<void(LONG argType, LONG count, LONG ctrlType)> OnCeBeginPopulateCmdEditor;
    std::function<void(LONG argType, const QString& arg, LONG ctrlType)> OnCeNextPopulateCmdEditor;
    std::function<void(LONG argType, const QString& currentArg, LONG ctrlType)>
        OnCeEndPopulateCmdEditor;
    std::function<void(LONG argType, const QString& newArg, LONG ctrlType)> OnCeSetArgCmdEditor;
    std::function<void(bool dirty)> OnCeEditorDirty;
    std::function<void(const QString&)> OnCommandDescription;
    std::function<void(const QString&)> OnArgumentDescription;

    // Forwarded to the CmdEditor; a failed call throws CommandEditorError.
    com::ComPtr<ICmdDictionary> CEDictionary();
    void SetCEDictionary(ICmdDictionary* dictionary);
    void SetCurrentProductLine(LONG prodLine);
    void SetUseLocal(bool useLocal);
    LONG LocalUnitType();
    void SetLocalUnitType(LONG unitType);
    void SetUseAnyDID(bool useAnyDid);
    LONG CommandStyle();
    void SetCommandStyle(LONG style);
    // As the policy says: LoadCmdSet (the set kept first), then RefreshCmdSet.
    void LoadCmdSet(int cmdSetID);

    // The set put last (0 before any).
    int CommandSet() const { return m_model->CommandSet(); }

    LONG CurrentUnitType();
    void SetCurrentUnitType(LONG unitType);
    QString CurrentDID();
    void SetCurrentDID(const QString& deviceId);
    QString CurrentCmd();
    void SetCurrentCmd(const QString& command);
    QString CurrentChannel();
    void SetCurrentChannel(const QString& channel);
    QString CurrentGroup();
    void SetCurrentGroup(const QString& group);
    QString GetCurrentValue(int item);
    // Reaches Cantorel only when the value changes, if the policy says so.
    void SetCurrentValue(int item, const QString& value);

    QString Arg0() { return GetCurrentValue(0); }

    // The first and second value puts: always passed on.
    void SetArg0(const QString& value);

    QString Arg1() { return GetCurrentValue(1); }

    void SetArg1(const QString& value);
    QString CmdString();
    void SetCmdString(const QString& line);
    bool EditorDirty();
    void SetEditorDirty(bool dirty);

    // The unit-type and device-id fields show "." and stay disabled.
    void SetLocalOnly(bool localOnly) { m_model->SetLocalOnly(localOnly); }

    // Lays the fields out again from `position` on.
    void Arrange(int position = 0);
    // RAMP: value 1 enabled exactly while value 0 is not "0"; any other command: enabled.
    void CheckRamp();
    // MINMAX: value 1's minimum follows value 0; a clamped value 1 reaches Cantorel.
    void CheckMinMax();
    // Shows `text` in value `item` without telling the CmdEditor.
    void ShowArgText(int item, const QString& text);

    // The argument editor's allowed flag (TvnArgumentEditor::SetAllowed); its caption follows.
    bool ArgumentAllowed(int item) { return m_model->Argument(item).Allowed(); }

    void SetArgumentAllowed(int item, bool allowed);

    bool UnitTypeName() const { return m_unitTypeName; }

    void SetUnitTypeName(bool show);

    const FieldSettings& Settings() const { return m_settings; }

    // The settings for the font the fields are drawn with: their pixels scaled with it, each
    // list at least as wide as its caption and its widest entry, the row below its captions.
    FieldSettings FittedSettings();

    void SetSettings(const FieldSettings& settings);
    void SetEditorEnabled(bool enabled);
    void SetFieldEnabled(int position, bool enabled);
    bool FieldEnabled(int position);
    void SetFieldVisible(int position, bool visible);
    bool FieldVisible(int position);

    const CommandEditorPolicy& Policy() const { return m_policy; }

    const ErrorGuard& Guard() const { return m_guard; }

    TvnCommandEditorCommand& Model() { return *m_model; }

  private:
    QWidget& Field(int position);

    const CommandEditorPolicy& m_policy;
    ErrorGuard m_guard;
    FieldSettings m_settings;
    bool m_unitTypeName = true;
    std::unique_ptr<TvnCommandEditorCommand> m_model;
};

// Gives `editor` the dictionary kept in `dictionary`, made by activation on its first use, as
// the tools' editors hold one of their own; false when the editor took none.
bool AttachOwnDictionary(TvnSingleCommandEditor& editor, com::ComPtr<ICmdDictionary>& dictionary);

}  // namespace cmdedit
