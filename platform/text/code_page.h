#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The service's 8-bit code page, in which units keep their texts: Windows code page 1252, except
// that the bytes 0x80, 0x8E and 0x9E stand for U+0080, U+008E and U+009E.

// The code point of one byte.
char16_t AnsiToWide(std::uint8_t byte);

// The byte of one UTF-16 code unit: the inverse of AnsiToWide; a code point at or below U+00FF
// that no byte maps to keeps its value, any other unmapped code point becomes '?'.
std::uint8_t WideToAnsi(char16_t unit);

std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
