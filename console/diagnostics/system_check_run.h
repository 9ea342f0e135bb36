#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/sync/clock.h"

namespace diagnostics {

// The tests a unit of `unitType` runs as a bit mask (1 network, 2 telephone, 4 << k microphone
// k + 1); 0 for a type without system checks.
std::uint16_t FullCheckMask(int unitType);

// How many of a unit's system-check entries (from entry 1) decide whether a run can start.
int InspectedEntries(int unitType);

// "Start" is offered to a unit whose quality is current (with or without error) and one of
// whose inspected entries takes part. `testStates` holds entries 1 to N in order.
bool StartEnabled(int unitType, int quality, const std::vector<int>& testStates);

// The report row of a result: 0 network, 1 telephone, 2 + k microphone k + 1; none for a
// value that is not a single test bit.
std::optional<int> ResultRow(int checkNo);

// The colour of a result's lamp, 0x00RRGGBB: red for a failure, lime for a pass, yellow else.
std::uint32_t ResultColor(int passFail);

// One run of a unit's system checks: idle, running from a start until every test of its mask
// has reported or until more than ten seconds pass without a result. GUI thread.
class SystemCheckRun {
  public:
    static constexpr platform::sync::Tick kTimeOutMs = 10'000;

    bool Running() const { return m_running; }

    std::uint16_t Received() const { return m_received; }

    // Starts a run over `mask` at `now`.
    void Start(std::uint16_t mask, platform::sync::Tick now);

    // A start the unit refused: the run ends at once.
    void Refused();

    // A result at `now`: false when no run takes it (idle, late). Ends the run when it
    // completes the mask.
    bool Result(int checkNo, platform::sync::Tick now);

    // The time-out check: true when this call ended the run for silence.
    bool TimedOut(platform::sync::Tick now);

  private:
    bool m_running = false;
    std::uint16_t m_mask = 0;
    std::uint16_t m_received = 0;
    platform::sync::Tick m_lastTick = 0;
};

}  // namespace diagnostics
