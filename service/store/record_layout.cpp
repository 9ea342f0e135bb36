/*
 * Walks a layout's field table over a record's raw bytes to set defaults, find a value out of
 * range or reverse byte order. Initialise, FindInvalidField and Swap test the record's length
 * once; the recursive helpers behind them then index without bounds tests. Numbers are read and
 * written little-endian, so defaults and range tests belong to a record in host order.
 */
#include "service/store/record_layout.h"

#include <algorithm>

#include "service/store/byte_order.h"
#include "service/store/object_record.h"

namespace record {

namespace {

// The casts keep the low bytes, so a negative default is stored in two's complement: -6500 in two
// bytes is 0xE69C, written 9C E6.
void StoreValue(const Field& field, std::uint8_t* at, std::int64_t value) {
    switch (ElementWidth(field)) {
        case 1:
            *at = static_cast<std::uint8_t>(value);
            break;
        case 2:
            byte_order::StoreLe16(at, static_cast<std::uint16_t>(value));
            break;
        case 4:
            byte_order::StoreLe32(at, static_cast<std::uint32_t>(value));
            break;
        default:
            break;
    }
}

// Offsets in a nested layout count from its own copy, hence the recursion on at. Texts and opaque
// bytes keep the zeros Initialise wrote.
void InitialiseFields(const Layout& layout, std::uint8_t* record) {
    for (const Field& field : layout.fields) {
        std::uint8_t* at = record + field.offset;
        for (std::size_t i = 0; i < field.count; ++i, at += ElementWidth(field)) {
            if (field.kind == FieldKind::Nested) {
                InitialiseFields(*field.nested, at);
            } else if (IsNumeric(field.kind)) {
                StoreValue(field, at, field.defaultValue);
            }
        }
    }
}

std::optional<std::size_t> FirstInvalid(const Layout& layout,
                                        std::span<const std::uint8_t> record,
                                        std::size_t base) {
    for (const Field& field : layout.fields) {
        const std::size_t width = ElementWidth(field);
        for (std::size_t i = 0; i < field.count; ++i) {
            // record stays the whole outer record and base marks the current sub-record, so field
            // offset 4 in the third 10-byte copy at 40 gives 40 + 2 * 10 + 4 = 64.
            const std::size_t offset = base + field.offset + i * width;
            if (field.kind == FieldKind::Nested) {
                if (const auto bad = FirstInvalid(*field.nested, record, offset)) {
                    return bad;
                }
            } else if (IsNumeric(field.kind)) {
                const std::int64_t value = GetValue(Value(offset, field.kind, 0, 0, 0), record);
                if (value < field.min || value > field.max) {
                    return offset;
                }
            }
        }
    }
    return std::nullopt;
}

void SwapFields(const Layout& layout, std::uint8_t* record) {
    for (const Field& field : layout.fields) {
        std::uint8_t* at = record + field.offset;
        switch (field.kind) {
            case FieldKind::Nested:
                for (std::size_t i = 0; i < field.count; ++i) {
                    SwapFields(*field.nested, at + i * field.nested->size);
                }
                break;
            case FieldKind::WideText:
                SwapWideArray(at, field.count);
                break;
            case FieldKind::U16:
            case FieldKind::I16:
            case FieldKind::U32:
            case FieldKind::I32:
                for (std::size_t i = 0; i < field.count; ++i) {
                    std::uint8_t* element = at + i * ElementWidth(field);
                    // Reversal undoes itself, so one function converts both ways: 34 12 becomes 12
                    // 34 and back.
                    std::reverse(element, element + ElementWidth(field));
                }
                break;
            case FieldKind::U8:
            case FieldKind::I8:
            case FieldKind::Bytes:
                break;
        }
    }
}

}  // namespace

// The caller must keep i and the field inside the record. Signed kinds extend their sign: byte
// 0xFF is 255 as U8 but -1 as I8. Non-numeric kinds give 0.
std::int64_t GetValue(const Field& field, std::span<const std::uint8_t> record, std::size_t i) {
    const std::uint8_t* at = record.data() + field.offset + i * ElementWidth(field);
    switch (field.kind) {
        case FieldKind::U8:
            return *at;
        case FieldKind::I8:
            return static_cast<std::int8_t>(*at);
        case FieldKind::U16:
            return byte_order::LoadLe16(at);
        case FieldKind::I16:
            return static_cast<std::int16_t>(byte_order::LoadLe16(at));
        case FieldKind::U32:
            return byte_order::LoadLe32(at);
        case FieldKind::I32:
            return static_cast<std::int32_t>(byte_order::LoadLe32(at));
        default:
            return 0;
    }
}

bool Initialise(const Layout& layout, std::span<std::uint8_t> record) {
    if (record.size() < layout.size) {
        return false;
    }
    // Must come before the defaults, which it would wipe. Bytes beyond the layout's size stay as
    // they were.
    std::fill_n(record.begin(), layout.size, std::uint8_t{0});
    InitialiseFields(layout, record.data());
    return true;
}

// Offset 0 is a genuine finding, for example a bad leading size, so test has_value() rather than
// the number.
std::optional<std::size_t> FindInvalidField(const Layout& layout,
                                            std::span<const std::uint8_t> record) {
    if (record.size() < layout.size) {
        return record.size();
    }
    return FirstInvalid(layout, record, 0);
}

bool Swap(const Layout& layout, std::span<std::uint8_t> record) {
    if (record.size() < layout.size) {
        return false;
    }
    SwapFields(layout, record.data());
    return true;
}

}  // namespace record
