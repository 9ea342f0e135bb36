#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "console/shell/timer_source.h"
#include "platform/sync/clock.h"

namespace test {

// Timers on a fake clock that moves only when the test calls Advance, which fires every timer
// that comes due on the way, in time order, on the calling (GUI) thread.
class ManualTimerSource final : public shell::TimerSource {
  public:
    ManualTimerSource();
    ~ManualTimerSource() override;

    std::unique_ptr<shell::ConsoleTimer> CreateTimer(std::function<void()> onTimeout,
                                                     bool singleShot) override;

    platform::sync::Clock& Clock() override { return m_clock; }

    platform::sync::FakeClock& FakeClock() { return m_clock; }

    void Advance(platform::sync::Tick ms);

  private:
    class Timer;

    platform::sync::FakeClock m_clock{0};
    std::vector<Timer*> m_timers;
};

}  // namespace test
