/*
 * Turns the arguments and addresses of text command lines into the numbers that travel in a binary
 * packet, and back. FormatArgValue and ReadArgValue are the two dispatchers: each switches on the
 * argument kind and hands the work to the letter tables, the address-field functions or the number
 * readers. Both work on an unsigned 32-bit word cut to the argument's byte size, so signed values
 * pass through as two's complement. A refused text comes back as nullopt, which is not the same as
 * 0. No state is kept between calls, but the tables serve both directions, so editing a row
 * changes writing and reading together.
 */
#include "service/codec/arg_text.h"

#include <array>
#include <cstdio>

#include "platform/text/hex.h"
#include "service/codec/cmd_table.h"

namespace {

constexpr std::uint16_t kCmdEref = 24;
constexpr std::int32_t kGroupGating = 4;
constexpr std::int32_t kGroupProcessing = 5;
constexpr std::int32_t kGroupExpansion = 6;
constexpr std::int32_t kGroupMacro = 14;
constexpr std::int32_t kGroupOs = 15;

// One row of a letter table, searched by code when writing and by letter when reading. If a code
// stands in two rows, the earlier one is written: meter code 10 gives M because its row precedes
// the one for Y.
struct LetterCode {
    char letter;
    std::int32_t code;
};

// Group letters as text commands write them; the command table image carries an older list.
constexpr std::array<LetterCode, 22> kGroupLetters = {
    {{'I', 1},  {'O', 2},  {'M', 3},  {'G', 4},  {'P', 5},  {'E', 6},  {'L', 7},  {'A', 8},
     {'U', 9},  {'Y', 10}, {'X', 11}, {'F', 12}, {'S', 13}, {'C', 14}, {'N', 15}, {'T', 16},
     {'R', 17}, {'D', 18}, {'V', 19}, {'B', 20}, {'Q', 21}, {'W', 22}}};

// M and S are written; Y and Z, the letters of the table image and of the command dictionary's
// lines, read as the same two types.
constexpr std::array<LetterCode, 15> kMeterLetters = {{{'I', 1},
                                                       {'A', 2},
                                                       {'N', 3},
                                                       {'G', 4},
                                                       {'R', 5},
                                                       {'E', 6},
                                                       {'T', 7},
                                                       {'D', 8},
                                                       {'C', 9},
                                                       {'M', 10},
                                                       {'S', 11},
                                                       {'B', 12},
                                                       {'L', 13},
                                                       {'Y', 10},
                                                       {'Z', 11}}};

// Letter ranges of the address form: group, first channel written as a letter, its letter.
struct AddressLetters {
    std::int32_t group;
    std::int32_t firstChannel;
    char firstLetter;
};

// The last channel of a range follows from reaching Z: gating 5 + ('Z' - 'A') = 30, processing 1 +
// 25 = 26, expansion 1 + ('Z' - 'O') = 12.
constexpr std::array<AddressLetters, 3> kAddressLetters = {
    {{kGroupGating, 5, 'A'}, {kGroupProcessing, 1, 'A'}, {kGroupExpansion, 1, 'O'}}};

// Works on ASCII alone, so the result does not change with the locale.
char ToUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsUpperLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

// The list is a template parameter because the two tables have different lengths and so different
// array types. A code without a row gives '?', which CodeOf reads back as 0.
char LetterOf(const auto& list, std::int32_t code) {
    for (const LetterCode& entry : list) {
        if (entry.code == code) {
            return entry.letter;
        }
    }
    return '?';
}

// No row uses code 0, so 0 can stand for "no such letter" as well as for a text that is empty or
// longer than one character.
std::int32_t CodeOf(const auto& list, std::string_view text) {
    if (text.size() != 1) {
        return 0;
    }
    const char letter = ToUpper(text[0]);
    for (const LetterCode& entry : list) {
        if (entry.letter == letter) {
            return entry.code;
        }
    }
    return 0;
}

// Folds every size other than 1 and 2 into 4, so that Mask and Signed need no error case.
std::uint16_t WordSize(std::uint16_t size) {
    return (size == 1 || size == 2) ? size : 4;
}

std::uint32_t Mask(std::uint16_t size) {
    switch (WordSize(size)) {
        case 1:
            return 0xFFu;
        case 2:
            return 0xFFFFu;
        default:
            return 0xFFFFFFFFu;
    }
}

// The narrowing cast keeps the low bits and the widening return extends their sign: 0xFF of size 1
// gives -1, of size 2 it gives 255.
std::int64_t Signed(std::uint32_t value, std::uint16_t size) {
    switch (WordSize(size)) {
        case 1:
            return static_cast<std::int8_t>(value);
        case 2:
            return static_cast<std::int16_t>(value);
        default:
            return static_cast<std::int32_t>(value);
    }
}

// Lowest signed value of the size. For one byte, 255 / 2 = 127, so the result is -127 - 1 = -128.
std::int64_t MinFor(std::uint16_t size) {
    return -static_cast<std::int64_t>(Mask(size) / 2) - 1;
}

// Highest unsigned value, not the highest signed one. Together with MinFor it lets one byte take
// -128 to 255, so both "-56" and "200" are accepted and become the same byte 0xC8.
std::int64_t MaxFor(std::uint16_t size) {
    return Mask(size);
}

// The sign is written separately because integer division would lose it for small values: -50 /
// 100 is 0, yet the text has to be "-0.50".
std::string Hundredths(std::int64_t v) {
    const std::uint64_t magnitude = v < 0 ? static_cast<std::uint64_t>(-v) : v;
    char text[32];
    std::snprintf(text,
                  sizeof text,
                  "%s%llu.%02llu",
                  v < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100),
                  static_cast<unsigned long long>(magnitude % 100));
    return text;
}

