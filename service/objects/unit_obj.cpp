/*
 * Implements the unit object: the child objects its model calls for, its settings, and the traffic
 * between clients, site and device. SetTypeID runs once per unit, takes the channel counts from
 * the model table and creates the children, which later calls find by kind and number through
 * FindChild or by group and channel through DispatchChild. Outgoing packets pass through
 * SendPacket, where a listening preset may take them instead of the device. Changes are announced
 * through deferred events to the hub and the client sinks. The presence bits, with macros below
 * presets, link the mask received from the device with resending and recall.
 */
#include "service/objects/unit_obj.h"

#include <algorithm>
#include <cstring>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"

namespace {

using unit_model::ChannelCounts;

// How many children of a kind a model holds, and the number of the first.
struct KindCount {
    UnitChildKind kind;
    // A pointer to member, so that one table serves every model: the row is applied to whichever
    // counts the unit holds.
    int ChannelCounts::*count;
};

// In creation order.
constexpr KindCount kKindCounts[] = {
    {UnitChildKind::SignalGenerator, &ChannelCounts::signalGenerator},
    {UnitChildKind::TimedEvents, &ChannelCounts::timedEvents},
    {UnitChildKind::PhoneBook, &ChannelCounts::phoneBook},
    {UnitChildKind::ExpansionAudio, &ChannelCounts::expansionAudio},
    {UnitChildKind::ExpansionRef, &ChannelCounts::expansionRefs},
    {UnitChildKind::Macro, &ChannelCounts::macros},
    {UnitChildKind::Preset, &ChannelCounts::presets},
    {UnitChildKind::ProcBlock, &ChannelCounts::processing},
    {UnitChildKind::Mic, &ChannelCounts::mics},
    {UnitChildKind::Input, &ChannelCounts::lines},
    {UnitChildKind::TelcoRx, &ChannelCounts::telcoRx},
    {UnitChildKind::TelcoTx, &ChannelCounts::telcoTx},
    {UnitChildKind::Output, &ChannelCounts::outputs},
    {UnitChildKind::Fader, &ChannelCounts::faders},
    {UnitChildKind::VirtualRef, &ChannelCounts::virtualRefs},
    {UnitChildKind::GatingGroup, &ChannelCounts::gating},
    {UnitChildKind::Gpio, &ChannelCounts::gpio},
    {UnitChildKind::Matrix, &ChannelCounts::matrix},
};

// The order children leave the unit in.
constexpr UnitChildKind kReleaseOrder[] = {
    UnitChildKind::Mic,
    UnitChildKind::GatingGroup,
    UnitChildKind::Output,
    UnitChildKind::VirtualRef,
    UnitChildKind::Fader,
    UnitChildKind::Input,
    UnitChildKind::ProcBlock,
    UnitChildKind::ExpansionRef,
    UnitChildKind::ExpansionAudio,
    UnitChildKind::Preset,
    UnitChildKind::Macro,
    UnitChildKind::TelcoRx,
    UnitChildKind::TelcoTx,
    UnitChildKind::Gpio,
    UnitChildKind::SignalGenerator,
    UnitChildKind::Matrix,
    UnitChildKind::PhoneBook,
    UnitChildKind::TimedEvents,
};

// The enum value is the index into m_children, so the kinds must stay consecutive from 0.
std::size_t Slot(UnitChildKind kind) {
    return static_cast<std::size_t>(kind);
}

std::u16string ChannelRangeText(std::int32_t last) {
    return u"Channel must be 1 to " + com::Utf8ToUtf16Lossy(std::to_string(last)) + u".";
}

}  // namespace

// Until SetTypeID gives the unit its model the child lists are empty, and FindChild returns null
// for every number.
CCOMQVXUnitObj::CCOMQVXUnitObj()
    : m_kinds(UnitKinds::Server()), m_now([] { return std::time(nullptr); }) {
    SetUnitModel(ID_QVXUnitObj);
    SetIndex(0, 0);
    m_counts = unit_model::kNoModelCounts;
}

CCOMQVXUnitObj::~CCOMQVXUnitObj() {
    m_uploadOwner->Cut();
    Guard guard(*this);
    // Done while the base object, which RemoveChild works on, still exists. After a Detach the
    // lists are already empty and this does nothing.
    ReleaseChildren();
}

// A text longer than 255 UTF-16 units is refused and the old one kept. Setting the same text again
// neither marks the unit dirty nor sends anything.
HRESULT CCOMQVXUnitObj::SetDescription(std::u16string_view description) {
    constexpr std::size_t kMaxDescription = 255;
    if (description.size() > kMaxDescription) {
        return Error(kErrRange, unit_text::kDescription);
    }
    if (description != m_description) {
        m_description = description;
        SetDirty(true);
        SendProperty(PRP_DESCRIPTION);
    }
    return S_OK;
}

