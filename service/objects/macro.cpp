/*
 * Keeps a macro in two forms: a list of packets that clients edit and run, and the encoded bytes,
 * with a word count in the record, that are stored and sent. Edits change the list and mark a
 * write as pending; the bytes are encoded again when they are next needed. Loading, importing or
 * receiving goes the other way and rebuilds the list from the bytes. A transaction records passing
 * packets into the list between BeginTrans and Commit or RollBack, which put the site back from
 * its snapshot. Execute asks the device to run the macro, or replays the list through the object
 * tree when there is no connection.
 */
#include "service/objects/macro.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text/code_page.h"
#include "service/codec/bin_packet.h"
#include "service/codec/cmd_table.h"
#include "service/codec/command_numbers.h"
#include "service/codec/text_packet.h"
#include "service/objects/macro_content.h"
#include "service/objects/nesting_level.h"
#include "service/objects/qfs_convert_content.h"
#include "service/objects/qfs_convert_record.h"
#include "service/objects/unit_base.h"
#include "service/records/channel_record.h"

namespace {

constexpr std::size_t kMaxSpace = macro_record::kMaxContent;
// Also the highest macro number that OnAddressChanged accepts, so a change here affects more than
// the length of the list.
constexpr std::size_t kMaxCommands = 255;
constexpr std::size_t kNameCharacters = 16;
constexpr std::size_t kMaxCommandText = 127;
constexpr std::size_t kMaxAddText = 255;
constexpr std::size_t kMaxDescription = 255;

// How deep local executions are nested on this thread: a macro may run another.
thread_local int t_macroNesting = 0;

// Command indexes are 1-based for clients, so callers subtract 1 to get the list position. The
// range is 1 to 255, whatever the list holds; callers must check the actual count or a missing
// packet themselves.
bool InRange(short index) {
    return index >= 1 && static_cast<std::size_t>(index) <= kMaxCommands;
}

// A macro that fills the space exactly still fits. Both values are unsigned, so a caller replacing
// a command takes the old size off first instead of passing a negative difference.
bool Fits(std::size_t used, std::size_t size) {
    return used + size <= kMaxSpace;
}

}  // namespace

CCOMQVXMacro::CCOMQVXMacro() {
    SetGroup(grp_C);
    SetUnitModel(ID_QVXQarUnit);
}

// Pending edits are encoded first because the answer comes from the bytes, not the list. Without
// that, a macro just filled would still count as undefined. The call can therefore change the
// stored record.
bool CCOMQVXMacro::IsDefined() {
    WriteMacroContent();
    return !m_content.empty();
}

// CQVXUnitChild

std::u16string CCOMQVXMacro::GetChildName() {
    return channel_record::GetText(m_record.name, sizeof m_record.name / sizeof(char16_t));
}

HRESULT CCOMQVXMacro::SetChildName(std::u16string_view name) {
    return put_Name(BSTR(name));
}

// Records one packet into the macro while a transaction is open. Queries are left out, as are
// commands whose table entry bars them from macros; a command for which the table gives entry 0 is
// recorded.
void CCOMQVXMacro::AppendPacket(const CQVXBinPacket& packet) {
    if (packet.IsQuery() || !m_inTransaction) {
        return;
    }
    const CmdDictEntry& entry =
        CommandTable().GetDeviceTypeEntry(packet.GetCommand(), packet.GetDeviceType());
    if (entry.command != 0 && !entry.inMacro) {
        return;
    }
    auto listed = std::make_unique<CQVXBinPacket>(packet);
    if (!Fits(m_usedSpace, macro_content::SpaceOf(*listed))) {
        GetIdentityText(
            u"Out of Macro Storage Space, Line: [" + AnsiToWide(listed->GetCommandName()) + u"]",
            static_cast<std::int32_t>(GetIndex(0)),
            m_number,
            grp_C,
            0);
    }
    // The owner hears that its value is current before the owner is cleared below; in the other
    // order there would be nobody left to tell.
    if (HasComm()) {
        listed->NotifyOwnerQuality(QUALITY_CURRENT);
    }
    listed->SetOwner(nullptr);
    listed->MarkValueSet();
    m_commands.AppendOrReplaceLast(std::move(listed));
    // The append may have replaced the last packet instead of adding one, so the used space is
    // counted afresh; adding the new size alone would count the replaced packet too.
    m_usedSpace = 0;
    for (std::size_t i = 0; i < m_commands.GetCount(); ++i) {
        m_usedSpace += macro_content::SpaceOf(*m_commands.GetAt(i));
    }
    Changed();
}

