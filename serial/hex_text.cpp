/*
 * Converts between characters and digit values and keeps texts in zero-padded fields of fixed
 * width. Bad digits raise no error, and FormatFixedField stores through CopyFixedField, so both
 * refuse overlong text alike. FieldText and Trimmed return views into the caller's memory.
 */
#include "serial/hex_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace serial {

std::uint8_t HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    // 'A' gives 65 - 55 = 10, and 'g', past the range above, 103 - 55 = 48.
    if (c >= 'A') {
        return static_cast<std::uint8_t>(c - 55);
    }
    return 0;
}

// 35 gives 'Z' (90); 263 gives '7', as its low byte is 7.
char HexDigitChar(int value) {
    const auto low = static_cast<std::uint8_t>(value);
    return static_cast<char>(low <= 9 ? '0' + low : static_cast<std::uint8_t>(low + 55));
}

// A digit above 15 carries into the next place: "1G" gives 1 * 16 + 16 = 32.
std::uint32_t HexTextToInt(std::string_view text, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count && i < text.size(); ++i) {
        value = value * 16 + HexDigitValue(text[i]);
    }
    return value;
}

// `text` must not view `field` itself, which is zeroed before the copy.
void CopyFixedField(std::span<std::uint8_t> field, std::string_view text) {
    std::fill(field.begin(), field.end(), 0);
    if (!text.empty() && text.size() < field.size()) {
        std::copy(text.begin(), text.end(), field.begin());
    }
}

int FormatFixedField(std::span<std::uint8_t> field, const char* format, ...) {
    std::string text(field.size(), '\0');
    std::va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    // An overlong result keeps the field's full width, which CopyFixedField refuses: 6 characters
    // for a 4-byte field leave it zero and return 6. A negative length counts as empty text.
    text.resize(
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), 0, text.size()));
    CopyFixedField(field, text);
    return length;
}

std::string_view FieldText(std::span<const std::uint8_t> field) {
    const auto end = std::find(field.begin(), field.end(), 0);
    return {reinterpret_cast<const char*>(field.data()),
            static_cast<std::size_t>(end - field.begin())};
}

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace serial
