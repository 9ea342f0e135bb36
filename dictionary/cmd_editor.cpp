/*
 * Keeps one command line consistent while a client edits its unit type, device id, command, group,
 * channel and argument values, with the lists and the valid choices taken from a connected command
 * dictionary. A put goes through a Set method, which stores the value, reports it and repopulates
 * what depends on it, so a new command refreshes the group, then the channel, then the value
 * items. A population asks the dictionary which value stands and sends the full list only if it is
 * marked stale; except for argument values, it then hands the result to the matching Set method.
 * Dictionary events merely mark lists stale. A shared depth counter silences set-argument and
 * dirty events while a population runs.
 */
#include "dictionary/cmd_editor.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "dictionary/dictionary_calls.h"
#include "dictionary/enums.h"
#include "dictionary/out_params.h"
#include "dictionary/range_list.h"
#include "dictionary/special_lists.h"
#include "dictionary/unit_types.h"

namespace dict {
namespace {

using D = ICmdDictionary;

constexpr std::u16string_view kFilterSelect = u"FILTSEL";
constexpr std::u16string_view kDefaultGroup = u"A";
constexpr LONG kToneSignal = 3;

// The unit types a product line keeps when it is put; a unit type outside them is replaced by
// the line's first unit type (Local with UseLocal). Lines not listed keep every unit type.
constexpr std::uint32_t Types(std::initializer_list<LONG> types) {
    // Bit n stands for unit type n, so {1, 2} gives 2 + 4 = 6. A type has to lie in 0 to 31 for
    // the shift to fit the mask.
    std::uint32_t mask = 0;
    for (const LONG type : types) {
        mask |= 1u << type;
    }
    return mask;
}

// The product line is the index, so the rows must stay in the order of the line constants. The
// empty first row keeps no unit type, so putting that line asks for a replacement whatever the
// current type is.
constexpr std::array<std::uint32_t, 6> kTypesKeptByLine = {
    Types({}),                          // prodLine_All
    Types({0, 1, 2}),                   // prodLine_QVX
    Types({3, 4, 5, 7, 8, 9, 10, 11}),  // prodLine_Dovrance
    Types({1, 2, 4, 5, 7, 9}),          // prodLine_Telco_All
    Types({1, 2}),                      // prodLine_Telco_QVX
    Types({4, 5, 7, 9}),                // prodLine_Telco_Dovrance
};

bool LineKeepsUnitType(LONG prodLine, LONG unitType) {
    if (prodLine < 0 || prodLine >= static_cast<LONG>(kTypesKeptByLine.size())) {
        return true;
    }
    return unitType >= 0 && unitType < 32 &&
           (kTypesKeptByLine[static_cast<std::size_t>(prodLine)] & (1u << unitType)) != 0;
}

// The unit character a set-argument event reports: "." for any type without a row.
BSTR UnitCharacter(LONG unitType) {
    return BSTR(IsTableUnitType(unitType) ? UnitTypeToChar(unitType) : u".");
}

bool IsArgumentItem(LONG item) {
    return item >= 0 && item <= argArg4 - argArg0;
}

}  // namespace

// Only marks the list; nothing is sent to the client until the next population of that argument.
// An event that finds no editor is still answered with S_OK.
HRESULT CDictionaryEventSink::OnCmdArgCacheChange(LONG argType, LONG /*newCacheID*/) {
    if (m_editor) {
        m_editor->MarkStale(argType);
    }
    return S_OK;
}

// The sink was made with a reference to this editor, so it has to be detached before the editor
// goes away.
CCmdEditor::~CCmdEditor() {
    Disconnect();
}

void CCmdEditor::MarkStale(LONG argType) {
    // The number comes from the dictionary's event and is used as an index, so values outside the
    // known arguments are dropped.
    if (argType >= 0 && argType < static_cast<LONG>(kArgKinds)) {
        m_stale[static_cast<std::size_t>(argType)] = true;
    }
}

// The dictionary and its events.

bool CCmdEditor::Connect(const com::ComPtr<ICmdDictionary>& dictionary) {
    const auto container = com::QueryAs<IConnectionPointContainer>(dictionary.Get());
    com::ComPtr<IConnectionPoint> point;
    if (!container ||
        FAILED(container->FindConnectionPoint(_ICmdDictionaryEvents::kIid,
                                              point.ReleaseAndGetAddressOf())) ||
        !point) {
        return false;
    }
    const auto sink = com::Make<CDictionaryEventSink>(*this);
    DWORD cookie = 0;
    if (FAILED(point->Advise(static_cast<_ICmdDictionaryEvents*>(sink.Get()), &cookie))) {
        // The sink refers to this editor, so it is cut off before the failure return, in case
        // something still holds it.
        sink->Detach();
        return false;
    }
    // The members are set only once Advise has succeeded, so a failed connection leaves the editor
    // without a dictionary rather than with one whose changes it would not hear of.
    m_dictionary = dictionary;
    m_dictionaryEvents = point;
    m_sink = sink;
    m_cookie = cookie;
    return true;
}

void CCmdEditor::Disconnect() {
    // Detaching comes before Unadvise, so that an event raised while the connection is being
    // closed no longer reaches the editor. Each step is guarded, which lets Disconnect run again
    // on an editor that is already disconnected.
    if (m_sink) {
        m_sink->Detach();
    }
    if (m_dictionaryEvents) {
        m_dictionaryEvents->Unadvise(m_cookie);
    }
    m_sink = nullptr;
    m_dictionaryEvents = nullptr;
    m_cookie = 0;
    m_dictionary = nullptr;
}

// The pointer handed out carries its own reference, which the caller has to release. It is null
// when no dictionary is connected.
HRESULT CCmdEditor::get_CEDictionary(ICmdDictionary** dictionary) {
    if (!dictionary) {
        return E_POINTER;
    }
    *dictionary = com::ComPtr<ICmdDictionary>(m_dictionary).Detach();
    return S_OK;
}

HRESULT CCmdEditor::put_CEDictionary(ICmdDictionary* dictionary) {
    // Takes a reference before Disconnect drops the editor's own, so putting the dictionary that
    // is already connected cannot destroy it in between.
    const com::ComPtr<ICmdDictionary> next(dictionary);
    Disconnect();
    if (next) {
        Connect(next);
    }
    return S_OK;
}

// Events.

void CCmdEditor::FireBegin(LONG argType, LONG count, LONG ctrlType) {
    Fire<_ICmdEditorEvents>([&](_ICmdEditorEvents* sink) {
        return sink->OnBeginPopulateCmdEditor(argType, count, ctrlType);
    });
}

void CCmdEditor::FireNext(LONG argType, const BSTR& entry, LONG ctrlType) {
    Fire<_ICmdEditorEvents>([&](_ICmdEditorEvents* sink) {
        return sink->OnNextPopulateCmdEditor(argType, entry, ctrlType);
    });
}

void CCmdEditor::FireEnd(LONG argType, const BSTR& value, LONG ctrlType) {
    Fire<_ICmdEditorEvents>([&](_ICmdEditorEvents* sink) {
        return sink->OnEndPopulateCmdEditor(argType, value, ctrlType);
    });
}

void CCmdEditor::FireSetArg(LONG argType, const BSTR& value, LONG ctrlType) {
    // Inside a population the client learns the chosen value from the end event, so a second
    // report is held back. Only a value set outside any population gets through.
    if (m_populateDepth != 0) {
        return;
    }
    Fire<_ICmdEditorEvents>(
        [&](_ICmdEditorEvents* sink) { return sink->OnSetArgCmdEditor(argType, value, ctrlType); });
}

void CCmdEditor::FireDirty(bool dirty) {
    if (m_populateDepth != 0) {
        return;
    }
    Fire<_ICmdEditorEvents>(
        [&](_ICmdEditorEvents* sink) { return sink->OnEditorDirty(com::ToVariantBool(dirty)); });
}

void CCmdEditor::MarkDirty() {
    // The flag is set even when the event is held back by a running population, so get_EditorDirty
    // also knows of changes a population made.
    m_dirty = true;
    FireDirty(true);
}

// Unit types and product lines.

LONG CCmdEditor::BestUnitType() const {
    // The chosen local type stands in only while the unit type is Local and UseLocal is on;
    // otherwise the unit type itself goes on to be resolved for the product line.
    const LONG unitType =
        (m_unitType == unitTypeLocal && m_useLocal) ? m_localUnitType : m_unitType;
    return ResolveLocalUnitType(m_productLine, unitType);
}

void CCmdEditor::ChangeUnitType(LONG unitType) {
    if (unitType == m_unitType) {
        return;
    }
    m_unitType = unitType;
    // SetCommand fills the values from the presets when the command changes. Saving the current
    // values here lets them survive if the newly loaded set leads to another command.
    m_presetValues = m_values;
    // The new unit type must be stored by now, because BestUnitType reads it to choose what is
    // loaded.
    if (const auto dictionary = m_dictionary) {
        dictionary->LoadCmdSet(m_cmdSet, BestUnitType());
    }
    MarkDirty();
}

void CCmdEditor::SetUnitType(LONG unitType) {
    ChangeUnitType(unitType);
    // Reported even when the type is unchanged. The device ids and commands follow, and the
    // command population carries on down to the argument values.
    FireSetArg(argUnitType, UnitCharacter(m_unitType), ctrlType_Combo);
    PopulateArg(argDeviceID);
    PopulateArg(argCommand);
}

HRESULT CCmdEditor::get_CurrentProductLine(LONG* prodLine) {
    return Put(prodLine, m_productLine);
}

HRESULT CCmdEditor::put_CurrentProductLine(LONG prodLine) {
    // Stored first, since BestUnitType resolves against the line when ChangeUnitType reloads the
    // command set.
    m_productLine = prodLine;
    if (!LineKeepsUnitType(prodLine, m_unitType)) {
        // The line's stand-by unit type is its first.
        ChangeUnitType(m_useLocal ? LONG{unitTypeLocal}
                                  : ResolveLocalUnitType(prodLine, unitTypeLocal));
    }
    // This already refreshes the device ids and commands through SetUnitType if a dictionary is
    // connected. The lists sent on the way are no longer stale, so the two calls after it mostly
    // just validate again.
    PopulateArg(argUnitType);
    PopulateArg(argDeviceID);
    PopulateArg(argCommand);
    return S_OK;
}

HRESULT CCmdEditor::get_CurrentUnitType(LONG* unitType) {
    return Put(unitType, m_unitType);
}

HRESULT CCmdEditor::put_CurrentUnitType(LONG unitType) {
    SetUnitType(unitType);
    return S_OK;
}

HRESULT CCmdEditor::get_UseLocal(VARIANT_BOOL* useLocal) {
    return PutBool(useLocal, m_useLocal);
}

HRESULT CCmdEditor::put_UseLocal(VARIANT_BOOL useLocal) {
    m_useLocal = useLocal != VARIANT_FALSE;
    if (m_useLocal) {
        ChangeUnitType(unitTypeLocal);
    }
    // Putting the line again checks the unit type against it and rebuilds the unit type list,
    // which offers Local only while UseLocal is on.
    return put_CurrentProductLine(m_productLine);
}

HRESULT CCmdEditor::get_BestUnitType(LONG* unitType) {
    return Put(unitType, BestUnitType());
}

HRESULT CCmdEditor::get_LocalUnitType(LONG* unitType) {
    return Put(unitType, m_localUnitType);
}

HRESULT CCmdEditor::put_LocalUnitType(LONG unitType) {
    if (unitType != m_localUnitType) {
        m_localUnitType = unitType;
        PopulateArg(argDeviceID);
        PopulateArg(argCommand);
    }
    return S_OK;
}

HRESULT CCmdEditor::get_IsLocalUnit(VARIANT_BOOL* isLocal) {
    return PutBool(isLocal, m_unitType == unitTypeLocal);
}

// Device id, command, group and channel.

void CCmdEditor::SetDeviceId(const BSTR& deviceId) {
    if (deviceId != m_deviceId) {
        m_deviceId = deviceId;
        // Without UseAnyDID the wildcard is not accepted as a device: putting "*" stores "0", and
        // the event below reports "0", not what the client sent.
        if (!m_useAnyDid && m_deviceId == u"*") {
            m_deviceId = u"0";
        }
        MarkDirty();
    }
    FireSetArg(argDeviceID, m_deviceId, ctrlType_Combo);
}

HRESULT CCmdEditor::get_CurrentDID(BSTR* deviceId) {
    return Put(deviceId, m_deviceId);
}

HRESULT CCmdEditor::put_CurrentDID(const BSTR& deviceId) {
    SetDeviceId(deviceId);
    return S_OK;
}

void CCmdEditor::SetCommand(const BSTR& command) {
    const bool same = command == m_command;
    // For an unchanged command the presets are overwritten by the current values, so the
    // assignment further down leaves the values as they are and any waiting presets are dropped.
    if (same) {
        m_presetValues = m_values;
    } else {
        // Whether a channel is offered, and whether "*" is among the choices, depends on the
        // command, so the channel list must be sent anew.
        m_stale[argChannel] = true;
        MarkDirty();
    }
    m_command = command;
    // Has to happen before the group is populated, because that chain ends in PopulateValue, which
    // validates m_values. With "5" preset for item 0, a new command starts from "5" and the
    // dictionary then decides whether it stands.
    m_values = m_presetValues;
    FireSetArg(argCommand, m_command, ctrlType_Combo);
    PopulateArg(argGroup);
    // Values preset for a new command were its values; they do not carry to the next one.
    if (!same && m_dictionary) {
        m_presetValues = Values();
    }
}

HRESULT CCmdEditor::get_CurrentCmd(BSTR* command) {
    return Put(command, m_command);
}

HRESULT CCmdEditor::put_CurrentCmd(const BSTR& command) {
    SetCommand(command);
    return S_OK;
}

void CCmdEditor::SetGroup(const BSTR& group) {
    // The local pointer holds a reference for the whole call. A client handling one of the events
    // below could put another dictionary, and d must stay valid until the end. The other methods
    // take their copy for the same reason.
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return;
    }
    D& d = *dictionary;
    if (group != m_group) {
        m_group = group;
        MarkDirty();
        if (AskFlag(d, &D::IsMeterCmd, m_command)) {
            // A meter command's lists depend on the group, so they are loaded before the value
            // items ask for them.
            special_lists::LoadMeter(d, m_command, m_group);
            PopulateValueItems();
        }
    }
    // A filter type has meaning only for filter commands other than the filter selection; for the
    // rest it goes back to 0, so that a later filter command does not inherit it.
    if (!AskFlag(d, &D::IsFilterCmd, m_command) || EqualNoCase(m_command, kFilterSelect)) {
        m_filterType = 0;
    }
    // A constant group is not the client's to choose, so no set-argument event is sent for it.
    if (!AskFlag(d, &D::HasConstGroup, m_command)) {
        FireSetArg(argGroup, m_group, ctrlType_Combo);
    }
    if (AskFlag(d, &D::IsMatrixCmd, m_command)) {
        // A matrix line names one source channel.
        if (m_channel == u"*") {
            m_channel = u"1";
        }
        // The channel is made valid for the new group before the matrix lists are loaded, since
        // they are looked up by group and channel together.
        m_channel = Ask(d, &D::ValidChannelFromGroup, BestUnitType(), m_group, m_channel);
        special_lists::LoadMatrix(
            d, m_command, m_group, m_channel, BestUnitType(), m_matrixDestGroup);
        PopulateValueItems();
    }
    // Runs even if the group is unchanged, because the command may have changed; it ends in
    // SetChannel, which refreshes the value items.
    PopulateArg(argChannel);
}