// Runs the macro on the device when connected, otherwise here. It is refused during a transaction,
// when the list is still being recorded.
HRESULT CCOMQVXMacro::Execute() {
    Guard guard(*this);
    if (m_inTransaction) {
        return Error(kErrNotFound, macro_text::kEditMode);
    }
    CQVXBaseObj* parent = GetParent();
    auto* unit = dynamic_cast<CQVXUnitObj*>(parent);
    if (HasComm()) {
        // While a query for the macro is outstanding its quality is pending down, and it cannot be
        // run until ReceiveBlock has set a new quality.
        if (GetQuality() <= QUALITY_PENDING_DOWN) {
            return Error(kErrNotFound, macro_text::kNotSynchronized);
        }
        // The unit notes the macro as its last one when the packet was accepted for sending and
        // the parent sits at index level 0.
        if (SendOwned(CreateSetPacket(cmd::kMacro, m_number), kSetPriority) && unit &&
            parent->GetIndexLevel() == 0) {
            unit->SetLastMacro(m_number, false);
        }
        return S_OK;
    }
    // The count is shared by all macros on the thread, so two macros that run each other reach the
    // limit and get an error instead of recursing without end.
    const NestingLevel level(t_macroNesting, CCOMQVXMacro::kMaxNesting);
    if (!level.Entered()) {
        return Error(kErrRange, macro_text::kNested);
    }
    RunLocally();
    if (unit && parent->GetIndexLevel() == 0) {
        unit->SetLastMacro(m_number, false);
    }
    return S_OK;
}

// Replays the commands as if they had arrived as packets: they enter at the top of the object
// tree, so a command can reach objects outside this macro's unit.
void CCOMQVXMacro::RunLocally() {
    CQVXBaseObj* root = this;
    while (root->GetParent() != nullptr) {
        root = root->GetParent();
    }
    const std::uint8_t deviceType = ObjectTypeToDeviceType(GetUnitModel());
    const auto deviceId = static_cast<std::uint8_t>(GetIndex(0));
    // Copies: a packet run may change the list (a macro that edits itself).
    std::vector<CQVXBinPacket> run;
    for (std::size_t i = 0; i < m_commands.GetCount(); ++i) {
        run.emplace_back(*m_commands.GetAt(i));
    }
    for (CQVXBinPacket& packet : run) {
        // A command may address "this device" instead of a fixed one. Type and id are replaced
        // separately, so a command with a fixed type and an open id keeps its type. The changes go
        // to the copies; the stored list stays portable.
        if (packet.GetDeviceType() == kDeviceThis) {
            packet.SetDeviceType(deviceType);
        }
        if (packet.GetDeviceId() == kDeviceThis) {
            packet.SetDeviceId(deviceId);
        }
        // Must be set before the packet is handed on: ReceivePacket and ReceiveBlock here raise no
        // change event and set no dirty mark for stored packets.
        packet.SetDirection(PacketDirection::Stored);
        root->ReceivePacketChildren(packet);
    }
}

// IQVXMacro

HRESULT CCOMQVXMacro::get_Name(BSTR* value) {
    return Get(value, [this] { return GetChildName(); });
}

