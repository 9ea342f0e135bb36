#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

class QVXSerialize;

// One remembered meter of a meter view: the unit, the group and channel of the metered channel
// and the meter type. All zero is an empty entry; an entry is in use while its unit type is not
// 0.
#pragma pack(push, 1)

struct sMeterViewEntry {
    std::uint32_t unitType;
    std::uint32_t deviceId;
    std::uint32_t group;
    std::uint16_t channel;
    std::uint16_t padding;
    std::uint32_t meterType;
};

#pragma pack(pop)

static_assert(sizeof(sMeterViewEntry) == 20);

// The 64 entries of a meter view, numbered 1 to 64. Plain data: the meter view guards it with
// its own lock.
class MeterViewEntries {
  public:
    static constexpr std::size_t kCount = 64;

    MeterViewEntries();

    // Entry `index` (1 to 64) takes the address; false for another index.
    bool Set(std::size_t index, const sMeterViewEntry& entry);
    // Entry `index`; none for an index outside 1 to 64.
    std::optional<sMeterViewEntry> Get(std::size_t index) const;
    bool IsInUse(std::size_t index) const;

    // The first entry with equal unit type, device id, channel and meter type whose group matches
    // (255 any, 1 any input); its index.
    std::optional<std::size_t> Find(const sMeterViewEntry& address) const;

    // Empties every entry of the unit; the others stay where they are. True when one was emptied.
    bool RemoveUnit(std::uint32_t unitType, std::uint32_t deviceId);
    // Removes the first entry matching `address` (as Find); the later entries move one place
    // forward and the last becomes empty. True when one was removed.
    bool Remove(const sMeterViewEntry& address);

    void Clear();

    // The stored form: u32 count (64 when written), then that many 20-byte entries. A count
    // above 64 is refused with QVXSerialize::kErrorInvalidValue and leaves the entries as they
    // were, as does any other failed read; a read of fewer entries empties the rest. Returns
    // the serializer's count, negative on failure.
    int Serialize(QVXSerialize& serializer);

    // The form of older documents: the stored form, read, then the older unit-type codes turned
    // into current ones (6 -> 55, 22 -> 51, 25 -> 52, 28 -> 50). Same refusals as Serialize.
    int ImportOld(QVXSerialize& serializer);

  private:
    std::array<sMeterViewEntry, kCount> m_entries;
};
