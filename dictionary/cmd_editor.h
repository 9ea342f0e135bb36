#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "dictionary/cmd_editor_interfaces.h"
#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"

namespace dict {

class CCmdEditor;

// The editor's connection to its dictionary's events. It holds no reference to the editor, only
// a pointer the editor clears before it lets go of the dictionary, so a dictionary that outlives
// its editor never calls into it.
class CDictionaryEventSink final : public com::Object<com::DispatchImpl<_ICmdDictionaryEvents>> {
  public:
    explicit CDictionaryEventSink(CCmdEditor& editor) : m_editor(&editor) {}

    void Detach() { m_editor = nullptr; }

    HRESULT OnCmdArgCacheChange(LONG argType, LONG newCacheID) override;

  private:
    CCmdEditor* m_editor;
};

// CmdEditor: one command line held as fields and kept consistent with a command dictionary. An
// apartment object: no locks, one thread at a time. Every change runs on through the fields
// after it (unit type, device id, command, group, channel, value items 0 to 4), re-validating
// each against the dictionary and reporting the lists that changed through _ICmdEditorEvents,
// synchronously, inside the call that caused them; a sink may call back into the editor.
class CCmdEditor : public com::Object<com::DispatchImpl<ICmdEditor>,
                                      com::SupportErrorInfoImpl<ICmdEditor>,
                                      com::ConnectionPointContainerImpl<_ICmdEditorEvents>> {
  public:
    ~CCmdEditor() override;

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

    // The dictionary built a new list of the kind (eCmdArgType 0-9; others are ignored): the next
    // population of that kind reports it.
    void MarkStale(LONG argType);

  private:
    static constexpr std::size_t kValueItems = 5;
    static constexpr std::size_t kArgKinds = 10;
    using Values = std::array<BSTR, kValueItems>;

    bool Connect(const com::ComPtr<ICmdDictionary>& dictionary);
    void Disconnect();

    LONG BestUnitType() const;
    // What a put of the unit type does when the type changes, without reporting the put.
    void ChangeUnitType(LONG unitType);
    void MarkDirty();

    // The puts as the populations use them too: each sets its field, then populates the fields
    // after it.
    void SetUnitType(LONG unitType);
    void SetDeviceId(const BSTR& deviceId);
    void SetCommand(const BSTR& command);
    void SetGroup(const BSTR& group);
    void SetChannel(const BSTR& channel);
    void SetValue(std::size_t item, const BSTR& value);
    // The filter type of the command, and the filter lists loaded for `group` when it changed.
    void ApplyFilterType(LONG filterType, const BSTR& group);
    // A signal type "1" to "3" of a signal-generator command; any other text keeps the type.
    void ApplySignalType(std::u16string_view text);

    // One population, counted in the populate depth.
    void PopulateArg(LONG argType);
    void PopulateValueItems();
    void PopulateUnitTypes();
    void PopulateDeviceIds();
    void PopulateCommands();
    void PopulateGroups();
    void PopulateChannels();
    void PopulateValue(std::size_t item);

    // The special lists a population of the item loads, in their order.
    void LoadSpecialLists(ICmdDictionary& dictionary, std::size_t item);
    // The control type of a value item of the current command.
    LONG ItemCtrlType(ICmdDictionary& dictionary, std::size_t item);
    // How many value items the current command has with that group and channel (0 to 5).
    std::size_t ValueItemCount(ICmdDictionary& dictionary, const BSTR& group, const BSTR& channel);

    // The line's fields; false without dictionary, for a command outside the loaded set, or a
    // line refused whole (an unknown unit character, a word longer than a line word may be).
    bool ParseCommand(std::u16string_view line);

    void FireBegin(LONG argType, LONG count, LONG ctrlType);
    void FireNext(LONG argType, const BSTR& entry, LONG ctrlType);
    void FireEnd(LONG argType, const BSTR& value, LONG ctrlType);
    // Reported only for a change the client made (populate depth 0).
    void FireSetArg(LONG argType, const BSTR& value, LONG ctrlType);
    void FireDirty(bool dirty);

    com::ComPtr<ICmdDictionary> m_dictionary;
    com::ComPtr<IConnectionPoint> m_dictionaryEvents;
    com::ComPtr<CDictionaryEventSink> m_sink;
    DWORD m_cookie = 0;

    LONG m_productLine = 0;
    LONG m_unitType = 0;
    BSTR m_deviceId;
    BSTR m_command;
    BSTR m_group;
    BSTR m_channel;
    Values m_values;
    Values m_presetValues;
    bool m_useLocal = false;
    bool m_useAnyDid = true;
    LONG m_tag = 0;
    LONG m_localUnitType = 12;
    LONG m_filterType = 0;
    BSTR m_matrixDestGroup;
    LONG m_signalType = 1;
    LONG m_gpioPort = 1;
    BSTR m_refSelGroup = u"A";
    BSTR m_eRefGroup = u"O";
    LONG m_commandStyle = defCmdStyle;
    int m_populateDepth = 0;
    bool m_dirty = false;
    LONG m_cmdSet = 0;
    bool m_suppressChannelWildCard = false;
    std::array<bool, kArgKinds> m_stale{};
};

}  // namespace dict