// A longer name is cut to 16 characters without an error. Changed also marks the content for
// encoding, although the name lives in the record.
HRESULT CCOMQVXMacro::put_Name(const BSTR& value) {
    Guard guard(*this);
    if (channel_record::SetText(m_record.name,
                                sizeof m_record.name / sizeof(char16_t),
                                std::u16string_view(value).substr(0, kNameCharacters))) {
        SetDirty(true);
        Changed();
    }
    return S_OK;
}

HRESULT CCOMQVXMacro::get_MacroNo(short* value) {
    return Get(value, [this] { return static_cast<short>(m_number); });
}

HRESULT CCOMQVXMacro::get_CommandCount(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_commands.GetCount()); });
}

// An index outside 1 to 255 is an error, while a valid index with no command, or one that has no
// text form, gives S_FALSE and an empty string.
HRESULT CCOMQVXMacro::get_Command(short index, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    value->clear();
    if (!InRange(index)) {
        return Error(kErrRange, macro_text::kIndex);
    }
    const std::optional<std::u16string> text = TextOf(static_cast<std::size_t>(index) - 1);
    if (!text) {
        return S_FALSE;
    }
    *value = *text;
    return S_OK;
}

// Replaces an existing command and never extends the list: a position without text gives S_FALSE.
// Everything that can fail is checked before the old packet is removed, so a refused text leaves
// the macro as it was.
HRESULT CCOMQVXMacro::put_Command(short index, const BSTR& value) {
    Guard guard(*this);
    if (!InRange(index)) {
        return Error(kErrRange, macro_text::kIndex);
    }
    const auto position = static_cast<std::size_t>(index) - 1;
    const std::optional<std::u16string> old = TextOf(position);
    if (!old) {
        return S_FALSE;
    }
    // Writing back the same text is no edit, so the macro does not become dirty.
    if (*old == value) {
        return S_OK;
    }
    std::unique_ptr<CQVXBinPacket> packet = Compile(value, kMaxCommandText);
    if (!packet) {
        return Error(kErrRange, macro_text::kParse);
    }
    const std::size_t oldSize = macro_content::SpaceOf(*m_commands.GetAt(position));
    const std::size_t newSize = macro_content::SpaceOf(*packet);
    // The old command's space is free for the new one. With 100 used, an old size of 12 and a new
    // size of 20, the check is 88 + 20, and the used space becomes 108.
    if (!Fits(m_usedSpace - oldSize, newSize)) {
        return OutOfSpace();
    }
    m_commands.RemoveAt(position);
    m_commands.InsertAt(position, std::move(packet));
    m_usedSpace = m_usedSpace - oldSize + newSize;
    Changed();
    return S_OK;
}

HRESULT CCOMQVXMacro::AddCommand(const BSTR& command, short index) {
    Guard guard(*this);
    // An index of -1 asks for the end of the list: with 3 commands it becomes 4. It is capped at
    // 255, so a full list does not push it out of range here; InsertAt then decides.
    if (index == -1) {
        index = static_cast<short>(std::min(m_commands.GetCount() + 1, kMaxCommands));
    }
    if (!InRange(index)) {
        return S_FALSE;
    }
    std::unique_ptr<CQVXBinPacket> packet = Compile(command, kMaxAddText);
    if (!packet) {
        return Error(kErrRange, macro_text::kParse);
    }
    // Taken before the insert, because the packet is moved into the list and can't be measured
    // through this pointer afterwards.
    const std::size_t size = macro_content::SpaceOf(*packet);
    if (!Fits(m_usedSpace, size)) {
        return OutOfSpace();
    }
    if (!m_commands.InsertAt(static_cast<std::size_t>(index) - 1, std::move(packet))) {
        return Error(kErrNotFound, macro_text::kCannotAdd);
    }
    m_usedSpace += size;
    Changed();
    return S_OK;
}

