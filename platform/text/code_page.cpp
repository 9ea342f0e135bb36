#include "platform/text/code_page.h"

#include <array>

namespace {

// Code points of the bytes 0x80 to 0x9F; every other byte stands for its own value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x0080, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178,
};

}  // namespace

char16_t AnsiToWide(std::uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

std::uint8_t WideToAnsi(char16_t unit) {
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit) {
            return static_cast<std::uint8_t>(0x80 + i);
        }
    }
    // Taking the low byte of any other code point would turn U+010A into a line feed inside a
    // unit text.
    return unit <= 0xFF ? static_cast<std::uint8_t>(unit) : static_cast<std::uint8_t>('?');
}

std::u16string AnsiToWide(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text) {
        wide.push_back(AnsiToWide(static_cast<std::uint8_t>(c)));
    }
    return wide;
}

std::string WideToAnsi(std::u16string_view text) {
    std::string ansi;
    ansi.reserve(text.size());
    for (char16_t unit : text) {
        ansi.push_back(static_cast<char>(WideToAnsi(unit)));
    }
    return ansi;
}