// Any result other than S_OK, including S_FALSE for a group without children, gives a null meter.
com::ComPtr<IDispatch> CCOMQVXUnitObj::GetChildMeter(eGroup group,
                                                     std::int32_t channel,
                                                     std::int32_t type) {
    CQVXUnitChild* child = nullptr;
    if (DispatchChild(group, channel, child) != S_OK || child == nullptr) {
        return {};
    }
    return child->GetChildMeter(type);
}

void CCOMQVXUnitObj::RefreshQuality() {
    SetTreeQuality(QualityFromParent(GetParent()));
}

// Works once; later calls return without effect. The type and counts must be set before
// CreateChildren, because the factories receive the type and the counts decide how many children
// are made.
void CCOMQVXUnitObj::SetTypeID(eObjectType type) {
    if (m_initialized) {
        return;
    }
    SetObjectType(type);
    SetUnitTypeField(type);
    // A type missing from the model table keeps its previous type name but still goes through the
    // steps below.
    if (const unit_model::UnitModel* model = unit_model::FindUnitModel(type)) {
        SetTypeName(com::Utf8ToUtf16Lossy(model->typeName));
    }
    SetUnitModel(type);
    m_counts = unit_model::CountsOf(type);
    CreateChildren();
    m_initialized = true;
}

// The number is the position within the kind, counted from 1, not the channel number. With the
// first line at 9, line channel 10 is Input number 2. Null means either out of range or a place
// for which no object was made.
CQVXUnitChild* CCOMQVXUnitObj::FindChild(UnitChildKind kind, std::int32_t number) const {
    const std::vector<CQVXUnitChild*>& children = m_children[Slot(kind)];
    if (number < 1 || static_cast<std::size_t>(number) > children.size()) {
        return nullptr;
    }
    return children[static_cast<std::size_t>(number) - 1];
}

std::int32_t CCOMQVXUnitObj::CountOf(UnitChildKind kind) const {
    for (const KindCount& row : kKindCounts) {
        if (row.kind == kind) {
            return m_counts.*row.count;
        }
    }
    return 0;
}

// Resets the settings to the model's defaults, then creates the children in table order. An
// unknown model uses device type 0.
void CCOMQVXUnitObj::CreateChildren() {
    const unit_model::UnitModel* model = unit_model::FindUnitModel(GetTypeID());
    m_settings = unit_settings::DefaultSettings(model ? model->deviceType : 0);
    for (const KindCount& row : kKindCounts) {
        // Line inputs carry on the numbering of the microphones; the other kinds start at 1.
        const std::int32_t first = row.kind == UnitChildKind::Input ? m_counts.firstLine : 1;
        AddChildren(row.kind, m_counts.*row.count, first);
    }
    // Must follow the loop, since the matrix is itself one of the children created there.
    WireMatrix();
    if (CQVXUnitChild* gpio = FindChild(UnitChildKind::Gpio, 1)) {
        gpio->SetPortCount(m_counts.gpioPorts);
    }
}

void CCOMQVXUnitObj::AddChildren(UnitChildKind kind, std::int32_t count, std::int32_t first) {
    std::vector<CQVXUnitChild*>& children = m_children[Slot(kind)];
    // The list gets its full length, filled with nulls, before any object is made, so that a
    // failed child leaves a gap and does not shift the numbers after it. The max keeps a negative
    // count from turning into a huge size.
    children.assign(static_cast<std::size_t>(std::max(count, 0)), nullptr);
    const UnitChildFactory* factory = m_kinds ? m_kinds->Find(kind) : nullptr;
    // A kind without a factory keeps its null places: its count still passes the range checks, but
    // lookups find no child.
    if (factory == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        UnitChildObject made = (*factory)(GetTypeID());
        if (made.child == nullptr) {
            continue;
        }
        const std::int32_t number = first + i;
        if (kind == UnitChildKind::ExpansionAudio) {
            made.child->SetChannel(number);
        }
        CQVXBaseObj& object = made.child->BaseObject();
        // The reference in made ends with this pass of the loop, so the bare pointer kept in
        // m_children relies on the object tree to hold the child.
        AddChild(&object, 1, static_cast<std::uint32_t>(number));
        object.RefreshAddress();
        object.SetVariant(GetTypeID());
        children[static_cast<std::size_t>(i)] = made.child;
    }
}

