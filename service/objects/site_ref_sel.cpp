/*
 * Keeps, for each site reference, which unit and output it is tied to, and passes changes on to
 * the units. Clients' puts go through Forward to the targets set by the site and then into
 * m_record; unit reports come back through OnUnitReport, which corrects the record and fires a
 * data change. SetRef and the clear methods only forward and do not write the record themselves.
 * Indexes are 1 to kReferences outside and one less in the array. The interface methods take the
 * Guard, while OnUnitReport, ClearForConnection and SetConnected take none themselves.
 */
#include "service/objects/site_ref_sel.h"

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"

namespace {

// Device ids a selection walks for a unit type (one past the last Plux id).
constexpr std::int32_t kLastDeviceId = 16;
// Leaves room for five references after 12 outputs, or four after the 13 of a Sarn.
constexpr std::int32_t kMaxOutputRef = 17;
constexpr std::int32_t kLastReportedOutput = 13;
constexpr int kReleasePriority = 1;

// lastId is inclusive, so 7 stands for eight ids.
struct UnitRange {
    eObjectType type;
    std::int32_t lastId;
};

// Every address a clear reaches: ids 0-7 of each model, 0-15 of the Plux.
constexpr UnitRange kClearedUnits[] = {
    {ID_QVXTykUnit, 7},
    {ID_QVXQarUnit, 7},
    {ID_QVXWyzUnit, 15},
    {ID_DovranceQZUnit, 7},
    {ID_DovranceSarnUnit, 7},
    {ID_DovranceMorkUnit, 7},
};

// Outputs come before the virtual references in an OutputRef value: 12 of them, 13 on a Sarn.
std::int32_t OutputsBeforeReferences(eObjectType type) {
    return type == ID_DovranceSarnUnit ? 13 : 12;
}

}  // namespace

// Takes a unit's word on where a reference points. An index out of range is ignored. An output
// from 1 to 13 is an assignment; any other output changes the assignment only when sendFromConsole
// is 2.
void CCOMQVXSiteRefSel::OnUnitReport(const UnitReferenceReport& report) {
    if (report.index < 1 || report.index > kReferences) {
        return;
    }
    Reference& ref = m_record[static_cast<std::size_t>(report.index - 1)];
    if (report.output >= 1 && report.output <= kLastReportedOutput) {
        const bool differs = ref.deviceType != report.unitType || ref.deviceId != report.deviceId ||
                             ref.outputRef != report.output || ref.outputRefGroup != report.group;
        if (differs) {
            // A release is sent only when a confirmed report moves an already updated reference to
            // another id of the same model. If reference 2 is on id 1 and id 4 of that model
            // confirms it, id 1 is told to let go. It must happen before the fields below are
            // overwritten, because ReleaseFormerUnit reads the former address from this same
            // record.
            if (ref.updated && report.confirmed && ref.outputRef > 0 &&
                ref.deviceId != report.deviceId && ref.deviceType == report.unitType && HasComm()) {
                ReleaseFormerUnit(ref, report.index);
            }
            ref.deviceType = report.unitType;
            ref.deviceId = report.deviceId;
            ref.outputRef = report.output;
            ref.outputRefGroup = report.group;
            ref.updated = true;
            FireDataChanged(PRP_ALL, 0);
        }
    } else if (report.sendFromConsole == 2) {
        // The unit type and id stay, so only the output part is emptied.
        ref.outputRef = 0;
        ref.outputRefGroup = 0;
        FireDataChanged(PRP_ALL, 0);
    }
    // A confirmation that changes nothing still marks the reference updated, without firing a data
    // change.
    if (report.confirmed) {
        ref.updated = true;
    }
}

void CCOMQVXSiteRefSel::ClearForConnection() {
    SetDefaults();
    FireDataChanged(PRP_ALL, 0);
}

HRESULT CCOMQVXSiteRefSel::get_DeviceID(int index, int* value) {
    return GetAt(index, value, [](const Reference& ref) { return ref.deviceId; });
}

HRESULT CCOMQVXSiteRefSel::put_DeviceID(int index, int value) {
    Guard guard(*this);
    HRESULT hr = S_OK;
    Reference* ref = At(index, hr);
    if (ref == nullptr) {
        return hr;
    }
    // Every id of the type is visited, so the unit that held the reference before gets zeros and
    // the chosen one gets the recorded output and group.
    for (std::int32_t id = 0; id <= kLastDeviceId; ++id) {
        const bool selected = id == value;
        Forward(ref->deviceType,
                id,
                index,
                selected ? ref->outputRef : 0,
                selected ? ref->outputRefGroup : 0);
    }
    ref->deviceId = value;
    return S_OK;
}