HRESULT CCOMQVXMacro::RemoveCommand(short index) {
    Guard guard(*this);
    // InRange alone would let through an index past the last command, for which there is no packet
    // to measure.
    if (!InRange(index) || static_cast<std::size_t>(index) > m_commands.GetCount()) {
        return Error(kErrRange, macro_text::kIndex);
    }
    const auto position = static_cast<std::size_t>(index) - 1;
    // The size has to be read while the packet is still in the list.
    m_usedSpace -= macro_content::SpaceOf(*m_commands.GetAt(position));
    m_commands.RemoveAt(position);
    Changed();
    return S_OK;
}

HRESULT CCOMQVXMacro::Clear() {
    Guard guard(*this);
    m_commands.RemoveAll();
    m_usedSpace = 0;
    Changed();
    return S_OK;
}

// Opens recording and keeps the state that Commit and RollBack need. It is refused while the
// record is being fetched, since the arriving block would replace the list being edited.
HRESULT CCOMQVXMacro::BeginTrans() {
    Guard guard(*this);
    if (m_inTransaction) {
        return Error(kErrRange, macro_text::kInTransaction);
    }
    if (GetQuality() == QUALITY_PENDING_DOWN) {
        return Error(kErrRange, macro_text::kIncoming);
    }
    m_inTransaction = true;
    // The site's snapshot names macros as the excepted type, so TakeSnapshot below skips them.
    // This macro therefore takes its own snapshot separately, for RollBack.
    if (CQVXBaseObj* site = Site()) {
        site->TakeSnapshot(true, ID_QVXMacro);
    }
    CQVXBaseObj::TakeSnapshot(false, ID_QVXNone);
    return S_OK;
}

// Keeps the recorded commands but returns the rest of the site to its state before BeginTrans:
// recording let the changes through, and they belong in the macro, not in the site's settings.
HRESULT CCOMQVXMacro::Commit() {
    Guard guard(*this);
    if (!m_inTransaction) {
        return Error(kErrRange, macro_text::kNoTransaction);
    }
    // Cleared before the restore, so that packets passing from here on are no longer recorded.
    m_inTransaction = false;
    // SendProperty encodes the pending edits itself; without a connection that has to be done
    // here.
    if (HasComm()) {
        SendProperty(PRP_QVXMACRO);
    } else {
        WriteMacroContent();
    }
    if (CQVXBaseObj* site = Site()) {
        // Macros are excepted, so the new content survives. Nothing is asked to be sent, change
        // events are asked for, and the site is not to be marked dirty.
        site->RestoreSnapshot(false, true, ID_QVXMacro, true, false);
    }
    TellUnitDefined();
    return S_OK;
}

// Unlike Commit, this restores the macro's own snapshot as well, so the recorded commands are
// dropped along with the changes to the site.
HRESULT CCOMQVXMacro::RollBack() {
    Guard guard(*this);
    if (!m_inTransaction) {
        return Error(kErrRange, macro_text::kNoTransaction);
    }
    m_inTransaction = false;
    CQVXBaseObj::RestoreSnapshot(false, false, ID_QVXNone, true, false);
    if (CQVXBaseObj* site = Site()) {
        site->RestoreSnapshot(false, true, ID_QVXMacro, true, false);
    }
    if (GetParent() != nullptr && GetParent()->GetIndexLevel() == 0) {
        TellUnitDefined();
    }
    return S_OK;
}

HRESULT CCOMQVXMacro::get_Description(BSTR* value) {
    return Get(value, [this] { return AnsiToWide(m_description.data()); });
}

// Text over 255 characters is refused, not cut as a name is; the buffer holds 256 bytes with the
// end mark.
HRESULT CCOMQVXMacro::put_Description(const BSTR& value) {
    Guard guard(*this);
    if (value.size() > kMaxDescription) {
        return Error(kErrRange, macro_text::kDescription);
    }
    SetAnsiProperty(PRP_DESCRIPTION, m_description.data(), m_description.size(), value, true, true);
    return S_OK;
}