// Tells the matrix which channels its inputs and outputs stand for. The lists are built from the
// model's counts, not from the children, so a channel whose object could not be made still takes
// its slot.
void CCOMQVXUnitObj::WireMatrix() {
    CQVXUnitChild* matrix = FindChild(UnitChildKind::Matrix, 1);
    if (matrix == nullptr) {
        return;
    }

    struct Side {
        eGroup group;
        std::int32_t first;
        std::int32_t count;
    };

    const Side inputs[] = {{grp_M, 1, m_counts.mics},
                           {grp_L, m_counts.firstLine, m_counts.lines},
                           {grp_TELCORX, 1, m_counts.telcoRx},
                           {grp_E, 1, m_counts.expansionAudio},
                           {grp_P, 1, m_counts.processing},
                           {grp_F, 1, m_counts.faders}};
    const Side outputs[] = {{grp_O, 1, m_counts.outputs},
                            {grp_TELCOTX, 1, m_counts.telcoTx},
                            {grp_E, 1, m_counts.expansionAudio},
                            {grp_P, 1, m_counts.processing},
                            {grp_F, 1, m_counts.faders},
                            {grp_V, 1, m_counts.virtualRefs}};
    std::int32_t slot = 0;
    for (const Side& side : inputs) {
        for (std::int32_t i = 0; i < side.count; ++i) {
            matrix->AddInput(side.group, side.first + i, slot++);
        }
    }
    // Outputs have slots of their own, again from 0.
    slot = 0;
    for (const Side& side : outputs) {
        for (std::int32_t i = 0; i < side.count; ++i) {
            matrix->AddOutput(side.group, side.first + i, slot++);
        }
    }
    // Comes last because the crosspoints need both lists complete.
    matrix->BuildCrosspoints();
}

// Walks the kinds in kReleaseOrder, not in creation order. Clearing the lists drops the bare
// pointers with the children and lets Detach and the destructor both call this.
void CCOMQVXUnitObj::ReleaseChildren() {
    for (UnitChildKind kind : kReleaseOrder) {
        for (CQVXUnitChild* child : m_children[Slot(kind)]) {
            if (child != nullptr) {
                RemoveChild(&child->BaseObject());
            }
        }
        m_children[Slot(kind)].clear();
    }
}

// Finds a child by group and channel. Gives S_OK with a child, S_FALSE for a group that has none,
// or an error for a bad channel or an absent object; callers therefore compare with S_OK instead
// of using SUCCEEDED.
HRESULT CCOMQVXUnitObj::DispatchChild(std::int32_t group,
                                      std::int32_t channel,
                                      CQVXUnitChild*& child) {
    child = nullptr;
    auto inRange = [&](std::int32_t last) -> HRESULT {
        // A model with no channels in the group gets its own text, since a range of 1 to 0 would
        // tell the user nothing.
        if (last < 1) {
            return Error(kErrRange, unit_text::kNoBounds);
        }
        if (channel < 1 || channel > last) {
            return Error(kErrRange, ChannelRangeText(last));
        }
        return S_OK;
    };
    switch (group) {
        case grp_I:
        case grp_M:
        case grp_L: {
            // The three groups share one numbering, whichever is named. With 8 microphones, 4
            // lines and the first line at 9, channels 1 to 12 are accepted; channel 3 gives
            // microphone 3, and channel 10 gives Input number 10 - 9 + 1 = 2.
            const std::int32_t last = m_counts.mics + m_counts.lines;
            if (const HRESULT hr = inRange(last); hr != S_OK) {
                return hr;
            }
            child = channel < m_counts.firstLine
                        ? FindChild(UnitChildKind::Mic, channel)
                        : FindChild(UnitChildKind::Input, channel - m_counts.firstLine + 1);
            break;
        }
        case grp_E: {
            // Each bus object serves two channels, so twice the count is accepted. With 12
            // objects, channel 15 lies in the upper half and maps to object 15 - 12 = 3 with half
            // 1.
            if (const HRESULT hr = inRange(2 * m_counts.expansionAudio); hr != S_OK) {
                return hr;
            }
            const std::int32_t half = channel > m_counts.expansionAudio ? 1 : 0;
            child =
                FindChild(UnitChildKind::ExpansionAudio, channel - half * m_counts.expansionAudio);
            if (child != nullptr) {
                // The child remembers the half after this returns; the ChildLookup members set it
                // back to 0 once they are done.
                child->SelectHalf(half);
            }
            break;
        }
        case grp_X:
        case grp_B:
        case grp_Q:
        case grp_W: {
            // These groups address a single object, so the channel is ignored and not checked.
            const std::optional<UnitChildKind> kind = KindOfGroup(group);
            child = kind ? FindChild(*kind, 1) : nullptr;
            break;
        }
        case grp_O:
        case grp_G:
        case grp_P:
        case grp_A:
        case grp_F:
        case grp_S:
        case grp_C:
        case grp_TELCOTX:
        case grp_TELCORX:
        case grp_V: {
            // Read without a test, so every group listed in these cases must have a kind in
            // KindOfGroup.
            const UnitChildKind kind = *KindOfGroup(group);
            if (const HRESULT hr = inRange(CountOf(kind)); hr != S_OK) {
                return hr;
            }
            child = FindChild(kind, channel);
            break;
        }
        default:
            return S_FALSE;
    }
    // The channel was valid, but no object exists there, for instance because the kind has no
    // factory.
    if (child == nullptr) {
        return Error(kErrNoChild, unit_text::kInvalidArgument);
    }
    return S_OK;
}

