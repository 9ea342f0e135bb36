#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The groups a command line may address, with their channels on each unit type. Constant data;
// safe on any thread.
namespace dict {

// Unit types 0 to 11 have an entry in the per-unit-type lists; 11's is carried and never read.
inline constexpr std::size_t kUnitTypeSlots = 12;

struct GroupRecord {
    std::int16_t Id = 0;
    std::u16string_view Letter;
    std::u16string_view Description;
    // Range list of the group's channels per unit type; "," for none.
    std::array<std::u16string_view, kUnitTypeSlots> ChannelRanges;
    // Members of each expanded ChannelRanges list, the wildcard included.
    std::array<std::int32_t, kUnitTypeSlots> ChannelCounts;
    bool HasWildCard = false;
};

// The 24 groups in table order.
std::span<const GroupRecord> GroupTable();

// The first group whose letter equals the text ignoring case; null for an empty text or none.
const GroupRecord* FindGroupByName(std::u16string_view letter);
const GroupRecord* FindGroupById(std::int32_t id);

// The group's channel range list on unit types 0-10; empty for a null group or another type.
std::u16string_view GroupChannelList(const GroupRecord* group, std::int32_t unitType);

bool GroupHasWildCard(const GroupRecord* group);

}  // namespace dict
