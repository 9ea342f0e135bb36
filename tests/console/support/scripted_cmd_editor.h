#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/cmd_editor_interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/object.h"

namespace test {

// One event a scripted editor fires: Begin(kind, count, ctrlType), Next(kind, text, ctrlType),
// End(kind, text, ctrlType), SetArg(kind, text, ctrlType) or Dirty(count != 0).
struct CmdEditorEvent {
    enum class Kind { Begin, Next, End, SetArg, Dirty };

    Kind kind = Kind::Begin;
    LONG argType = 0;
    LONG count = 0;
    std::u16string text;
    LONG ctrlType = 0;
};

// A CmdEditor that holds its fields as plain values, records every put and action as a line
// ("put_CurrentUnitType 5", "SetCurrentValue 1 7", "LoadCmdSet 1", "RefreshCmdSet") and fires
// the events a test scripts: at once (Play) or when a given call arrives (OnCall, keyed by the
// call's name). Gets are not recorded. GUI thread only.
class ScriptedCmdEditor final
    : public com::Object<com::DispatchImpl<ICmdEditor>,
                         com::ConnectionPointContainerImpl<_ICmdEditorEvents>> {
  public:
    void Play(const std::vector<CmdEditorEvent>& events);

    void OnCall(const std::string& call, std::vector<CmdEditorEvent> events) {
        m_scripts[call] = std::move(events);
    }

    const std::vector<std::string>& Calls() const { return m_calls; }

    void ClearCalls() { m_calls.clear(); }

    // Sets a field without recording it (the editor's own state before a test step).
    void Hold(LONG unitType, const std::u16string& did, const std::u16string& cmd);

    void HoldValue(int item, const std::u16string& value) {
        m_values.at(static_cast<std::size_t>(item)) = value;
    }

    void HoldChannelGroup(const std::u16string& channel, const std::u16string& group) {
        m_channel = channel;
        m_group = group;
    }

    HRESULT get_CEDictionary(ICmdDictionary** dictionary) override;
    HRESULT put_CEDictionary(ICmdDictionary* dictionary) override;
    HRESULT get_CurrentProductLine(LONG* prodLine) override;
    HRESULT put_CurrentProductLine(LONG prodLine) override;
    HRESULT get_CurrentUnitType(LONG* unitType) override;
    HRESULT put_CurrentUnitType(LONG unitType) override;
    HRESULT get_CurrentDID(BSTR* deviceId) override;
    HRESULT put_CurrentDID(const BSTR& deviceId) override;
    HRESULT get_CurrentCmd(BSTR* command) override;
    HRESULT put_CurrentCmd(const BSTR& command) override;
    HRESULT get_CurrentChannel(BSTR* channel) override;
    HRESULT put_CurrentChannel(const BSTR& channel) override;
    HRESULT get_CurrentGroup(BSTR* group) override;
    HRESULT put_CurrentGroup(const BSTR& group) override;
    HRESULT GetCurrentValue(LONG item, BSTR* value) override;
    HRESULT SetCurrentValue(LONG item, const BSTR& value) override;
    HRESULT RefreshCmdSet() override;
    HRESULT get_CmdString(BSTR* line) override;
    HRESULT put_CmdString(const BSTR& line) override;
    HRESULT LoadCmdSet(LONG cmdSetID) override;
    HRESULT get_UseLocal(VARIANT_BOOL* useLocal) override;
    HRESULT put_UseLocal(VARIANT_BOOL useLocal) override;
    HRESULT get_BestUnitType(LONG* unitType) override;
    HRESULT get_Tag(LONG* tag) override;
    HRESULT put_Tag(LONG tag) override;
    HRESULT get_LocalUnitType(LONG* unitType) override;
    HRESULT put_LocalUnitType(LONG unitType) override;
    HRESULT get_IsLocalUnit(VARIANT_BOOL* isLocal) override;
    HRESULT get_CurrentFilterType(LONG* filterType) override;
    HRESULT get_ValueArgDescription(const BSTR& command, LONG item, BSTR* text) override;
    HRESULT get_UseAnyDID(VARIANT_BOOL* useAnyDid) override;
    HRESULT put_UseAnyDID(VARIANT_BOOL useAnyDid) override;
    HRESULT get_CommandStyle(LONG* style) override;
    HRESULT put_CommandStyle(LONG style) override;
    HRESULT PresetCurrentValue(LONG item, const BSTR& value) override;
    HRESULT get_EditorDirty(VARIANT_BOOL* dirty) override;
    HRESULT put_EditorDirty(VARIANT_BOOL dirty) override;
    HRESULT get_SuppressChannelWildCard(VARIANT_BOOL* suppress) override;
    HRESULT put_SuppressChannelWildCard(VARIANT_BOOL suppress) override;

  private:
    HRESULT Record(const std::string& call, const std::string& arguments = {});

    std::vector<std::string> m_calls;
    std::map<std::string, std::vector<CmdEditorEvent>> m_scripts;
    com::ComPtr<ICmdDictionary> m_dictionary;
    LONG m_prodLine = 0;
    LONG m_unitType = 0;
    LONG m_localUnitType = 0;
    LONG m_style = 0;
    LONG m_tag = 0;
    VARIANT_BOOL m_useLocal = VARIANT_FALSE;
    VARIANT_BOOL m_useAnyDid = VARIANT_FALSE;
    VARIANT_BOOL m_dirty = VARIANT_FALSE;
    VARIANT_BOOL m_suppressWildCard = VARIANT_FALSE;
    std::u16string m_did = u"0";
    std::u16string m_cmd = u"<NONE>";
    std::u16string m_channel;
    std::u16string m_group;
    std::u16string m_line;
    std::array<std::u16string, 5> m_values;
};

// Serves ScriptedCmdEditor under CmdEditor's class in the process's class table (found before
// the registry) while it lives; keeps every editor it made.
class ScriptedCmdEditorClass {
  public:
    ScriptedCmdEditorClass();
    ~ScriptedCmdEditorClass();
    ScriptedCmdEditorClass(const ScriptedCmdEditorClass&) = delete;
    ScriptedCmdEditorClass& operator=(const ScriptedCmdEditorClass&) = delete;

    // The editors made so far, oldest first.
    const std::vector<com::ComPtr<ScriptedCmdEditor>>& Made() const { return *m_made; }

    ScriptedCmdEditor& Last() const { return *m_made->back(); }

  private:
    std::shared_ptr<std::vector<com::ComPtr<ScriptedCmdEditor>>> m_made;
    DWORD m_cookie = 0;
};

}  // namespace test
