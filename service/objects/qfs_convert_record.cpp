/*
 * Moves values from an older record into the object's stored image in two steps. Reading by the
 * field map fills an image that the base class holds, and applying then walks the copy table,
 * taking each value from that image. So the read has to come first. The derived class's rules run
 * last, over bytes the copies have already written. Each store checks its own target, so a short
 * record gets the values that fit it.
 */
#include "service/objects/qfs_convert_record.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text/code_page.h"
#include "service/records/channel_record.h"

namespace {

constexpr std::size_t kOldNameBytes = 21;
constexpr std::size_t kWideNameBytes = channel_record::kTextCapacity * sizeof(char16_t);
constexpr std::size_t kDialCharacters = 44;

// Testing `at` first keeps the subtraction from wrapping below zero. In a 100-byte record, 4 bytes
// at 98 fail because only 2 remain.
bool Fits(std::span<std::uint8_t> record, std::size_t at, std::size_t size) {
    return at <= record.size() && size <= record.size() - at;
}

}  // namespace

int CQfsConvertRecord::ConvertFromBuffer(const std::uint8_t* data, std::size_t length) {
    return ReadFields(m_map.fields, data, length);
}

// The rules must follow the copies, since they may rework a value just copied. Skipped copies do
// not change the result, which is true in any case.
bool CQfsConvertRecord::ApplyTo(std::span<std::uint8_t> record) {
    CopyAll(m_map.copies, record);
    ApplyRules(record);
    return true;
}

void CQfsConvertRecord::CopyAll(std::span<const OldCopy> copies,
                                std::span<std::uint8_t> record) const {
    for (const OldCopy& copy : copies) {
        Copy(copy, record);
    }
}

void CQfsConvertRecord::Put(std::span<std::uint8_t> record, std::size_t at, std::uint8_t value) {
    if (Fits(record, at, 1)) {
        record[at] = value;
    }
}

void CQfsConvertRecord::Put16(std::span<std::uint8_t> record, std::size_t at, std::uint16_t value) {
    if (Fits(record, at, sizeof(value))) {
        std::memcpy(record.data() + at, &value, sizeof(value));
    }
}

void CQfsConvertRecord::Copy(const OldCopy& copy, std::span<std::uint8_t> record) const {
    switch (copy.kind) {
        case OldCopyKind::Byte:
            Put(record, copy.to, Byte(copy.from));
            break;
        case OldCopyKind::Bytes:
            if (Fits(record, copy.to, copy.size)) {
                for (std::size_t i = 0; i < copy.size; ++i) {
                    record[copy.to + i] = Byte(copy.from + i);
                }
            }
            break;
        case OldCopyKind::Word:
            Put16(record, copy.to, Word(copy.from));
            break;
        case OldCopyKind::Long:
            if (Fits(record, copy.to, sizeof(std::uint32_t))) {
                // Joined from two 16-bit words, the low one first: 0x5678 then 0x1234 gives
                // 0x12345678.
                const std::uint32_t value =
                    Word(copy.from) | (std::uint32_t{Word(copy.from + 2)} << 16);
                std::memcpy(record.data() + copy.to, &value, sizeof(value));
            }
            break;
        case OldCopyKind::Name:
            if (Fits(record, copy.to, kWideNameBytes)) {
                // The text is widened before it is cut, so the limit counts wide characters and
                // not the narrow bytes they came from.
                channel_record::SetText(record.data() + copy.to,
                                        channel_record::kTextCapacity,
                                        AnsiToWide(Text(copy.from, kOldNameBytes))
                                            .substr(0, channel_record::kNameCharacters));
            }
            break;
        case OldCopyKind::Dial:
            if (Fits(record, copy.to, kDialCharacters + 1)) {
                const std::string dial = Text(copy.from, kDialCharacters);
                // The whole field is cleared first, so a shorter number leaves no old digits
                // behind it and the 45th byte stays zero.
                std::fill_n(record.data() + copy.to, kDialCharacters + 1, std::uint8_t{0});
                std::memcpy(record.data() + copy.to, dial.data(), dial.size());
            }
            break;
        case OldCopyKind::Zero:
            Put(record, copy.to, 0);
            break;
    }
}
