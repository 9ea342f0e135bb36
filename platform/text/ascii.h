#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// UTF-16 text that is all ASCII, as the same characters in a narrow string; none when any code
// unit lies beyond ASCII. NUL characters are kept.
inline std::optional<std::string> NarrowAscii(std::u16string_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (const char16_t c : text) {
        if (c > 0x7F) {
            return std::nullopt;
        }
        narrow.push_back(static_cast<char>(c));
    }
    return narrow;
}

// A blank within a line: a space or a tab.
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// `text` without the blanks at either end.
constexpr std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

constexpr char ToAsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Equal after changing ASCII letters to upper case; other bytes compare as they are.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return ToAsciiUpper(x) == ToAsciiUpper(y);
    });
}

}  // namespace platform::text
