#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dictionary/enums.h"
#include "platform/com/variant.h"

// The unit types of the command editors: their unit characters, display names and device ids,
// and the product lines that group them. Constant data; safe on any thread.
namespace dict {

// Where a product line's list lies in the unit (or telco) arrays.
struct UnitTypeSpan {
    std::size_t first = 0;
    std::size_t count = 0;
};

// True for the unit types 0 to 10 that have a row in the unit arrays.
bool IsTableUnitType(std::int32_t unitType);

// The unit character of 0-10, "E" for 11, "." for 12, "7" for any other number.
std::u16string_view UnitTypeToChar(std::int32_t unitType);
// The unit type of a unit character (case-sensitive, "E" and "." included); -1 for any other.
std::int32_t UnitTypeFromChar(char16_t c);
// The unit type 0-10 whose character equals the text ignoring case; 12 otherwise.
std::int32_t UnitTypeFromCharText(std::u16string_view text);
// The unit type 0-10 whose display name equals the text ignoring case; 12 otherwise.
std::int32_t UnitTypeFromName(std::u16string_view text);
// The display name of 0-10, "Local" for any other number.
std::u16string_view DictUnitTypeName(std::int32_t unitType);

bool IsLocalUnitType(std::int32_t unitType);
bool UnitInProdLine(std::int32_t unitType, std::int32_t prodLine);
bool IsTelcoProdLine(std::int32_t prodLine);

UnitTypeSpan UnitTypeRange(std::int32_t prodLine);
// Position of the unit type in the line's list: 0 for one outside it, the line's end for 12.
std::int32_t UnitTypeIndex(std::int32_t prodLine, std::int32_t unitType);
// The unit type at a position of the line's list; 12 outside it.
std::int32_t UnitTypeFromIndex(std::int32_t prodLine, std::int32_t position);

// The line's unit characters or display names as a list of BSTR, and their number. The All
// line has a twelfth, empty, entry.
std::size_t BuildUnitTypeList(std::int32_t prodLine, com::Variant& list);
std::size_t BuildUnitNameList(std::int32_t prodLine, com::Variant& list);

// The device-id range list of 0-10; empty for any other number.
std::u16string_view DeviceIDRangeList(std::int32_t unitType);
std::size_t BuildDeviceIDList(std::int32_t unitType, com::Variant& list);

// Unit type 12 as the line's stand-by unit type; any other unit type unchanged.
std::int32_t ResolveLocalUnitType(std::int32_t prodLine, std::int32_t unitType);

}  // namespace dict
