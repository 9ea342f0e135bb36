/*
 * Stores 64 meter addresses in a fixed array and gives them the numbers 1 to 64, so entry n sits
 * in slot n - 1. Remove relies on Find for its match, and ImportOld on Serialize for its reading.
 * Nothing here locks; the owner has to serialize the calls.
 */
#include "service/objects/meter_view_entries.h"

#include <algorithm>
#include <cstring>

#include "service/codec/bin_packet.h"
#include "service/store/serialize.h"

namespace {

struct OldUnitType {
    std::uint32_t older;
    std::uint32_t current;
};

// No current code appears among the older ones, so a converted entry cannot match a second row.
constexpr OldUnitType kOldUnitTypes[] = {{6, 55}, {22, 51}, {25, 52}, {28, 50}};

// The padding field is left out of the comparison. The group alone is matched by rule instead of
// by equality.
bool Matches(const sMeterViewEntry& entry, const sMeterViewEntry& address) {
    return entry.unitType == address.unitType && entry.deviceId == address.deviceId &&
           entry.channel == address.channel && entry.meterType == address.meterType &&
           GroupsMatch(static_cast<std::int32_t>(entry.group),
                       static_cast<std::int32_t>(address.group));
}

// Index 0 must be refused, as index - 1 would wrap to a huge slot number.
bool IsValidIndex(std::size_t index) {
    return index >= 1 && index <= MeterViewEntries::kCount;
}

}  // namespace

MeterViewEntries::MeterViewEntries() {
    // The entry struct has no initializers, so the array would hold indeterminate values without
    // this.
    Clear();
}

bool MeterViewEntries::Set(std::size_t index, const sMeterViewEntry& entry) {
    if (!IsValidIndex(index)) {
        return false;
    }
    m_entries[index - 1] = entry;
    return true;
}

std::optional<sMeterViewEntry> MeterViewEntries::Get(std::size_t index) const {
    if (!IsValidIndex(index)) {
        return std::nullopt;
    }
    return m_entries[index - 1];
}

bool MeterViewEntries::IsInUse(std::size_t index) const {
    // The range test comes first and keeps the array access within bounds.
    return IsValidIndex(index) && m_entries[index - 1].unitType != 0;
}

std::optional<std::size_t> MeterViewEntries::Find(const sMeterViewEntry& address) const {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const sMeterViewEntry& e) {
        return Matches(e, address);
    });
    if (it == m_entries.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - m_entries.begin()) + 1;
}

bool MeterViewEntries::RemoveUnit(std::uint32_t unitType, std::uint32_t deviceId) {
    bool removed = false;
    for (sMeterViewEntry& entry : m_entries) {
        if (entry.unitType == unitType && entry.deviceId == deviceId) {
            // Emptied in place, so the other entries keep their numbers.
            entry = sMeterViewEntry{};
            removed = true;
        }
    }
    return removed;
}

bool MeterViewEntries::Remove(const sMeterViewEntry& address) {
    const std::optional<std::size_t> index = Find(address);
    if (!index) {
        return false;
    }
    // For index 3, slots 3 to 63 move to slots 2 to 62. The ranges overlap, which std::copy allows
    // because the target starts before the source; for index 64 nothing is moved.
    std::copy(m_entries.begin() + static_cast<std::ptrdiff_t>(*index),
              m_entries.end(),
              m_entries.begin() + static_cast<std::ptrdiff_t>(*index - 1));
    m_entries.back() = sMeterViewEntry{};
    return true;
}

void MeterViewEntries::Clear() {
    m_entries.fill(sMeterViewEntry{});
}

int MeterViewEntries::Serialize(QVXSerialize& serializer) {
    std::uint32_t count = kCount;
    // Loading goes into this copy, so a failed read leaves m_entries unchanged.
    std::array<sMeterViewEntry, kCount> entries = m_entries;
    if (const int step = serializer.SerializeLongField(true, true, count); step < 0) {
        return step;
    }
    // Must come before the block is read: a larger count would run past the 64 entries of the
    // copy.
    if (count > kCount) {
        serializer.ReportError(QVXSerialize::kErrorInvalidValue);
        return QVXSerialize::kErrorInvalidValue;
    }
    // With a stored count of 10, entries 11 to 64 end up empty.
    if (serializer.GetDirection() == SerialDirection::Load) {
        entries.fill(sMeterViewEntry{});
    }
    const int step =
        serializer.SerializeBlock(true, true, entries.data(), count * sizeof(sMeterViewEntry));
    if (step < 0) {
        return step;
    }
    if (serializer.GetDirection() == SerialDirection::Load) {
        m_entries = entries;
    }
    return serializer.GetCount();
}

int MeterViewEntries::ImportOld(QVXSerialize& serializer) {
    const int result = Serialize(serializer);
    // Unit types are converted only after a successful load; storing writes them as they are.
    if (result < 0 || serializer.GetDirection() != SerialDirection::Load) {
        return result;
    }
    for (sMeterViewEntry& entry : m_entries) {
        for (const OldUnitType& old : kOldUnitTypes) {
            if (entry.unitType == old.older) {
                entry.unitType = old.current;
                break;
            }
        }
    }
    return result;
}
