#pragma once

#include <functional>
#include <memory>

#include "platform/sync/clock.h"

namespace shell {

// One timer of a form: calls its handler on the GUI thread each time its interval has passed
// (once, for a single-shot timer), until stopped or destroyed. GUI thread only.
class ConsoleTimer {
  public:
    virtual ~ConsoleTimer() = default;

    // (Re)starts the timer: the first call comes `intervalMs` from now.
    virtual void Start(platform::sync::Tick intervalMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

// Where every timer and timed wait of the console gets its time: Qt's timers on the real clock
// in the program, a manual source on a fake clock in tests.
class TimerSource {
  public:
    virtual ~TimerSource() = default;

    // A stopped timer that calls `onTimeout`.
    virtual std::unique_ptr<ConsoleTimer> CreateTimer(std::function<void()> onTimeout,
                                                      bool singleShot) = 0;

    // The clock of the timers and of every timed wait, on any thread.
    virtual platform::sync::Clock& Clock() = 0;
};

// QTimer on the real clock.
class QtTimerSource final : public TimerSource {
  public:
    std::unique_ptr<ConsoleTimer> CreateTimer(std::function<void()> onTimeout,
                                              bool singleShot) override;
    platform::sync::Clock& Clock() override;
};

}  // namespace shell
