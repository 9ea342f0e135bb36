#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The fields of a key's command and response records, which share their first 28 bytes, and
// the characters in which they hold unit types and device ids.
namespace serial::record {

struct Field {
    std::size_t offset;
    std::size_t width;
};

inline constexpr std::size_t kUnitType = 0;
inline constexpr std::size_t kDeviceId = 1;
inline constexpr Field kName{2, 16};
inline constexpr Field kChannel{18, 4};
inline constexpr Field kGroup{22, 4};
inline constexpr Field kOptions{28, 32};  // command records
inline constexpr Field kValue{28, 8};     // response records
inline constexpr Field kLcdText{36, 20};  // response records

// The zero-terminated text of a field.
std::string Text(std::span<const std::uint8_t> record, Field field);

// An empty text clears the field; any other is stored when it fits (leaving a terminating zero)
// and clears the field when it does not.
void SetText(std::span<std::uint8_t> record, Field field, std::string_view text);

// The character of a unit type 0 to 35 ('0'-'9', 'A'-'Z'); with `masterAndGlobal`, also of 254
// ('.') and 255 ('*'). None for any other value.
std::optional<char> UnitTypeChar(std::int32_t value, bool masterAndGlobal);
std::int32_t UnitTypeValue(char c, bool masterAndGlobal);

// -1 ('.') is this device, -2 ('*') all devices; others a digit character in upper case.
char DeviceIdChar(std::int32_t value);
std::int16_t DeviceIdValue(char c);

// Equal without regard to ASCII letter case.
bool SameName(std::string_view a, std::string_view b);

}  // namespace serial::record
