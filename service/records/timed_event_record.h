#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "service/store/stored_command.h"

// One timed event of a unit as the object keeps it, in host order at all times: network order
// exists only inside the packets being built or parsed.
#pragma pack(push, 1)

struct sTimedEventRecord {
    std::uint32_t startTime;
    std::uint32_t startTimeHigh;  // 0
    std::uint32_t endTime;        // 0: no end
    std::uint32_t endTimeHigh;    // 0
    std::uint8_t endOccur;        // 0-100
    std::uint8_t reoccurWeek;     // 0-12
    std::uint8_t reoccurDay;      // 0-31
    std::uint8_t reoccurHour;     // 0-23
    std::uint8_t reoccurMin;      // 0-59
    sStoredCommand command;
    std::uint32_t numOccur;  // as the unit reports it
};

#pragma pack(pop)

static_assert(sizeof(sTimedEventRecord) == 41);

namespace timed_event {

inline constexpr std::size_t kEvents = 10;
// One event in the unit's table: the record without the two high halves.
inline constexpr std::size_t kWireSize = 33;
inline constexpr std::size_t kTableWireSize = kEvents * kWireSize;

using Table = std::array<sTimedEventRecord, kEvents>;

// An event without a command: every time and repetition 0, the empty stored command.
sTimedEventRecord Empty();

// Whether the event may be stored: repetition fields in range, the start not after a non-zero
// end, and a command of number 0 or with its right checksum.
bool IsValid(const sTimedEventRecord& event);

// The event's 33 bytes in the unit's table (network order), and back. The high halves of the
// times are not carried and read as 0.
void ToWire(const sTimedEventRecord& event, std::uint8_t* out);
sTimedEventRecord FromWire(const std::uint8_t* bytes);

}  // namespace timed_event
