#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "service/objects/unit_children.h"
#include "service/store/record_layout.h"

// What a preset captured of a unit's object in the older layout: for each group whose objects
// it held as whole records, the object kind that reads the older record, the older record's
// size and 16-bit fields (most significant byte first) per unit type, and the current record
// that replaces it.
namespace mirrowen {

struct OlderRecordShape {
    std::size_t size = 0;
    // Offsets of the 16-bit fields stored most significant byte first; `wordCount` are used.
    std::array<std::uint8_t, 12> words{};
    std::size_t wordCount = 0;
};

struct CapturedKind {
    std::uint8_t group = 0;
    UnitChildKind kind = UnitChildKind::Input;
    // The shape on units of the types listed in `specialTypes` (0 ends the list), and on all
    // others.
    std::array<std::int32_t, 3> specialTypes{};
    OlderRecordShape special;
    OlderRecordShape other;
    std::size_t currentSize = 0;
    const record::Layout* layout = nullptr;
    // The bytes behind the older record stay behind the current one; otherwise they are dropped.
    bool keepsTail = false;

    const OlderRecordShape& ShapeFor(std::int32_t unitType) const;
};

// The kind of a captured group; none for a group whose packets stay as they are.
const CapturedKind* FindCapturedKind(std::uint8_t group);

}  // namespace mirrowen
