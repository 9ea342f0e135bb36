/*
 * Implements the unit's COM members that look up children and report the unit's state. Members
 * that reach a child go through DispatchChild when the caller names a group and channel, or
 * through GetIndexedChild and GetSingleChild when the member itself fixes the kind. The state
 * members read counts, presence bits and the presence and clip masks that other parts of the unit
 * maintain. Fields and children are read under the tree lock, taken by a Guard here or inside the
 * shared helpers.
 */
#include "service/codec/bin_packet.h"
#include "service/objects/service_texts.h"
#include "service/objects/unit_obj.h"

HRESULT CCOMQVXUnitObj::get_ChildGroup(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_childGroup); });
}

// The group is stored as given, without a range check, a dirty mark or an event. The channel and
// property puts below work the same way.
HRESULT CCOMQVXUnitObj::put_ChildGroup(LONG value) {
    Guard guard(*this);
    m_childGroup = value;
    return S_OK;
}

HRESULT CCOMQVXUnitObj::get_ChildChannel(short* value) {
    return Get(value, [this] { return m_childChannel; });
}

HRESULT CCOMQVXUnitObj::put_ChildChannel(short value) {
    Guard guard(*this);
    m_childChannel = value;
    return S_OK;
}

// A unit has no child name of its own to show, so this gives an empty text whatever group and
// channel are stored.
HRESULT CCOMQVXUnitObj::get_ChildName(BSTR* value) {
    return Get(value, [] { return std::u16string(); });
}

HRESULT CCOMQVXUnitObj::get_ChildPropID(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_childPropId); });
}

HRESULT CCOMQVXUnitObj::put_ChildPropID(LONG value) {
    Guard guard(*this);
    m_childPropId = value;
    return S_OK;
}

// The name is written only on S_OK. A group without children gives S_FALSE, which SUCCEEDED would
// accept, so the test is for S_OK itself.
HRESULT CCOMQVXUnitObj::get_ChildLookup(LONG group, short channel, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    CQVXUnitChild* child = nullptr;
    const HRESULT hr = DispatchChild(group, channel, child);
    if (hr == S_OK) {
        *value = child->GetChildName();
        // DispatchChild may have selected the upper half of a bus channel for this read; going
        // back to the lower half keeps the selection from leaking into a later access.
        child->SelectHalf(0);
    }
    return hr;
}

HRESULT CCOMQVXUnitObj::put_ChildLookup(LONG group, short channel, const BSTR& value) {
    Guard guard(*this);
    CQVXUnitChild* child = nullptr;
    if (const HRESULT hr = DispatchChild(group, channel, child); hr != S_OK) {
        return hr;
    }
    // A bus channel's half selection holds for this access only.
    const HRESULT hr = child->SetChildName(value);
    child->SelectHalf(0);
    return hr;
}

// The result is null unless a child is found, and Detach passes the reference on to the caller,
// who must release it.
HRESULT CCOMQVXUnitObj::get_GetChannelObject(short channel, LONG group, IDispatch** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    Guard guard(*this);
    CQVXUnitChild* child = nullptr;
    const HRESULT hr = DispatchChild(group, channel, child);
    if (hr == S_OK) {
        *value = child->BaseObject().GetDispatch().Detach();
    }
    return hr;
}

HRESULT CCOMQVXUnitObj::get_ChannelCount(LONG group, short* value) {
    return Get(value, [this, group]() -> short {
        switch (group) {
            // Microphones and line inputs are separate kinds, and KindOfGroup gives none for this
            // group, so their counts are added here.
            case grp_I:
                return static_cast<short>(m_counts.mics + m_counts.lines);
            case grp_U:
                return 1;
            case grp_W:
                return static_cast<short>(m_counts.web);
            // Groups without a child kind count as 0 instead of failing.
            default: {
                const std::optional<UnitChildKind> kind = KindOfGroup(group);
                return kind ? static_cast<short>(CountOf(*kind)) : 0;
            }
        }
    });
}

// Lines share one numbering with the microphones and so start at the model's first line. The
// answer does not depend on the group having channels: a group the model lacks still gives 0 or 1.
HRESULT CCOMQVXUnitObj::get_FirstChannel(LONG group, short* value) {
    return Get(value, [this, group]() -> short {
        if (group == grp_L) {
            return static_cast<short>(m_counts.firstLine);
        }
        return group == grp_C ? 0 : 1;
    });
}

HRESULT CCOMQVXUnitObj::get_PresetMode(VARIANT_BOOL* value) {
    return Get(value, [this] { return com::ToVariantBool(m_presetMode); });
}

