/*
 * Plays the part of a command editor control for tests. Most setters store their value and then go
 * through Record, which logs the call and plays the events scripted for it to the connected sinks;
 * the getters answer from the stored values. A test thus decides which events follow which call,
 * and can also call Play directly. ScriptedCmdEditorClass registers a factory for the class, so
 * that editors the console creates by class id are these, and keeps hold of each one made.
 */
#include "tests/console/support/scripted_cmd_editor.h"

#include <gtest/gtest.h>

#include <QString>

#include "platform/com/class_factory.h"
#include "platform/com/class_table.h"

namespace test {

namespace {

std::string Narrow(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

// The shared body of the getters: a null out pointer gives E_POINTER, else the value is copied
// out. T is deduced from both arguments, so their types must match exactly, which is why constants
// are passed as LONG{0} and not as 0.
template <typename T>
HRESULT Give(T* out, const T& value) {
    if (!out) {
        return E_POINTER;
    }
    *out = value;
    return S_OK;
}

// The value slots are numbered 0 to 4. The check comes before the cast to an unsigned index, where
// a negative item would turn into a huge one.
bool IsItem(LONG item) {
    return item >= 0 && item < 5;
}

}  // namespace

void ScriptedCmdEditor::Play(const std::vector<CmdEditorEvent>& events) {
    using Kind = CmdEditorEvent::Kind;
    // Events go out in script order, each offered to the sinks before the next one starts.
    for (const CmdEditorEvent& e : events) {
        Fire<_ICmdEditorEvents>([&](_ICmdEditorEvents* sink) {
            switch (e.kind) {
                case Kind::Begin:
                    return sink->OnBeginPopulateCmdEditor(e.argType, e.count, e.ctrlType);
                case Kind::Next:
                    return sink->OnNextPopulateCmdEditor(e.argType, e.text, e.ctrlType);
                case Kind::End:
                    return sink->OnEndPopulateCmdEditor(e.argType, e.text, e.ctrlType);
                case Kind::SetArg:
                    return sink->OnSetArgCmdEditor(e.argType, e.text, e.ctrlType);
                case Kind::Dirty:
                    // A Dirty event carries its flag in count, where any number but 0 means dirty.
                    // It tells the sinks and leaves m_dirty alone, so get_EditorDirty does not
                    // follow it.
                    return sink->OnEditorDirty(e.count != 0 ? VARIANT_TRUE : VARIANT_FALSE);
            }
            return S_OK;
        });
    }
}

HRESULT ScriptedCmdEditor::Record(const std::string& call, const std::string& arguments) {
    // Empty arguments add no trailing space: an empty device id logs as "put_CurrentDID", and unit
    // type 3 as "put_CurrentUnitType 3".
    m_calls.push_back(arguments.empty() ? call : call + " " + arguments);
    // Scripts are looked up by the bare call name, so one script serves the call whatever its
    // arguments. The call is logged before the script plays, so calls a sink makes in answer to
    // the events come after it in the log.
    const auto script = m_scripts.find(call);
    if (script != m_scripts.end()) {
        Play(script->second);
    }
    return S_OK;
}

// Sets what the getters answer without logging a call or playing a script, unlike the put_ methods
// for the same values.
void ScriptedCmdEditor::Hold(LONG unitType, const std::u16string& did, const std::u16string& cmd) {
    m_unitType = unitType;
    m_did = did;
    m_cmd = cmd;
}

// Does not use Give, because the caller must receive a reference of its own: the temporary ComPtr
// adds one and Detach hands it over for the caller to release.
HRESULT ScriptedCmdEditor::get_CEDictionary(ICmdDictionary** dictionary) {
    if (!dictionary) {
        return E_POINTER;
    }
    *dictionary = com::ComPtr<ICmdDictionary>(m_dictionary).Detach();
    return S_OK;
}

HRESULT ScriptedCmdEditor::put_CEDictionary(ICmdDictionary* dictionary) {
    m_dictionary = dictionary;
    // Logged by name alone, as a pointer would differ from run to run.
    return Record("put_CEDictionary");
}

HRESULT ScriptedCmdEditor::get_CurrentProductLine(LONG* prodLine) {
    return Give(prodLine, m_prodLine);
}

HRESULT ScriptedCmdEditor::put_CurrentProductLine(LONG prodLine) {
    // Stored before Record, here and in the other recorded setters, so that a sink reading the
    // property during the scripted events already gets the new value.
    m_prodLine = prodLine;
    return Record("put_CurrentProductLine", std::to_string(prodLine));
}

HRESULT ScriptedCmdEditor::get_CurrentUnitType(LONG* unitType) {
    return Give(unitType, m_unitType);
}

HRESULT ScriptedCmdEditor::put_CurrentUnitType(LONG unitType) {
    m_unitType = unitType;
    return Record("put_CurrentUnitType", std::to_string(unitType));
}

HRESULT ScriptedCmdEditor::get_CurrentDID(BSTR* deviceId) {
    return Give(deviceId, m_did);
}

HRESULT ScriptedCmdEditor::put_CurrentDID(const BSTR& deviceId) {
    m_did = deviceId;
    return Record("put_CurrentDID", Narrow(deviceId));
}

HRESULT ScriptedCmdEditor::get_CurrentCmd(BSTR* command) {
    return Give(command, m_cmd);
}

HRESULT ScriptedCmdEditor::put_CurrentCmd(const BSTR& command) {
    m_cmd = command;
    return Record("put_CurrentCmd", Narrow(command));
}

HRESULT ScriptedCmdEditor::get_CurrentChannel(BSTR* channel) {
    return Give(channel, m_channel);
}

HRESULT ScriptedCmdEditor::put_CurrentChannel(const BSTR& channel) {
    m_channel = channel;
    return Record("put_CurrentChannel", Narrow(channel));
}

HRESULT ScriptedCmdEditor::get_CurrentGroup(BSTR* group) {
    return Give(group, m_group);
}

HRESULT ScriptedCmdEditor::put_CurrentGroup(const BSTR& group) {
    m_group = group;
    return Record("put_CurrentGroup", Narrow(group));
}

HRESULT ScriptedCmdEditor::GetCurrentValue(LONG item, BSTR* value) {
    // The item is checked before the pointer, so a bad item gives E_INVALIDARG even when value is
    // null.
    if (!IsItem(item)) {
        return E_INVALIDARG;
    }
    return Give(value, m_values[static_cast<std::size_t>(item)]);
}

HRESULT ScriptedCmdEditor::SetCurrentValue(LONG item, const BSTR& value) {
    // A rejected item is neither stored nor logged, and plays no script. An accepted one logs item
    // and value: item 2 with "on" gives "SetCurrentValue 2 on".
    if (!IsItem(item)) {
        return E_INVALIDARG;
    }
    m_values[static_cast<std::size_t>(item)] = value;
    return Record("SetCurrentValue", std::to_string(item) + " " + Narrow(value));
}

HRESULT ScriptedCmdEditor::RefreshCmdSet() {
    // Changes no stored value itself; its visible effect is the log entry and whatever the script
    // fires.
    return Record("RefreshCmdSet");
}

HRESULT ScriptedCmdEditor::get_CmdString(BSTR* line) {
    return Give(line, m_line);
}

HRESULT ScriptedCmdEditor::put_CmdString(const BSTR& line) {
    // The line is kept as given and not taken apart: the current command, device id and values
    // stay as they were. A test that wants them to follow must script the events or set them.
    m_line = line;
    return Record("put_CmdString", Narrow(line));
}

HRESULT ScriptedCmdEditor::LoadCmdSet(LONG cmdSetID) {
    return Record("LoadCmdSet", std::to_string(cmdSetID));
}

HRESULT ScriptedCmdEditor::get_UseLocal(VARIANT_BOOL* useLocal) {
    return Give(useLocal, m_useLocal);
}

HRESULT ScriptedCmdEditor::put_UseLocal(VARIANT_BOOL useLocal) {
    m_useLocal = useLocal;
    // Flags are logged as numbers, so VARIANT_TRUE, which COM defines as -1, shows as
    // "put_UseLocal -1".
    return Record("put_UseLocal", std::to_string(useLocal));
}

HRESULT ScriptedCmdEditor::get_BestUnitType(LONG* unitType) {
    // Answers the current unit type, so it follows put_CurrentUnitType and Hold.
    return Give(unitType, m_unitType);
}

HRESULT ScriptedCmdEditor::get_Tag(LONG* tag) {
    return Give(tag, m_tag);
}

HRESULT ScriptedCmdEditor::put_Tag(LONG tag) {
    // Stored without a log entry, so a script under this name would not play.
    m_tag = tag;
    return S_OK;
}

HRESULT ScriptedCmdEditor::get_LocalUnitType(LONG* unitType) {
    return Give(unitType, m_localUnitType);
}

HRESULT ScriptedCmdEditor::put_LocalUnitType(LONG unitType) {
    m_localUnitType = unitType;
    return Record("put_LocalUnitType", std::to_string(unitType));
}

HRESULT ScriptedCmdEditor::get_IsLocalUnit(VARIANT_BOOL* isLocal) {
    // Fixed answer, whatever put_LocalUnitType has stored.
    return Give(isLocal, VARIANT_BOOL{VARIANT_FALSE});
}

HRESULT ScriptedCmdEditor::get_CurrentFilterType(LONG* filterType) {
    return Give(filterType, LONG{0});
}

HRESULT ScriptedCmdEditor::get_ValueArgDescription(const BSTR&, LONG item, BSTR* text) {
    // The command is ignored and the item is not range checked: item 2 gives "value 2" and item 7
    // gives "value 7".
    return Give(text, u"value " + QString::number(item).toStdU16String());
}

HRESULT ScriptedCmdEditor::get_UseAnyDID(VARIANT_BOOL* useAnyDid) {
    return Give(useAnyDid, m_useAnyDid);
}

HRESULT ScriptedCmdEditor::put_UseAnyDID(VARIANT_BOOL useAnyDid) {
    m_useAnyDid = useAnyDid;
    return Record("put_UseAnyDID", std::to_string(useAnyDid));
}

HRESULT ScriptedCmdEditor::get_CommandStyle(LONG* style) {
    return Give(style, m_style);
}

HRESULT ScriptedCmdEditor::put_CommandStyle(LONG style) {
    m_style = style;
    return Record("put_CommandStyle", std::to_string(style));
}

// Logs the preset without storing it, so GetCurrentValue goes on answering the earlier value.
HRESULT ScriptedCmdEditor::PresetCurrentValue(LONG item, const BSTR& value) {
    if (!IsItem(item)) {
        return E_INVALIDARG;
    }
    return Record("PresetCurrentValue", std::to_string(item) + " " + Narrow(value));
}

HRESULT ScriptedCmdEditor::get_EditorDirty(VARIANT_BOOL* dirty) {
    return Give(dirty, m_dirty);
}

HRESULT ScriptedCmdEditor::put_EditorDirty(VARIANT_BOOL dirty) {
    // Does not fire OnEditorDirty by itself; sinks hear of the change if a script for
    // put_EditorDirty says so.
    m_dirty = dirty;
    return Record("put_EditorDirty", std::to_string(dirty));
}

HRESULT ScriptedCmdEditor::get_SuppressChannelWildCard(VARIANT_BOOL* suppress) {
    return Give(suppress, m_suppressWildCard);
}

HRESULT ScriptedCmdEditor::put_SuppressChannelWildCard(VARIANT_BOOL suppress) {
    // Stored but not logged, like the tag.
    m_suppressWildCard = suppress;
    return S_OK;
}

ScriptedCmdEditorClass::ScriptedCmdEditorClass()
    : m_made(std::make_shared<std::vector<com::ComPtr<ScriptedCmdEditor>>>()) {
    // The factory's function holds the list through its own shared pointer and not through this
    // object, so it stays valid if a client still holds the factory after this object is
    // destroyed.
    auto made = m_made;
    auto factory = com::Make<com::ClassFactory<ScriptedCmdEditor>>([made] {
        auto editor = com::Make<ScriptedCmdEditor>();
        // The list keeps a reference to each editor, in the order of creation, so a test can still
        // read its calls after the console has released it.
        made->push_back(editor);
        return editor;
    });
    EXPECT_EQ(
        com::ProcessClassTable().Register(
            kCmdEditorClass, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie),
        S_OK);
}

ScriptedCmdEditorClass::~ScriptedCmdEditorClass() {
    // Takes the factory out of the process-wide table, so that later tests do not get scripted
    // editors from it.
    com::ProcessClassTable().Revoke(m_cookie);
}

}  // namespace test