std::optional<std::uint32_t> ReadHex(std::string_view text, std::uint16_t size) {
    const std::optional<std::uint32_t> value = platform::text::ParseHexDigits(text);
    if (!value || *value > Mask(size)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint32_t> ReadIpAddress(std::string_view text) {
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        // The fourth part takes all the remaining text, so "1.2.3.4.5" fails when "4.5" is read as
        // a number.
        const std::size_t dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view digits = text.substr(0, dot);
        // ReadDecimal would accept a sign, and "-0" would even pass its range check, so signs are
        // refused here first.
        if (digits.empty() || digits[0] == '-' || digits[0] == '+') {
            return std::nullopt;
        }
        const auto octet = ReadDecimal(digits, 0, 255);
        if (!octet) {
            return std::nullopt;
        }
        value = (value << 8) | static_cast<std::uint32_t>(*octet);
        text.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    return value;
}

// The mask turns a negative number into its two's complement form in the argument's width: "-1"
// with size 2 gives 0xFFFF.
std::optional<std::uint32_t> ReadDecimalArg(std::string_view text, std::uint16_t size) {
    if (text.empty()) {
        return 0u;
    }
    const auto value = ReadDecimal(text, MinFor(size), MaxFor(size));
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value) & Mask(size);
}

// The limits apply to the scaled number, not to the written one: with size 1, "2.55" gives 255 and
// fits, while "2.56" is refused.
std::optional<std::uint32_t> ReadHundredthsArg(std::string_view text, std::uint16_t size) {
    if (text.empty()) {
        return 0u;
    }
    const auto value = ReadHundredths(text, MinFor(size), MaxFor(size));
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value) & Mask(size);
}

}  // namespace

// Codes 0 and 15 are both written N, so the letter alone does not tell them apart when it is read
// back.
char GroupLetter(std::int32_t code) {
    return code == 0 ? 'N' : LetterOf(kGroupLetters, code);
}

