/*
 * Maps unit addresses to slots and back from one constant table of ranges, so both directions
 * always agree. The creation order and the older record types are separate tables.
 */
#include "service/objects/site_unit_table.h"

#include <array>

namespace site_units {

namespace {

// The ranges must stay contiguous and must not overlap, or two addresses would share a slot. The
// last ends at 48 + 8 = 56, the number of addressable slots.
constexpr std::array<SlotRange, 6> kSlotRanges{{
    {50, 0, 8},
    {51, 8, 8},
    {52, 16, 16},
    {53, 32, 8},
    {54, 40, 8},
    {55, 48, 8},
}};

constexpr std::array<std::int32_t, 6> kCreationOrder{50, 51, 53, 54, 55, 52};

struct OlderType {
    std::int32_t unitType;
    std::int32_t recordType;
};

// Types 53 and 54 are absent because their number is the same in both formats.
constexpr std::array<OlderType, 4> kOlderTypes{{{50, 28}, {51, 22}, {52, 25}, {55, 6}}};

const SlotRange* FindRange(std::int32_t unitType) {
    for (const SlotRange& range : kSlotRanges) {
        if (range.unitType == unitType) {
            return &range;
        }
    }
    return nullptr;
}

}  // namespace

std::span<const SlotRange> SlotRanges() {
    return kSlotRanges;
}

int UnitSlotIndex(std::int32_t unitType, std::int32_t deviceId) {
    const SlotRange* range = FindRange(unitType);
    if (range == nullptr || deviceId < 0 || deviceId >= range->idCount) {
        return -1;
    }
    // Type 52 with id 5 gives 16 + 5 = 21, which AddressOfSlot turns back into (52, 5).
    return range->firstSlot + deviceId;
}

std::optional<Address> AddressOfSlot(int slot) {
    for (const SlotRange& range : kSlotRanges) {
        if (slot >= range.firstSlot && slot < range.firstSlot + range.idCount) {
            return Address{range.unitType, slot - range.firstSlot};
        }
    }
    return std::nullopt;
}

std::span<const std::int32_t> CreationTypeOrder() {
    return kCreationOrder;
}

std::int32_t OlderRecordType(std::int32_t unitType) {
    for (const OlderType& older : kOlderTypes) {
        if (older.unitType == unitType) {
            return older.recordType;
        }
    }
    return unitType;
}

}  // namespace site_units
