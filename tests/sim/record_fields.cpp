/*
 * Maps a channel command and a record group to a byte range in the channel's record, and reads or
 * writes that range in network byte order. SlotOf picks the range from small constant tables; the
 * slot and name accessors then take it together with the record bytes. No state is held here: the
 * record belongs to the caller and keeps its length. Each accessor checks the range first, so a
 * short record gives no value, false or an empty name.
 */
#include "tests/sim/record_fields.h"

#include <algorithm>

#include "service/store/byte_order.h"
#include "tests/sim/command_traits.h"
#include "tests/sim/record_defaults.h"

namespace sim {

namespace {

struct HeadField {
    std::uint16_t command;
    RecordSlot slot;
};

// The head of every audio channel record: size, name, mute, gain, maximum, minimum.
constexpr HeadField kHeadFields[] = {
    {cmd::kMute, {38, 1}},
    {cmd::kGain, {39, 2}},
    {cmd::kMax, {41, 2}},
    {cmd::kMin, {43, 2}},
};

// SlotOf gives number slots only to groups listed here, so a group added must share the head
// layout in bytes 38 to 44.
constexpr std::uint8_t kHeadGroups[] = {kGroupOutput,
                                        kGroupMic,
                                        kGroupProcBlock,
                                        kGroupLineInput,
                                        kGroupFader,
                                        kGroupTelcoTx,
                                        kGroupTelcoRx};

// Channels whose record starts with a name but has no audio head.
constexpr std::uint8_t kNamedGroups[] = {kGroupGating, kGroupBusRef, kGroupVirtualRef};

// Covers bytes 4 to 37 and so ends right before the mute byte at 38.
constexpr RecordSlot kNameSlot{4, kNameBytes};
// An expansion-bus channel names its side going to the bus after the one coming from it.
constexpr RecordSlot kToBusName{4 + kNameBytes, kNameBytes};

bool Contains(const auto& list, std::uint8_t group) {
    return std::find(std::begin(list), std::end(list), group) != std::end(list);
}

// The end may equal the record size: the minimum at 43 takes two bytes and just fits a 45-byte
// fader record.
bool Fits(const std::vector<std::uint8_t>& record, RecordSlot slot) {
    return slot.offset + slot.size <= record.size();
}

}  // namespace

// Gives none for kMinMax although IsRecordBacked accepts it, because that command spans two slots;
// ask for kMax and kMin instead.
std::optional<RecordSlot> SlotOf(std::uint16_t command, std::uint8_t group, std::int16_t side) {
    if (command == cmd::kLabel) {
        if (group == kGroupBusAudio) {
            return side == 1 ? kToBusName : kNameSlot;
        }
        if (Contains(kHeadGroups, group) || Contains(kNamedGroups, group)) {
            return kNameSlot;
        }
        return std::nullopt;
    }
    if (!Contains(kHeadGroups, group)) {
        return std::nullopt;
    }
    for (const HeadField& field : kHeadFields) {
        if (field.command == command) {
            return field.slot;
        }
    }
    return std::nullopt;
}

bool IsRecordBacked(std::uint16_t command) {
    return command == cmd::kLabel || command == cmd::kMinMax ||
           std::any_of(std::begin(kHeadFields), std::end(kHeadFields), [command](const auto& f) {
               return f.command == command;
           });
}

std::optional<std::int16_t> ReadSlot(const std::vector<std::uint8_t>& record, RecordSlot slot) {
    if (!Fits(record, slot)) {
        return std::nullopt;
    }
    const std::uint8_t* at = record.data() + slot.offset;
    // One byte is read unsigned, so 0xFF gives 255; two bytes are taken as signed, so 0xFB50 gives
    // -1200.
    return slot.size == 1 ? std::int16_t{*at} : static_cast<std::int16_t>(byte_order::LoadBe16(at));
}

bool WriteSlot(std::vector<std::uint8_t>& record, RecordSlot slot, std::int16_t value) {
    if (!Fits(record, slot)) {
        return false;
    }
    std::uint8_t* at = record.data() + slot.offset;
    if (slot.size == 1) {
        *at = static_cast<std::uint8_t>(value);
    } else {
        byte_order::StoreBe16(at, static_cast<std::uint16_t>(value));
    }
    return true;
}

bool WriteName(std::vector<std::uint8_t>& record,
               RecordSlot slot,
               const std::vector<std::uint32_t>& nameWords) {
    if (!Fits(record, slot)) {
        return false;
    }
    std::uint8_t* at = record.data() + slot.offset;
    // Clearing the whole field first keeps the tail of a longer old name from showing. At most
    // eight words follow, since 4 * 8 + 4 is beyond 34; further words are ignored.
    std::fill_n(at, slot.size, 0);
    // Everything but the terminator, which stays zero.
    for (std::size_t i = 0; i < nameWords.size() && 4 * i + 4 < slot.size; ++i) {
        byte_order::StoreBe32(at + 4 * i, nameWords[i]);
    }
    return true;
}

std::vector<std::uint32_t> ReadName(const std::vector<std::uint8_t>& record, RecordSlot slot) {
    std::vector<std::uint32_t> words;
    if (!Fits(record, slot)) {
        return words;
    }
    // For offset 4 the words start at 4, 8 and so on up to 32, which makes eight; the two
    // terminator bytes are left out.
    for (std::size_t at = slot.offset; at + 4 < slot.offset + slot.size; at += 4) {
        words.push_back(byte_order::LoadBe32(record.data() + at));
    }
    return words;
}

}  // namespace sim
