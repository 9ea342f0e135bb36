/*
 * Keeps a numbered list of meter addresses for a site and turns an address back into a live meter
 * when a client asks. An entry holds only numbers (unit type, device id, group, channel, meter
 * type), so no meter is kept alive by the list and a stored address may at times lead to nothing.
 * Client calls take the guard, check the index, then read or change m_entries; lookups go from the
 * site to its units, their channels and the channel's meter. FindSiteMeter uses the parent
 * untested, so CheckSiteParent has to succeed first.
 */
#include "service/objects/meter_view.h"

#include "service/codec/bin_packet.h"
#include "service/objects/meter.h"
#include "service/store/mem_obj.h"
#include "service/store/serialize.h"

namespace {

// The entry of an address as a client gives it.
sMeterViewEntry EntryOf(
    eObjectType unitType, int unitDeviceId, eGroup group, short channel, eMeterType meterType) {
    // The fifth value fills the padding field. The casts keep the bits, so a channel of -1 becomes
    // 65535 in the entry.
    return {static_cast<std::uint32_t>(unitType),
            static_cast<std::uint32_t>(unitDeviceId),
            static_cast<std::uint32_t>(group),
            static_cast<std::uint16_t>(channel),
            0,
            static_cast<std::uint32_t>(meterType)};
}

// Takes the address the meter reports at this moment; the entry does not follow the meter
// afterwards.
sMeterViewEntry EntryOf(CCOMQVXMeter& meter) {
    return {static_cast<std::uint32_t>(meter.GetUnitType()),
            static_cast<std::uint32_t>(meter.GetDeviceID()),
            static_cast<std::uint32_t>(meter.GetGroup()),
            meter.GetChannel(),
            0,
            meter.GetKind()};
}

// Tests the signed number before callers cast it to size_t, where a negative index would turn into
// a huge one. 0 is refused and 64 is the last index accepted.
bool IsValidIndex(int index) {
    return index >= 1 && index <= static_cast<int>(MeterViewEntries::kCount);
}

}  // namespace

void CCOMQVXMeterView::InitializeObject() {
    TQVXBaseObj::InitializeObject();
    SetQuality(QUALITY_CURRENT);
}

void CCOMQVXMeterView::RemoveUnitMeters(eObjectType unitType, std::int32_t deviceId) {
    // One event covers the whole unit, however many entries were emptied; a unit without entries
    // raises none.
    if (m_entries.RemoveUnit(static_cast<std::uint32_t>(unitType),
                             static_cast<std::uint32_t>(deviceId))) {
        FireDataChanged(PRP_ALL, 0);
    }
}

void CCOMQVXMeterView::RemoveMeter(IQVXMeter* meter) {
    CCOMQVXMeter* live = CCOMQVXMeter::FromInterface(meter);
    // The match is by address, not by pointer, so this can remove an entry that SetQVXMeter stored
    // from plain numbers.
    if (live && m_entries.Remove(EntryOf(*live))) {
        FireDataChanged(PRP_ALL, 0);
    }
}

// The missing parent is tested first because the type test calls into it. Only the second text
// varies, as the get and set paths word it differently.
HRESULT CCOMQVXMeterView::CheckSiteParent(std::u16string_view notSiteText) {
    CQVXBaseObj* parent = GetParent();
    if (!parent) {
        return Error(kErrNotFound, meter_view_text::kNoParent);
    }
    if (parent->GetTypeID() != ID_QVXSite) {
        return Error(kErrNotFound, notSiteText);
    }
    return S_OK;
}

