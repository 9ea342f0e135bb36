/*
 * Copies text between fixed-size record fields and wide strings, cutting it to the room available
 * and keeping one place for the NUL. The Set functions first compare the field with the cut text,
 * so an unchanged field is neither written nor reported. The hexadecimal and time helpers stand
 * apart from this.
 */
#include "service/codec/text_fields.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/code_page.h"
#include "platform/text/hex.h"

namespace {

// The capacity bound keeps the scan inside a field that has no NUL.
template <typename Char>
std::size_t FieldLength(const Char* field, std::size_t capacity) {
    std::size_t length = 0;
    while (length < capacity && field[length] != 0) {
        ++length;
    }
    return length;
}

// The field holds exactly `text` when its characters match and a NUL follows them.
template <typename Char>
bool FieldHolds(const Char* field, std::size_t capacity, std::basic_string_view<Char> text) {
    // Lengths are compared first, so std::equal stays within the field. A field filled to capacity
    // without a NUL differs from any shorter text and is rewritten.
    return FieldLength(field, capacity) == text.size() &&
           std::equal(text.begin(), text.end(), field);
}

// The field needs room for text.size() + 1 characters, which callers arrange by cutting the text.
// Whatever lies behind the NUL keeps its old content.
template <typename Char>
void StoreTerminated(Char* field, std::basic_string_view<Char> text) {
    std::copy(text.begin(), text.end(), field);
    field[text.size()] = 0;
}

}  // namespace

bool CopyWideToBstr(std::u16string& out, const char16_t* text, std::ptrdiff_t n) {
    out.clear();
    if (text == nullptr) {
        return true;
    }
    // The view measures up to the NUL even when n is small, so the text must be terminated.
    std::u16string_view all(text);
    out = all.substr(0, n < 0 ? all.size() : static_cast<std::size_t>(n));
    return true;
}

bool CopyAnsiToBstr(std::u16string& out, const char* text, std::ptrdiff_t n) {
    out.clear();
    if (text == nullptr) {
        return true;
    }
    std::string_view all(text);
    out = AnsiToWide(all.substr(0, n < 0 ? all.size() : static_cast<std::size_t>(n)));
    return true;
}

bool CopyBstrToWide(char16_t* field, std::size_t capacity, std::u16string_view text) {
    if (field == nullptr || capacity == 0) {
        return false;
    }
    // With capacity 4, "ABCDE" is stored as "ABC" and a NUL.
    StoreTerminated(field, text.substr(0, capacity - 1));
    return true;
}

bool CopyBstrToAnsi(char* field, std::size_t capacity, std::u16string_view text) {
    if (field == nullptr || capacity == 0) {
        return false;
    }
    std::string ansi = WideToAnsi(text.substr(0, capacity - 1));
    StoreTerminated(field, std::string_view(ansi));
    return true;
}

int SetWideFieldFromBstr(char16_t* field, std::size_t capacity, std::u16string_view text) {
    if (field == nullptr || capacity == 0) {
        return 0;
    }
    std::u16string_view stored = text.substr(0, capacity - 1);
    if (FieldHolds(field, capacity, stored)) {
        return 0;
    }
    StoreTerminated(field, stored);
    return 1;
}

int SetAnsiFieldFromBstr(char* field, std::size_t capacity, std::u16string_view text) {
    if (field == nullptr || capacity == 0) {
        return 0;
    }
    std::string stored = WideToAnsi(text.substr(0, capacity - 1));
    if (FieldHolds(field, capacity, std::string_view(stored))) {
        return 0;
    }
    StoreTerminated(field, std::string_view(stored));
    return 1;
}

int HexDigitValue(char c) {
    // Raising negative results to 0 matters to ParseHexText, where a negative value would set all
    // the high bits.
    return std::max(platform::text::HexDigitValue(c), 0);
}

std::uint32_t ParseHexText(const char* text, std::size_t n) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; text != nullptr && i < n && text[i] != '\0'; ++i) {
        // "1G2" gives 0x1, 0x10, then 0x102; a ninth digit pushes the first one out at the top.
        value = (value << 4) | static_cast<std::uint32_t>(HexDigitValue(text[i]));
    }
    return value;
}

std::string FormatTimestamp(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    // tm_mon counts from 0 and tm_year from 1900: March 2024 is held as 2 and 124 and prints as 03
    // and 2024.
    std::snprintf(text,
                  sizeof text,
                  "%02d/%02d/%04d %02d:%02d:%02d",
                  local.tm_mon + 1,
                  local.tm_mday,
                  local.tm_year + 1900,
                  local.tm_hour,
                  local.tm_min,
                  local.tm_sec);
    return text;
}
