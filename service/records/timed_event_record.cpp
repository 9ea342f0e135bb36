/*
 * Converts timed events between the 41-byte host-order record and the 33-byte network-order table
 * entry, and checks their values. ToWire and FromWire use the same offsets, so a change to one
 * needs the matching change in the other. Neither checks values; that is left to IsValid.
 */
#include "service/records/timed_event_record.h"

#include <cstring>

#include "service/codec/stored_command_text.h"
#include "service/store/byte_order.h"

namespace timed_event {

namespace {

constexpr std::uint8_t kMaxEndOccur = 100;
constexpr std::uint8_t kMaxWeek = 12;
constexpr std::uint8_t kMaxDay = 31;
constexpr std::uint8_t kMaxHour = 23;
constexpr std::uint8_t kMaxMinute = 59;

// Offsets in the unit's table entry.
constexpr std::size_t kStart = 0;
constexpr std::size_t kEnd = 4;
constexpr std::size_t kRepetition = 8;
// The five repetition bytes take 8 to 12 and the 16-byte command 13 to 28, so the count fills 29
// to 32.
constexpr std::size_t kCommand = 13;
constexpr std::size_t kNumOccur = 29;

}  // namespace

sTimedEventRecord Empty() {
    sTimedEventRecord event{};
    record::Initialise(kStoredCommandLayout, record::AsBytes(event.command));
    return event;
}

bool IsValid(const sTimedEventRecord& event) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // Comparing whole 64-bit times puts a start of high 1, low 0 after an end of high 0, low 5.
    const std::uint64_t end = (std::uint64_t{event.endTimeHigh} << 32) | event.endTime;
    const std::uint64_t start = (std::uint64_t{event.startTimeHigh} << 32) | event.startTime;
    return event.endOccur <= kMaxEndOccur && event.reoccurWeek <= kMaxWeek &&
           event.reoccurDay <= kMaxDay && event.reoccurHour <= kMaxHour &&
           event.reoccurMin <= kMaxMinute && (end == 0 || start <= end) &&
           (event.command.command == 0 || IsValidCmd(event.command));
}

void ToWire(const sTimedEventRecord& event, std::uint8_t* out) {
    byte_order::StoreBe32(out + kStart, event.startTime);
    byte_order::StoreBe32(out + kEnd, event.endTime);
    out[kRepetition] = event.endOccur;
    out[kRepetition + 1] = event.reoccurWeek;
    out[kRepetition + 2] = event.reoccurDay;
    out[kRepetition + 3] = event.reoccurHour;
    out[kRepetition + 4] = event.reoccurMin;
    stored_command::ToWire(event.command, out + kCommand);
    byte_order::StoreBe32(out + kNumOccur, event.numOccur);
}

sTimedEventRecord FromWire(const std::uint8_t* bytes) {
    sTimedEventRecord event{};
    event.startTime = byte_order::LoadBe32(bytes + kStart);
    event.endTime = byte_order::LoadBe32(bytes + kEnd);
    event.endOccur = bytes[kRepetition];
    event.reoccurWeek = bytes[kRepetition + 1];
    event.reoccurDay = bytes[kRepetition + 2];
    event.reoccurHour = bytes[kRepetition + 3];
    event.reoccurMin = bytes[kRepetition + 4];
    // The command arrives in network order, so the swap to host order has to follow the copy.
    std::memcpy(&event.command, bytes + kCommand, sizeof event.command);
    SwapStoredCommand(event.command);
    event.numOccur = byte_order::LoadBe32(bytes + kNumOccur);
    return event;
}

}  // namespace timed_event
