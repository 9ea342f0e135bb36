#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>

// Declarative description of an object record: a packed byte layout described once as a
// constexpr table of fields, which drives its initialisation, its validity test and its
// conversion between host and network byte order. A class describes its record like this:
//
//   #pragma pack(push, 1)
//   struct sOutput {
//       std::uint32_t size;
//       char16_t name[17];
//       std::int16_t gain;
//       std::uint8_t mute;
//   };
//   #pragma pack(pop)
//
//   constexpr record::Field kOutputFields[] = {
//       record::RecordSize(sizeof(sOutput)),
//       record::Name(),
//       record::Gain(offsetof(sOutput, gain)),
//       record::Switch(offsetof(sOutput, mute)),
//   };
//   constexpr record::Layout kOutputLayout{sizeof(sOutput), kOutputFields};
//   static_assert(record::IsWellFormed(kOutputLayout));
//
//   record::Initialise(kOutputLayout, record::AsBytes(rec));
//   record::IsValid(kOutputLayout, record::AsBytes(rec));
//   record::Swap(kOutputLayout, record::AsBytes(rec));  // before sending, after receiving
//
// Bytes that no field describes are left alone (zero after Initialise).
namespace record {

// Records are kept in host order in memory and documents, which is little-endian.
static_assert(std::endian::native == std::endian::little);

enum class FieldKind : std::uint8_t {
    U8,
    I8,
    U16,
    I16,
    U32,
    I32,
    WideText,  // char16_t characters: swapped up to the first zero, not range-checked
    Bytes,     // opaque: neither swapped nor checked
    Nested,    // copies of another layout
};

struct Layout;

struct Field {
    std::uint16_t offset = 0;
    FieldKind kind = FieldKind::Bytes;
    // Elements of an array, characters of a text, bytes, or copies of a nested layout.
    std::uint16_t count = 1;
    // For numeric kinds: the value of every element after Initialise, and its valid range.
    std::int64_t defaultValue = 0;
    std::int64_t min = 0;
    std::int64_t max = 0;
    const Layout* nested = nullptr;
};

struct Layout {
    std::uint32_t size = 0;
    std::span<const Field> fields;
};

// Gains, levels and limits in hundredths of a dB.
inline constexpr std::int16_t kGainMin = -6500;
inline constexpr std::int16_t kGainMax = 2000;
// A name: 16 characters and a terminating zero at offset 4.
inline constexpr std::uint16_t kNameOffset = 4;
inline constexpr std::uint16_t kNameLength = 17;

constexpr bool IsNumeric(FieldKind kind) {
    return kind <= FieldKind::I32;
}

constexpr std::size_t ElementWidth(const Field& field) {
    switch (field.kind) {
        case FieldKind::U8:
        case FieldKind::I8:
        case FieldKind::Bytes:
            return 1;
        case FieldKind::U16:
        case FieldKind::I16:
        case FieldKind::WideText:
            return 2;
        case FieldKind::U32:
        case FieldKind::I32:
            return 4;
        case FieldKind::Nested:
            return field.nested->size;
    }
    return 0;
}

constexpr std::size_t Width(const Field& field) {
    return ElementWidth(field) * field.count;
}

// Numeric field (or array of count elements) with its default and range.
constexpr Field Value(std::size_t offset,
                      FieldKind kind,
                      std::int64_t defaultValue,
                      std::int64_t min,
                      std::int64_t max,
                      std::uint16_t count = 1) {
    return {static_cast<std::uint16_t>(offset), kind, count, defaultValue, min, max, nullptr};
}

// The leading 32-bit record size: set to size, valid when at least size.
constexpr Field RecordSize(std::uint32_t size) {
    return Value(0, FieldKind::U32, size, size, std::numeric_limits<std::uint32_t>::max());
}

constexpr Field Text(std::size_t offset, std::uint16_t characters) {
    return {static_cast<std::uint16_t>(offset), FieldKind::WideText, characters, 0, 0, 0, nullptr};
}

constexpr Field Name(std::size_t offset = kNameOffset) {
    return Text(offset, kNameLength);
}

// Signed 16-bit hundredths of a dB within -6500 to 2000.
constexpr Field Gain(std::size_t offset, std::int16_t defaultValue = 0, std::uint16_t count = 1) {
    return Value(offset, FieldKind::I16, defaultValue, kGainMin, kGainMax, count);
}

// A byte holding 0 or 1.
constexpr Field Switch(std::size_t offset, std::uint8_t defaultValue = 0, std::uint16_t count = 1) {
    return Value(offset, FieldKind::U8, defaultValue, 0, 1, count);
}

constexpr Field Opaque(std::size_t offset, std::uint16_t bytes) {
    return {static_cast<std::uint16_t>(offset), FieldKind::Bytes, bytes, 0, 0, 0, nullptr};
}

// count copies of a sub-record described by layout (which must outlive this field).
constexpr Field Sub(std::size_t offset, const Layout& layout, std::uint16_t count = 1) {
    return {static_cast<std::uint16_t>(offset), FieldKind::Nested, count, 0, 0, 0, &layout};
}

constexpr std::int64_t KindMin(FieldKind kind) {
    switch (kind) {
        case FieldKind::I8:
            return std::numeric_limits<std::int8_t>::min();
        case FieldKind::I16:
            return std::numeric_limits<std::int16_t>::min();
        case FieldKind::I32:
            return std::numeric_limits<std::int32_t>::min();
        default:
            return 0;
    }
}

constexpr std::int64_t KindMax(FieldKind kind) {
    switch (kind) {
        case FieldKind::U8:
            return std::numeric_limits<std::uint8_t>::max();
        case FieldKind::I8:
            return std::numeric_limits<std::int8_t>::max();
        case FieldKind::U16:
            return std::numeric_limits<std::uint16_t>::max();
        case FieldKind::I16:
            return std::numeric_limits<std::int16_t>::max();
        case FieldKind::U32:
            return std::numeric_limits<std::uint32_t>::max();
        case FieldKind::I32:
            return std::numeric_limits<std::int32_t>::max();
        default:
            return 0;
    }
}

// Fields in ascending order, not overlapping, inside the record; numeric ranges that the kind
// can hold with the default inside them; nested layouts well formed. For static_assert (a
// nested field without a layout does not compile there).
constexpr bool IsWellFormed(const Layout& layout) {
    std::size_t end = 0;
    for (const Field& field : layout.fields) {
        if (field.count == 0 || field.offset < end) {
            return false;
        }
        end = field.offset + Width(field);
        if (end > layout.size ||
            (field.kind == FieldKind::Nested && !IsWellFormed(*field.nested))) {
            return false;
        }
        if (IsNumeric(field.kind) &&
            (field.min > field.max || field.min < KindMin(field.kind) ||
             field.max > KindMax(field.kind) || field.defaultValue < field.min ||
             field.defaultValue > field.max)) {
            return false;
        }
    }
    return true;
}

// The bytes of a packed record struct.
template <typename Record>
std::span<std::uint8_t, sizeof(Record)> AsBytes(Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    return std::span<std::uint8_t, sizeof(Record)>(reinterpret_cast<std::uint8_t*>(&record),
                                                   sizeof(Record));
}

template <typename Record>
std::span<const std::uint8_t, sizeof(Record)> AsBytes(const Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    return std::span<const std::uint8_t, sizeof(Record)>(
        reinterpret_cast<const std::uint8_t*>(&record), sizeof(Record));
}

// A copy of the record's leading bytes as a `Record` (a packed record is read through a copy,
// never through a misaligned reference); none when record is shorter.
template <typename Record>
std::optional<Record> CopyOf(std::span<const std::uint8_t> record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    if (record.size() < sizeof(Record)) {
        return std::nullopt;
    }
    Record copy;
    std::memcpy(&copy, record.data(), sizeof(Record));
    return copy;
}

// The value of element i of a numeric field of record.
std::int64_t GetValue(const Field& field, std::span<const std::uint8_t> record, std::size_t i = 0);

// Zeroes the layout's bytes, then sets every numeric field to its default. False, changing
// nothing, when record is shorter than the layout.
bool Initialise(const Layout& layout, std::span<std::uint8_t> record);

// Offset of the first numeric element outside its range (sub-records included); the record's
// length when it is shorter than the layout; none when the record is valid.
std::optional<std::size_t> FindInvalidField(const Layout& layout,
                                            std::span<const std::uint8_t> record);

inline bool IsValid(const Layout& layout, std::span<const std::uint8_t> record) {
    return !FindInvalidField(layout, record).has_value();
}

// Converts every multi-byte field between host and network order (the same operation both
// ways); texts stop at their first zero character. False, changing nothing, when record is
// shorter than the layout.
bool Swap(const Layout& layout, std::span<std::uint8_t> record);

}  // namespace record
