/*
 * Keeps a unit's phone book as a fixed table whose first m_count slots are in use, and keeps the
 * unit's copy in step with it. Adding or deleting an entry changes the table first and then sends
 * a single command, whereas UpdateEntry sends the whole book as one block. Packets from the unit
 * run through the same local add and delete helpers, but send nothing back; a received block
 * replaces the table entirely. The client members that change the book take the object's lock, and
 * check their arguments before touching the table.
 */
#include "service/objects/phone_book.h"

#include <algorithm>
#include <cstring>

#include "platform/text/code_page.h"
#include "service/codec/command_numbers.h"
#include "service/store/object_record.h"
#include "service/store/serialize.h"

namespace {

constexpr HRESULT kErrSkippedBlank = MakeHresult(0x80040301u);
constexpr HRESULT kErrNameTooLong = MakeHresult(0x80040302u);
constexpr HRESULT kErrNumberTooLong = MakeHresult(0x80040303u);
// Shares its value with kErrSpeedDialInUse, so a caller can tell the two apart only by the text or
// by the member called.
constexpr HRESULT kErrAddDtmf = MakeHresult(0x80040304u);
constexpr HRESULT kErrSpeedDialInUse = MakeHresult(0x80040304u);
constexpr HRESULT kErrNameInUse = MakeHresult(0x80040305u);
constexpr HRESULT kErrUnableToAdd = MakeHresult(0x80040306u);

constexpr std::u16string_view kEntryNameTooLong = u"Name too long.";
constexpr std::u16string_view kNumberTooLong = u"Number too long.";
constexpr std::u16string_view kDtmf = u"DTMF Values must be 0-9, #, *, or comma.";

// Names a lookup compares at most.
constexpr std::size_t kLookupCharacters = 31;
// Argument words of PHONEBOOKADD: the number from word 1, the name from word 12.
constexpr std::size_t kAddNumberArg = 1;
// The number has words 1 to 11 to itself, which is 44 bytes, before the name begins.
constexpr std::size_t kAddNameArg = 12;
// A block of at most this many bytes empties the book.
constexpr std::size_t kEmptyBlockLimit = 31;

using phone_book_record::kEntries;

sPhoneBookEntry MakeEntry(std::uint8_t speedDial,
                          std::u16string_view name,
                          std::string_view number) {
    // Zeroed first, so that text shorter than its field is followed by terminators. Longer text is
    // cut at the limit.
    sPhoneBookEntry entry{};
    std::copy_n(
        name.begin(), std::min(name.size(), phone_book_record::kNameCharacters), entry.name);
    std::copy_n(number.begin(),
                std::min(number.size(), phone_book_record::kNumberCharacters),
                entry.number);
    entry.speedDial = speedDial;
    return entry;
}

}  // namespace

CCOMQVXPhoneBook::CCOMQVXPhoneBook() {
    SetGroup(grp_B);
}

HRESULT CCOMQVXPhoneBook::GetEntry(short index,
                                   const std::function<void(const sPhoneBookEntry&)>& read) {
    Guard guard(*this);
    // The index is checked against the table size, not the entries in use, so a free slot can be
    // read too. A slot freed by a deletion has been cleared and reads as blank.
    if (std::optional<RangeError> error =
            CheckRange(index, 1, static_cast<std::int32_t>(kEntries))) {
        return RangeFailure(*error);
    }
    read(m_table[static_cast<std::size_t>(index) - 1]);
    return S_OK;
}

HRESULT CCOMQVXPhoneBook::get_EntryNumber(short index, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    return GetEntry(index, [value](const sPhoneBookEntry& entry) {
        *value = BSTR(AnsiToWide(phone_book_record::NumberOf(entry)));
    });
}

HRESULT CCOMQVXPhoneBook::get_EntryName(short index, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    return GetEntry(index, [value](const sPhoneBookEntry& entry) {
        *value = BSTR(phone_book_record::NameOf(entry));
    });
}

HRESULT CCOMQVXPhoneBook::get_EntrySpeedDial(short index, short* value) {
    if (!value) {
        return E_POINTER;
    }
    return GetEntry(index, [value](const sPhoneBookEntry& entry) { *value = entry.speedDial; });
}

HRESULT CCOMQVXPhoneBook::get_EntryCount(short* value) {
    return Get(value, [this] { return static_cast<short>(m_count); });
}

