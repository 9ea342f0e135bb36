/*
 * Implements a reference object that holds one small record, names the output it tracks and owns a
 * single post-gain meter. Record handling is left to the base class, which calls back here to
 * validate, swap, and build or apply the class's own packet. Level packets are taken out before
 * the base sees them and go straight to the meter. The meter exists only between InitializeObject
 * and Detach, so code that touches it checks for null, and changes of number, name or unit model
 * are passed on to it.
 */
#include "service/objects/virtual_ref.h"

#include <cstring>
#include <string>

namespace {

// The outputs a put may name: the Merq has 9, the Sarn 13, the others 12.
int MaxTrackingOutputPut(eObjectType unitModel) {
    switch (unitModel) {
        case ID_QVXTykUnit:
            return 9;
        case ID_DovranceSarnUnit:
            return 13;
        default:
            return 12;
    }
}

}  // namespace

CCOMQVXVirtualRef::CCOMQVXVirtualRef() : TQVXNumberedRecord(grp_V) {}

CCOMQVXVirtualRef::~CCOMQVXVirtualRef() {
    DetachMeter();
}

// Other meter types yield an empty pointer, as does post-gain before InitializeObject or after
// Detach.
com::ComPtr<CCOMQVXMeter> CCOMQVXVirtualRef::GetMeterOfType(std::int32_t type) const {
    return type == MT_POSTGAIN ? m_meter : com::ComPtr<CCOMQVXMeter>();
}

HRESULT CCOMQVXVirtualRef::get_Name(BSTR* value) {
    return Get(value, [this] { return GetName(); });
}

HRESULT CCOMQVXVirtualRef::put_Name(const BSTR& value) {
    Guard guard(*this);
    return PutName(value);
}

HRESULT CCOMQVXVirtualRef::get_TrackingOutput(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.trackingOutput); });
}

HRESULT CCOMQVXVirtualRef::put_TrackingOutput(short value) {
    Guard guard(*this);
    // Zero is accepted, and the upper limit depends on the unit model. The check comes before the
    // cast to a byte, so an outsized value is refused instead of being cut down.
    if (std::optional<RangeError> error =
            CheckRange(value, 0, MaxTrackingOutputPut(GetUnitModel()))) {
        return RangeFailure(*error);
    }
    PutByte(offsetof(sVirtualRef, trackingOutput), static_cast<std::uint8_t>(value), PRP_TRACKOUT);
    return S_OK;
}

HRESULT CCOMQVXVirtualRef::get_Channel(short* value) {
    return Get(value, [this] { return static_cast<short>(GetNumber()); });
}

HRESULT CCOMQVXVirtualRef::get_NumMeters(short* value) {
    return Get(value, [] { return short{1}; });
}

// The meter carries its own copy of the number and has to follow it.
void CCOMQVXVirtualRef::SetChannel(std::int32_t number) {
    TQVXNumberedRecord::SetChannel(number);
    if (m_meter) {
        m_meter->SetChannel(static_cast<std::uint16_t>(number));
    }
}

bool CCOMQVXVirtualRef::ReceivePacket(CQVXBinPacket& packet) {
    if (packet.GetCommand() == cmd::kLvl &&
        channel::AddressesChannel(packet, GetGroup(), GetNumber())) {
        if (packet.GetValue() == MT_POSTGAIN && m_meter) {
            // The argument is a signed count of hundredths: -1250 becomes -12.5.
            m_meter->SetLevel(static_cast<std::int32_t>(packet.GetArg(1)) / 100.0);
        }
        // A level of another meter type, or one that arrives while there is no meter, is consumed
        // too. A broadcast returns false so that other objects are offered it as well.
        return !packet.IsBroadcast();
    }
    return TQVXNumberedRecord::ReceivePacket(packet);
}

void CCOMQVXVirtualRef::SetVariant(eObjectType unitModel) {
    TQVXNumberedRecord::SetVariant(unitModel);
    if (m_meter) {
        m_meter->SetChannel(static_cast<std::uint16_t>(GetNumber()));
        CQVXBaseObj* parent = GetParent();
        // This compares the order of the type values. Under a unit the device id comes from the
        // object's index; otherwise the meter keeps the id it had.
        const bool underUnit = parent && parent->GetTypeID() >= ID_QVXTykUnit;
        m_meter->SetAddress(
            unitModel, underUnit ? static_cast<std::int32_t>(GetIndex(0)) : m_meter->GetDeviceID());
    }
}

void CCOMQVXVirtualRef::InitializeObject() {
    TQVXNumberedRecord::InitializeObject();
    m_meter = CCOMQVXMeter::Create();
    m_meter->SetParentLink(this, this, grp_V, static_cast<std::uint16_t>(GetNumber()), MT_POSTGAIN);
    // Gives the new meter the current name, since OnNamed is otherwise called only when the name
    // changes.
    OnNamed();
}

void CCOMQVXVirtualRef::Detach() {
    // The meter goes first, while this object is still attached. The destructor repeats the call,
    // which then finds no meter and does nothing.
    DetachMeter();
    TQVXNumberedRecord::Detach();
}

void CCOMQVXVirtualRef::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXVirtualRef;
}

void CCOMQVXVirtualRef::InitRecord(std::int32_t number, std::uint8_t /*deviceType*/) {
    InitVirtualRefRecord(m_record, number);
}

bool CCOMQVXVirtualRef::IsValidRecord(std::span<const std::uint8_t> record) {
    // Works on a copy, so checking a candidate record leaves m_record alone. No copy means not
    // valid, and the same bytes may be judged differently for another unit model.
    const std::optional<sVirtualRef> ref = record::CopyOf<sVirtualRef>(record);
    return ref && IsValidVirtualRefRecord(*ref, ObjectTypeToDeviceType(GetUnitModel()));
}

void CCOMQVXVirtualRef::SwapRecord(std::span<std::uint8_t> record) {
    record::Swap(virtual_ref_record::kLayout, record);
}

std::unique_ptr<CQVXBinPacket> CCOMQVXVirtualRef::CreateClassPacket(ePropertyOrd propertyOrd) {
    // The tracked output is the one property with a command of its own here; others get no packet.
    if (propertyOrd != PRP_TRACKOUT) {
        return nullptr;
    }
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kRefSet, 0);
    if (packet) {
        packet->SetValue(m_record.trackingOutput);
    }
    return packet;
}

channel::Received CCOMQVXVirtualRef::ApplyClassPacket(CQVXBinPacket& packet) {
    if (packet.GetCommand() != cmd::kRefSet) {
        return {};
    }
    return channel::ApplyOnOffByte(packet, m_record.trackingOutput, PRP_TRACKOUT);
}

void CCOMQVXVirtualRef::OnNamed() {
    if (m_meter) {
        m_meter->SetParentName(GetName());
    }
}

void CCOMQVXVirtualRef::DetachMeter() {
    if (!m_meter) {
        return;
    }
    // GetMeterOfType hands out references, so the meter may outlive this object. Its links back
    // are cleared before our reference is dropped.
    m_meter->SetParentLink(
        nullptr, nullptr, grp_V, static_cast<std::uint16_t>(GetNumber()), MT_POSTGAIN);
    m_meter = nullptr;
}
