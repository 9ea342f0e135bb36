/*
 * Holds a unit's ten timed events in one table and keeps it in step with the unit. A client's put
 * is checked, compiled from text, stored and then sent as a single TEP; Clear sends the whole
 * table as one block. Replies come back through ReceivePacket in the same two forms and raise a
 * change only when a record really differs. m_contextEvent, counted from 1, names the event last
 * put or reported, and the TEP is built from it, so it has to be set before the send or the
 * notification.
 */
#include "service/objects/timed_events.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/log/logger.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/codec/stored_command_text.h"
#include "service/store/byte_order.h"

namespace {

// TEP carries the command as whole 32-bit words, so this size must stay a multiple of 4; the
// division by 4 in the packet loops would drop any bytes left over.
constexpr std::size_t kEventCommandSize = sizeof(sStoredCommand);
// TEP words: index - 1, start, end, EndOccur, the four repetition bytes, then the command.
constexpr std::size_t kTepStart = 1;
constexpr std::size_t kTepEnd = 2;
constexpr std::size_t kTepEndOccur = 3;
constexpr std::size_t kTepRepetition = 4;
constexpr std::size_t kTepCommand = 5;
// The table as the unit sends it, rounded up to whole words.
constexpr std::size_t kPaddedTableSize = (timed_event::kTableWireSize + 3) / 4 * 4;

constexpr std::u16string_view kInvalidCommand = u"Invalid command.";
constexpr std::u16string_view kTooManyWords =
    u"Valid command, but uses more than 1 binary argument.";
constexpr std::u16string_view kEndBeforeStart =
    u"End Date / Time must not be before Start Date / Time.";

}  // namespace

CCOMQVXTimedEvents::CCOMQVXTimedEvents() {
    SetGroup(grp_Q);
    SetUnitModel(ID_QVXQarUnit);
}

// IQVXTimedEvents

HRESULT CCOMQVXTimedEvents::Clear() {
    Guard guard(*this);
    SetDefaults();
    SendProperty(PRP_ALL);
    return S_OK;
}

HRESULT CCOMQVXTimedEvents::get_TimedEvent(short index, sTimedEv* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (std::optional<RangeError> error =
            CheckRange(index, 1, static_cast<std::int32_t>(timed_event::kEvents))) {
        return RangeFailure(*error);
    }
    // Clients count from 1 and the table from 0: index 10 reads m_table[9]. The range check has to
    // come first, because index 0 would wrap to a huge subscript.
    const sTimedEventRecord& event = m_table[static_cast<std::size_t>(index) - 1];
    value->InEvent = stored_command::ToText(event.command);
    value->StartTime = static_cast<LONG>(event.startTime);
    value->EndTime = static_cast<LONG>(event.endTime);
    value->EndOccur = event.endOccur;
    value->ReoccurWeek = event.reoccurWeek;
    value->ReoccurDay = event.reoccurDay;
    value->ReoccurHour = event.reoccurHour;
    value->ReoccurMin = event.reoccurMin;
    value->NumOccur = static_cast<LONG>(event.numOccur);
    return S_OK;
}

HRESULT CCOMQVXTimedEvents::put_TimedEvent(short index, const sTimedEv& value) {
    Guard guard(*this);
    if (std::optional<RangeError> error =
            CheckRange(index, 1, static_cast<std::int32_t>(timed_event::kEvents))) {
        return RangeFailure(*error);
    }
    // Stored, such an event would make the whole table, and the document holding it, invalid.
    const auto start = static_cast<std::uint32_t>(value.StartTime);
    const auto end = static_cast<std::uint32_t>(value.EndTime);
    // The comparison is unsigned, and an end of 0 goes with any start. With start 500, an end of 0
    // or 500 is accepted and 499 is refused.
    if (end != 0 && end < start) {
        return Error(kErrRange, kEndBeforeStart);
    }
    // The command is compiled first: a refused one leaves the event as it was.
    sStoredCommand command = timed_event::Empty().command;
    // An empty text skips the compiler and leaves the empty command in place, so an event can be
    // stored without a command.
    if (!value.InEvent.empty()) {
        switch (stored_command::FromText(value.InEvent, command)) {
            case stored_command::Compiled::Invalid:
                return Error(kErrRange, kInvalidCommand);
            case stored_command::Compiled::TooManyWords:
                return Error(kErrRange, kTooManyWords);
            case stored_command::Compiled::Ok:
                break;
        }
    }
    sTimedEventRecord& event = m_table[static_cast<std::size_t>(index) - 1];
    event.startTime = start;
    // The high halves are cleared along with each new time. A value left there would make
    // ReceiveEvent, which compares whole records with these fields at zero, see a change when the
    // unit reports the same times.
    event.startTimeHigh = 0;
    event.endTime = end;
    event.endTimeHigh = 0;
    // NumOccur is not taken from the caller. TEP has no word for it, so the count already in the
    // table stays.
    event.endOccur = static_cast<std::uint8_t>(value.EndOccur);
    event.reoccurWeek = static_cast<std::uint8_t>(value.ReoccurWeek);
    event.reoccurDay = static_cast<std::uint8_t>(value.ReoccurDay);
    event.reoccurHour = static_cast<std::uint8_t>(value.ReoccurHour);
    event.reoccurMin = static_cast<std::uint8_t>(value.ReoccurMin);
    event.command = command;
    // CreateEventPacket picks its event by m_contextEvent, so this must come before SendProperty
    // or another event would be sent.
    m_contextEvent = index;
    SetDirty(true);
    SendProperty(PRP_TIMEDEVENT);
    return S_OK;
}