HRESULT CCOMQVXPhoneBook::CheckEntry(std::int32_t speedDial,
                                     std::u16string_view name,
                                     std::u16string_view number,
                                     HRESULT dtmfCode) {
    // The checks run in the order speed dial, name, number, and the first that fails gives the
    // error. The caller supplies the code for a bad dial string, because AddEntry and UpdateEntry
    // report it differently.
    if (std::optional<RangeError> error =
            CheckRange(speedDial, 0, phone_book_record::kMaxSpeedDial)) {
        return RangeFailure(*error);
    }
    if (name.size() > phone_book_record::kNameCharacters) {
        return Error(kErrNameTooLong, kEntryNameTooLong);
    }
    if (number.size() > phone_book_record::kNumberCharacters) {
        return Error(kErrNumberTooLong, kNumberTooLong);
    }
    // An entry without a number is not valid: the unit's next block would end at it.
    if (number.empty() || !IsDialString(number)) {
        return Error(dtmfCode, kDtmf);
    }
    return S_OK;
}

HRESULT CCOMQVXPhoneBook::AddEntry(short speedDial, const BSTR& name, const BSTR& number) {
    Guard guard(*this);
    if (const HRESULT hr = CheckEntry(speedDial, name, number, kErrAddDtmf); FAILED(hr)) {
        return hr;
    }
    const std::string narrow = WideToAnsi(number);
    // The local add decides: a duplicate name or a full book is refused before anything goes to
    // the unit.
    if (!AddEntryLocal(MakeEntry(static_cast<std::uint8_t>(speedDial), name, narrow))) {
        return Error(kErrUnableToAdd, u"Unable to add phone book entry.");
    }
    SetDirty(true);
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kPhoneBookAdd, speedDial);
    packet->SetArgString(kAddNumberArg, narrow, phone_book_record::kNumberCharacters);
    packet->SetArgWideString(kAddNameArg, name, phone_book_record::kNameCharacters);
    SendOwned(std::move(packet), kSetPriority);
    return S_OK;
}

HRESULT CCOMQVXPhoneBook::DeleteEntry(const BSTR& name) {
    Guard guard(*this);
    if (name.empty()) {
        return Error(kErrRange, u"Must specify name.");
    }
    // Only a real removal marks the object dirty, but the command below is sent either way, so a
    // name unknown here is still deleted on the unit.
    if (DeleteEntryLocal(name)) {
        SetDirty(true);
    }
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kPhoneBookDel, 0);
    packet->SetArgWideString(0, name, phone_book_record::kNameCharacters);
    SendOwned(std::move(packet), kSetPriority);
    return S_OK;
}

HRESULT CCOMQVXPhoneBook::get_NumberByName(const BSTR& name, BSTR* value) {
    return Get(value, [this, &name] {
        // The wanted name is cut to 31 characters, the most that a lookup compares, so longer
        // input can still match.
        const std::u16string_view wanted = std::u16string_view(name).substr(0, kLookupCharacters);
        for (std::size_t i = 0; i < m_count; ++i) {
            if (phone_book_record::SameName(phone_book_record::NameOf(m_table[i]), wanted)) {
                return BSTR(AnsiToWide(phone_book_record::NumberOf(m_table[i])));
            }
        }
        return BSTR();
    });
}

HRESULT CCOMQVXPhoneBook::get_NumberBySpeedDial(short speedDial, BSTR* value) {
    return Get(value, [this, speedDial] {
        for (std::size_t i = 0; i < m_count; ++i) {
            if (m_table[i].speedDial == speedDial) {
                return BSTR(AnsiToWide(phone_book_record::NumberOf(m_table[i])));
            }
        }
        return BSTR();
    });
}

HRESULT CCOMQVXPhoneBook::UpdateEntry(short index,
                                      short speedDial,
                                      const BSTR& name,
                                      const BSTR& number) {
    Guard guard(*this);
    if (std::optional<RangeError> error =
            CheckRange(index, 1, static_cast<std::int32_t>(kEntries))) {
        return RangeFailure(*error);
    }
    const auto at = static_cast<std::size_t>(index) - 1;
    // The first free slot may be filled, but no gap may be left: with 3 entries in use, index 4
    // appends and index 5 is refused.
    if (at > m_count) {
        return Error(kErrSkippedBlank, u"Skipped Blank Entry");
    }
    if (const HRESULT hr = CheckEntry(speedDial, name, number, kErrNumberTooLong); FAILED(hr)) {
        return hr;
    }
    // The entry being replaced is passed over, so it may keep its own name and speed dial. Speed
    // dial 0 may be shared by several entries.
    for (std::size_t i = 0; i < m_count; ++i) {
        if (i == at) {
            continue;
        }
        if (speedDial != 0 && m_table[i].speedDial == speedDial) {
            return Error(kErrSpeedDialInUse, u"Speed Dial is in use for another entry.");
        }
        if (phone_book_record::SameName(phone_book_record::NameOf(m_table[i]), name)) {
            return Error(kErrNameInUse, u"Name is in use for another entry.");
        }
    }
    m_table[at] = MakeEntry(static_cast<std::uint8_t>(speedDial), name, WideToAnsi(number));
    // Grows only when the first free slot was filled: with 3 in use, index 4 gives max(3, 4) = 4,
    // while index 2 leaves 3.
    m_count = std::max(m_count, at + 1);
    SetDirty(true);
    SendProperty(PRP_ALL);
    // Callers take S_FALSE as success.
    return S_FALSE;
}

