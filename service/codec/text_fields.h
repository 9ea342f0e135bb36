#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// Moving names and texts between the fixed-size fields of records (wide or 8-bit, NUL
// terminated) and the service's wide strings (UTF-16, as BSTRs hold them; an empty string
// stands for a null BSTR). 8-bit texts use the service's code page (code_page.h).

// The first n characters of a wide text (all when n is negative or larger than the text); an
// empty string for a null text. Always true.
bool CopyWideToBstr(std::u16string& out, const char16_t* text, std::ptrdiff_t n);

// The same for an 8-bit text, each byte converted by the code page.
bool CopyAnsiToBstr(std::u16string& out, const char* text, std::ptrdiff_t n);

// Copies at most capacity - 1 characters and a terminating NUL into field (capacity counts
// characters). False for a null field or capacity 0.
bool CopyBstrToWide(char16_t* field, std::size_t capacity, std::u16string_view text);

// The same into an 8-bit field, each character converted by the code page.
bool CopyBstrToAnsi(char* field, std::size_t capacity, std::u16string_view text);

// Stores text into the field as CopyBstrToWide would, but only when that changes the field;
// 1 when the field changed, 0 when it already held that text (or the field is null or has no
// room). Objects raise their change events on 1 only.
int SetWideFieldFromBstr(char16_t* field, std::size_t capacity, std::u16string_view text);

// The same for an 8-bit field.
int SetAnsiFieldFromBstr(char* field, std::size_t capacity, std::u16string_view text);

// 0 to 15 for '0'-'9', 'a'-'f', 'A'-'F'; 0 for any other character.
int HexDigitValue(char c);

// The first n characters of text (up to a NUL) as a hexadecimal number, the last character
// least significant; characters that are no hexadecimal digits count as 0. Wraps at 32 bits.
std::uint32_t ParseHexText(const char* text, std::size_t n);

// The local time as "MM/DD/YYYY HH:MM:SS".
std::string FormatTimestamp(std::time_t time);