HRESULT CCmdEditor::get_CurrentGroup(BSTR* group) {
    return Put(group, m_group);
}

HRESULT CCmdEditor::put_CurrentGroup(const BSTR& group) {
    SetGroup(group);
    return S_OK;
}

void CCmdEditor::SetChannel(const BSTR& channel) {
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return;
    }
    D& d = *dictionary;
    if (channel != m_channel) {
        m_channel = channel;
        MarkDirty();
        // Matrix lists depend on the source channel too, so a new channel needs them reloaded
        // before the items are populated.
        if (AskFlag(d, &D::IsMatrixCmd, m_command)) {
            special_lists::LoadMatrix(
                d, m_command, m_group, m_channel, BestUnitType(), m_matrixDestGroup);
            PopulateValueItems();
        }
    }
    if (AskFlag(d, &D::HasChannel, m_command)) {
        FireSetArg(argChannel, m_channel, ctrlType_Combo);
    }
    PopulateValueItems();
}

HRESULT CCmdEditor::get_CurrentChannel(BSTR* channel) {
    return Put(channel, m_channel);
}

HRESULT CCmdEditor::put_CurrentChannel(const BSTR& channel) {
    SetChannel(channel);
    return S_OK;
}

// Values.

void CCmdEditor::ApplyFilterType(LONG filterType, const BSTR& group) {
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return;
    }
    if (!AskFlag(*dictionary, &D::IsFilterCmd, m_command) ||
        EqualNoCase(m_command, kFilterSelect)) {
        m_filterType = 0;
        return;
    }
    // An unchanged type leaves the lists alone, so setting other values of a filter command does
    // not reload every item.
    if (filterType == m_filterType) {
        return;
    }
    m_filterType = filterType;
    // Each item's list is loaded for the new type just before that item is populated, as the
    // population reads what was loaded.
    for (LONG item = 0; item < static_cast<LONG>(kValueItems); ++item) {
        special_lists::LoadFilter(*dictionary, m_command, group, m_filterType, item);
        PopulateArg(argArg0 + item);
    }
}