// Needs the guard held and a parent that passed CheckSiteParent.
com::ComPtr<IQVXMeter> CCOMQVXMeterView::FindSiteMeter(const sMeterViewEntry& address) {
    CQVXBaseObj* site = GetParent();
    for (CQVXBaseObj* unit : site->GetChildren()) {
        if (static_cast<std::uint32_t>(unit->GetTypeID()) != address.unitType ||
            unit->GetIndex(0) != address.deviceId) {
            continue;
        }
        for (CQVXBaseObj* child : unit->GetChildren()) {
            // Children of a unit that own no meters fail this cast and are passed over.
            const auto* owner = dynamic_cast<const MeterOwner*>(child);
            if (owner && child->GetOwnIndex() == address.channel &&
                GroupsMatch(child->GetGroup(), static_cast<std::int32_t>(address.group))) {
                // A matching channel without a meter of this type does not end the search; the
                // loops go on to the remaining children and units.
                if (com::ComPtr<CCOMQVXMeter> meter =
                        owner->GetMeterOfType(static_cast<std::int32_t>(address.meterType))) {
                    return com::ComPtr<IQVXMeter>(meter.Get());
                }
            }
        }
    }
    return {};
}

// Takes an optional so that the result of Find can be passed on directly. No index and an empty
// entry both give null.
com::ComPtr<IQVXMeter> CCOMQVXMeterView::MeterOfEntry(std::optional<std::size_t> index) {
    if (!index || !m_entries.IsInUse(*index)) {
        return {};
    }
    // The address is resolved anew on each call, so an entry in use still gives null while the
    // site has no such meter. IsInUse has already proved the index, so Get returns a value here.
    return FindSiteMeter(*m_entries.Get(*index));
}

HRESULT CCOMQVXMeterView::get_QVXMeterIndex(int index, IQVXMeter** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    Guard guard(*this);
    if (!IsValidIndex(index)) {
        return Error(kErrRange, meter_view_text::kInvalidIndex);
    }
    // The parent is checked before the entry is looked at, so outside a site even an empty entry
    // gives the error and not a null meter.
    if (const HRESULT hr = CheckSiteParent(meter_view_text::kNotSiteGet); FAILED(hr)) {
        return hr;
    }
    *value = MeterOfEntry(static_cast<std::size_t>(index)).Detach();
    // Success does not promise a meter: the result is null for an empty entry or an address that
    // leads to none. Detach hands the reference over to the client.
    return S_OK;
}

HRESULT CCOMQVXMeterView::put_QVXMeterIndex(int index, IQVXMeter* meter) {
    Guard guard(*this);
    if (!IsValidIndex(index)) {
        return Error(kErrRange, meter_view_text::kInvalidIndex);
    }
    if (!meter) {
        return Error(kErrNotFound, meter_view_text::kNoMeter);
    }
    CCOMQVXMeter* live = CCOMQVXMeter::FromInterface(meter);
    if (!live) {
        return Error(kErrNotFound, meter_view_text::kNoValidMeter);
    }
    // Only the address is stored; the client's meter gets no lasting reference from the view.
    m_entries.Set(static_cast<std::size_t>(index), EntryOf(*live));
    SetDirty(true);
    return S_OK;
}

HRESULT CCOMQVXMeterView::get_GetQVXMeter(eObjectType unitType,
                                          int unitDeviceId,
                                          eGroup group,
                                          short channel,
                                          eMeterType meterType,
                                          IQVXMeter** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    Guard guard(*this);
    const std::optional<std::size_t> index =
        m_entries.Find(EntryOf(unitType, unitDeviceId, group, channel, meterType));
    // An address that is not in the list is no failure: the client gets S_OK and null, even when
    // the view has no parent.
    if (!index) {
        return S_OK;
    }
    if (const HRESULT hr = CheckSiteParent(meter_view_text::kNotSiteGet); FAILED(hr)) {
        return hr;
    }
    *value = MeterOfEntry(index).Detach();
    return S_OK;
}