HRESULT CCOMQVXUnitObj::get_PresetListener(short* value) {
    return Get(value, [this] { return static_cast<short>(m_presetListener); });
}

HRESULT CCOMQVXUnitObj::CreateUnit(eObjectType typeId) {
    Guard guard(*this);
    // SetTypeID silently ignores a second type, so the check here is what lets the caller see an
    // error.
    if (m_initialized) {
        return Error(kErrRange, unit_text::kAlreadyTyped);
    }
    SetTypeID(typeId);
    return S_OK;
}

HRESULT CCOMQVXUnitObj::get_UnitTypeName(BSTR* value) {
    return Get(value, [this] { return com::Utf8ToUtf16Lossy(core::UnitTypeName(GetTypeID())); });
}

// The cast relies on QueryKindInterface giving the kind's own interface, so the kind passed must
// match the pointer type of the member. The same holds for the other child getters below.
HRESULT CCOMQVXUnitObj::get_QVXPreset(short index, IQVXPreset** value) {
    return GetIndexedChild(UnitChildKind::Preset, index, reinterpret_cast<void**>(value));
}

// Index -1 or 0 asks whether the unit has any preset. Presets sit above the macros in m_presence,
// starting at bit 256, so preset 1 reads bit 256 and preset 32 reads bit 287.
HRESULT CCOMQVXUnitObj::get_HasPreset(short index, VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeShort(index, -1, 32)) {
        return RangeFailure(*error);
    }
    bool any = false;
    for (std::size_t i = 256; i < m_presence.size(); ++i) {
        any = any || m_presence[i];
    }
    *value =
        com::ToVariantBool(index < 1 ? any : m_presence[255 + static_cast<std::size_t>(index)]);
    return S_OK;
}

HRESULT CCOMQVXUnitObj::get_QVXMacro(short index, IQVXMacro** value) {
    return GetIndexedChild(UnitChildKind::Macro, index, reinterpret_cast<void**>(value));
}

// Index -1 or 0 asks for any macro. Macro 1 reads bit 0 and macro 255 reads bit 254; bit 255
// belongs to neither macros nor presets.
HRESULT CCOMQVXUnitObj::get_HasMacro(short index, VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeShort(index, -1, 255)) {
        return RangeFailure(*error);
    }
    bool any = false;
    for (std::size_t i = 0; i < 255; ++i) {
        any = any || m_presence[i];
    }
    *value = com::ToVariantBool(index < 1 ? any : m_presence[static_cast<std::size_t>(index) - 1]);
    return S_OK;
}