std::int32_t GroupCode(std::string_view text, std::uint16_t command) {
    // K has no row in the table, so it is handled before the lookup. Code 19 is still written as
    // V.
    if (text.size() == 1 && ToUpper(text[0]) == 'K') {
        return 19;
    }
    const std::int32_t code = CodeOf(kGroupLetters, text);
    // An expansion reference names no group for "none".
    return (command == kCmdEref && code == kGroupOs) ? 0 : code;
}

char MeterLetter(std::int32_t code) {
    return LetterOf(kMeterLetters, code);
}

std::int32_t MeterCode(std::string_view text) {
    return CodeOf(kMeterLetters, text);
}

// Channels are compared as unsigned bytes, so -1 and 255 are the same wildcard here.
std::string FormatAddressField(std::int32_t channel, std::int32_t group) {
    const std::int32_t c = channel & 0xFF;
    if (c == 0xFF) {
        return group == kGroupMacro ? "-1" : "*";
    }
    for (const AddressLetters& letters : kAddressLetters) {
        const std::int32_t last = letters.firstChannel + ('Z' - letters.firstLetter);
        if (letters.group == group && c >= letters.firstChannel && c <= last) {
            return std::string(1,
                               static_cast<char>(letters.firstLetter + c - letters.firstChannel));
        }
    }
    // Outside the letter ranges the byte is written as signed: 200 becomes "-56", which
    // ReadAddressField turns back into 200.
    return std::to_string(static_cast<std::int8_t>(c));
}

// Inverse of FormatAddressField for the same group. The group must be known first, since "A" is
// channel 5 in a gating group, 1 in a processing group, and refused in a group without letters.
std::optional<std::int32_t> ReadAddressField(std::string_view text, std::int32_t group) {
    if (text.empty()) {
        return 0;
    }
    if (text == "*") {
        return 0xFF;
    }
    if (text.size() == 1 && IsUpperLetter(ToUpper(text[0]))) {
        const char letter = ToUpper(text[0]);
        for (const AddressLetters& letters : kAddressLetters) {
            // Expansion letters start at O, so a letter before it matches no row and is refused.
            // No upper check is needed because Z is the end of each range.
            if (letters.group == group && letter >= letters.firstLetter) {
                return letters.firstChannel + (letter - letters.firstLetter);
            }
        }
        return std::nullopt;
    }
    // Takes both the signed and the unsigned spelling of a byte. "-1" gives 255, the same value as
    // "*".
    const auto value = ReadDecimal(text, -128, 255);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value & 0xFF);
}

// Two codes share '.' and two share '*'. Reading gives 254 and 255 for them, so types 14 and 15 do
// not survive a round trip.
char DeviceTypeChar(std::int32_t deviceType) {
    if (deviceType >= 0 && deviceType <= 9) {
        return static_cast<char>('0' + deviceType);
    }
    if (deviceType >= 10 && deviceType <= 13) {
        return static_cast<char>('A' + deviceType - 10);
    }
    if (deviceType == 14 || deviceType == 254) {
        return '.';
    }
    if (deviceType == 15 || deviceType == 255) {
        return '*';
    }
    if (deviceType >= 16 && deviceType <= 35) {
        return static_cast<char>('G' + deviceType - 16);
    }
    return '?';
}

char DeviceIdChar(std::int32_t deviceId) {
    if (deviceId >= 0 && deviceId <= 15) {
        return "0123456789ABCDEF"[deviceId];
    }
    if (deviceId == 254) {
        return '.';
    }
    if (deviceId == 255) {
        return '*';
    }
    return '?';
}

// Accepts fewer characters than DeviceTypeChar writes: '0' or 'B', for instance, can be written
// but are refused here.
std::optional<std::uint8_t> ReadDeviceTypeChar(char c) {
    switch (ToUpper(c)) {
        case '1':
            return 1;
        case '2':
            return 2;
        case '3':
            return 3;
        case 'A':
            return 10;
        case 'D':
            return 13;
        case 'G':
            return 16;
        case '.':
            return 254;
        case '*':
            return 255;
        default:
            return std::nullopt;
    }
}