HRESULT CCOMQVXUnitObj::GetIndexedChild(UnitChildKind kind, short index, void** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    Guard guard(*this);
    const std::int32_t first = kind == UnitChildKind::Input ? m_counts.firstLine : 1;
    // Clients pass channel numbers, so the accepted range starts at the kind's first number. With
    // 4 lines from 9 the range is 9 to 12, and index 10 becomes FindChild number 2.
    if (std::optional<RangeError> error = CheckRange(index, first, first + CountOf(kind) - 1)) {
        return RangeFailure(*error);
    }
    CQVXUnitChild* child = FindChild(kind, index - first + 1);
    if (child == nullptr) {
        return Error(kErrNoChild, unit_text::kInvalidArgument);
    }
    return child->QueryKindInterface(value);
}

// An absent child is not an error here, unlike in GetIndexedChild: the caller gets S_OK and a null
// pointer.
HRESULT CCOMQVXUnitObj::GetSingleChild(UnitChildKind kind, void** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    Guard guard(*this);
    CQVXUnitChild* child = FindChild(kind, 1);
    return child ? child->QueryKindInterface(value) : S_OK;
}

CQVXUnitChild* CCOMQVXUnitObj::ListeningPreset() {
    // Listener -1 stands for the save target instead of a numbered preset.
    if (m_presetListener == -1) {
        return m_saveTarget;
    }
    return FindChild(UnitChildKind::Preset, m_presetListener);
}

// Null when the unit has no parent or its parent is not a site; callers must allow for both.
CQVXUnitSite* CCOMQVXUnitObj::Site() {
    CQVXBaseObj* parent = GetParent();
    if (parent == nullptr || parent->GetTypeID() != ID_QVXSite) {
        return nullptr;
    }
    return dynamic_cast<CQVXUnitSite*>(parent);
}

// The caller saves the old name before overwriting the settings; the site hears of it only when
// the text really differs.
void CCOMQVXUnitObj::TellSiteName(std::string_view oldName) {
    const std::string_view name = unit_settings::FieldText(m_settings.name);
    if (CQVXUnitSite* site = Site(); site != nullptr && name != oldName) {
        site->UnitNameChanged(GetTypeID(), m_addressDeviceId, name, true);
    }
}

// Sends to the device and fires the event only on a change. The mute is kept apart from
// m_settings, and the unit is not marked dirty.
void CCOMQVXUnitObj::SetSafetyMuteInternal(std::int16_t value) {
    if (value == m_safetyMute) {
        return;
    }
    m_safetyMute = value;
    SendProperty(PRP_SAFETYMUTE);
    FireDataChanged(PRP_SAFETYMUTE, 0);
}

void CCOMQVXUnitObj::ExpectLog(std::u16string fileName) {
    m_pendingLog = std::move(fileName);
}

// CQVXUnitObj

void CCOMQVXUnitObj::SetDeviceID(std::int32_t deviceId, bool notify) {
    m_addressDeviceId = deviceId;
    // The settings hold only the low byte while m_addressDeviceId keeps the full value: -1 is
    // stored here as 255.
    m_settings.deviceId = static_cast<std::uint8_t>(deviceId);
    SetIndex(0, static_cast<std::uint32_t>(deviceId));
    // Follows SetIndex, so that the address is refreshed with the new device number in place.
    RefreshAddress();
    if (notify) {
        FireDataChanged(PRP_DEVICEID, 0);
    }
}

void CCOMQVXUnitObj::SetUnitID(std::uint32_t unitId) {
    m_settings.unitId = unitId;
    SetDirty(true);
}

bool CCOMQVXUnitObj::MatchesUnit(std::uint32_t unitId, std::int32_t deviceId) {
    const std::uint32_t stored = m_settings.unitId;
    // A stored id of 0 means none assigned yet, and the device number then decides. With 0 stored
    // and device 3, a report from device 3 matches whatever its id; with 77 stored, only id 77
    // does.
    return unitId == stored || (deviceId == m_addressDeviceId && stored == 0);
}

CQVXBaseObj* CCOMQVXUnitObj::GetMatrix() {
    CQVXUnitChild* matrix = FindChild(UnitChildKind::Matrix, 1);
    return matrix ? &matrix->BaseObject() : nullptr;
}

