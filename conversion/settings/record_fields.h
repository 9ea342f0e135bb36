/*
 * Builds layout fields for unsigned 8-bit and 16-bit numbers by passing the arguments on to
 * record::Value with the field kind filled in.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "service/store/record_layout.h"

// Short forms of the numeric fields the settings model's own records describe.
namespace settings_fields {

// These default maxima span the field's full width, so a field with a narrower range must be given
// its own bounds.
inline constexpr std::int64_t kAny8 = 0xFF;
inline constexpr std::int64_t kAny16 = 0xFFFF;

constexpr record::Field U8(std::size_t offset,
                           std::int64_t defaultValue,
                           std::int64_t min = 0,
                           std::int64_t max = kAny8) {
    return record::Value(offset, record::FieldKind::U8, defaultValue, min, max);
}

constexpr record::Field U16(std::size_t offset,
                            std::int64_t defaultValue,
                            std::int64_t min = 0,
                            std::int64_t max = kAny16) {
    return record::Value(offset, record::FieldKind::U16, defaultValue, min, max);
}

}  // namespace settings_fields