void CCmdEditor::ApplySignalType(std::u16string_view text) {
    // Other texts leave the signal type as it was. The match is on the whole text, so exactly one
    // digit remains: "3" gives 3, the tone, and "2" gives 2.
    if (text != u"1" && text != u"2" && text != u"3") {
        return;
    }
    const LONG signalType = text[0] - u'0';
    if (signalType != m_signalType) {
        // The frequency item is shown or hidden anew.
        m_stale[argArg2] = true;
        // Must be stored before the items are populated, because ItemCtrlType reads it to decide
        // whether item 2 gets a control.
        m_signalType = signalType;
        PopulateValueItems();
    }
}

void CCmdEditor::SetValue(std::size_t item, const BSTR& value) {
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return;
    }
    D& d = *dictionary;
    // Only a real change marks the editor dirty; the steps below run either way, so putting the
    // same value again still refreshes the dependent items.
    if (value != m_values[item]) {
        m_values[item] = value;
        MarkDirty();
    }
    // On FILTER, item 1 selects the filter type: "2" gives type 2, and a text without a leading
    // integer gives 0. Any other item or command passes the present type, which changes nothing
    // unless the command is one whose type is reset.
    ApplyFilterType(item == 1 && EqualNoCase(m_command, u"FILTER")
                        ? LeadingInteger(value).value_or(0)
                        : m_filterType,
                    m_group);
    // Item 1 of a matrix command is its destination group, with "A" standing in for an empty text.
    // The list of item 0 depends on that group and is populated again.
    if (!AskFlag(d, &D::IsMatrixCmd, m_command)) {
        m_matrixDestGroup = kDefaultGroup;
    } else if (item == 1) {
        m_matrixDestGroup = value.empty() ? BSTR(kDefaultGroup) : value;
        PopulateArg(argArg0);
    }
    if (item == 0 && AskFlag(d, &D::IsRefSelCmd, m_command)) {
        m_refSelGroup = value;
        PopulateArg(argArg0);
    }
    if (item == 0 && AskFlag(d, &D::IsSigGenCmd, m_command)) {
        ApplySignalType(value);
    }
    // Item 1 names the port, and the pin list depends on it, so the pins are loaded before the
    // items are populated. A text without a leading integer counts as port 0.
    if (item == 1 && AskFlag(d, &D::IsGPIOStatusCmd, m_command)) {
        m_gpioPort = LeadingInteger(value).value_or(0);
        special_lists::LoadGpioPins(d, m_command, BestUnitType(), m_gpioPort);
        PopulateValueItems();
    }
    if (item == 1 && AskFlag(d, &D::IsERefCmd, m_command)) {
        m_eRefGroup = value;
        PopulateArg(argArg0);
    }
    const LONG ctrlType =
        AskOr(LONG{ctrlType_None}, d, &D::ValueCtrlType, m_command, static_cast<LONG>(item));
    // An item without a control for this command is stored, but neither reported nor followed by
    // further populations.
    if (ctrlType == ctrlType_None) {
        return;
    }
    // Reports the stored value rather than the parameter, because the populations above may have
    // replaced it with one the dictionary accepts.
    FireSetArg(argArg0 + static_cast<LONG>(item), m_values[item], ctrlType);
    // The item and the ones after it, the last excepted.
    for (std::size_t next = item; next + 1 < kValueItems; ++next) {
        PopulateValue(next);
    }
}