void CCOMQVXUnitObj::SetPresetMode(bool mode, std::int32_t listener) {
    CQVXUnitSite* site = Site();
    if (HasPresets()) {
        m_presetMode = mode;
        m_presetListener = listener;
        // Read before the site is updated at the end. When the site passes the same listener to
        // several units, the first with presets fires the event and the later ones find the value
        // already stored.
        const std::int32_t last = site ? site->LastPresetListener() : -1;
        if (listener != last) {
            ChangeAddress address = GetChangeAddress();
            // The event is addressed to the preset group, not to the unit itself.
            address.group = grp_S;
            FireDataChangedAt(address, PRP_QVXPRESET);
        }
        // Reports missed during preset mode are made up for by receiving the unit's own state
        // again, without its children.
        if (!mode && m_reportMissed) {
            ReceiveComm(false, false);
        }
        m_reportMissed = false;
    }
    if (site) {
        // Done for units without presets too, so the site's record does not depend on the model.
        site->SetLastPresetListener(listener);
    }
}

void CCOMQVXUnitObj::SetPresetExists(std::int32_t preset, bool exists) {
    if (preset >= 1 && preset <= 32 && HasPresets()) {
        // Preset 1 is bit 256 and preset 32 is bit 287, directly after the unused bit 255.
        m_presence[255 + static_cast<std::size_t>(preset)] = exists;
    }
}

HRESULT CCOMQVXUnitObj::RecallPresetLocally(std::int32_t preset, std::int32_t value) {
    if (std::optional<RangeError> error = CheckRange(preset, 1, 32)) {
        return RangeFailure(*error);
    }
    // The state keeps value 1 from running the preset repeatedly. The sequence 1, 1, 0, 1 runs it,
    // skips it, rearms it and runs it again; value 2 runs it every time and leaves the state at 0.
    std::uint8_t& state = m_localPresetState[static_cast<std::size_t>(preset) - 1];
    if (value == 1) {
        if (state == 1) {
            return S_OK;
        }
        state = 1;
    } else if (value == 2) {
        state = 0;
    } else {
        state = static_cast<std::uint8_t>(value);
        // Values below 1 only change the state and run nothing.
        if (value < 1) {
            return S_OK;
        }
    }
    CQVXUnitChild* child = FindChild(UnitChildKind::Preset, preset);
    if (child == nullptr) {
        return Error(kErrNoChild, unit_text::kInvalidArgument);
    }
    const HRESULT hr = child->Execute();
    // The preset becomes the last one even if Execute fails; the failure is still returned.
    // RunMacroLocally differs and records a macro only on success.
    if (preset != m_settings.lastPreset) {
        m_settings.lastPreset = static_cast<std::uint8_t>(preset);
        SetDirty(true);
        FireDataChanged(PRP_LASTPRESET, 0);
    }
    return hr;
}

void CCOMQVXUnitObj::SetMacroExists(std::int32_t macro, bool exists) {
    if (macro >= 1 && macro <= 255 && m_counts.macros > 0) {
        // Macro 1 is bit 0 and macro 255 is bit 254.
        m_presence[static_cast<std::size_t>(macro) - 1] = exists;
    }
}

bool CCOMQVXUnitObj::RecordIntoMacro(std::int32_t macro, const CQVXBinPacket& packet) {
    CQVXUnitChild* child = FindChild(UnitChildKind::Macro, macro);
    if (child == nullptr) {
        return false;
    }
    child->AppendPacket(packet);
    return true;
}

// Repeating the same macro changes nothing and fires nothing. The send flag decides whether the
// device is told as well; clients are told either way.
void CCOMQVXUnitObj::SetLastMacro(std::int32_t macro, bool send) {
    if (m_counts.macros == 0 || macro == m_settings.lastMacro) {
        return;
    }
    m_settings.lastMacro = static_cast<std::uint8_t>(macro);
    SetDirty(true);
    if (send) {
        SendProperty(PRP_LASTMACRO);
    }
    FireDataChanged(PRP_LASTMACRO, 0);
}

HRESULT CCOMQVXUnitObj::RunMacroLocally(std::int32_t macro) {
    if (std::optional<RangeError> error = CheckRange(macro, 1, 255)) {
        return RangeFailure(*error);
    }
    CQVXUnitChild* child = FindChild(UnitChildKind::Macro, macro);
    if (child == nullptr) {
        return Error(kErrNoChild, unit_text::kInvalidArgument);
    }
    const HRESULT hr = child->Execute();
    if (SUCCEEDED(hr)) {
        // The number is not sent to the device when the macro was run here.
        SetLastMacro(macro, false);
    }
    return hr;
}

std::int32_t CCOMQVXUnitObj::GetERefValue(std::int32_t index) {
    CQVXUnitChild* child = FindChild(UnitChildKind::ExpansionRef, index);
    return index >= 1 && index <= 4 && child ? child->GetOutputRefGroup() : 0;
}

