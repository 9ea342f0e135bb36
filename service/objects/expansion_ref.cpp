/*
 * Keeps one reference channel's source, a channel number with its group, in step with the unit. A
 * local change goes through SetOutputRef, which checks, stores and sends it; a change at the unit
 * arrives in ApplyClassPacket. Both paths, like paste, load and a record taken from the unit, lead
 * to ReportSource, which passes the source to the parent unit. The marker m_sendFromConsole links
 * a send to the reply that follows, so the order of reports and marker changes matters.
 */
#include "service/objects/expansion_ref.h"

#include <cstring>

#include "service/objects/unit_base.h"

CCOMQVXERefChannel::CCOMQVXERefChannel() : TQVXNumberedRecord(grp_A) {}

HRESULT CCOMQVXERefChannel::get_Name(BSTR* value) {
    return Get(value, [this] { return GetName(); });
}

HRESULT CCOMQVXERefChannel::put_Name(const BSTR& value) {
    Guard guard(*this);
    return PutName(value);
}

HRESULT CCOMQVXERefChannel::get_OutputRef(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.outputRef); });
}

HRESULT CCOMQVXERefChannel::get_SendFromConsole(short* value) {
    return Get(value, [this] { return m_sendFromConsole; });
}

HRESULT CCOMQVXERefChannel::get_OutputRefGroup(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_record.outputRefGroup); });
}

bool CCOMQVXERefChannel::SetOutputRef(std::int32_t channel, std::int32_t group) {
    // The check sees the full 32-bit values, before the casts below cut them to a byte. A source
    // already in place returns true without a send.
    if (!IsValidERefSource(channel, group, ObjectTypeToDeviceType(GetUnitModel()))) {
        return false;
    }
    if (channel == m_record.outputRef && group == m_record.outputRefGroup) {
        return true;
    }
    m_record.outputRef = static_cast<std::uint8_t>(channel);
    m_record.outputRefGroup = static_cast<std::uint8_t>(group);
    SetDirty(true);
    SendProperty(PRP_OUTPUTREF);
    return true;
}

void CCOMQVXERefChannel::ReportSource(std::int32_t channel, std::int32_t group, bool sent) {
    // Without a parent that is a CQVXUnitObj the report is dropped.
    auto* unit = dynamic_cast<CQVXUnitObj*>(GetParent());
    if (unit == nullptr) {
        return;
    }
    const std::int32_t values[4] = {channel, group, sent ? 1 : 0, m_sendFromConsole};
    unit->RouteERef(GetNumber(), values);
}

void CCOMQVXERefChannel::Paste(int level, bool withChildren, eObjectType tag, bool send) {
    // The base call comes first so that the report reads the record as the paste left it.
    TQVXNumberedRecord::Paste(level, withChildren, tag, send);
    ReportRecordSource(false);
}

void CCOMQVXERefChannel::LoadFromStore(int level,
                                       bool withChildren,
                                       mem::CMemObjCollection* store,
                                       bool convert,
                                       bool suppressDataChanged) {
    TQVXNumberedRecord::LoadFromStore(level, withChildren, store, convert, suppressDataChanged);
    ReportRecordSource(false);
}

bool CCOMQVXERefChannel::SendProperty(ePropertyOrd propertyOrd) {
    if (!TQVXNumberedRecord::SendProperty(propertyOrd)) {
        return false;
    }
    if (propertyOrd == PRP_ALL) {
        ReportRecordSource(true);
    } else if (propertyOrd == PRP_OUTPUTREF) {
        // The report precedes the marker change, so a send from rest is reported with marker 0.
        // The marker then stays at 1 until an EREF packet arrives; a PRP_ALL send leaves it alone.
        ReportRecordSource(true);
        m_sendFromConsole = kSentFromConsole;
    }
    return true;
}

void CCOMQVXERefChannel::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXERefChannel;
}

void CCOMQVXERefChannel::InitRecord(std::int32_t number, std::uint8_t /*deviceType*/) {
    // Number 0 leaves the record as it stands.
    if (number != 0) {
        InitERefRecord(m_record, number);
    }
}

bool CCOMQVXERefChannel::IsValidRecord(std::span<const std::uint8_t> record) {
    const std::optional<sERefChannel> ref = record::CopyOf<sERefChannel>(record);
    return ref && IsValidERefRecord(*ref, ObjectTypeToDeviceType(GetUnitModel()));
}

void CCOMQVXERefChannel::SwapRecord(std::span<std::uint8_t> record) {
    record::Swap(expansion_record::kRefLayout, record);
}

// EREF: source channel in the value's high byte, its group in the low byte.
std::unique_ptr<CQVXBinPacket> CCOMQVXERefChannel::CreateClassPacket(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_OUTPUTREF) {
        return nullptr;
    }
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kEref, 0);
    if (packet) {
        // Channel 3 in group 2 gives (3 << 8) | 2 = 0x0302.
        packet->SetValue(
            static_cast<std::int16_t>((m_record.outputRef << 8) | m_record.outputRefGroup));
    }
    return packet;
}

channel::Received CCOMQVXERefChannel::ApplyClassPacket(CQVXBinPacket& packet) {
    if (packet.GetCommand() != cmd::kEref) {
        return {};
    }
    const auto channel = static_cast<std::uint8_t>(packet.GetValueHigh());
    const auto group = static_cast<std::uint8_t>(packet.GetValue() & 0xFF);
    const bool changed = channel != m_record.outputRef || group != m_record.outputRefGroup;
    m_record.outputRef = channel;
    m_record.outputRefGroup = group;
    // After a console send the marker is still 1 and is reported as 1; with no send waiting it is
    // reported as 2. It drops to 0 only after the report, ready for the next exchange.
    if (m_sendFromConsole != kSentFromConsole) {
        m_sendFromConsole = kReportedByUnit;
    }
    ReportRecordSource(true);
    m_sendFromConsole = kNotSending;
    return {true, changed, PRP_OUTPUTREF, true};
}

void CCOMQVXERefChannel::OnEmptyReply() {
    AskForRecordAgain();
    SetQualityIfConnected(QUALITY_CURRENT_ERROR);
}

void CCOMQVXERefChannel::OnRecordTaken() {
    // Unlike paste and load, a record whose channel or group is zero is not reported.
    if (m_record.outputRef != 0 && m_record.outputRefGroup != 0) {
        ReportRecordSource(true);
    }
}
