#pragma once

#include "dictionary/cmd_dictionary_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

// Cantorel's command editor: one command line held as fields (unit type, device id, command,
// channel, group, value items 0 to 4), kept consistent with a command dictionary.
//
// How a client draws one control per field from the events:
// - Every field the editor refreshes is reported as OnBeginPopulateCmdEditor(kind, count,
//   ctrlType), then one OnNextPopulateCmdEditor(kind, entry, ctrlType) per entry of its list,
//   then OnEndPopulateCmdEditor(kind, value, ctrlType) with the field's value after validation.
//   The kinds are those of eCmdArgType: argUnitType, argDeviceID, argCommand, argGroup,
//   argChannel, then argArg0 to argArg4 for value items 0 to 4.
// - A Begin with ctrlType_None and nothing after it hides the group (a group the command fixes)
//   or the channel (a command without channel).
// - A value item comes with its control type: Combo and Spinbox items list their entries (a
//   spin box its first and last value), a Textbox item sends no entries and its count is the
//   longest text it takes, a Static item shows its label only, ctrlType_None hides the item
//   (its entries and value are still sent).
// - Unit types, device ids, groups and channels are reported only when their list changed; the
//   command list and the value items on every run. A field re-validated without a report may
//   still have changed: read it back through its property.
// - OnSetArgCmdEditor and OnEditorDirty report only what the client itself changed (a put, a
//   value or a parsed line), never the fields the editor adjusts while it re-validates.
// - Every event arrives on the calling thread before the call that caused it returns; a sink
//   may call back into the editor. One thread at a time.

inline constexpr CLSID kCmdEditorClass = com::MakeGuid("{6C74DC2D-6D82-4918-B100-7EFD942B065E}");

// How much of the line the client edits: every field; every field with the value items shown
// as queries (ctrlType_None); the command only (group and channel kept but not edited).
enum eCmdStyle : LONG {
    defCmdStyle = 0,
    queryCmdStyle = 1,
    onlyCmdStyle = 2,
};

struct _ICmdEditorEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{93AD0A43-F367-44EC-9EB0-08EDB03276D8}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdOnBeginPopulateCmdEditor = 1;
    static constexpr DISPID kDispIdOnNextPopulateCmdEditor = 2;
    static constexpr DISPID kDispIdOnEndPopulateCmdEditor = 3;
    static constexpr DISPID kDispIdOnSetArgCmdEditor = 4;
    static constexpr DISPID kDispIdOnEditorDirty = 5;

    virtual HRESULT OnBeginPopulateCmdEditor(LONG argType, LONG count, LONG ctrlType) = 0;
    virtual HRESULT OnNextPopulateCmdEditor(LONG argType, const BSTR& arg, LONG ctrlType) = 0;
    virtual HRESULT OnEndPopulateCmdEditor(LONG argType, const BSTR& currentArg, LONG ctrlType) = 0;
    virtual HRESULT OnSetArgCmdEditor(LONG argType, const BSTR& newArg, LONG ctrlType) = 0;
    virtual HRESULT OnEditorDirty(VARIANT_BOOL dirtyFlag) = 0;
};

