#pragma once

#include <string>
#include <string_view>

namespace keypad {

// Cantorel's command sets of the keypad.
inline constexpr int kSetMuteKey = 1;
inline constexpr int kSetAmpMuteOnly = 2;
inline constexpr int kSetVolKey = 3;
inline constexpr int kSetVolKeyAmpGainOnly = 5;
inline constexpr int kSetVolKeyMacroRelease = 32;

// The conversions between Cantorel's unit types (eUnitType), the image's unit type ids (the
// unit protocol's device type codes) and the one-character texts of command lines. Each maps
// any value it does not list to its fallback.

// eUnitType to image type id; 1 for any other.
int TypeIDFromUnitType(int unitType);

// Image type id to eUnitType; 3 for any other.
int UnitTypeFromTypeID(int typeId);

// "0"-"9" to 0-9, "A"-"I" to 10-18, "." to -1, "*" to -2; 0 for any other text.
int CodeFromText(std::string_view text);

// The inverse of CodeFromText; "0" for any other code.
std::string TextFromCode(int code);

// Image type id to the unit character of a command line; "1" for any other.
std::string TypeIDChar(int typeId);

}  // namespace keypad
