#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/com/variant.h"

// The dictionary's thirteen list slots. A slot remembers, beside the key the events report,
// which family of list it holds and the full inputs it was built from, so a list is never
// answered for another question whose key happens to be equal.
namespace dict {

enum class ListFamily {
    None,
    UnitTypes,
    UnitNames,
    DeviceIds,
    Commands,
    Groups,
    GroupsFromChannel,
    GroupChannels,
    CommandChannels,
    Values,
    LoadedValues,
    TelcoTypes,
    TelcoNames,
};

struct ListInputs {
    ListFamily family = ListFamily::None;
    std::int32_t first = 0;   // product line, unit type or command id
    std::int32_t second = 0;  // command or group id, item
    std::u16string text;      // channel

    friend bool operator==(const ListInputs&, const ListInputs&) = default;
};

struct CacheSlot {
    std::uint32_t key = 0;
    std::size_t count = 0;
    com::Variant list;
    ListInputs inputs;
};

class ArgCache {
  public:
    static constexpr std::size_t kSlots = 13;

    // Slot 1 to 13.
    CacheSlot& Slot(std::size_t slot) { return m_slots[slot - 1]; }

    // The slot holds the list: same key and inputs, a count and a list.
    bool Has(std::size_t slot, std::uint32_t key, const ListInputs& inputs) const;
    void Store(std::size_t slot, std::uint32_t key, ListInputs inputs, com::Variant list);
    void Clear();

  private:
    std::array<CacheSlot, kSlots> m_slots;
};

// A key: a selector in the upper 16 bits and a value in the lower, each truncated to 16 bits.
constexpr std::uint32_t CacheKey(std::int32_t upper, std::int32_t lower) {
    return (static_cast<std::uint32_t>(upper & 0xFFFF) << 16) |
           static_cast<std::uint32_t>(lower & 0xFFFF);
}

}  // namespace dict