HRESULT CCOMQVXTimedEvents::get_ContextEvent(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_contextEvent); });
}

// CQVXBaseObj

bool CCOMQVXTimedEvents::IsValidEvent(const sTimedEventRecord& event) const {
    // The hex text is built only when debug output is on, and it has no influence on the result of
    // the check.
    if (m_logger && m_logger->Enabled(platform::log::Level::Debug)) {
        std::uint8_t wire[kEventCommandSize];
        stored_command::ToWire(event.command, wire);
        std::string line = "DEBUG: Timed Event Data: ";
        for (const std::uint8_t byte : wire) {
            // Two digits, a space and the terminating null fill the four characters exactly: byte
            // 10 prints as "0A ".
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", byte);
            line += hex;
        }
        m_logger->Debug(line);
    }
    return timed_event::IsValid(event);
}

bool CCOMQVXTimedEvents::IsDataValid() {
    // The search stops at the first invalid event, so the debug output then ends with that event.
    return std::all_of(m_table.begin(), m_table.end(), [this](const sTimedEventRecord& event) {
        return IsValidEvent(event);
    });
}

void CCOMQVXTimedEvents::SetDefaults() {
    m_table = {};
    // The context must stay a valid index, because CreateEventPacket subtracts 1 and uses it
    // without a range check.
    m_contextEvent = 1;
}

bool CCOMQVXTimedEvents::QueryProperty(ePropertyOrd propertyOrd) {
    // Only the whole table can be queried. The quality goes to pending only after the query has
    // been accepted for sending.
    if (propertyOrd != PRP_ALL ||
        !SendOwned(CreateBlockQueryPacket(0, grp_Q, 1, 1), kQueryPriority)) {
        return false;
    }
    SetQuality(QUALITY_PENDING_DOWN);
    return true;
}

bool CCOMQVXTimedEvents::SendProperty(ePropertyOrd propertyOrd) {
    if (propertyOrd == PRP_TIMEDEVENT) {
        std::unique_ptr<CQVXBinPacket> packet = CreateEventPacket();
        // Sending one event leaves the quality as it is; only the whole-table write below sets it
        // to pending.
        return packet && SendPacket(packet, kSetPriority);
    }
    if (propertyOrd != PRP_ALL) {
        return false;
    }
    // The events lie back to back without padding, event i at i * kWireSize; ReceiveTable steps
    // through a reply in the same way.
    std::uint8_t table[timed_event::kTableWireSize];
    for (std::size_t i = 0; i < timed_event::kEvents; ++i) {
        timed_event::ToWire(m_table[i], table + i * timed_event::kWireSize);
    }
    if (!SendOwned(CreateBlockSetPacket(0, grp_Q, 1, table, sizeof table, kPutGetChunkSize),
                   kSetPriority)) {
        return false;
    }
    SetQuality(QUALITY_PENDING_UP);
    return true;
}

std::unique_ptr<CQVXBinPacket> CCOMQVXTimedEvents::CreateEventPacket() const {
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kTep, 0);
    if (!packet) {
        return nullptr;
    }
    const sTimedEventRecord& event = m_table[static_cast<std::size_t>(m_contextEvent) - 1];
    // The unit counts events from 0, so context event 1 travels as 0.
    packet->SetArg(0, static_cast<std::uint32_t>(m_contextEvent - 1));
    packet->SetArg(kTepStart, event.startTime);
    packet->SetArg(kTepEnd, event.endTime);
    packet->SetArg(kTepEndOccur, event.endOccur);
    packet->SetArgBytes(
        kTepRepetition, event.reoccurWeek, event.reoccurDay, event.reoccurHour, event.reoccurMin);
    std::uint8_t wire[kEventCommandSize];
    stored_command::ToWire(event.command, wire);
    for (std::size_t word = 0; word < kEventCommandSize / 4; ++word) {
        // Loading big-endian keeps the wire order of the bytes within a word: 01 02 03 04 becomes
        // 0x01020304. ReceiveEvent reverses this with StoreBe32.
        packet->SetArg(kTepCommand + word, byte_order::LoadBe32(wire + 4 * word));
    }
    return packet;
}