// Lets a client add up commands before writing them, without touching this macro. The used space
// goes in and comes out: with 40 passed in and a command of size 12 that fits, it returns 52. When
// the command does not fit, the total is left alone.
HRESULT CCOMQVXMacro::MacroSpace(LONG* usedSpace, const BSTR& command, VARIANT_BOOL* fits) {
    if (!usedSpace || !fits) {
        return E_POINTER;
    }
    Guard guard(*this);
    std::unique_ptr<CQVXBinPacket> packet = Compile(command, kMaxAddText);
    if (!packet) {
        return Error(kErrRange, macro_text::kInvalidCommand);
    }
    const std::size_t size = macro_content::SpaceOf(*packet);
    const std::size_t used = static_cast<std::size_t>(std::max<LONG>(*usedSpace, 0));
    *fits = com::ToVariantBool(Fits(used, size));
    if (*fits == VARIANT_TRUE) {
        *usedSpace += static_cast<LONG>(size);
    }
    return S_OK;
}

// CQVXBaseObj

void CCOMQVXMacro::TakeSnapshot(bool withChildren, eObjectType exceptType) {
    if (exceptType == ID_QVXMacro || exceptType == ID_QVXPreset) {
        return;
    }
    CQVXBaseObj::TakeSnapshot(withChildren, exceptType);
}

// Must skip the same types as TakeSnapshot; otherwise a restore of the site would touch a macro
// for which no matching snapshot was taken.
void CCOMQVXMacro::RestoreSnapshot(
    bool send, bool withChildren, eObjectType exceptType, bool fireDataChanged, bool setDirty) {
    if (exceptType == ID_QVXMacro || exceptType == ID_QVXPreset) {
        return;
    }
    CQVXBaseObj::RestoreSnapshot(send, withChildren, exceptType, fireDataChanged, setDirty);
}

bool CCOMQVXMacro::IsDataValid() {
    return IsValidMacroRecord(m_record);
}

void CCOMQVXMacro::SetDefaults() {
    InitMacroRecord(m_record);
    m_description.fill('\0');
    m_commands.RemoveAll();
    m_content.clear();
    m_usedSpace = 0;
    // List and bytes are both empty now, so there is nothing left to encode.
    m_writePending = false;
}

// Sends the pasted macro at once when the unit pushes its settings. The transfer flag has to be
// set before SendProperty, which uses it for that one packet and clears it; macro 1 goes without
// it.
void CCOMQVXMacro::Paste(int level, bool withChildren, eObjectType tag, bool send) {
    TQVXUnitControl::Paste(level, withChildren, tag, send);
    if (GetPushOnConnect()) {
        if (m_number != 1) {
            SetTransferFlag(true);
        }
        SendProperty(PRP_QVXMACRO);
    }
    TellUnitDefined();
}

void CCOMQVXMacro::LoadFromStore(int level,
                                 bool withChildren,
                                 mem::CMemObjCollection* store,
                                 bool convert,
                                 bool suppressDataChanged) {
    TQVXUnitControl::LoadFromStore(level, withChildren, store, convert, suppressDataChanged);
    if (GetPushOnConnect()) {
        SendProperty(PRP_QVXMACRO);
    }
    // Told whether or not the macro was sent, so the unit's record of which macros exist follows
    // the loaded content.
    TellUnitDefined();
}

// The quality turns to pending down only after the query was accepted for sending. A failed send
// leaves it unchanged, so the macro does not wait for an answer that can't come.
bool CCOMQVXMacro::QueryProperty(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_QVXMACRO ||
        !SendOwned(CreateBlockQueryPacket(static_cast<std::uint8_t>(m_number), grp_C, 1, 1),
                   kQueryPriority)) {
        return false;
    }
    SetQuality(QUALITY_PENDING_DOWN);
    return true;
}

// Macros take no part in the transfers of a connect: the unit's macro mask decides.
void CCOMQVXMacro::ReceiveComm(bool /*withChildren*/, bool /*critical*/) {}

