/*
 * In-place byte swapping of 16-bit text, table-driven renumbering of old commands, and a character
 * test shared by narrow and wide strings. The helpers keep no state between calls.
 */
#include "service/store/object_record.h"

#include <algorithm>

#include "service/store/byte_order.h"
#include "service/store/record_layout.h"

namespace {

// Older command numbers: each range maps to its first number moved by shift, or to a fixed
// number when target is set.
struct OldCommandRange {
    std::uint16_t first;
    std::uint16_t last;
    int shift;
    // Zero means that shift applies, so no range can map to the fixed number 0.
    std::uint16_t target;
};

// The ranges do not overlap, so their order does not affect the result. For example, 206 moves by
// -72 to 134, while 36 becomes 157 through its target.
constexpr OldCommandRange kOldCommands[] = {
    {36, 36, 0, 157},
    {107, 110, -2, 0},
    {111, 111, 0, 50},
    {114, 114, -4, 0},
    {116, 117, -4, 0},
    {122, 122, -5, 0},
    {124, 126, -5, 0},
    {128, 128, -5, 0},
    {131, 138, -5, 0},
    {206, 207, -72, 0},
    {212, 212, 0, 140},
};

template <typename Char>
bool IsDialCharacter(Char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'D') || c == '#' || c == '*' || c == ',';
}

}  // namespace

void SwapWideArray(void* text, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(text);
    for (std::size_t i = 0; i < count; ++i, bytes += 2) {
        const std::uint16_t c = byte_order::LoadLe16(bytes);
        // Zero reads the same in both byte orders, so this stop works in either direction of the
        // conversion.
        if (c == 0) {
            return;
        }
        byte_order::StoreLe16(bytes, byte_order::Swap16(c));
    }
}

void SwapWideName(void* name) {
    SwapWideArray(name, record::kNameLength);
}

std::uint16_t TranslateOldCmdID(std::uint16_t command) {
    for (const OldCommandRange& range : kOldCommands) {
        if (command >= range.first && command <= range.last) {
            return range.target != 0 ? range.target
                                     : static_cast<std::uint16_t>(command + range.shift);
        }
    }
    return command;
}

bool IsDialString(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsDialCharacter<char>);
}

bool IsDialString(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), IsDialCharacter<char16_t>);
}
