#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "keypad/key_editor.h"

namespace test {

// A key editor whose fields are plain values. Every put that would reach Cantorel is recorded
// as a line ("CurrentCmd MUTE", "Value 1 2", "CmdString #1* MUTE ..."), compared first as the
// real editor compares: unit type, device id, channel, group and value puts only when they
// differ; the command and the first and second value puts always. Field states, the editor's
// enabling and the command set are kept for the test to read.
class FakeKeyEditor final : public keypad::KeyEditor {
  public:
    explicit FakeKeyEditor(std::string name) : m_name(std::move(name)) {}

    const std::vector<std::string>& Puts() const { return m_puts; }

    // Each put is also appended to `journal` as "name: put", for the order across editors.
    void SetJournal(std::vector<std::string>* journal) { m_journal = journal; }

    void ClearPuts() { m_puts.clear(); }

    bool EditorEnabled() const { return m_enabled; }

    const std::string& CurrentGroupText() const { return m_group; }

    ICmdDictionary* Dictionary() const { return m_dictionary; }

    bool UseAnyDID() const { return m_useAnyDid; }

    const std::string& LastCmdString() const { return m_cmdString; }

    const std::string& Name() const override { return m_name; }

    void SetCEDictionary(ICmdDictionary* dictionary) override;
    void SetCurrentProductLine(int prodLine) override;
    void SetUseLocal(bool useLocal) override;
    void SetLocalUnitType(int unitType) override;

    void SetUseAnyDID(bool useAnyDid) override { m_useAnyDid = useAnyDid; }

    int CurrentUnitType() override { return m_unitType; }

    void SetCurrentUnitType(int unitType) override;

    std::string CurrentDID() override { return m_deviceId; }

    void SetCurrentDID(const std::string& deviceId) override;

    std::string CurrentCmd() override { return m_command; }

    void SetCurrentCmd(const std::string& command) override;

    std::string CurrentChannel() override { return m_channel; }

    void SetCurrentChannel(const std::string& channel) override;
    void SetCurrentGroup(const std::string& group) override;
    std::string GetCurrentValue(int item) override;
    void SetCurrentValue(int item, const std::string& value) override;
    void SetFirstValue(const std::string& value) override;
    void SetSecondValue(const std::string& value) override;

    std::string CmdString() override { return m_cmdString; }

    void SetCmdString(const std::string& line) override;

    int CommandStyle() override { return m_commandStyle; }

    void SetCommandStyle(int style) override;

    int CommandSet() const override { return m_commandSet; }

    void SetCommandSet(int cmdSetID) override;

    void SetValueFieldText(int field, const std::string& text) override;
    std::string ValueFieldText(int field) override;
    bool ValueFieldAllowed(int field) override;
    void SetValueFieldAllowed(int field, bool allowed) override;

    void SetEditorEnabled(bool enabled) override { m_enabled = enabled; }

    bool FieldEnabled(keypad::KeyEditorField field) override;
    void SetFieldEnabled(keypad::KeyEditorField field, bool enabled) override;
    bool FieldVisible(keypad::KeyEditorField field) override;
    void SetFieldVisible(keypad::KeyEditorField field, bool visible) override;

  private:
    void Put(std::string line);

    std::string m_name;
    std::vector<std::string> m_puts;
    std::vector<std::string>* m_journal = nullptr;
    ICmdDictionary* m_dictionary = nullptr;
    bool m_useAnyDid = true;
    bool m_enabled = true;
    int m_unitType = 0;
    std::string m_deviceId;
    std::string m_command;
    std::string m_channel;
    std::string m_group;
    std::array<std::string, 5> m_values;
    std::array<std::string, 5> m_fieldTexts;
    std::array<bool, 5> m_allowed{true, true, true, true, true};
    std::string m_cmdString;
    int m_commandStyle = 0;
    int m_commandSet = 0;
    std::map<keypad::KeyEditorField, bool> m_fieldEnabled;
    std::map<keypad::KeyEditorField, bool> m_fieldVisible;
};

}  // namespace test