std::optional<std::uint8_t> ReadDeviceIdChar(char c) {
    if (c == '*') {
        return 255;
    }
    if (c == '.') {
        return 254;
    }
    // A single digit is at most 15, so it cannot collide with the two wildcard values 254 and 255
    // handled above.
    const auto digit = ReadHex(std::string_view(&c, 1), 1);
    if (!digit) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*digit);
}

std::optional<std::string> FormatArgValue(std::uint8_t kind,
                                          std::uint16_t size,
                                          std::uint32_t value,
                                          std::int32_t group) {
    // Drops bits above the argument's size, so a sign-extended word and its short form print
    // alike.
    const std::uint32_t masked = value & Mask(size);
    switch (kind) {
        case ARG_INTEGER:
            return std::to_string(Signed(masked, size));
        case ARG_UINTEGER:
        case ARG_STRING:
        case ARG_FILTERTYPE:
        case ARG_ONOFFTOGGLE:
        case ARG_MATRIXSTATUS:
            return std::to_string(masked);
        case ARG_FLOATING:
        case ARG_GAINSLOPE:
            return Hundredths(Signed(masked, size));
        case ARG_UFLOATING:
        case ARG_FREQUENCY:
        case ARG_BANDSUB:
            return Hundredths(masked);
        case ARG_HEXINT: {
            char text[12];
            std::snprintf(text, sizeof text, "%x", masked);
            return std::string(text);
        }
        case ARG_CHANNEL:
        case ARG_CHANNELALL:
            return FormatAddressField(static_cast<std::int32_t>(masked & 0xFF), group);
        case ARG_WILDCARD:
        case ARG_NODE:
            return masked == 0xFF ? std::string("*") : std::to_string(masked);
        // Channels 5 to 30 are written A to Z whatever the group, since 5 + 60 = 65 is 'A' and 30
        // + 60 = 90 is 'Z'. ReadArgValue subtracts the same 60.
        case ARG_CHANNELMIXER:
            if (masked == 0xFF) {
                return std::string("*");
            }
            if (masked >= 5 && masked <= 30) {
                return std::string(1, static_cast<char>(masked + 60));
            }
            return std::to_string(masked);
        // Uses the full word rather than the masked one, so the four parts do not depend on the
        // size passed in.
        case ARG_IPADDR:
            return std::to_string(value >> 24) + '.' + std::to_string((value >> 16) & 0xFF) + '.' +
                   std::to_string((value >> 8) & 0xFF) + '.' + std::to_string(value & 0xFF);
        // The byte 0x80 (-128) stands for a missing target and is written as empty text.
        // ReadArgValue returns 128 for empty text, which is the same byte.
        case ARG_RAMPTARGET: {
            const auto target = static_cast<std::int8_t>(masked);
            return target == -128 ? std::string() : std::to_string(target);
        }
        case ARG_GROUP:
            return std::string(1, GroupLetter(static_cast<std::int32_t>(masked)));
        case ARG_METERTYPE:
            return std::string(1, MeterLetter(static_cast<std::int32_t>(masked)));
        default:
            return std::nullopt;
    }
}

