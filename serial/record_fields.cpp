/*
 * Converts between the bytes of a key record and the values the program works with: fixed-width
 * texts, and single characters that stand for unit types and device ids. The functions keep no
 * state.
 */
#include "serial/record_fields.h"

#include "serial/hex_text.h"

namespace serial::record {

namespace {

constexpr std::int32_t kMaster = 254;
constexpr std::int32_t kGlobal = 255;
// Digits take 0 to 9 and letters go on from 'A' = 10, so 'Z' is 10 + 25 = 35.
constexpr std::int32_t kHighestDigit = 35;  // 'Z'
constexpr std::int32_t kThisDevice = -1;
constexpr std::int32_t kAllDevices = -2;

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string Text(std::span<const std::uint8_t> record, Field field) {
    // The record must reach the end of the field, as subspan does not check: kOptions needs 28 +
    // 32 = 60 bytes.
    return std::string(FieldText(record.subspan(field.offset, field.width)));
}

void SetText(std::span<std::uint8_t> record, Field field, std::string_view text) {
    CopyFixedField(record.subspan(field.offset, field.width), text);
}

std::optional<char> UnitTypeChar(std::int32_t value, bool masterAndGlobal) {
    if (masterAndGlobal && value == kMaster) {
        return '.';
    }
    if (masterAndGlobal && value == kGlobal) {
        return '*';
    }
    // Without masterAndGlobal, 254 and 255 end up here too and give none.
    if (value < 0 || value > kHighestDigit) {
        return std::nullopt;
    }
    return HexDigitChar(value);
}

std::int32_t UnitTypeValue(char c, bool masterAndGlobal) {
    if (masterAndGlobal && c == '.') {
        return kMaster;
    }
    if (masterAndGlobal && c == '*') {
        return kGlobal;
    }
    return HexDigitValue(c);
}

char DeviceIdChar(std::int32_t value) {
    if (value == kThisDevice) {
        return '.';
    }
    if (value == kAllDevices) {
        return '*';
    }
    return Upper(HexDigitChar(value));
}

std::int16_t DeviceIdValue(char c) {
    if (c == '.') {
        return kThisDevice;
    }
    if (c == '*') {
        return kAllDevices;
    }
    return HexDigitValue(c);
}

bool SameName(std::string_view a, std::string_view b) {
    // Equal sizes let one index serve both texts in the loop.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace serial::record
