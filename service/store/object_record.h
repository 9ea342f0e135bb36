#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Helpers shared by every object record (see record_layout.h for the field tables).

// Converts up to count 16-bit characters at text between host and network order, one by one,
// stopping at the first zero character; the characters after it keep their order. text may lie
// at any byte offset.
void SwapWideArray(void* text, std::size_t count);

// SwapWideArray over a record's 17-character name.
void SwapWideName(void* name);

// Maps a command number of the older numbering, found in stored packets of older documents, to
// the current one; other numbers come back unchanged.
std::uint16_t TranslateOldCmdID(std::uint16_t command);

// True when every character is a digit, 'A' to 'D', '#', '*' or ','; an empty text is one.
bool IsDialString(std::string_view text);
bool IsDialString(std::u16string_view text);