// Inverse of FormatArgValue, with command needed only for group letters. Unknown group and meter
// letters give 0 instead of a refusal, so a caller that must reject them has to test for 0 itself.
std::optional<std::uint32_t> ReadArgValue(std::uint8_t kind,
                                          std::uint16_t size,
                                          std::string_view text,
                                          std::int32_t group,
                                          std::uint16_t command) {
    switch (kind) {
        case ARG_INTEGER:
        case ARG_UINTEGER:
        case ARG_FILTERTYPE:
        case ARG_ONOFFTOGGLE:
        case ARG_MATRIXSTATUS:
            return ReadDecimalArg(text, size);
        // Text that is no number, such as "ABC", has to yield 0 here, since a refusal would reject
        // a legitimate text argument.
        case ARG_STRING:
            // A text argument travels as its characters; a number in it is its value.
            return ReadDecimalArg(text, size).value_or(0u);
        case ARG_FLOATING:
        case ARG_GAINSLOPE:
        case ARG_UFLOATING:
        case ARG_FREQUENCY:
        case ARG_BANDSUB:
            return ReadHundredthsArg(text, size);
        case ARG_HEXINT:
            return text.empty() ? std::optional<std::uint32_t>(0u) : ReadHex(text, size);
        case ARG_CHANNEL:
        case ARG_CHANNELALL: {
            const auto channel = ReadAddressField(text, group);
            if (!channel) {
                return std::nullopt;
            }
            return static_cast<std::uint32_t>(*channel);
        }
        case ARG_WILDCARD:
        case ARG_NODE:
            return text == "*" ? std::optional<std::uint32_t>(0xFFu) : ReadDecimalArg(text, size);
        case ARG_CHANNELMIXER:
            if (text == "*") {
                return 0xFFu;
            }
            if (text.size() == 1 && IsUpperLetter(ToUpper(text[0]))) {
                return static_cast<std::uint32_t>(ToUpper(text[0]) - 60);
            }
            return ReadDecimalArg(text, size);
        case ARG_IPADDR:
            return text.empty() ? std::optional<std::uint32_t>(0u) : ReadIpAddress(text);
        case ARG_RAMPTARGET:
            // Read with size 1 whatever size was passed, because FormatArgValue looks at the low
            // byte alone.
            return text.empty() ? std::optional<std::uint32_t>(128u) : ReadDecimalArg(text, 1);
        case ARG_GROUP:
            return static_cast<std::uint32_t>(GroupCode(text, command));
        case ARG_METERTYPE:
            return static_cast<std::uint32_t>(MeterCode(text));
        default:
            return 0u;
    }
}

// Accepts one optional sign and then digits up to the end of the text. Leading zeros are allowed;
// blanks are not.
std::optional<std::int64_t> ReadDecimal(std::string_view text, std::int64_t min, std::int64_t max) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
        // Stopping at 2^40 after each digit keeps the next multiplication by ten far from
        // overflowing 64 bits, however long the text is. Limits beyond 2^40 therefore cannot be
        // reached.
        if (magnitude > (std::int64_t{1} << 40)) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// Computes in integers, so no binary fraction error creeps in. "1.255" gives 100 + 20 + 5, then 1
// more for the third digit, making 126; "-1.255" gives -126.
std::optional<std::int64_t> ReadHundredths(std::string_view text,
                                           std::int64_t min,
                                           std::int64_t max) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // One side of the point may be missing: ".5" is 50 and "5." is 500, but "." or a bare sign is
    // refused.
    if (whole.empty() && fraction.empty()) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    if (!whole.empty()) {
        const auto units = ReadDecimal(whole, 0, std::int64_t{1} << 40);
        // The sign was already removed, so a second one, as in "+-0", must not slip through
        // ReadDecimal, which takes signs itself.
        if (!units || whole[0] == '+' || whole[0] == '-') {
            return std::nullopt;
        }
        magnitude = *units * 100;
    }
    std::int64_t scale = 10;
    for (std::size_t i = 0; i < fraction.size(); ++i) {
        const char c = fraction[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // The first two digits count as tenths and hundredths and the third decides the rounding.
        // Later digits are still checked but do not change the value.
        if (i < 2) {
            magnitude += (c - '0') * scale;
            scale /= 10;
        } else if (i == 2 && c >= '5') {
            magnitude += 1;
        }
    }
    // The sign is applied after rounding the magnitude, which is what makes halves round away from
    // zero on both sides.
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < min || value > max) {
        return std::nullopt;
    }
    return value;
}