HRESULT CCmdEditor::GetCurrentValue(LONG item, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    if (!IsArgumentItem(item)) {
        // A bad item number also clears the output, so the caller does not go on with an old text.
        value->clear();
        return E_INVALIDARG;
    }
    *value = m_values[static_cast<std::size_t>(item)];
    return S_OK;
}

HRESULT CCmdEditor::SetCurrentValue(LONG item, const BSTR& value) {
    if (!IsArgumentItem(item)) {
        return E_INVALIDARG;
    }
    SetValue(static_cast<std::size_t>(item), value);
    return S_OK;
}

HRESULT CCmdEditor::PresetCurrentValue(LONG item, const BSTR& value) {
    if (!IsArgumentItem(item)) {
        return E_INVALIDARG;
    }
    // Waits for the next change of command, where SetCommand takes it over. Putting the same
    // command, refreshing the commands or changing the unit type overwrites it with the current
    // values, so presets belong directly before the new command.
    m_presetValues[static_cast<std::size_t>(item)] = value;
    return S_OK;
}

// Populations.

void CCmdEditor::PopulateArg(LONG argType) {
    // A counter and not a flag, because populations nest: the command populates the group, that
    // the channel, and that the value items, which run at depth 4. Events open up again only when
    // the outermost population ends.
    ++m_populateDepth;
    switch (argType) {
        case argUnitType:
            PopulateUnitTypes();
            break;
        case argDeviceID:
            PopulateDeviceIds();
            break;
        case argCommand:
            PopulateCommands();
            break;
        case argGroup:
            PopulateGroups();
            break;
        case argChannel:
            PopulateChannels();
            break;
        default:
            if (argType >= argArg0 && argType <= argArg4) {
                PopulateValue(static_cast<std::size_t>(argType - argArg0));
            }
            break;
    }
    if (m_populateDepth > 0) {
        --m_populateDepth;
    }
}