HRESULT CCOMQVXUnitObj::get_QVXMIC(short index, IQVXMIC** value) {
    return GetIndexedChild(UnitChildKind::Mic, index, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_QVXMatrix(IQVXMatrix** value) {
    return GetSingleChild(UnitChildKind::Matrix, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_QVXEAudioChannel(short index, IQVXEAudioChannel** value) {
    return GetIndexedChild(UnitChildKind::ExpansionAudio, index, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_QVXERefChannel(short index, IQVXERefChannel** value) {
    return GetIndexedChild(UnitChildKind::ExpansionRef, index, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_QVXProcBlock(short index, IQVXProcBlock** value) {
    return GetIndexedChild(UnitChildKind::ProcBlock, index, reinterpret_cast<void**>(value));
}

// When the model has no such child this gives S_OK with a null pointer, so callers must test the
// pointer as well as the result.
HRESULT CCOMQVXUnitObj::get_QVXTelcoRX(IQVXTelcoRX** value) {
    return GetSingleChild(UnitChildKind::TelcoRx, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_QVXTelcoTX(IQVXTelcoTX** value) {
    return GetSingleChild(UnitChildKind::TelcoTx, reinterpret_cast<void**>(value));
}

// The index is the channel number, not the position among the lines: with the first line at 9,
// index 9 gives the first line input.
HRESULT CCOMQVXUnitObj::get_QVXInput(short index, IQVXInput** value) {
    return GetIndexedChild(UnitChildKind::Input, index, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_QVXOutput(short index, IQVXOutput** value) {
    return GetIndexedChild(UnitChildKind::Output, index, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_QVXGatingGroup(short index, IQVXGatingGroup** value) {
    return GetIndexedChild(UnitChildKind::GatingGroup, index, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_QVXGPIO(IQVXGPIO** value) {
    return GetSingleChild(UnitChildKind::Gpio, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_QVXSignalGenerator(IQVXSignalGenerator** value) {
    return GetSingleChild(UnitChildKind::SignalGenerator, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_QVXPhoneBook(IQVXPhoneBook** value) {
    return GetSingleChild(UnitChildKind::PhoneBook, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_QVXFader(short index, IQVXFader** value) {
    return GetIndexedChild(UnitChildKind::Fader, index, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_QVXVirtualRef(short index, IQVXVirtualRef** value) {
    return GetIndexedChild(UnitChildKind::VirtualRef, index, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_QVXTimedEvents(IQVXTimedEvents** value) {
    return GetSingleChild(UnitChildKind::TimedEvents, reinterpret_cast<void**>(value));
}

HRESULT CCOMQVXUnitObj::get_GateStatus(short index, VARIANT_BOOL* value) {
    // Locked before the mask is read as an argument of GetMaskBit.
    Guard guard(*this);
    return GetMaskBit(m_gateStatusMask, index, 12, value);
}

HRESULT CCOMQVXUnitObj::get_GateStatusMask(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_gateStatusMask); });
}

namespace {

// Positions in both m_presenceMasks and m_clipMasks; code that fills the masks must use the same
// order.
constexpr std::size_t kInputs = 0;
constexpr std::size_t kOutputs = 1;
constexpr std::size_t kProcBlocks = 2;
constexpr std::size_t kFaders = 3;
constexpr std::size_t kTelcoRx = 4;
constexpr std::size_t kTelcoTx = 5;

}  // namespace

// Makes a pair of members: one for a single bit by index, one for the whole mask. For example,
// InputClip gives get_InputClip and get_InputClipMask. The masks argument is expanded inside the
// bodies, so the field is read under the lock.
#define UNIT_MASK_MEMBERS(Name, masks, slot, last)                            \
    HRESULT CCOMQVXUnitObj::get_##Name(short index, VARIANT_BOOL* value) {    \
        Guard guard(*this);                                                   \
        return GetMaskBit(masks[slot], index, last, value);                   \
    }                                                                         \
    HRESULT CCOMQVXUnitObj::get_##Name##Mask(LONG* value) {                   \
        return Get(value, [this] { return static_cast<LONG>(masks[slot]); }); \
    }

// The last argument is the highest index the single-bit member passes as its limit: 12 inputs, 13
// outputs, 8 processing blocks and 4 faders.
UNIT_MASK_MEMBERS(InputPresence, m_presenceMasks, kInputs, 12)
UNIT_MASK_MEMBERS(OutputPresence, m_presenceMasks, kOutputs, 13)
UNIT_MASK_MEMBERS(ProcBlockPresence, m_presenceMasks, kProcBlocks, 8)
UNIT_MASK_MEMBERS(FaderPresence, m_presenceMasks, kFaders, 4)
UNIT_MASK_MEMBERS(InputClip, m_clipMasks, kInputs, 12)
UNIT_MASK_MEMBERS(OutputClip, m_clipMasks, kOutputs, 13)
UNIT_MASK_MEMBERS(ProcBlockClip, m_clipMasks, kProcBlocks, 8)
UNIT_MASK_MEMBERS(FaderClip, m_clipMasks, kFaders, 4)

#undef UNIT_MASK_MEMBERS

HRESULT CCOMQVXUnitObj::get_TelcoTXPresence(VARIANT_BOOL* value) {
    // The telephone channels have no index here, so any bit set in their mask counts as present.
    return Get(value, [this] { return com::ToVariantBool(m_presenceMasks[kTelcoTx] != 0); });
}

HRESULT CCOMQVXUnitObj::get_TelcoRXPresence(VARIANT_BOOL* value) {
    return Get(value, [this] { return com::ToVariantBool(m_presenceMasks[kTelcoRx] != 0); });
}

HRESULT CCOMQVXUnitObj::get_TelcoTXClip(VARIANT_BOOL* value) {
    return Get(value, [this] { return com::ToVariantBool(m_clipMasks[kTelcoTx] != 0); });
}

HRESULT CCOMQVXUnitObj::get_TelcoRXClip(VARIANT_BOOL* value) {
    return Get(value, [this] { return com::ToVariantBool(m_clipMasks[kTelcoRx] != 0); });
}

// Looks up the model of the type passed in, not of this unit, and so reads no unit state and takes
// no lock. An unknown type writes 0 and returns an error.
HRESULT CCOMQVXUnitObj::get_DeviceTypeID(LONG oldVal, LONG* value) {
    if (!value) {
        return E_POINTER;
    }
    const unit_model::UnitModel* model = unit_model::FindUnitModel(oldVal);
    *value = model ? model->deviceType : 0;
    return model ? S_OK : Error(kErrNotFound, unit_text::kInvalidArgument);
}

HRESULT CCOMQVXUnitObj::get_UnitComm(VARIANT_BOOL* value) {
    // Refresh clears this flag.
    return Get(value, [this] { return com::ToVariantBool(m_unitComm); });
}
