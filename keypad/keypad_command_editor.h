#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "console/cmdedit/single_command_editor.h"
#include "console/shell/controls/prompter.h"
#include "console/shell/controls/timer_source.h"
#include "keypad/key_editor.h"
#include "keypad/keypad_command_editor_policy.h"
#include "platform/log/logger.h"

namespace keypad {

// One of a key's command rows: the console's one-line command editor with the keypad's policy,
// driven through KeyEditor. An error of a user edit shows its text through the prompter. The
// `CommandStyle` changes are traced at debug level. Main thread only; the prompter, timer
// source and logger outlive it.
class KeypadCommandEditor final : public KeyEditor {
  public:
    KeypadCommandEditor(std::string name,
                        controls::Prompter& prompter,
                        controls::TimerSource& timers,
                        const platform::log::Logger& trace,
                        QWidget* parent = nullptr);
    ~KeypadCommandEditor() override;
    KeypadCommandEditor(const KeypadCommandEditor&) = delete;
    KeypadCommandEditor& operator=(const KeypadCommandEditor&) = delete;

    // The row's widget, for the window to place.
    cmdedit::TvnSingleCommandEditor& Control() { return *m_control; }

    const std::string& Name() const override { return m_name; }

    void SetCEDictionary(ICmdDictionary* dictionary) override;
    void SetCurrentProductLine(int prodLine) override;
    void SetUseLocal(bool useLocal) override;
    void SetLocalUnitType(int unitType) override;
    void SetUseAnyDID(bool useAnyDid) override;
    int CurrentUnitType() override;
    void SetCurrentUnitType(int unitType) override;
    std::string CurrentDID() override;
    void SetCurrentDID(const std::string& deviceId) override;
    std::string CurrentCmd() override;
    void SetCurrentCmd(const std::string& command) override;
    std::string CurrentChannel() override;
    void SetCurrentChannel(const std::string& channel) override;
    void SetCurrentGroup(const std::string& group) override;
    std::string GetCurrentValue(int item) override;
    void SetCurrentValue(int item, const std::string& value) override;
    void SetFirstValue(const std::string& value) override;
    void SetSecondValue(const std::string& value) override;
    std::string CmdString() override;
    void SetCmdString(const std::string& line) override;
    int CommandStyle() override;
    void SetCommandStyle(int style) override;
    int CommandSet() const override;
    void SetCommandSet(int cmdSetID) override;
    void SetValueFieldText(int field, const std::string& text) override;
    std::string ValueFieldText(int field) override;
    bool ValueFieldAllowed(int field) override;
    void SetValueFieldAllowed(int field, bool allowed) override;
    void SetEditorEnabled(bool enabled) override;
    bool FieldEnabled(KeyEditorField field) override;
    void SetFieldEnabled(KeyEditorField field, bool enabled) override;
    bool FieldVisible(KeyEditorField field) override;
    void SetFieldVisible(KeyEditorField field, bool visible) override;

  private:
    void TraceStyle(const char* which, int style) const;

    std::string m_name;
    const platform::log::Logger& m_trace;
    KeypadCommandEditorPolicy m_policy;
    // The window may own the row's widget as its child; it goes with whichever goes first.
    QPointer<cmdedit::TvnSingleCommandEditor> m_control;
};

}  // namespace keypad