// Members return S_OK unless said otherwise. Calling order: connect to the events, put
// CEDictionary, CurrentProductLine, UseLocal and LocalUnitType where wanted, then LoadCmdSet.
// Per line: put CmdString, or CurrentUnitType, CurrentDID, CurrentCmd, CurrentGroup,
// CurrentChannel and SetCurrentValue per item as the user edits them; get CmdString.
struct ICmdEditor : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{D1DDE2FF-A615-429E-8AD3-B14FD3A4C053}");
    using BaseInterface = IDispatch;

    // The dictionary every lookup goes to; none when none is held. Putting one connects the
    // editor to its events (a dictionary that offers none is not held) and populates nothing.
    virtual HRESULT get_CEDictionary(ICmdDictionary** dictionary) = 0;
    virtual HRESULT put_CEDictionary(ICmdDictionary* dictionary) = 0;
    // eProdLine. Putting one keeps the unit type where the line allows it, else takes the line's
    // first type (Local with UseLocal), then populates unit types, device ids and commands.
    virtual HRESULT get_CurrentProductLine(LONG* prodLine) = 0;
    virtual HRESULT put_CurrentProductLine(LONG prodLine) = 0;
    // eUnitType; 12 is the unit the line is sent to.
    virtual HRESULT get_CurrentUnitType(LONG* unitType) = 0;
    virtual HRESULT put_CurrentUnitType(LONG unitType) = 0;
    virtual HRESULT get_CurrentDID(BSTR* deviceId) = 0;
    virtual HRESULT put_CurrentDID(const BSTR& deviceId) = 0;
    // The command name, or "<NONE>".
    virtual HRESULT get_CurrentCmd(BSTR* command) = 0;
    virtual HRESULT put_CurrentCmd(const BSTR& command) = 0;
    virtual HRESULT get_CurrentChannel(BSTR* channel) = 0;
    virtual HRESULT put_CurrentChannel(const BSTR& channel) = 0;
    virtual HRESULT get_CurrentGroup(BSTR* group) = 0;
    virtual HRESULT put_CurrentGroup(const BSTR& group) = 0;
    // Value items 0 to 4; any other item is E_INVALIDARG, changes nothing and gives an empty text.
    virtual HRESULT GetCurrentValue(LONG item, BSTR* value) = 0;
    virtual HRESULT SetCurrentValue(LONG item, const BSTR& value) = 0;
    // Reports the command list again.
    virtual HRESULT RefreshCmdSet() = 0;
    // The whole line, "#" + unit character + device id + " " + command, then the channel, the
    // group and the value items it carries. Putting a line the editor cannot take (a command
    // outside the loaded set, an unknown unit character, a word of 256 characters or more) sets
    // the command "<NONE>" and keeps the other fields; without dictionary nothing changes.
    virtual HRESULT get_CmdString(BSTR* line) = 0;
    virtual HRESULT put_CmdString(const BSTR& line) = 0;
    // eCmdDictionaryCmdSetID. E_NOINTERFACE without dictionary; otherwise the dictionary's result.
    virtual HRESULT LoadCmdSet(LONG cmdSetID) = 0;
    virtual HRESULT get_UseLocal(VARIANT_BOOL* useLocal) = 0;
    virtual HRESULT put_UseLocal(VARIANT_BOOL useLocal) = 0;
    // The unit type by which commands, groups, channels and special lists are chosen: Local
    // resolved through LocalUnitType and the product line.
    virtual HRESULT get_BestUnitType(LONG* unitType) = 0;
    // Free for the client.
    virtual HRESULT get_Tag(LONG* tag) = 0;
    virtual HRESULT put_Tag(LONG tag) = 0;
    virtual HRESULT get_LocalUnitType(LONG* unitType) = 0;
    virtual HRESULT put_LocalUnitType(LONG unitType) = 0;
    virtual HRESULT get_IsLocalUnit(VARIANT_BOOL* isLocal) = 0;
    virtual HRESULT get_CurrentFilterType(LONG* filterType) = 0;
    // Help on a value item of the command, in the editor's present context. E_NOINTERFACE and an
    // empty text without dictionary.
    virtual HRESULT get_ValueArgDescription(const BSTR& command, LONG item, BSTR* text) = 0;
    // Whether the device-id list offers "*"; without it a "*" put becomes "0".
    virtual HRESULT get_UseAnyDID(VARIANT_BOOL* useAnyDid) = 0;
    virtual HRESULT put_UseAnyDID(VARIANT_BOOL useAnyDid) = 0;
    // eCmdStyle, applied from the next population.
    virtual HRESULT get_CommandStyle(LONG* style) = 0;
    virtual HRESULT put_CommandStyle(LONG style) = 0;
    // A value the next command takes for the item. Items outside 0 to 4 as GetCurrentValue.
    virtual HRESULT PresetCurrentValue(LONG item, const BSTR& value) = 0;
    // The line changed since the last command-set load or since the client put it.
    virtual HRESULT get_EditorDirty(VARIANT_BOOL* dirty) = 0;
    virtual HRESULT put_EditorDirty(VARIANT_BOOL dirty) = 0;
    // The channel list never offers "*".
    virtual HRESULT get_SuppressChannelWildCard(VARIANT_BOOL* suppress) = 0;
    virtual HRESULT put_SuppressChannelWildCard(VARIANT_BOOL suppress) = 0;
};