bool CCOMQVXUnitObj::SetERefValue(std::int32_t index, std::int32_t channel, std::int32_t group) {
    CQVXUnitChild* child = FindChild(UnitChildKind::ExpansionRef, index);
    // SetOutputRef comes last in the chain, so the source changes only if the index is 1 to 4, no
    // preset is recording and the child exists.
    return index >= 1 && index <= 4 && !m_presetMode && child &&
           child->SetOutputRef(channel, group);
}

void CCOMQVXUnitObj::RouteERef(std::int32_t index, const std::int32_t values[4]) {
    if (CQVXUnitSite* site = Site(); site != nullptr && !m_presetMode) {
        site->RouteERef(*this, m_addressDeviceId, index, values);
    }
}

// Brings the presence bits in line with a mask packet, then queries what exists and resets what
// does not.
void CCOMQVXUnitObj::ApplyMacroMask(const CQVXBinPacket& packet) {
    constexpr std::size_t kWords = 9;
    for (std::size_t index = 0; index < m_presence.size(); ++index) {
        // Bit 255 lies between the macros and the presets and has no meaning in the mask.
        if (index == 255) {
            continue;
        }
        const bool preset = index > 255;
        // Presets fill word 0; macros run backwards from word 8. Macro 1 is word 8 bit 0, macro 41
        // (index 40) is word 7 bit 8, macro 255 is word 1 bit 30, and preset 5 (index 260) is word
        // 0 bit 4.
        const std::size_t word = preset ? 0 : kWords - 1 - index / 32;
        const std::size_t bit = preset ? index - 256 : index % 32;
        const bool set = ((packet.GetArg(word) >> bit) & 1) != 0;
        m_presence[index] = set;
        const std::int32_t number = static_cast<std::int32_t>(preset ? index - 255 : index + 1);
        CQVXUnitChild* child =
            FindChild(preset ? UnitChildKind::Preset : UnitChildKind::Macro, number);
        if (child == nullptr) {
            continue;
        }
        if (set) {
            // A missing preset or macro has nothing to fetch, so its defaults already count as
            // current.
            child->BaseObject().QueryProperty(preset ? PRP_QVXPRESET : PRP_QVXMACRO);
        } else {
            child->BaseObject().SetDefaults();
            child->BaseObject().SetQuality(QUALITY_CURRENT);
        }
    }
}

// Sends the mask first, then the presets and macros that are present and still pending. The result
// tells only whether the mask went out, not whether the items after it did.
bool CCOMQVXUnitObj::ResendPresetsAndMacros() {
    std::unique_ptr<CQVXBinPacket> mask = NewSet(cmd::kMmask, 0);
    if (mask) {
        mask->SetTimeout(kBlockTimeoutMs);
    }
    const bool sent = SendSingle(std::move(mask), 3);
    // The highest index present marks the end of the transfer. If nothing is present it stays 0,
    // and no item is sent.
    std::size_t highest = 0;
    for (std::size_t index = 0; index < m_presence.size(); ++index) {
        if (m_presence[index]) {
            highest = index;
        }
    }
    for (std::size_t index = 0; index < m_presence.size(); ++index) {
        const bool preset = index > 255;
        const std::int32_t number = static_cast<std::int32_t>(preset ? index - 255 : index + 1);
        CQVXUnitChild* child =
            index == 255 ? nullptr
                         : FindChild(preset ? UnitChildKind::Preset : UnitChildKind::Macro, number);
        if (child == nullptr) {
            continue;
        }
        CQVXBaseObj& object = child->BaseObject();
        if (!m_presence[index]) {
            object.SetQuality(QUALITY_CURRENT);
        } else if (IsPendingQuality(object.GetQuality())) {
            // The flag is true for an item that more may follow and false for the highest one
            // present. With macros 2 and 7 and preset 1, only preset 1 gets false.
            object.SetTransferFlag(index != highest);
            object.SendProperty(preset ? PRP_QVXPRESET : PRP_QVXMACRO);
        }
    }
    return sent;
}

// CQVXBaseObj

void CCOMQVXUnitObj::SetConnected(bool online) {
    if (!online) {
        EndUpload();
    }
    // Read once, so that the mute set before the push and the release after it follow the same
    // answer.
    const bool push = GetPushOnConnect();
    if (online) {
        m_critical = true;
        m_versionChecked = false;
        if (push) {
            // The mute surrounds the push: it goes on before the base class connects and off again
            // at the end of this method.
            SetSafetyMuteInternal(1);
        }
    }
    // Must come before the base call, which would change what IsConnected says.
    if (push && !IsConnected()) {
        RefreshQuality();
    }
    CQVXBaseObj::SetConnected(online);
    if (online) {
        SendProperty(PRP_GATEREPORT);
        RecomputeQuality();
        if (push) {
            SetSafetyMuteInternal(0);
        }
    }
}

void CCOMQVXUnitObj::SetConnectedFlag(bool connected) {
    // An upload cannot go on without the connection, so it ends before the flag changes.
    if (!connected) {
        EndUpload();
    }
    CQVXBaseObj::SetConnectedFlag(connected);
}