void CCOMQVXMacro::SendComm(bool /*withChildren*/, bool /*critical*/) {}

bool CCOMQVXMacro::SendProperty(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_QVXMACRO) {
        return false;
    }
    // Encoding comes before the record is copied, because it also sets the word count that goes
    // out in front of the content.
    WriteMacroContent();
    sMacro wire = m_record;
    // The swap works in place, so it is done on a copy; m_record stays in the host's byte order.
    SwapMacroRecord(wire);
    // The block is the record followed directly by the encoded commands, the layout that
    // ReceiveBlock reads back.
    std::vector<std::uint8_t> block(sizeof wire + m_content.size());
    std::memcpy(block.data(), &wire, sizeof wire);
    std::copy(m_content.begin(), m_content.end(), block.begin() + sizeof wire);
    std::unique_ptr<CQVXBinPacket> packet =
        CreateBlockSetPacket(static_cast<std::uint8_t>(m_number),
                             grp_C,
                             1,
                             block.data(),
                             block.size(),
                             kPutGetChunkSize);
    if (!packet) {
        return false;
    }
    if (m_transfer && GetPushOnConnect()) {
        packet->SetFlags(packet->GetFlags() | kFlagTransfer);
    }
    m_transfer = false;
    packet->SetTimeout(kBlockTimeoutMs);
    // While a preset is being recorded the packet gets no owner and the quality stays as it is,
    // since the macro is not waiting for the device to answer.
    if (!IsRecordingPreset()) {
        packet->SetOwner(PacketOwner());
        SetQuality(QUALITY_PENDING_UP);
    }
    // A packet that could not be sent leaves the macro marked as in error, replacing the pending
    // state set above.
    if (!SendPacket(packet, kSetPriority)) {
        SetQuality(QUALITY_CURRENT_ERROR);
        return false;
    }
    return true;
}

// Takes packets for this group whose channel equals the macro number; others are reported as not
// handled. A new label updates the name field in place, without touching the commands.
bool CCOMQVXMacro::ReceivePacket(CQVXBinPacket& packet) {
    if (packet.GetGroup() != grp_C || packet.GetChannel() != m_number) {
        return false;
    }
    switch (packet.GetCommand()) {
        case cmd::kLabel: {
            const PacketApply applied =
                UpdateWideFieldFromPacket(packet, 1, kNameCharacters, m_record.name);
            if (applied.changed && packet.GetDirection() != PacketDirection::Stored) {
                FireDataChanged(PRP_NAME, 0);
                SetDirty(true);
            }
            return true;
        }
        case cmd::kPutGet:
            ReceiveBlock(packet);
            return true;
        default:
            return CQVXBaseObj::ReceivePacket(packet);
    }
}

// Takes in a whole macro record. The members are replaced only after the size and the record have
// been checked, so a bad block changes the quality but leaves the old commands in place.
void CCOMQVXMacro::ReceiveBlock(const CQVXBinPacket& packet) {
    const std::vector<std::uint8_t>& data = packet.GetRawData();
    // An empty block carries no record, so it is asked for again and the quality is left as it
    // was.
    if (data.empty()) {
        AskForRecordAgain(PRP_QVXMACRO);
        return;
    }
    RecordArrived();
    bool accepted = false;
    bool changed = false;
    if (data.size() >= sizeof(sMacro)) {
        sMacro record{};
        std::memcpy(&record, data.data(), sizeof record);
        SwapMacroRecord(record);
        // The count is usable only after the swap. It is bounded before it is used for sizes, and
        // a count of 0, an empty macro, is accepted without the record check.
        const std::size_t words = record.words;
        const bool valid =
            words <= macro_record::kMaxWords && (words == 0 || IsValidMacroRecord(record));
        if (!valid) {
            GetIdentityText(macro_text::kInvalidRecord, packet.GetDeviceId(), m_number, grp_C, 0);
        } else if (data.size() >= sizeof(sMacro) + 4 * words) {
            const auto content = data.begin() + sizeof(sMacro);
            const std::vector<std::uint8_t> received(content, content + 4 * words);
            // Compared before the members are overwritten, so that receiving the same macro again
            // raises no event and does not mark it dirty.
            changed = std::memcmp(&record, &m_record, sizeof record) != 0 || received != m_content;
            m_record = record;
            m_content = received;
            ReadMacroContent();
            TellUnitDefined();
            accepted = true;
        }
    }
    SetQuality(accepted ? GetConnectedQuality() : QUALITY_CURRENT_ERROR);
    if (changed && packet.GetDirection() != PacketDirection::Stored) {
        FireDataChanged(PRP_ALL, 0);
        SetDirty(true);
    }
}