void CCmdEditor::PopulateValueItems() {
    for (LONG argType = argArg0; argType <= argArg4; ++argType) {
        PopulateArg(argType);
    }
}

void CCmdEditor::PopulateUnitTypes() {
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return;
    }
    D& d = *dictionary;
    // The line's own unit types, then Local when it is offered.
    LONG listed = Ask(d, &D::UnitTypeCount, m_productLine);
    // For prodLine_All the last entry of the dictionary's count is left out: a count of 5 lists 4
    // types, plus Local when UseLocal is on.
    if (m_productLine == prodLine_All) {
        --listed;
    }
    // With UseLocal on, the list is sent at every population, whether or not the dictionary
    // reported a change.
    if (m_useLocal) {
        m_stale[argUnitType] = true;
    }
    const LONG count = listed + (m_useLocal ? 1 : 0);
    const bool stale = m_stale[argUnitType];
    if (stale) {
        FireBegin(argUnitType, count, ctrlType_Combo);
        for (LONG i = 0; i < count; ++i) {
            const LONG unitType =
                i < listed ? Ask(d, &D::UnitTypeFromIndex, m_productLine, i) : unitTypeLocal;
            FireNext(argUnitType, Ask(d, &D::UnitTypeID, m_productLine, unitType), ctrlType_Combo);
        }
    }
    // The current type goes to the dictionary as its id text, comes back as a valid id, and is
    // turned into a number again for SetUnitType. An empty list yields an empty text.
    const BSTR current = count == 0 ? BSTR()
                                    : Ask(d,
                                          &D::ValidUnitTypeID,
                                          m_productLine,
                                          Ask(d, &D::UnitTypeID, m_productLine, m_unitType));
    if (stale) {
        FireEnd(argUnitType, current, ctrlType_Combo);
    }
    // Cleared before SetUnitType, which may load another command set. A change reported during
    // that load marks the list stale again, and clearing afterwards would lose the mark.
    m_stale[argUnitType] = false;
    SetUnitType(UnitTypeFromCharText(current));
}

void CCmdEditor::PopulateDeviceIds() {
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return;
    }
    D& d = *dictionary;
    LONG count = Ask(d, &D::DeviceIDCount, m_unitType);
    const bool stale = m_stale[argDeviceID];
    // The wildcard is recognised as the last entry and left out by shortening the count. If it was
    // the only entry, the list is empty and so is the device id.
    if (!m_useAnyDid && count > 0 && Ask(d, &D::DeviceID, m_unitType, count - 1) == u"*") {
        --count;
    }
    if (stale) {
        FireBegin(argDeviceID, count, ctrlType_Combo);
        for (LONG i = 0; i < count; ++i) {
            FireNext(argDeviceID, Ask(d, &D::DeviceID, m_unitType, i), ctrlType_Combo);
        }
    }
    const BSTR current = count == 0 ? BSTR() : Ask(d, &D::ValidDeviceID, m_unitType, m_deviceId);
    if (stale) {
        FireEnd(argDeviceID, current, ctrlType_Combo);
    }
    m_stale[argDeviceID] = false;
    SetDeviceId(current);
}

