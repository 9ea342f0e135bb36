/*
 * Reads a phone book entry's name and number within their fixed fields, compares names without
 * regard to case, and checks and byte-swaps entries. SameName and NameBefore both compare through
 * FoldCase, so two names are equal exactly when neither sorts before the other.
 */
#include "service/records/phone_book_record.h"

#include <algorithm>
#include <cstring>

#include "service/store/object_record.h"

namespace phone_book_record {

std::u16string_view NameOf(const sPhoneBookEntry& entry) {
    // Without a terminator the search stops at the field's end and the view covers all 17
    // characters.
    const auto* end = std::find(std::begin(entry.name), std::end(entry.name), u'\0');
    return {entry.name, static_cast<std::size_t>(end - entry.name)};
}

std::string_view NumberOf(const sPhoneBookEntry& entry) {
    return {entry.number, strnlen(entry.number, sizeof entry.number)};
}

char16_t FoldCase(char16_t c) {
    // In both ranges the small letter lies 0x20 higher: 0xC0 (À) gives 0xE0 (à). 0xD7 is the
    // multiplication sign.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<char16_t>(c + 0x20);
    }
    switch (c) {
        case 0x0152:  // Œ
        case 0x0160:  // Š
            return static_cast<char16_t>(c + 1);
        case 0x0178:  // Ÿ
            return 0x00FF;
        default:
            return c;
    }
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               return FoldCase(x) == FoldCase(y);
           });
}

bool NameBefore(std::u16string_view a, std::u16string_view b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) {
            return FoldCase(x) < FoldCase(y);
        });
}

}  // namespace phone_book_record

bool IsValidPhoneBookEntry(const sPhoneBookEntry& entry) {
    const std::string_view number = phone_book_record::NumberOf(entry);
    // A number filling all 45 bytes without a terminator has length 45 and is refused here.
    return entry.speedDial <= phone_book_record::kMaxSpeedDial && !number.empty() &&
           number.size() <= phone_book_record::kNumberCharacters && IsDialString(number);
}

void SwapPhoneBookRecord(sPhoneBookEntry& entry) {
    SwapWideArray(entry.name, phone_book_record::kNameCharacters);
}
