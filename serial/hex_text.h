#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Hexadecimal, fixed-field and trimming helpers of the keypad image, on narrow characters. They
// keep the keypad's own rules, which are looser than platform::text's: any character from 'A' up
// has a value, so a unit character such as 'G' reads back as 16.
namespace serial {

// '0'-'9' 0-9, 'a'-'f' 10-15, any other character from 'A' up its code less 55 (kept to 8
// bits); everything below '0' (bytes above 127 included) and between '9' and 'A' 0.
std::uint8_t HexDigitValue(char c);

// The low byte of `value` as a digit: 0-9 '0'-'9', 10 and more the value plus 55.
char HexDigitChar(int value);

// The first `count` characters of `text` read as hexadecimal digits (HexDigitValue), the first
// the most significant; kept to 32 bits.
std::uint32_t HexTextToInt(std::string_view text, std::size_t count);

// Zeroes `field`, then stores `text` when it holds at least one character and fewer than the
// field's width, so a filled field always keeps a terminating zero. A longer text leaves the
// field all zero.
void CopyFixedField(std::span<std::uint8_t> field, std::string_view text);

// Formats like printf and stores the result with CopyFixedField; returns the formatted length.
int FormatFixedField(std::span<std::uint8_t> field, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The zero-terminated text at the start of `field` (the whole field when it holds no zero).
std::string_view FieldText(std::span<const std::uint8_t> field);

// Without white space (blank, tab, CR, LF, vertical tab, form feed) at either end.
std::string_view Trimmed(std::string_view text);

}  // namespace serial