// The duplicate name is looked for first, so that a refusal on that ground has removed nothing.
bool CCOMQVXPhoneBook::AddEntryLocal(const sPhoneBookEntry& entry) {
    const std::u16string_view name = phone_book_record::NameOf(entry);
    for (std::size_t i = 0; i < m_count; ++i) {
        if (phone_book_record::SameName(phone_book_record::NameOf(m_table[i]), name)) {
            return false;
        }
    }
    // An entry with the same speed dial makes way for the new one. This comes before the test for
    // a full book: with 20 entries in use, taking over a speed dial frees a slot and the add
    // succeeds.
    if (entry.speedDial != 0) {
        for (std::size_t i = 0; i < m_count; ++i) {
            if (m_table[i].speedDial == entry.speedDial) {
                std::copy(m_table.begin() + static_cast<long>(i) + 1,
                          m_table.begin() + static_cast<long>(m_count),
                          m_table.begin() + static_cast<long>(i));
                // After the shift the last used slot still holds a copy of its entry, so it is
                // cleared as the count drops.
                m_table[--m_count] = {};
                break;
            }
        }
    }
    if (m_count == kEntries) {
        return false;
    }
    // Finds the first entry that the new name sorts before. With Ann, Bob and Dan stored, Cy stops
    // at position 2, Dan moves to 3 and the count becomes 4.
    std::size_t at = 0;
    while (at < m_count &&
           !phone_book_record::NameBefore(name, phone_book_record::NameOf(m_table[at]))) {
        ++at;
    }
    // The ranges overlap towards the end, so the copy must run backward or it would overwrite
    // entries not yet moved.
    std::copy_backward(m_table.begin() + static_cast<long>(at),
                       m_table.begin() + static_cast<long>(m_count),
                       m_table.begin() + static_cast<long>(m_count) + 1);
    m_table[at] = entry;
    ++m_count;
    return true;
}

bool CCOMQVXPhoneBook::DeleteEntryLocal(std::u16string_view name) {
    for (std::size_t i = 0; i < m_count; ++i) {
        if (phone_book_record::SameName(phone_book_record::NameOf(m_table[i]), name)) {
            std::copy(m_table.begin() + static_cast<long>(i) + 1,
                      m_table.begin() + static_cast<long>(m_count),
                      m_table.begin() + static_cast<long>(i));
            m_table[--m_count] = {};
            return true;
        }
    }
    return false;
}

bool CCOMQVXPhoneBook::IsDataValid() {
    // Only slots in use are tested, so an empty book is valid.
    return std::all_of(
        m_table.begin(), m_table.begin() + static_cast<long>(m_count), IsValidPhoneBookEntry);
}

void CCOMQVXPhoneBook::SetDefaults() {
    m_table = {};
    m_count = 0;
}

bool CCOMQVXPhoneBook::QueryProperty(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_ALL ||
        !SendOwned(CreateBlockQueryPacket(0, grp_B, 1, 1), kQueryPriority)) {
        return false;
    }
    SetQuality(QUALITY_PENDING_DOWN);
    return true;
}

bool CCOMQVXPhoneBook::SendProperty(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_ALL) {
        return false;
    }
    // The block has at least 4 bytes even with no entries, and the vector starts zeroed, which
    // makes the empty book 4 zero bytes.
    std::vector<std::uint8_t> block(std::max<std::size_t>(m_count * sizeof(sPhoneBookEntry), 4));
    for (std::size_t i = 0; i < m_count; ++i) {
        // The byte order is changed in a copy; the table itself stays in host order.
        sPhoneBookEntry entry = m_table[i];
        SwapPhoneBookRecord(entry);
        std::memcpy(block.data() + i * sizeof entry, &entry, sizeof entry);
    }
    if (!SendOwned(CreateBlockSetPacket(0, grp_B, 1, block.data(), block.size(), kPutGetChunkSize),
                   kSetPriority)) {
        return false;
    }
    SetQuality(QUALITY_PENDING_UP);
    return true;
}