void CCmdEditor::PopulateCommands() {
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return;
    }
    D& d = *dictionary;
    const LONG count = Ask(d, &D::DictionaryCmdCount);
    const bool stale = m_stale[argCommand];
    if (stale) {
        FireBegin(argCommand, count, ctrlType_Combo);
        for (LONG i = 0; i < count; ++i) {
            FireNext(argCommand, Ask(d, &D::DictionaryCmd, i), ctrlType_Combo);
        }
    }
    // The dictionary decides which command stands, given the current one; after a change of
    // command set this may be another, and SetCommand then moves the presets into the values.
    const BSTR current = count == 0 ? BSTR() : Ask(d, &D::ValidDictionaryCmd, m_command);
    if (stale) {
        FireEnd(argCommand, current, ctrlType_Combo);
    }
    // Cleared first for the same reason as the other lists: SetCommand fires events and starts
    // further populations, and a mark made meanwhile has to last.
    m_stale[argCommand] = false;
    SetCommand(current);
}

void CCmdEditor::PopulateGroups() {
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return;
    }
    D& d = *dictionary;
    const LONG best = BestUnitType();
    const LONG count = Ask(d, &D::GroupsCount, best, m_command);
    const bool stale = m_stale[argGroup];
    BSTR current;
    // This branch sends a begin event without entries or an end, and leaves the stale mark alone,
    // so a pending list is still sent once a command with selectable groups follows.
    if (AskFlag(d, &D::HasConstGroup, m_command) || m_commandStyle == onlyCmdStyle) {
        // A fixed group is not shown; it is the command's only group, when it has one.
        FireBegin(argGroup, count, ctrlType_None);
        if (count == 1) {
            current = Ask(d, &D::Groups, best, m_command, 0);
        }
    } else {
        if (stale) {
            FireBegin(argGroup, count, ctrlType_Combo);
            for (LONG i = 0; i < count; ++i) {
                FireNext(argGroup, Ask(d, &D::Groups, best, m_command, i), ctrlType_Combo);
            }
        }
        if (count != 0) {
            current = Ask(d, &D::ValidGroup, best, m_command, m_group);
        }
        if (stale) {
            FireEnd(argGroup, current, ctrlType_Combo);
        }
        m_stale[argGroup] = false;
    }
    SetGroup(current);
}

void CCmdEditor::PopulateChannels() {
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return;
    }
    D& d = *dictionary;
    const LONG best = BestUnitType();
    const bool discrete = AskFlag(d, &D::HasDiscreteChannel, m_command);
    const bool wild = AskFlag(d, &D::HasWildCard, m_group);
    LONG count = Ask(d, &D::ChannelsFromGroupCount, best, m_group);
    const bool stale = m_stale[argChannel];
    BSTR current;
    // Without a channel to edit, the client gets a begin event with no control and the channel
    // becomes empty, except in the command-only style. The stale mark is kept for the next command
    // that shows a channel.
    if (!AskFlag(d, &D::HasChannel, m_command) || count == 0 || m_commandStyle == onlyCmdStyle) {
        FireBegin(argChannel, count, ctrlType_None);
        // The command-only style keeps the channel it does not edit.
        if (m_commandStyle == onlyCmdStyle) {
            current = Ask(d, &D::ValidChannelFromGroup, best, m_group, m_channel);
        }
        SetChannel(current);
        return;
    }
    // "*" (the group's last channel) where the command names one channel.
    const bool dropWildCard = (discrete || m_suppressChannelWildCard) && wild;
    // With "*" last, shortening the count is enough to leave it out: 9 channels are listed as 8.
    if (dropWildCard) {
        --count;
    }
    // The client still has the right list, so only the current channel is checked against the
    // group.
    if (!stale) {
        SetChannel(Ask(d, &D::ValidChannelFromGroup, best, m_group, m_channel));
        return;
    }
    FireBegin(argChannel, count, ctrlType_Combo);
    for (LONG i = 0; i < count; ++i) {
        FireNext(argChannel, Ask(d, &D::ChannelsFromGroup, best, m_group, i), ctrlType_Combo);
    }
    // If the current channel is the "*" just left out, the group's first channel is proposed in
    // its place; otherwise the current one is put to the dictionary.
    const BSTR candidate = dropWildCard && m_channel == u"*"
                               ? Ask(d, &D::ChannelsFromGroup, best, m_group, 0)
                               : m_channel;
    if (count != 0) {
        current = Ask(d, &D::ValidChannelFromGroup, best, m_group, candidate);
    }
    FireEnd(argChannel, current, ctrlType_Combo);
    m_stale[argChannel] = false;
    SetChannel(current);
}