void CCOMQVXUnitObj::Refresh() {
    m_unitComm = false;
    m_critical = true;
    CQVXBaseObj::Refresh();
}

void CCOMQVXUnitObj::Attach(CQVXBaseObj* parent) {
    CQVXBaseObj::Attach(parent);
}

bool CCOMQVXUnitObj::IsDataValid() {
    const unit_model::UnitModel* model = unit_model::FindUnitModel(GetTypeID());
    // An unknown model is checked against device type 0, the same fallback CreateChildren and
    // SetDefaults use.
    return unit_settings::IsValidSettings(m_settings, model ? model->deviceType : 0);
}

// Resets the unit's own data, but not its type, channel counts or children.
void CCOMQVXUnitObj::SetDefaults() {
    const unit_model::UnitModel* model = unit_model::FindUnitModel(GetTypeID());
    m_addressDeviceId = -1;
    m_settings = unit_settings::DefaultSettings(model ? model->deviceType : 0);
    // Id 0 lets MatchesUnit fall back to the device number until an id is assigned.
    m_settings.unitId = 0;
    unit_settings::SetFieldText(m_settings.name, "");
    m_description.clear();
    m_programStrings = {};
    m_programStringIndex = 1;
    m_presence.reset();
    m_localPresetState = {};
    m_upload = UploadState{};
}

void CCOMQVXUnitObj::FireDataChanged(ePropertyOrd propertyOrd, short /*flag*/) {
    FireDataChangedAt(GetChangeAddress(), propertyOrd);
}

void CCOMQVXUnitObj::FireDataChangedAt(const ChangeAddress& address, ePropertyOrd propertyOrd) {
    // The event runs later, so the hub, address and property are captured by value and describe
    // the change as it was made. The hub may be null and is then skipped; the client sinks of both
    // event interfaces are still called.
    DeferFire([hub = GetSiteContext(), address, propertyOrd](TQVXBaseObj& base) {
        auto& self = static_cast<CCOMQVXUnitObj&>(base);
        if (hub) {
            hub->NotifyDataChanged(address, self.GetDispatch().Get(), propertyOrd);
        }
        self.Fire<_IQVXBaseObjEvents>(
            [propertyOrd](_IQVXBaseObjEvents* sink) { return sink->DataChanged(propertyOrd); });
        self.Fire<_IQVXUnitEvents>(
            [propertyOrd](_IQVXUnitEvents* sink) { return sink->DataChanged(propertyOrd); });
    });
}

void CCOMQVXUnitObj::FireQualityChanged(eQuality quality) {
    if (quality == QUALITY_CURRENT_ERROR) {
        TestQuality();
    }
    // Recorded at once, not when the deferred event runs, so later comparisons see the newest
    // quality.
    SetLastSignalledQuality(quality);
    DeferFire([hub = GetSiteContext(), address = GetChangeAddress(), quality](TQVXBaseObj& base) {
        auto& self = static_cast<CCOMQVXUnitObj&>(base);
        if (hub) {
            hub->NotifyQualityChanged(address, self.GetDispatch().Get(), quality);
        }
        self.Fire<_IQVXBaseObjEvents>(
            [quality](_IQVXBaseObjEvents* sink) { return sink->QualityChanged(quality); });
        self.Fire<_IQVXUnitEvents>(
            [quality](_IQVXUnitEvents* sink) { return sink->QualityChanged(quality); });
    });
}

bool CCOMQVXUnitObj::CanPaste(int level, eObjectType tag) {
    return CQVXBaseObj::CanPaste(level, tag);
}

void CCOMQVXUnitObj::Paste(int level, bool withChildren, eObjectType tag, bool send) {
    // The network settings belong to the target unit: they are saved here and put back after the
    // paste, so it keeps its own. The name is copied as well, because the paste may overwrite the
    // field.
    const unit_settings::sNetworkSettings network = m_settings.network;
    const std::string oldName(unit_settings::FieldText(m_settings.name));
    CQVXBaseObj::Paste(level, withChildren, tag, send);
    m_settings.network = network;
    TellSiteName(oldName);
}

void CCOMQVXUnitObj::LoadFromStore(int level,
                                   bool withChildren,
                                   mem::CMemObjCollection* store,
                                   bool convert,
                                   bool suppressDataChanged) {
    // Unlike Paste, a load keeps the network settings that come from the store; only the old name
    // is saved, for the site.
    const std::string oldName(unit_settings::FieldText(m_settings.name));
    CQVXBaseObj::LoadFromStore(level, withChildren, store, convert, suppressDataChanged);
    TellSiteName(oldName);
}