void CCOMQVXMacro::SetTransferFlag(bool transfer) {
    m_transfer = transfer;
}

// The macro's number is its own index in the unit. At another index level, or with an index
// outside 1 to 255, the previous number is kept.
void CCOMQVXMacro::OnAddressChanged() {
    TQVXUnitControl::OnAddressChanged();
    if (GetIndexLevel() == 1 && GetOwnIndex() >= 1 && GetOwnIndex() <= kMaxCommands) {
        m_number = static_cast<std::int32_t>(GetOwnIndex());
    }
}

void CCOMQVXMacro::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXMacro;
}

// Saves or loads the record, a 16-bit content length, the content and the description, in that
// order. Both directions share the calls, so a change of order changes the stored layout.
int CCOMQVXMacro::Serialize(SerialDirection direction,
                            SerialTarget target,
                            std::uint8_t* buffer,
                            std::size_t size) {
    // Pending edits must be in the bytes before they are written, or the old commands would be
    // saved.
    if (direction != SerialDirection::Load) {
        WriteMacroContent();
    }
    QVXSerialize serializer(direction, target, buffer, size);
    // Loading goes into local copies, and the members are assigned at the end. A buffer that is
    // too short or a length that is too large thus leaves the macro unchanged.
    sMacro record = m_record;
    auto length = static_cast<std::uint16_t>(m_content.size());
    if (serializer.SerializeBlock(true, false, &record, sizeof record) < 0 ||
        serializer.SerializeShortField(true, false, length) < 0 ||
        length > macro_record::kMaxContent) {
        return QVXSerialize::kErrorBufferSize;
    }
    std::vector<std::uint8_t> content = m_content;
    // When loading, the length now holds the value read, and this makes room for it. When saving
    // it is already the size of the content.
    content.resize(length);
    std::array<char, 256> description = m_description;
    if ((length > 0 && serializer.SerializeBlock(true, false, content.data(), length) < 0) ||
        serializer.SerializeStringField(true, false, description.data(), description.size()) < 0) {
        return QVXSerialize::kErrorBufferSize;
    }
    if (direction == SerialDirection::Load) {
        m_record = record;
        m_content = std::move(content);
        m_description = description;
        ReadMacroContent();
    }
    return serializer.GetCount();
}

// Sets the mark that makes ReadMacroContent decode the older layout. ImportFromOld has to follow,
// as it uses the mark and clears it.
std::unique_ptr<CQfsBase> CCOMQVXMacro::CreateImporter(const mem::CMemObj& record) {
    m_imported = true;
    return qfs::ReadOlder<CQfsConvertMacro>(record);
}