void CCmdEditor::PopulateValue(std::size_t item) {
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return;
    }
    D& d = *dictionary;
    const LONG itemNumber = static_cast<LONG>(item);
    const LONG argType = argArg0 + itemNumber;
    const bool matrix = AskFlag(d, &D::IsMatrixCmd, m_command);
    // The destination group is settled before the lists are loaded, because LoadMatrix takes it.
    // Item 0 is populated again for item 1, as its choices follow the destination.
    if (!matrix) {
        m_matrixDestGroup = kDefaultGroup;
    } else if (item == 1) {
        m_matrixDestGroup = m_values[1].empty() ? BSTR(kDefaultGroup) : m_values[1];
        PopulateArg(argArg0);
    }
    // The control type, count and values asked for below depend on the special lists, so these are
    // loaded first.
    LoadSpecialLists(d, item);
    const LONG itemCtrlType = ItemCtrlType(d, item);
    // Styles other than the default report no control to the client. The item's own type is kept
    // apart, since it still decides whether the count is that of a list.
    const LONG ctrlType = m_commandStyle == defCmdStyle ? itemCtrlType : LONG{ctrlType_None};
    const LONG count = Ask(d, &D::ValuesCount, m_command, itemNumber);
    const bool stale = m_stale[static_cast<std::size_t>(argType)];
    // Item 1 of this command shows the group itself. LoadSpecialLists may have replaced that group
    // while item 0 was populated, and the value follows it here.
    if (item == 1 && AskFlag(d, &D::IsERefCmd, m_command)) {
        m_values[1] = m_eRefGroup;
    }
    // A list that is not stale sends no events, and its value is not validated again.
    if (stale) {
        BSTR value = m_values[item];
        FireBegin(argType, count, ctrlType);
        if (count == 0) {
            value.clear();
        } else {
            // A text box's count is the longest text it takes, not a list; the text the client
            // put in it stays.
            if (itemCtrlType != ctrlType_Textbox) {
                for (LONG i = 0; i < count; ++i) {
                    FireNext(argType, Ask(d, &D::Values, m_command, itemNumber, i), ctrlType);
                }
                if (matrix && item == 1) {
                    value = m_matrixDestGroup;
                }
            }
            // Applies to text boxes as well as lists: the dictionary has the last word on the
            // value that is stored and sent with the end event.
            value = Ask(d, &D::ValidValue, m_command, itemNumber, value);
        }
        m_values[item] = value;
        FireEnd(argType, value, ctrlType);
    }
    m_stale[static_cast<std::size_t>(argType)] = false;
}

void CCmdEditor::LoadSpecialLists(ICmdDictionary& d, std::size_t item) {
    const LONG best = BestUnitType();
    const LONG itemNumber = static_cast<LONG>(item);
    special_lists::LoadFilter(d, m_command, m_group, m_filterType, itemNumber);
    special_lists::LoadMatrix(d, m_command, m_group, m_channel, best, m_matrixDestGroup);
    if (item == 0) {
        // Groups these models do not have, read as the nearest they do.
        if (best == unitTypeDovranceQZ && m_refSelGroup == u"O" &&
            AskFlag(d, &D::IsRefSelCmd, m_command)) {
            m_refSelGroup = u"A";
        }
        if (best == unitTypeDovrancePlux && m_eRefGroup == u"B" &&
            AskFlag(d, &D::IsERefCmd, m_command)) {
            m_eRefGroup = u"O";
        }
        // Loaded after the substitutions above, so that the lists belong to a group the model has.
        special_lists::LoadRefSel(d, m_command, m_refSelGroup, best);
        special_lists::LoadERef(d, m_command, m_eRefGroup, best);
        special_lists::LoadMeter(d, m_command, m_group);
    }
    special_lists::LoadRefSet(d, m_command, best);
    special_lists::LoadMMax(d, m_command, m_channel, best);
    special_lists::LoadLMO(d, m_command, m_channel, best);
    if (item == 0) {
        special_lists::LoadGpioPins(d, m_command, best, m_gpioPort);
    }
}

LONG CCmdEditor::ItemCtrlType(ICmdDictionary& d, std::size_t item) {
    const LONG itemNumber = static_cast<LONG>(item);
    // Filter and matrix commands describe their items through an object of their own, looked up by
    // group and type or channel. When there is none, the item has no control.
    if (AskFlag(d, &D::IsFilterCmd, m_command)) {
        const auto filter = Ask(d, &D::FilterCommand, m_command, m_group, m_filterType);
        return filter
                   ? AskOr(LONG{ctrlType_None}, *filter, &IFilterCmd::FilterCmdCtrlType, itemNumber)
                   : LONG{ctrlType_None};
    }
    if (AskFlag(d, &D::IsMatrixCmd, m_command)) {
        const auto matrix =
            Ask(d, &D::MatrixCommand, m_command, m_group, m_channel, BestUnitType());
        return matrix
                   ? AskOr(LONG{ctrlType_None}, *matrix, &IMatrixCmd::MatrixCmdCtrlType, itemNumber)
                   : LONG{ctrlType_None};
    }
    // The frequency of a signal generator belongs to the tone only.
    if (item == 2 && m_signalType != kToneSignal && AskFlag(d, &D::IsSigGenCmd, m_command)) {
        return ctrlType_None;
    }
    return AskOr(LONG{ctrlType_None}, d, &D::ValueCtrlType, m_command, itemNumber);
}

// Group and channel come from the caller, so the count can be asked for a line other than the
// current one; the command, filter type and signal type are the editor's.
std::size_t CCmdEditor::ValueItemCount(ICmdDictionary& d, const BSTR& group, const BSTR& channel) {
    LONG count = 0;
    if (AskFlag(d, &D::IsFilterCmd, m_command)) {
        const auto filter = Ask(d, &D::FilterCommand, m_command, group, m_filterType);
        count = filter ? Ask(*filter, &IFilterCmd::FilterCmdArgCount) : 0;
    } else if (AskFlag(d, &D::IsMatrixCmd, m_command)) {
        const auto matrix = Ask(d, &D::MatrixCommand, m_command, group, channel, BestUnitType());
        count = matrix ? Ask(*matrix, &IMatrixCmd::MatrixCmdArgCount) : 0;
    } else if (AskFlag(d, &D::IsSigGenCmd, m_command)) {
        count = Ask(d, &D::SigGenArgCount, m_signalType);
    } else {
        count = Ask(d, &D::ValueArgCount, m_command);
    }
    // Clamped before the cast, because a negative count would turn into a huge unsigned number: -1
    // gives 0, and anything above kValueItems gives kValueItems.
    return static_cast<std::size_t>(std::clamp<LONG>(count, 0, kValueItems));
}