bool CCOMQVXUnitObj::RouteToUnit(bool (CQVXBaseObj::*whole)(ePropertyOrd),
                                 RouteFor children,
                                 eObjectType unitModel,
                                 std::int32_t deviceId,
                                 eGroup group,
                                 std::int32_t channel,
                                 std::int32_t item) {
    // Another unit's address gives false, so a caller can go on to the next unit; wildcards for
    // type and device match here.
    if (!MatchIntOrAny(unitModel, GetTypeID()) || !MatchByteOrAny(deviceId, m_addressDeviceId)) {
        return false;
    }
    // Group U means the unit itself, so all its properties are handled and no child is searched.
    if (group == grp_U) {
        (this->*whole)(PRP_ALL);
        return true;
    }
    // The children get this unit's actual type and device number in place of any wildcard.
    return (this->*children)(GetTypeID(), m_addressDeviceId, group, channel, item);
}

bool CCOMQVXUnitObj::QueryFor(eObjectType unitModel,
                              std::int32_t deviceId,
                              eGroup group,
                              std::int32_t channel,
                              std::int32_t item) {
    return RouteToUnit(&CQVXBaseObj::QueryProperty,
                       &CQVXBaseObj::QueryForChildren,
                       unitModel,
                       deviceId,
                       group,
                       channel,
                       item);
}

bool CCOMQVXUnitObj::SendFor(eObjectType unitModel,
                             std::int32_t deviceId,
                             eGroup group,
                             std::int32_t channel,
                             std::int32_t item) {
    return RouteToUnit(&CQVXBaseObj::SendProperty,
                       &CQVXBaseObj::SendForChildren,
                       unitModel,
                       deviceId,
                       group,
                       channel,
                       item);
}

void CCOMQVXUnitObj::ReceiveComm(bool withChildren, bool critical) {
    // Set before the base call, so that whatever it triggers sees the new value.
    m_critical = critical;
    CQVXBaseObj::ReceiveComm(withChildren, critical);
}

void CCOMQVXUnitObj::SendComm(bool withChildren, bool critical) {
    m_critical = critical;
    CQVXBaseObj::SendComm(withChildren, critical);
}

// Stamps the unit's address on the packet, then offers it to the listening preset or passes it on.
// The packet is taken by reference because a preset that captures it moves it out.
bool CCOMQVXUnitObj::SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) {
    if (!packet) {
        return false;
    }
    packet->SetDeviceType(ObjectTypeToDeviceType(GetTypeID()));
    // Only the low byte fits the packet: an unset device number of -1 goes out as 0xFF.
    packet->SetDeviceId(static_cast<std::uint8_t>(m_addressDeviceId & 0xFF));
    if (m_presetMode) {
        CQVXUnitChild* preset = ListeningPreset();
        if (preset != nullptr && preset->CapturePacket(packet)) {
            // A captured packet counts as sent, although it never reaches the device.
            return true;
        }
        // A get request still goes out during recording. Anything else the preset did not take is
        // dropped, and the flag remembers it.
        if (packet->GetCommand() != cmd::kPutGet) {
            m_droppedByPreset = true;
            return false;
        }
    }
    return CQVXBaseObj::SendPacket(packet, priority);
}

bool CCOMQVXUnitObj::ForwardToParent(std::int32_t /*first*/, std::int32_t /*second*/) {
    return false;
}

void CCOMQVXUnitObj::Detach() {
    // The children must leave before the base class takes the unit itself off its parent.
    ReleaseChildren();
    CQVXBaseObj::Detach();
}

void CCOMQVXUnitObj::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    // The class name is the same for every model; only the object type tells them apart.
    typeName = u"QVXUnitObj";
    objectType = GetTypeID();
}

std::u16string_view CCOMQVXUnitObj::RecordMissingText() const {
    return unit_text::kInvalidValues;
}

int CCOMQVXUnitObj::Serialize(SerialDirection direction,
                              SerialTarget target,
                              std::uint8_t* buffer,
                              std::size_t size) {
    QVXSerialize serializer(direction, target, buffer, size);
    // The settings come before the program strings, and this order is the layout of the record.
    // Loading and saving run the same calls, so a change here affects both.
    if (serializer.SerializeBlock(true, false, &m_settings, sizeof m_settings) < 0 ||
        serializer.SerializeBlock(true, false, m_programStrings.data(), sizeof m_programStrings) <
            0) {
        return QVXSerialize::kErrorBufferSize;
    }
    // Only a load brings in new strings, so only then do their ends have to be set.
    if (direction == SerialDirection::Load) {
        unit_settings::EndProgramStrings(m_programStrings);
    }
    return serializer.GetCount();
}

void CCOMQVXUnitObj::MarkListeningPresetDirty() {
    // Outside preset mode, or when no preset is found, nothing is marked.
    if (CQVXUnitChild* preset = m_presetMode ? ListeningPreset() : nullptr) {
        preset->BaseObject().SetDirty(true);
    }
}
