/*
 * Converts between unit types, type ids and command-line characters by way of constant tables.
 * Each conversion has an answer for any input: Lookup scans for the key and gives the fallback
 * when no row has it, so callers get no error to tell an unknown value by. The device id
 * characters need no rows, as a character's position in its string is its code.
 */
#include "keypad/code_tables.h"

#include <algorithm>
#include <array>
#include <utility>

namespace keypad {

namespace {

using IntPair = std::pair<int, int>;

constexpr std::array kTypeIdOfUnitType = {
    IntPair{0, 5},
    IntPair{1, 6},
    IntPair{2, 7},
    IntPair{4, 2},
    IntPair{5, 3},
    IntPair{7, 13},
    IntPair{8, 16},
    IntPair{9, 17},
    IntPair{10, 18},
};
// Also the way for unit type 3, which has no row: 3 gives 1 and, through kUnitTypeFallback, 1
// gives 3 again.
constexpr int kTypeIdFallback = 1;

constexpr std::array kUnitTypeOfTypeId = {
    IntPair{2, 4},
    IntPair{3, 5},
    IntPair{5, 0},
    IntPair{6, 1},
    IntPair{7, 2},
    IntPair{10, 6},
    IntPair{13, 7},
    IntPair{16, 8},
    IntPair{17, 9},
    IntPair{18, 10},
};
constexpr int kUnitTypeFallback = 3;

// Device id codes and their characters: digits, then "A" to "I", then the two wildcards.
constexpr std::string_view kDeviceIdChars = "0123456789ABCDEFGHI";
constexpr std::pair<int, char> kDeviceIdWildcards[] = {{-1, '.'}, {-2, '*'}};

constexpr std::array kTypeIdChars = {
    std::pair{2, '2'},
    std::pair{3, '3'},
    std::pair{4, '4'},
    std::pair{5, '5'},
    std::pair{6, '6'},
    std::pair{7, '7'},
    std::pair{10, 'A'},
    std::pair{13, 'D'},
    std::pair{16, 'G'},
    std::pair{17, 'H'},
    std::pair{18, 'I'},
};
constexpr char kTypeIdCharFallback = '1';

template <typename Table, typename Key, typename Value>
auto Lookup(const Table& table, Key key, Value fallback) {
    const auto found = std::find_if(
        std::begin(table), std::end(table), [key](const auto& row) { return row.first == key; });
    return found == std::end(table) ? fallback : found->second;
}

}  // namespace

int TypeIDFromUnitType(int unitType) {
    return Lookup(kTypeIdOfUnitType, unitType, kTypeIdFallback);
}

int UnitTypeFromTypeID(int typeId) {
    return Lookup(kUnitTypeOfTypeId, typeId, kUnitTypeFallback);
}

// "C" stands at position 12 and gives 12; "c", "12" and the empty text give 0, the same as "0".
int CodeFromText(std::string_view text) {
    if (text.size() != 1) {
        return 0;
    }
    const std::size_t position = kDeviceIdChars.find(text.front());
    if (position != std::string_view::npos) {
        return static_cast<int>(position);
    }
    for (const auto& [code, character] : kDeviceIdWildcards) {
        if (character == text.front()) {
            return code;
        }
    }
    return 0;
}

// 12 gives "C" and -2 gives "*" through the wildcards; 19 lies past the string and gives "0".
std::string TextFromCode(int code) {
    if (code >= 0 && code < static_cast<int>(kDeviceIdChars.size())) {
        return std::string(1, kDeviceIdChars[static_cast<std::size_t>(code)]);
    }
    return std::string(1, Lookup(kDeviceIdWildcards, code, '0'));
}

std::string TypeIDChar(int typeId) {
    return std::string(1, Lookup(kTypeIdChars, typeId, kTypeIdCharFallback));
}

}  // namespace keypad