HRESULT CCOMQVXSiteRefSel::get_OutputRef(int index, int* value) {
    // Undoes the split made in put_OutputRef: reference 3 of grp_V reads as 15 after 12 outputs,
    // but as 16 on a Sarn. The same record therefore reads differently once the device type
    // changes.
    return GetAt(index, value, [](const Reference& ref) {
        return ref.outputRefGroup == grp_V ? ref.outputRef + OutputsBeforeReferences(ref.deviceType)
                                           : ref.outputRef;
    });
}

HRESULT CCOMQVXSiteRefSel::put_OutputRef(int index, int value) {
    Guard guard(*this);
    HRESULT hr = S_OK;
    Reference* ref = At(index, hr);
    if (ref == nullptr) {
        return hr;
    }
    if (std::optional<RangeError> error = CheckRange(value, 0, kMaxOutputRef)) {
        return RangeFailure(*error);
    }
    // The type decides the split: 13 becomes grp_V 1 on a model with 12 outputs, but stays output
    // 13 in grp_O on a Sarn. Zero means no output and takes group 0.
    const std::int32_t outputs = OutputsBeforeReferences(ref->deviceType);
    std::int32_t output = value;
    std::int32_t group = grp_O;
    if (value == 0) {
        group = 0;
    } else if (value > outputs) {
        output = value - outputs;
        group = grp_V;
    }
    ForwardToType(index, *ref, output, group);
    ref->outputRef = output;
    ref->outputRefGroup = group;
    ref->updated = true;
    return S_OK;
}

HRESULT CCOMQVXSiteRefSel::get_UpdatedRef(int index, VARIANT_BOOL* value) {
    return GetAt(
        index, value, [](const Reference& ref) { return com::ToVariantBool(ref.updated); });
}

HRESULT CCOMQVXSiteRefSel::ClearRefs() {
    Guard guard(*this);
    // The recorded type and id are not consulted, so units that hold a reference unknown to the
    // record are reached too.
    for (int index = 1; index <= kReferences; ++index) {
        ClearOnEveryUnit(index);
    }
    return S_OK;
}

HRESULT CCOMQVXSiteRefSel::get_DeviceType(int index, eObjectType* value) {
    return GetAt(index, value, [](const Reference& ref) { return ref.deviceType; });
}

HRESULT CCOMQVXSiteRefSel::put_DeviceType(int index, eObjectType value) {
    Guard guard(*this);
    HRESULT hr = S_OK;
    Reference* ref = At(index, hr);
    // Setting the type it already has succeeds without forwarding anything, as At has left S_OK in
    // hr.
    if (ref == nullptr || ref->deviceType == value) {
        return hr;
    }
    // The old type's units are cleared while the record still names that type. Nothing is
    // forwarded to the new type here; the kept output and group go out with the next put of id,
    // output or group.
    if (ref->deviceType != ID_QVXNone) {
        for (std::int32_t id = 0; id <= kLastDeviceId; ++id) {
            Forward(ref->deviceType, id, index, 0, 0);
        }
    }
    ref->deviceType = value;
    return S_OK;
}

HRESULT CCOMQVXSiteRefSel::ClearRef(int index) {
    Guard guard(*this);
    HRESULT hr = S_OK;
    if (At(index, hr) == nullptr) {
        return hr;
    }
    ClearOnEveryUnit(index);
    return S_OK;
}

HRESULT CCOMQVXSiteRefSel::get_OutputRefGroup(int index, eGroup* value) {
    return GetAt(
        index, value, [](const Reference& ref) { return static_cast<eGroup>(ref.outputRefGroup); });
}

HRESULT CCOMQVXSiteRefSel::put_OutputRefGroup(int index, eGroup value) {
    Guard guard(*this);
    HRESULT hr = S_OK;
    Reference* ref = At(index, hr);
    if (ref == nullptr) {
        return hr;
    }
    ForwardToType(index, *ref, ref->outputRef, value);
    ref->outputRefGroup = value;
    ref->updated = true;
    return S_OK;
}

HRESULT CCOMQVXSiteRefSel::SetRef(
    int index, eObjectType deviceType, int deviceId, eGroup outputRefGroup, int outputRef) {
    Guard guard(*this);
    HRESULT hr = S_OK;
    if (At(index, hr) == nullptr) {
        return hr;
    }
    // Goes to the one unit named, with no zeros for the others, and the values are passed on as
    // given; only the index is checked.
    Forward(deviceType, deviceId, index, outputRef, outputRefGroup);
    return S_OK;
}

