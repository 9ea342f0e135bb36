/*
 * Gives the phone book and the telephone channels their defaults, checks and stored form. The
 * receive channel keeps the service's record and three ringer values side by side; its stored form
 * is shorter, dropping what follows the shared bytes and adding the ringer values. Its size field
 * always has to be read with that shorter form in mind.
 */
#include "conversion/settings/telephone.h"

#include <cstring>

#include "conversion/settings/record_label.h"
#include "conversion/settings/text_rules.h"
#include "service/records/text_field.h"

namespace Settings {

namespace {

// The shared bytes start after the 32-bit size, which is copied on its own.
constexpr std::size_t kSharedOffset = sizeof(std::uint32_t);
constexpr std::uint8_t kErasedByte = 0xFF;
constexpr std::uint8_t kMaxRingCadence = 1;
constexpr std::uint8_t kMaxRingOnTime = 7;
constexpr std::uint8_t kMaxRingOffTime = 8;

}  // namespace

bool CPhonebookEntry::IsValid() const {
    const std::string_view number = phone_book_record::NumberOf(Record);
    const bool erased = static_cast<std::uint8_t>(Record.number[0]) == kErasedByte &&
                        static_cast<std::uint8_t>(Record.number[1]) == kErasedByte;
    // The test for an empty number is needed because IsPhoneNumber accepts empty text.
    return !number.empty() && !erased && IsPhoneNumber(number) &&
           Record.speedDial <= phone_book_record::kMaxSpeedDial;
}

void CTelcoRx::SetDefaults() {
    InitTelcoRxRecord(Record);
    Record.head.size = kRecordSize;
    RingCadence = 0;
    RingOnTime = 0;
    RingOffTime = 0;
}

bool CTelcoRx::IsValid() const {
    // The service's table tests the size against its own, longer record.
    sTelcoRx ranges = Record;
    // Changed in the copy, so Record keeps its 136 while the table sees the size it expects; the
    // stored size is tested separately below.
    ranges.head.size = sizeof(sTelcoRx);
    return IsPhoneNumber(unit_settings::FieldText(Record.lastNumber)) &&
           IsPhoneNumber(unit_settings::FieldText(Record.localNumber)) &&
           Record.head.size >= kRecordSize &&
           record::IsValid(telco_rx_record::kLayout, record::AsBytes(ranges)) &&
           channel_record::HasOrderedLimits(Record.head) && HasValidLabel(Record) &&
           RingCadence <= kMaxRingCadence && RingOnTime <= kMaxRingOnTime &&
           RingOffTime <= kMaxRingOffTime;
}

// Size takes bytes 0-3, the 129 shared bytes 4-132, and the ringer values 133-135, which makes
// 136.
void CTelcoRx::ToRecord(fw::_STelcoRx& record) const {
    record.size = Record.head.size;
    std::memcpy(
        record.shared, record::AsBytes(Record).data() + kSharedOffset, sizeof record.shared);
    record.ringCadence = RingCadence;
    record.ringOnTime = RingOnTime;
    record.ringOffTime = RingOffTime;
}

void CTelcoRx::FromRecord(const fw::_STelcoRx& record) {
    // Clears the caller id and whatever follows it, which the stored form does not hold and which
    // would otherwise keep old values.
    Record = sTelcoRx{};
    Record.head.size = record.size;
    std::memcpy(
        record::AsBytes(Record).data() + kSharedOffset, record.shared, sizeof record.shared);
    RingCadence = record.ringCadence;
    RingOnTime = record.ringOnTime;
    RingOffTime = record.ringOffTime;
}

bool CTransmitChannel::IsValid() const {
    return IsValidTelcoTxRecord(Record) && HasValidLabel(Record);
}

void CTransmitChannel::LoadDefaults(std::u16string_view label) {
    // The record is initialised first, as doing so after SetLabel could overwrite the label.
    InitTelcoTxRecord(Record);
    SetLabel(Record, label);
}

}  // namespace Settings
