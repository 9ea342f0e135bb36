#pragma once

#include <cstdint>
#include <optional>
#include <span>

// The address table of a site's units: a site holds at most one unit per (unit type, device id),
// 56 addresses in 64 slots. Types 50, 51, 53, 54 and 55 take device ids 0 to 7, type 52 device ids
// 0 to 15. Walks of the table go in slot order; routing a packet costs one index computation.
namespace site_units {

inline constexpr int kSlotCount = 64;
inline constexpr int kAddressableSlots = 56;
inline constexpr std::int32_t kHighestDeviceId = 15;

// The slots of one unit type: device id i lies in slot firstSlot + i.
struct SlotRange {
    std::int32_t unitType = 0;
    int firstSlot = 0;
    int idCount = 0;
};

// The six unit types in slot order; each takes as many device ids as its model has
// (unit_model::UnitModel::maxDeviceId + 1).
std::span<const SlotRange> SlotRanges();

// The slot of an address; -1 for any other type (also -1 "all", -2 "this unit") or a device id
// beyond the type's range.
int UnitSlotIndex(std::int32_t unitType, std::int32_t deviceId);

struct Address {
    std::int32_t unitType = 0;
    std::int32_t deviceId = 0;
};

// The address of a slot; none for slots 56 to 63 and out-of-range numbers.
std::optional<Address> AddressOfSlot(int slot);

// The order in which units are created from a store: for each device id from 0 to 15 the types
// 50, 51, 53, 54, 55 and 52, each while the id is in its range.
std::span<const std::int32_t> CreationTypeOrder();

// The object type that records of a unit type carry in documents of the older format.
std::int32_t OlderRecordType(std::int32_t unitType);

}  // namespace site_units
