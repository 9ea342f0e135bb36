/*
 * Maps unit types to their characters, names and device ids, and product lines to the unit types
 * they hold. One table is indexed by unit type; a second describes each product line, with its
 * members for membership tests and a span for building lists. A span counts places in the unit
 * table or, for telco lines, in the shorter telco array, and ArrayUnitType turns such a place into
 * a unit type. All tables are constant, so the functions need no order of calls. Unknown input
 * gets a fallback that differs from function to function.
 */
#include "dictionary/unit_types.h"

#include <array>
#include <vector>

#include "dictionary/range_list.h"
#include "dictionary/variant_list.h"

namespace dict {
namespace {

// Size of the table and bound of its searches. Each row needs a non-empty character, since
// UnitTypeFromChar reads the first one unchecked.
constexpr std::int32_t kTableUnitTypes = 11;

// A row's position is its unit type, so rows cannot be reordered or inserted without renumbering.
struct UnitTypeRow {
    std::u16string_view character;
    std::u16string_view name;
    std::u16string_view deviceIds;
};

// Unit types 0 to 10.
constexpr std::array<UnitTypeRow, kTableUnitTypes> kUnitTypes = {{
    {u"5", u"QVXQar", u"0|7,*"},
    {u"6", u"QVXWyz", u"0|9,A|F,*"},
    {u"7", u"QVXTyk", u"0|7,*"},
    {u"1", u"Dovrance Jyr", u"0|9,A,B,*"},
    {u"2", u"Dovrance Plux", u"0|9,A|F,*"},
    {u"3", u"Dovrance Merq", u"0|9,A,B,*"},
    {u"A", u"Dovrance Qz", u"0|9,A,B,*"},
    {u"D", u"Dovrance Sarn", u"0|9,A,B,*"},
    {u"G", u"Dovrance Kasdre", u"0|9,A,B,*"},
    {u"H", u"Dovrance Dulve", u"0|9,A,B,*"},
    {u"I", u"Dovrance Lumbrek", u"0|9,A,B,*"},
}};

// The telephone unit types, in the order of the telco lists.
constexpr std::array<std::int32_t, 6> kTelcoUnitTypes = {1, 2, 4, 5, 7, 9};

constexpr std::u16string_view kLocalCharacter = u".";
constexpr std::u16string_view kLocalName = u"Local";
constexpr std::u16string_view kNirvCharacter = u"E";
// Also the character of unit type 2, so an unknown type turned into a character and back comes out
// as 2.
constexpr std::u16string_view kUnknownCharacter = u"7";

// A product line: its members, where its list lies, and whether that list is of telco types.
struct ProdLineRow {
    // Places beyond memberCount are zero, which is itself a unit type; a search must therefore
    // stop at memberCount.
    std::array<std::int32_t, 11> members;
    std::size_t memberCount;
    // For a telco line these are places in the telco array, not unit types: {2, 4} covers places 2
    // to 5, which hold 4, 5, 7 and 9.
    UnitTypeSpan span;
    bool telco;
    // The unit type that stands in for Local on this line, given out by ResolveLocalUnitType.
    std::int32_t standBy;
};

constexpr std::array<ProdLineRow, 6> kProdLines = {{
    {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11, {0, 12}, false, 0},
    {{0, 1, 2}, 3, {0, 3}, false, 0},
    {{3, 4, 5, 6, 7, 8, 9, 10}, 8, {3, 8}, false, 3},
    {{1, 2, 4, 5, 7, 9}, 6, {0, 6}, true, 2},
    {{1, 2}, 2, {0, 2}, true, 2},
    {{4, 5, 7, 9}, 4, {2, 4}, true, 5},
}};

// Null for a negative number or one past the table; each caller chooses its own answer for that.
const ProdLineRow* FindProdLine(std::int32_t prodLine) {
    if (prodLine < 0 || prodLine >= static_cast<std::int32_t>(kProdLines.size())) {
        return nullptr;
    }
    return &kProdLines[static_cast<std::size_t>(prodLine)];
}

// The unit type at an index of the unit or telco arrays; -1 past them (the All line's twelfth
// place).
std::int32_t ArrayUnitType(bool telco, std::size_t index) {
    if (telco) {
        return index < kTelcoUnitTypes.size() ? kTelcoUnitTypes[index] : -1;
    }
    return index < kUnitTypes.size() ? static_cast<std::int32_t>(index) : -1;
}

std::size_t BuildList(std::int32_t prodLine, com::Variant& list, bool names) {
    const ProdLineRow* line = FindProdLine(prodLine);
    // An unknown line answers 0 and leaves the caller's list untouched.
    if (!line) {
        return 0;
    }
    std::vector<com::Bstr> texts;
    for (std::size_t i = 0; i < line->span.count; ++i) {
        const std::int32_t unitType = ArrayUnitType(line->telco, line->span.first + i);
        if (!IsTableUnitType(unitType)) {
            // A place without a table row still gets an empty text, so that later positions and
            // the count stay in step with the span. The All line thus gives 12 entries, the last
            // one empty.
            texts.emplace_back();
            continue;
        }
        const UnitTypeRow& row = kUnitTypes[static_cast<std::size_t>(unitType)];
        texts.emplace_back(names ? row.name : row.character);
    }
    StringsToVariantArray(texts, list);
    return texts.size();
}

}  // namespace

bool IsTableUnitType(std::int32_t unitType) {
    return unitType >= 0 && unitType < kTableUnitTypes;
}

std::u16string_view UnitTypeToChar(std::int32_t unitType) {
    if (IsTableUnitType(unitType)) {
        return kUnitTypes[static_cast<std::size_t>(unitType)].character;
    }
    if (unitType == unitTypeDovranceNirv) {
        return kNirvCharacter;
    }
    return unitType == unitTypeLocal ? kLocalCharacter : kUnknownCharacter;
}

// Case-sensitive, with -1 for no match. UnitTypeFromCharText differs on both points: "a" is -1
// here but unit type 6 there.
std::int32_t UnitTypeFromChar(char16_t c) {
    for (std::int32_t t = 0; t < kTableUnitTypes; ++t) {
        if (kUnitTypes[static_cast<std::size_t>(t)].character[0] == c) {
            return t;
        }
    }
    if (c == kNirvCharacter[0]) {
        return unitTypeDovranceNirv;
    }
    return c == kLocalCharacter[0] ? unitTypeLocal : -1;
}

// The whole text must match a table character. Anything else, including an empty text and the "E"
// that UnitTypeFromChar knows, answers Local, so the result cannot tell a real Local from an
// unreadable text.
std::int32_t UnitTypeFromCharText(std::u16string_view text) {
    for (std::int32_t t = 0; t < kTableUnitTypes; ++t) {
        if (!text.empty() && EqualNoCase(kUnitTypes[static_cast<std::size_t>(t)].character, text)) {
            return t;
        }
    }
    return unitTypeLocal;
}

// Needs the full name, not a beginning of it; no match answers Local.
std::int32_t UnitTypeFromName(std::u16string_view text) {
    for (std::int32_t t = 0; t < kTableUnitTypes; ++t) {
        if (!text.empty() && EqualNoCase(kUnitTypes[static_cast<std::size_t>(t)].name, text)) {
            return t;
        }
    }
    return unitTypeLocal;
}

std::u16string_view DictUnitTypeName(std::int32_t unitType) {
    // Every type outside the table is named "Local", not just the Local type itself.
    return IsTableUnitType(unitType) ? kUnitTypes[static_cast<std::size_t>(unitType)].name
                                     : kLocalName;
}

bool IsLocalUnitType(std::int32_t unitType) {
    return unitType == unitTypeLocal;
}

bool UnitInProdLine(std::int32_t unitType, std::int32_t prodLine) {
    const ProdLineRow* line = FindProdLine(prodLine);
    if (!line) {
        return false;
    }
    // Local belongs to every known line although no member list holds it; unitTypeDovranceNirv is
    // accepted on the All line only.
    if (unitType == unitTypeLocal ||
        (prodLine == prodLine_All && unitType == unitTypeDovranceNirv)) {
        return true;
    }
    for (std::size_t i = 0; i < line->memberCount; ++i) {
        if (line->members[i] == unitType) {
            return true;
        }
    }
    return false;
}

bool IsTelcoProdLine(std::int32_t prodLine) {
    const ProdLineRow* line = FindProdLine(prodLine);
    return line && line->telco;
}

UnitTypeSpan UnitTypeRange(std::int32_t prodLine) {
    const ProdLineRow* line = FindProdLine(prodLine);
    // An unknown line gets the same span as the All line. For a telco line the span must be read
    // against the telco array.
    return line ? line->span : UnitTypeSpan{0, 12};
}

std::int32_t UnitTypeIndex(std::int32_t prodLine, std::int32_t unitType) {
    const ProdLineRow* line = FindProdLine(prodLine);
    if (!line) {
        return 0;
    }
    if (unitType == unitTypeLocal) {
        return static_cast<std::int32_t>(line->span.first + line->span.count);
    }
    for (std::size_t i = 0; i < line->span.count; ++i) {
        if (ArrayUnitType(line->telco, line->span.first + i) == unitType) {
            return static_cast<std::int32_t>(i);
        }
    }
    return 0;
}

std::int32_t UnitTypeFromIndex(std::int32_t prodLine, std::int32_t position) {
    const ProdLineRow* line = FindProdLine(prodLine);
    // The position is checked against the line's own span, so one that would reach a neighbouring
    // line's types answers Local.
    if (!line || position < 0 || static_cast<std::size_t>(position) >= line->span.count) {
        return unitTypeLocal;
    }
    if (prodLine == prodLine_All) {
        // The All line's twelfth place is unit type 11, which has no row of its own.
        return position;
    }
    return ArrayUnitType(line->telco, line->span.first + static_cast<std::size_t>(position));
}

std::size_t BuildUnitTypeList(std::int32_t prodLine, com::Variant& list) {
    return BuildList(prodLine, list, false);
}

std::size_t BuildUnitNameList(std::int32_t prodLine, com::Variant& list) {
    return BuildList(prodLine, list, true);
}

// Gives the unexpanded form, which is empty for types outside the table. ExpandRangeList makes 17
// members of "0|9,A|F,*": ten digits, six letters and the wildcard.
std::u16string_view DeviceIDRangeList(std::int32_t unitType) {
    return IsTableUnitType(unitType) ? kUnitTypes[static_cast<std::size_t>(unitType)].deviceIds
                                     : std::u16string_view();
}

std::size_t BuildDeviceIDList(std::int32_t unitType, com::Variant& list) {
    return ListToVariantArray(DeviceIDRangeList(unitType), list);
}

std::int32_t ResolveLocalUnitType(std::int32_t prodLine, std::int32_t unitType) {
    if (unitType != unitTypeLocal) {
        return unitType;
    }
    const ProdLineRow* line = FindProdLine(prodLine);
    return line ? line->standBy : unitType;
}

}  // namespace dict
