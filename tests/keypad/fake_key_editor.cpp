/*
 * Stores what the setters are given and turns many of them into text lines that a test can compare
 * in order. Those lines go through Put, which feeds the editor's own list and, when one is set, a
 * journal shared with other editors. Setters for field text, allowed flags and field states skip
 * Put, so they leave no line.
 */
#include "tests/keypad/fake_key_editor.h"

namespace test {

// The journal copy is built first because the move into m_puts leaves the line's content
// unspecified.
void FakeKeyEditor::Put(std::string line) {
    if (m_journal) {
        m_journal->push_back(m_name + ": " + line);
    }
    m_puts.push_back(std::move(line));
}

void FakeKeyEditor::SetCEDictionary(ICmdDictionary* dictionary) {
    m_dictionary = dictionary;
    Put("CEDictionary");
}

void FakeKeyEditor::SetCurrentProductLine(int prodLine) {
    Put("CurrentProductLine " + std::to_string(prodLine));
}

void FakeKeyEditor::SetUseLocal(bool useLocal) {
    Put(std::string("UseLocal ") + (useLocal ? "1" : "0"));
}

void FakeKeyEditor::SetLocalUnitType(int unitType) {
    Put("LocalUnitType " + std::to_string(unitType));
}

// The held type starts at 0, so a first call with 0 records nothing.
void FakeKeyEditor::SetCurrentUnitType(int unitType) {
    if (unitType != m_unitType) {
        m_unitType = unitType;
        Put("CurrentUnitType " + std::to_string(unitType));
    }
}

void FakeKeyEditor::SetCurrentDID(const std::string& deviceId) {
    if (deviceId != m_deviceId) {
        m_deviceId = deviceId;
        Put("CurrentDID " + deviceId);
    }
}

void FakeKeyEditor::SetCurrentCmd(const std::string& command) {
    m_command = command;
    Put("CurrentCmd " + command);
}

void FakeKeyEditor::SetCurrentChannel(const std::string& channel) {
    if (channel != m_channel) {
        m_channel = channel;
        Put("CurrentChannel " + channel);
    }
}

void FakeKeyEditor::SetCurrentGroup(const std::string& group) {
    if (group != m_group) {
        m_group = group;
        Put("CurrentGroup " + group);
    }
}

std::string FakeKeyEditor::GetCurrentValue(int item) {
    return m_values.at(static_cast<std::size_t>(item));
}

// The reference lets the comparison and the update work on the same slot; an item outside 0 to 4
// throws.
void FakeKeyEditor::SetCurrentValue(int item, const std::string& value) {
    std::string& held = m_values.at(static_cast<std::size_t>(item));
    if (value != held) {
        held = value;
        Put("Value " + std::to_string(item) + " " + value);
    }
}

// Shares slot 0 with SetCurrentValue, so after SetFirstValue("2") a call to SetCurrentValue(0,
// "2") adds no line.
void FakeKeyEditor::SetFirstValue(const std::string& value) {
    m_values[0] = value;
    Put("FirstValue " + value);
}

void FakeKeyEditor::SetSecondValue(const std::string& value) {
    m_values[1] = value;
    Put("SecondValue " + value);
}

void FakeKeyEditor::SetCmdString(const std::string& line) {
    m_cmdString = line;
    Put("CmdString " + line);
}

void FakeKeyEditor::SetCommandStyle(int style) {
    if (style != m_commandStyle) {
        m_commandStyle = style;
        Put("CommandStyle " + std::to_string(style));
    }
}

// Setting 3 twice from the initial 0 records "LoadCmdSet 3", "RefreshCmdSet", "RefreshCmdSet": the
// load depends on a change, the refresh does not.
void FakeKeyEditor::SetCommandSet(int cmdSetID) {
    if (cmdSetID != m_commandSet) {
        m_commandSet = cmdSetID;
        Put("LoadCmdSet " + std::to_string(cmdSetID));
    }
    Put("RefreshCmdSet");
}

// Field texts are held apart from m_values, so this does not alter what GetCurrentValue returns.
void FakeKeyEditor::SetValueFieldText(int field, const std::string& text) {
    m_fieldTexts.at(static_cast<std::size_t>(field)) = text;
}

std::string FakeKeyEditor::ValueFieldText(int field) {
    return m_fieldTexts.at(static_cast<std::size_t>(field));
}

bool FakeKeyEditor::ValueFieldAllowed(int field) {
    return m_allowed.at(static_cast<std::size_t>(field));
}

void FakeKeyEditor::SetValueFieldAllowed(int field, bool allowed) {
    m_allowed.at(static_cast<std::size_t>(field)) = allowed;
}

// A field with no entry counts as enabled, so the map needs only the fields a caller has set.
bool FakeKeyEditor::FieldEnabled(keypad::KeyEditorField field) {
    const auto found = m_fieldEnabled.find(field);
    return found == m_fieldEnabled.end() || found->second;
}

void FakeKeyEditor::SetFieldEnabled(keypad::KeyEditorField field, bool enabled) {
    m_fieldEnabled[field] = enabled;
}

bool FakeKeyEditor::FieldVisible(keypad::KeyEditorField field) {
    const auto found = m_fieldVisible.find(field);
    const bool visible = found == m_fieldVisible.end() || found->second;
    // Distance from Value0 doubles as the index into m_allowed: the field two past Value0 checks
    // m_allowed[2]. Fields before Value0 give a negative position and depend on their visible
    // state alone.
    const int position = static_cast<int>(field) - static_cast<int>(keypad::KeyEditorField::Value0);
    return visible && (position < 0 || m_allowed.at(static_cast<std::size_t>(position)));
}

void FakeKeyEditor::SetFieldVisible(keypad::KeyEditorField field, bool visible) {
    m_fieldVisible[field] = visible;
}

}  // namespace test