bool CCOMQVXPhoneBook::ReceivePacket(CQVXBinPacket& packet) {
    bool changed = false;
    switch (packet.GetCommand()) {
        case cmd::kPutGet:
            if (packet.GetGroup() != grp_B || packet.GetChannel() != 0) {
                return CQVXBaseObj::ReceivePacket(packet);
            }
            ReceiveBook(packet);
            return true;
        case cmd::kPhoneBookAdd: {
            const sPhoneBookEntry entry =
                MakeEntry(static_cast<std::uint8_t>(packet.GetValue()),
                          packet.GetArgWideString(kAddNameArg, phone_book_record::kNameCharacters),
                          packet.GetArgString(kAddNumberArg, phone_book_record::kNumberCharacters));
            // An entry the book may not hold is ignored, as a block ignores it.
            changed = IsValidPhoneBookEntry(entry) && AddEntryLocal(entry);
            break;
        }
        case cmd::kPhoneBookDel:
            changed =
                DeleteEntryLocal(packet.GetArgWideString(0, phone_book_record::kNameCharacters));
            break;
        default:
            return CQVXBaseObj::ReceivePacket(packet);
    }
    // A refused add or a delete that found nothing is still a handled packet, but it raises no
    // event and does not mark the book dirty.
    if (changed) {
        FireDataChanged(PRP_ALL, 0);
        SetDirty(true);
    }
    return true;
}

void CCOMQVXPhoneBook::ReceiveBook(const CQVXBinPacket& packet) {
    const std::vector<std::uint8_t>& data = packet.GetRawData();
    // A block without data leaves the stored book as it is; the record is asked for again and the
    // quality shows the error.
    if (data.empty()) {
        AskForRecordAgain();
        SetQuality(QUALITY_CURRENT_ERROR);
        return;
    }
    RecordArrived();
    m_table = {};
    m_count = 0;
    // The 4 zero bytes that SendProperty sends for an empty book come back this way, with a
    // current quality and no entries.
    if (data.size() <= kEmptyBlockLimit) {
        SetQuality(QUALITY_CURRENT);
        return;
    }
    // Reads whole entries only; bytes left over at the end are ignored, as is whatever follows the
    // 20th entry.
    for (std::size_t at = 0; at + sizeof(sPhoneBookEntry) <= data.size() && m_count < kEntries;
         at += sizeof(sPhoneBookEntry)) {
        sPhoneBookEntry entry;
        std::memcpy(&entry, data.data() + at, sizeof entry);
        SwapPhoneBookRecord(entry);
        // The terminators are forced, because received text may fill its whole field and the
        // validity check below reads it.
        entry.name[phone_book_record::kNameCharacters] = 0;
        entry.number[phone_book_record::kNumberCharacters] = 0;
        // The first entry that is not valid ends the book; those before it are kept.
        if (!IsValidPhoneBookEntry(entry)) {
            break;
        }
        m_table[m_count++] = entry;
    }
    // A block long enough to hold entries but without a valid first one counts as an error, unlike
    // the short block above.
    SetQuality(m_count > 0 ? QUALITY_CURRENT : QUALITY_CURRENT_ERROR);
}

void CCOMQVXPhoneBook::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXPhoneBook;
}

// The unit keeps the book as channel 0 of the group, whatever the object's own index.
CQVXBaseObj::RecordPlace CCOMQVXPhoneBook::RecordMissingPlace() const {
    RecordPlace place = CQVXBaseObj::RecordMissingPlace();
    place.channel = 0;
    return place;
}

int CCOMQVXPhoneBook::Serialize(SerialDirection direction,
                                SerialTarget target,
                                std::uint8_t* buffer,
                                std::size_t size) {
    QVXSerialize serializer(direction, target, buffer, size);
    auto count = static_cast<std::uint32_t>(m_count);
    // The whole table is stored, free slots included, followed by the count in 32 bits. The size
    // is thus the same for any number of entries.
    if (serializer.SerializeBlock(true, false, m_table.data(), sizeof m_table) < 0 ||
        serializer.SerializeLongField(true, false, count) < 0) {
        return QVXSerialize::kErrorBufferSize;
    }
    if (direction == SerialDirection::Load) {
        // A stored count above the table size is cut to 20, so that loops over the entries in use
        // stay inside the table.
        m_count = std::min<std::size_t>(count, kEntries);
    }
    return serializer.GetCount();
}
