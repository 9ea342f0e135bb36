#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// One entry of a unit's phone book (80 bytes): a wide name, a narrow dial string and a speed
// dial. The book holds 20; on the wire only the name's characters change byte order.
#pragma pack(push, 1)

struct sPhoneBookEntry {
    char16_t name[17];       // at most 16 characters, zero-terminated
    char number[45];         // a dial string of at most 44 characters, zero-terminated
    std::uint8_t speedDial;  // 0 none, 1 to 20
};

#pragma pack(pop)

static_assert(sizeof(sPhoneBookEntry) == 80);

namespace phone_book_record {

inline constexpr std::size_t kEntries = 20;
inline constexpr std::size_t kNameCharacters = 16;
inline constexpr std::size_t kNumberCharacters = 44;
inline constexpr std::uint8_t kMaxSpeedDial = 20;

using Table = std::array<sPhoneBookEntry, kEntries>;

// The name and number of an entry, read within their fields.
std::u16string_view NameOf(const sPhoneBookEntry& entry);
std::string_view NumberOf(const sPhoneBookEntry& entry);

// A character folded for comparing names without regard to case: the capitals of the service's
// code page (Windows-1252) to their small letters; no locale takes part.
char16_t FoldCase(char16_t c);
// Whether two names are equal without regard to case, and their order.
bool SameName(std::u16string_view a, std::u16string_view b);
bool NameBefore(std::u16string_view a, std::u16string_view b);

}  // namespace phone_book_record

// A speed dial of at most 20 and a non-empty dial string.
bool IsValidPhoneBookEntry(const sPhoneBookEntry& entry);
// Between host and network order: the 16 name characters.
void SwapPhoneBookRecord(sPhoneBookEntry& entry);