void CCOMQVXSiteRefSel::SetConnected(bool online) {
    SetConnectedFlag(online);
    SetQuality(online ? QUALITY_CURRENT : (HasDocumentData() ? QUALITY_CACHE : QUALITY_DEFAULT));
}

void CCOMQVXSiteRefSel::SetDefaults() {
    m_record = {};
    // A snapshot from before the reset must not survive it, or RestoreSnapshot would bring the old
    // assignments back.
    m_snapshot.reset();
}

void CCOMQVXSiteRefSel::SaveToStore(int /*level*/,
                                    bool /*withChildren*/,
                                    bool clearDirty,
                                    mem::CMemObjCollection* /*store*/) {
    // Nothing is written to the store for this object; only the dirty flag is handled.
    if (clearDirty) {
        SetDirty(false);
    }
}

void CCOMQVXSiteRefSel::TakeSnapshot(bool /*withChildren*/, eObjectType exceptType) {
    if (exceptType != ID_QVXSiteRefSel) {
        m_snapshot = m_record;
    }
}

void CCOMQVXSiteRefSel::RestoreSnapshot(bool /*send*/,
                                        bool /*withChildren*/,
                                        eObjectType exceptType,
                                        bool fireDataChanged,
                                        bool setDirty) {
    // When this type is excepted, the snapshot is kept for a later restore. Otherwise it is used
    // once and dropped at the end, even if the record had not changed.
    if (exceptType == ID_QVXSiteRefSel || !m_snapshot) {
        return;
    }
    if (*m_snapshot != m_record) {
        // Only the record is put back; no unit is told of it, whatever the send argument says.
        m_record = *m_snapshot;
        if (setDirty) {
            SetDirty(true);
        }
        if (fireDataChanged) {
            FireDataChanged(PRP_ALL, 0);
        }
    }
    m_snapshot.reset();
}

void CCOMQVXSiteRefSel::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXSiteRefSel;
}

// Callers hold the Guard, since the pointer leads straight into m_record. On a bad index hr
// carries the range failure and the result is null.
CCOMQVXSiteRefSel::Reference* CCOMQVXSiteRefSel::At(int index, HRESULT& hr) {
    if (std::optional<RangeError> error = CheckRange(index, 1, kReferences)) {
        hr = RangeFailure(*error);
        return nullptr;
    }
    hr = S_OK;
    return &m_record[static_cast<std::size_t>(index - 1)];
}

template <typename T, typename Read>
HRESULT CCOMQVXSiteRefSel::GetAt(int index, T* value, Read read) {
    // The null check comes before the lock, and a bad index leaves *value untouched.
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    HRESULT hr = S_OK;
    const Reference* ref = At(index, hr);
    if (ref != nullptr) {
        *value = read(*ref);
    }
    return hr;
}

void CCOMQVXSiteRefSel::Forward(eObjectType unitType,
                                std::int32_t deviceId,
                                std::int32_t index,
                                std::int32_t output,
                                std::int32_t group) {
    // Without targets, as after the site's shutdown, or without a unit type, the call is dropped
    // silently; the puts still change the record and return S_OK.
    if (m_targets != nullptr && unitType != ID_QVXNone) {
        m_targets->ForwardReference(unitType, deviceId, index, output, group);
    }
}

void CCOMQVXSiteRefSel::ForwardToType(int index,
                                      const Reference& ref,
                                      std::int32_t output,
                                      std::int32_t group) {
    // Zeros to the other ids keep the reference on a single unit of the type. Output and group
    // come as arguments because the callers update the record only afterwards.
    for (std::int32_t id = 0; id <= kLastDeviceId; ++id) {
        const bool selected = id == ref.deviceId;
        Forward(ref.deviceType, id, index, selected ? output : 0, selected ? group : 0);
    }
}

void CCOMQVXSiteRefSel::ClearOnEveryUnit(int index) {
    // Five models with eight ids and one with sixteen make 56 forwards for each reference.
    for (const UnitRange& units : kClearedUnits) {
        for (std::int32_t id = 0; id <= units.lastId; ++id) {
            Forward(units.type, id, index, 0, 0);
        }
    }
}

void CCOMQVXSiteRefSel::ReleaseFormerUnit(const Reference& former, std::int32_t index) {
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kEref, 0);
    if (!packet) {
        return;
    }
    // The packet is addressed to the former unit by its own type and id, not to the unit that now
    // holds the reference. If no packet can be made, the release is skipped and the report is
    // still taken.
    packet->SetDeviceType(ObjectTypeToDeviceType(former.deviceType));
    packet->SetDeviceId(static_cast<std::uint8_t>(former.deviceId));
    packet->SetAddress(static_cast<std::uint8_t>(index), grp_A, 0);
    SendPacket(packet, kReleasePriority);
}