bool CCOMQVXTimedEvents::ReceivePacket(CQVXBinPacket& packet) {
    // A TEP counts as handled even when ReceiveEvent ignores it, for instance because its index is
    // 10 or more.
    if (packet.GetCommand() == cmd::kTep) {
        ReceiveEvent(packet);
        return true;
    }
    if (packet.GetCommand() == cmd::kPutGet && packet.GetGroup() == grp_Q &&
        packet.GetChannel() == 0) {
        ReceiveTable(packet);
        return true;
    }
    return CQVXBaseObj::ReceivePacket(packet);
}

void CCOMQVXTimedEvents::ReceiveTable(const CQVXBinPacket& packet) {
    const std::vector<std::uint8_t>& data = packet.GetRawData();
    // A reply without data changes no event; the table is asked for again and the quality shows
    // the error meanwhile.
    if (data.empty()) {
        AskForRecordAgain();
        SetQuality(QUALITY_CURRENT_ERROR);
        return;
    }
    RecordArrived();
    // For the 330-byte table the padded size is (330 + 3) / 4 * 4 = 332 bytes. Anything shorter is
    // not read in part: it leaves the table empty.
    if (data.size() < kPaddedTableSize) {
        m_table = {};
        SetQuality(QUALITY_CURRENT);
        return;
    }
    bool changed = false;
    for (std::size_t i = 0; i < timed_event::kEvents; ++i) {
        sTimedEventRecord event = timed_event::FromWire(data.data() + i * timed_event::kWireSize);
        // Each event is judged by itself. An invalid one keeps the local record in its slot while
        // the valid ones around it are still taken.
        if (IsValidEvent(event) &&
            std::memcmp(&event, &m_table[i], sizeof(sTimedEventRecord)) != 0) {
            m_table[i] = event;
            changed = true;
        }
    }
    SetQuality(QUALITY_CURRENT);
    // One notification covers all changed events. It fires after the loop, so a listener that
    // reads the table finds it complete.
    if (changed) {
        FireDataChanged(PRP_ALL, 0);
        SetDirty(true);
    }
}

void CCOMQVXTimedEvents::ReceiveEvent(const CQVXBinPacket& packet) {
    const std::uint32_t index = packet.GetArg(0);
    if (index >= timed_event::kEvents) {
        return;
    }
    // Starting from the stored record keeps the fields TEP does not carry, such as numOccur, so
    // they cannot count as a difference below.
    sTimedEventRecord event = m_table[index];
    event.startTime = packet.GetArg(kTepStart);
    event.startTimeHigh = 0;
    event.endTime = packet.GetArg(kTepEnd);
    event.endTimeHigh = 0;
    event.endOccur = static_cast<std::uint8_t>(packet.GetArg(kTepEndOccur));
    packet.GetArgBytes(
        kTepRepetition, event.reoccurWeek, event.reoccurDay, event.reoccurHour, event.reoccurMin);
    std::uint8_t wire[kEventCommandSize];
    for (std::size_t word = 0; word < kEventCommandSize / 4; ++word) {
        byte_order::StoreBe32(wire + 4 * word, packet.GetArg(kTepCommand + word));
    }
    // The command is first copied in wire order and then swapped in place; the comparison below
    // needs it in the table's own byte order.
    std::memcpy(&event.command, wire, kEventCommandSize);
    SwapStoredCommand(event.command);
    if (std::memcmp(&event, &m_table[index], sizeof event) == 0) {
        return;
    }
    m_table[index] = event;
    // Set before the notification, so that a listener can ask get_ContextEvent which event
    // PRP_TIMEDEVENT is about.
    m_contextEvent = static_cast<std::int32_t>(index) + 1;
    FireDataChanged(PRP_TIMEDEVENT, 0);
    SetDirty(true);
}

void CCOMQVXTimedEvents::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXTimedEvents;
}

// The unit keeps the table as channel 0 of the group, whatever the object's own index.
CQVXBaseObj::RecordPlace CCOMQVXTimedEvents::RecordMissingPlace() const {
    RecordPlace place = CQVXBaseObj::RecordMissingPlace();
    place.channel = 0;
    return place;
}

int CCOMQVXTimedEvents::Serialize(SerialDirection direction,
                                  SerialTarget target,
                                  std::uint8_t* buffer,
                                  std::size_t size) {
    QVXSerialize serializer(direction, target, buffer, size);
    // The table passes as one block of its in-memory size, so a change to the layout of
    // sTimedEventRecord also changes the serialized form.
    if (serializer.SerializeBlock(true, false, m_table.data(), sizeof m_table) < 0) {
        return QVXSerialize::kErrorBufferSize;
    }
    return serializer.GetCount();
}