HRESULT CCOMQVXMeterView::SetQVXMeter(int index,
                                      eObjectType unitType,
                                      int unitDeviceId,
                                      eGroup group,
                                      short channel,
                                      eMeterType meterType) {
    Guard guard(*this);
    if (!IsValidIndex(index)) {
        return Error(kErrRange, meter_view_text::kInvalidIndex);
    }
    if (const HRESULT hr = CheckSiteParent(meter_view_text::kNotSiteSet); FAILED(hr)) {
        return hr;
    }
    const sMeterViewEntry entry = EntryOf(unitType, unitDeviceId, group, channel, meterType);
    // Unlike put_QVXMeterIndex, which starts from a live meter, this gets bare numbers, so they
    // must lead to a meter of the site before they are stored.
    if (!FindSiteMeter(entry)) {
        return Error(kErrNotFound, meter_view_text::kMeterNotFound);
    }
    // Replaces whatever the index held. Other indexes are not searched for the same address; when
    // two hold it, Find returns the lower one.
    m_entries.Set(static_cast<std::size_t>(index), entry);
    SetDirty(true);
    return S_OK;
}

HRESULT CCOMQVXMeterView::get_HasQVXMeterIndex(int index, VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    // Answers from the list alone, without the site, so true does not promise that
    // get_QVXMeterIndex finds a meter.
    Guard guard(*this);
    if (!IsValidIndex(index)) {
        *value = VARIANT_FALSE;
        return Error(kErrRange, meter_view_text::kInvalidIndex);
    }
    *value = com::ToVariantBool(m_entries.IsInUse(static_cast<std::size_t>(index)));
    return S_OK;
}

HRESULT CCOMQVXMeterView::get_HasQVXMeter(eObjectType unitType,
                                          int unitDeviceId,
                                          eGroup group,
                                          short channel,
                                          eMeterType meterType,
                                          VARIANT_BOOL* value) {
    return Get(value, [&] {
        return com::ToVariantBool(
            m_entries.Find(EntryOf(unitType, unitDeviceId, group, channel, meterType)).has_value());
    });
}

HRESULT CCOMQVXMeterView::Clear() {
    Guard guard(*this);
    m_entries.Clear();
    SetDirty(true);
    return S_OK;
}

void CCOMQVXMeterView::SetConnected(bool online) {
    SetConnectedFlag(online);
    // Only the flag and the quality follow the connection; the entries stay as they are.
    SetQuality(online ? QUALITY_CURRENT : QUALITY_DEFAULT);
}

std::unique_ptr<CQfsBase> CCOMQVXMeterView::CreateImporter(const mem::CMemObj& record) {
    auto importer = std::make_unique<CQfsConvertMeterView>();
    importer->ConvertFromBuffer(record.GetData(), record.GetLength());
    // Success is read from IsRead because ConvertFromBuffer returns a byte count, also for a
    // record that failed.
    if (!importer->IsRead()) {
        return nullptr;
    }
    return importer;
}

void CCOMQVXMeterView::ImportFromOld(CQfsBase& importer) {
    // An importer of another type leaves the entries untouched. The copied entries already carry
    // current unit types.
    if (const auto* older = dynamic_cast<CQfsConvertMeterView*>(&importer)) {
        m_entries = older->GetEntries();
    }
}

void CCOMQVXMeterView::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXMeterView;
}

int CCOMQVXMeterView::Serialize(SerialDirection direction,
                                SerialTarget target,
                                std::uint8_t* buffer,
                                std::size_t size) {
    // Set for loading and storing alike, before the outcome is known, so a failed load also leaves
    // the quality current.
    SetQuality(QUALITY_CURRENT);
    QVXSerialize serializer(direction, target, buffer, size);
    return m_entries.Serialize(serializer);
}

int CQfsConvertMeterView::ConvertFromBuffer(const std::uint8_t* data, std::size_t length) {
    QVXSerialize serializer(SerialDirection::Load, SerialTarget::DOC, data, length);
    // ImportOld reports failure as a negative number; zero or more counts as read.
    m_read = m_entries.ImportOld(serializer) >= 0;
    return serializer.GetCount();
}
