#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service/records/text_field.h"

// The text and address rules of the settings model. They are stricter than the service's in
// places: a dial string here takes no 'A' to 'D', a unit name no small letters, and a mask must
// be a run of ones followed only by zeros.
namespace Settings {

// Digits, '*', '#' and ','; an empty text passes.
bool IsPhoneNumber(std::string_view text);
// The phone-number rule, and not empty.
bool IsDialPrefix(std::string_view text);
// 1 to 15 characters: 'A'-'Z', digits (not first) and '-' (neither first nor last).
bool IsUnitName(std::string_view text);
// Letters and digits only; an empty text passes.
bool IsWord(std::string_view text);
// An IPv4 address in network order: 0, or first and last octet neither 0 nor 255.
bool IsAddress(std::uint32_t address);
// A mask in network order: from the most significant bit, ones followed only by zeros.
bool IsMask(std::uint32_t mask);

// A text into a narrow record field, cut to the field's capacity less one and terminated.
template <std::size_t N>
void PutFieldText(char (&field)[N], std::string_view text) {
    unit_settings::SetFieldText(field, text.substr(0, N - 1));
}

}  // namespace Settings