// Command sets, flags and descriptions.

HRESULT CCmdEditor::RefreshCmdSet() {
    PopulateArg(argCommand);
    return S_OK;
}

HRESULT CCmdEditor::LoadCmdSet(LONG cmdSetID) {
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return E_NOINTERFACE;
    }
    // Kept even if the load fails, so a later change of unit type asks for this set again. Without
    // a dictionary it stays unchanged.
    m_cmdSet = cmdSetID;
    const HRESULT hr = dictionary->LoadCmdSet(cmdSetID, BestUnitType());
    if (SUCCEEDED(hr)) {
        PopulateArg(argCommand);
        // Reset after the population, which can set the flag itself when the dictionary replaces a
        // command or group. A freshly loaded set thus starts out unchanged.
        m_dirty = false;
        FireDirty(false);
    }
    return hr;
}

HRESULT CCmdEditor::get_Tag(LONG* tag) {
    return Put(tag, m_tag);
}

HRESULT CCmdEditor::put_Tag(LONG tag) {
    m_tag = tag;
    return S_OK;
}

HRESULT CCmdEditor::get_CurrentFilterType(LONG* filterType) {
    return Put(filterType, m_filterType);
}

HRESULT CCmdEditor::get_UseAnyDID(VARIANT_BOOL* useAnyDid) {
    return PutBool(useAnyDid, m_useAnyDid);
}

HRESULT CCmdEditor::put_UseAnyDID(VARIANT_BOOL useAnyDid) {
    // Only stored here; it is read when a device id is next put or the device list is next
    // populated.
    m_useAnyDid = useAnyDid != VARIANT_FALSE;
    return S_OK;
}

HRESULT CCmdEditor::get_CommandStyle(LONG* style) {
    return Put(style, m_commandStyle);
}

HRESULT CCmdEditor::put_CommandStyle(LONG style) {
    m_commandStyle = style;
    return S_OK;
}

HRESULT CCmdEditor::get_EditorDirty(VARIANT_BOOL* dirty) {
    return PutBool(dirty, m_dirty);
}

HRESULT CCmdEditor::put_EditorDirty(VARIANT_BOOL dirty) {
    m_dirty = dirty != VARIANT_FALSE;
    FireDirty(m_dirty);
    return S_OK;
}

HRESULT CCmdEditor::get_SuppressChannelWildCard(VARIANT_BOOL* suppress) {
    return PutBool(suppress, m_suppressChannelWildCard);
}

HRESULT CCmdEditor::put_SuppressChannelWildCard(VARIANT_BOOL suppress) {
    const bool value = suppress != VARIANT_FALSE;
    if (value != m_suppressChannelWildCard) {
        m_suppressChannelWildCard = value;
        // The wildcard enters or leaves the list, so it must be sent anew. That happens at the
        // next channel population, not here.
        m_stale[argChannel] = true;
    }
    return S_OK;
}

// Describes an item of any command the caller names, but with the editor's present group, channel
// and filter type, so the text can differ as those change.
HRESULT CCmdEditor::get_ValueArgDescription(const BSTR& command, LONG item, BSTR* text) {
    if (!text) {
        return E_POINTER;
    }
    text->clear();
    const auto dictionary = m_dictionary;
    if (!dictionary) {
        return E_NOINTERFACE;
    }
    D& d = *dictionary;
    const LONG best = BestUnitType();
    // The first kind that matches decides. A meter command is described by its group for item 0
    // only; its other items go on to the later tests and, failing those, to the general
    // description.
    if (AskFlag(d, &D::IsMatrixCmd, command)) {
        *text = Ask(d,
                    &D::MatrixCmdValueArgDescription,
                    command,
                    m_group,
                    m_channel,
                    best,
                    m_matrixDestGroup,
                    item);
    } else if (item == 0 && AskFlag(d, &D::IsMeterCmd, command)) {
        *text = Ask(d, &D::MeterTypesDescription, command, m_group);
    } else if (AskFlag(d, &D::IsFilterCmd, command)) {
        *text = Ask(d, &D::FilterCmdValueArgDescription, command, m_group, m_filterType, item);
    } else if (AskFlag(d, &D::IsERefCmd, command)) {
        *text = Ask(d, &D::ERefCmdValueArgDescription, m_eRefGroup, best, item);
    } else if (AskFlag(d, &D::IsRefSelCmd, command)) {
        *text = Ask(d, &D::RefSelCmdValueArgDescription, m_refSelGroup, best, item);
    } else if (AskFlag(d, &D::IsRefSetCmd, command)) {
        *text = Ask(d, &D::RefSetCmdValueArgDescription, BSTR(u"O"), best);
    } else if (AskFlag(d, &D::IsMMaxCmd, command)) {
        *text = Ask(d, &D::MMaxCmdValueArgDescription, m_channel, best);
    } else if (AskFlag(d, &D::IsLMOCmd, command)) {
        *text = Ask(d, &D::LMOCmdValueArgDescription, m_channel, best);
    } else {
        *text = Ask(d, &D::ValueArgDescription, command, item);
    }
    return S_OK;
}

}  // namespace dict
