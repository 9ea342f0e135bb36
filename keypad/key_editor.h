#pragma once

#include <functional>
#include <string>

#include "dictionary/cmd_dictionary_interfaces.h"

namespace keypad {

// The fields of one command row, numbered as the row shows them.
enum class KeyEditorField {
    UnitType = 1,
    DeviceId = 2,
    Command = 3,
    Channel = 4,
    Group = 5,
    Value0 = 6,
    Value1 = 7,
    Value2 = 8,
    Value3 = 9,
    Value4 = 10,
};

// The value field (0 to 4) of an argument type: 5 to 9 give 0 to 4, any lower type value 0.
int ValueFieldOf(int argType);

// The value field `n` (0 to 4) as a field of the row.
KeyEditorField ValueField(int n);

// One of a key's four command editors as the keypad window drives it. Texts are UTF-8. A put of
// the unit type, device id, channel, group or a value reaches Cantorel only when it differs
// from what the editor holds; the command and the first and second value puts always pass.
// Failed calls throw (cmdedit::CommandEditorError in the real editor). Main thread only.
class KeyEditor {
  public:
    virtual ~KeyEditor() = default;

    // The events the keypad window follows: (argument type, value, control type) and the
    // chosen command's descriptions.
    std::function<void(int argType, const std::string& value, int ctrlType)>
        OnCeEndPopulateCmdEditor;
    std::function<void(int argType, const std::string& value, int ctrlType)> OnCeSetArgCmdEditor;
    std::function<void(const std::string&)> OnCommandDescription;
    std::function<void(const std::string&)> OnArgumentDescription;

    virtual const std::string& Name() const = 0;

    virtual void SetCEDictionary(ICmdDictionary* dictionary) = 0;
    virtual void SetCurrentProductLine(int prodLine) = 0;
    virtual void SetUseLocal(bool useLocal) = 0;
    virtual void SetLocalUnitType(int unitType) = 0;
    virtual void SetUseAnyDID(bool useAnyDid) = 0;

    virtual int CurrentUnitType() = 0;
    virtual void SetCurrentUnitType(int unitType) = 0;
    virtual std::string CurrentDID() = 0;
    virtual void SetCurrentDID(const std::string& deviceId) = 0;
    virtual std::string CurrentCmd() = 0;
    virtual void SetCurrentCmd(const std::string& command) = 0;
    virtual std::string CurrentChannel() = 0;
    virtual void SetCurrentChannel(const std::string& channel) = 0;
    virtual void SetCurrentGroup(const std::string& group) = 0;
    virtual std::string GetCurrentValue(int item) = 0;
    virtual void SetCurrentValue(int item, const std::string& value) = 0;
    virtual void SetFirstValue(const std::string& value) = 0;
    virtual void SetSecondValue(const std::string& value) = 0;
    virtual std::string CmdString() = 0;
    virtual void SetCmdString(const std::string& line) = 0;
    virtual int CommandStyle() = 0;
    virtual void SetCommandStyle(int style) = 0;
    // The set loaded last (0 before any); a put loads only another set, and refreshes always.
    virtual int CommandSet() const = 0;
    virtual void SetCommandSet(int cmdSetID) = 0;

    // Shows `text` in value field 0, 1 or 2 without telling Cantorel.
    virtual void SetValueFieldText(int field, const std::string& text) = 0;
    virtual std::string ValueFieldText(int field) = 0;
    // Cleared, the value field and its caption hide at once and nothing shows them; set again,
    // they show from the next population or visibility change.
    virtual bool ValueFieldAllowed(int field) = 0;
    virtual void SetValueFieldAllowed(int field, bool allowed) = 0;

    virtual void SetEditorEnabled(bool enabled) = 0;
    virtual bool FieldEnabled(KeyEditorField field) = 0;
    virtual void SetFieldEnabled(KeyEditorField field, bool enabled) = 0;
    // The channel, group and value fields; a value field shows only while allowed.
    virtual bool FieldVisible(KeyEditorField field) = 0;
    virtual void SetFieldVisible(KeyEditorField field, bool visible) = 0;
};

}  // namespace keypad