void CCOMQVXMacro::ImportFromOld(CQfsBase& importer) {
    const auto* older = dynamic_cast<const CQfsConvertMacro*>(&importer);
    if (older == nullptr) {
        m_imported = false;
        return;
    }
    const std::span<const std::uint8_t> content = older->Content();
    // The older bytes are decoded while m_imported is still set. The list then holds the commands,
    // and the bytes are replaced at the next encoding.
    m_content.assign(content.begin(), content.end());
    m_record.words = static_cast<std::uint16_t>((m_content.size() + 3) / 4);
    ReadMacroContent();
    m_imported = false;
    // Kept from now on in today's packet layout.
    m_writePending = true;
    // An empty name or description leaves the present one alone.
    if (const std::string name = older->Name(); !name.empty()) {
        put_Name(BSTR(AnsiToWide(name)));
    }
    if (const std::string description = older->Description(); !description.empty()) {
        put_Description(BSTR(AnsiToWide(description)));
    }
}

// Helpers

std::unique_ptr<CQVXBinPacket> CCOMQVXMacro::Compile(std::u16string_view text,
                                                     std::size_t maxLength) {
    CQVXTextPacket parsed;
    auto packet = std::make_unique<CQVXBinPacket>();
    if (!parsed.Parse(WideToAnsi(text.substr(0, maxLength))) || !parsed.ToBinPacket(packet.get())) {
        return nullptr;
    }
    return packet;
}

// The absence of a packet, a failed conversion and an empty text all give no value, which
// get_Command and put_Command report as S_FALSE.
std::optional<std::u16string> CCOMQVXMacro::TextOf(std::size_t position) const {
    const CQVXBinPacket* packet = m_commands.GetAt(position);
    CQVXTextPacket text;
    if (packet == nullptr || !text.FromBinPacket(packet, true) || text.Format().empty()) {
        return std::nullopt;
    }
    return AnsiToWide(text.Format());
}

HRESULT CCOMQVXMacro::OutOfSpace() {
    // The line named is the one after the last command: 11 for a list of 10.
    return Error(kErrNotFound,
                 u"Out of Macro Storage Space, Line: [" +
                     AnsiToWide(std::to_string(m_commands.GetCount() + 1)) +
                     u"]\nRemaining command lines will be lost.");
}

// Every edit has to end here; without the pending mark, WriteMacroContent would keep the old bytes
// and the edit would not be saved or sent.
void CCOMQVXMacro::Changed() {
    SetDirty(true);
    m_writePending = true;
}

void CCOMQVXMacro::WriteMacroContent() {
    if (!m_writePending) {
        return;
    }
    m_writePending = false;
    m_content = macro_content::Encode(m_commands, macro_record::kMaxContent);
    // Rounded up to whole words: 12 bytes give 3, and 13 would give 4.
    m_record.words = static_cast<std::uint16_t>((m_content.size() + 3) / 4);
}

// Replaces the list with what the bytes hold. A word count of 0 or above the limit leaves an empty
// list with no space used.
void CCOMQVXMacro::ReadMacroContent() {
    m_commands.RemoveAll();
    m_usedSpace = 0;
    if (m_record.words < 1 || m_record.words > macro_record::kMaxWords) {
        return;
    }
    m_usedSpace = macro_content::Decode(m_content, m_imported, m_commands);
    if (m_imported) {
        for (std::size_t i = 0; i < m_commands.GetCount(); ++i) {
            // Older packets are adapted after decoding, so the rest of the code meets one form of
            // packet.
            macro_content::NormalizeOlderPacket(*m_commands.GetAt(i));
        }
    }
}

// Does nothing when the parent is not a unit. IsDefined may encode pending edits on the way.
void CCOMQVXMacro::TellUnitDefined() {
    if (auto* unit = dynamic_cast<CQVXUnitObj*>(GetParent())) {
        unit->SetMacroExists(m_number, IsDefined());
    }
}

// The site is looked for exactly two levels up. A macro placed elsewhere gets null, and its
// transactions then leave out the site's snapshot and restore.
CQVXBaseObj* CCOMQVXMacro::Site() {
    CQVXBaseObj* unit = GetParent();
    CQVXBaseObj* site = unit ? unit->GetParent() : nullptr;
    return site && site->GetTypeID() == ID_QVXSite ? site : nullptr;
}
