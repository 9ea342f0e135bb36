#pragma once

#include <memory>

#include "platform/sync/clock.h"

namespace platform::sync {

class WorkerThread;

enum class EventReset { Manual, Auto };

// A settable flag that threads wait on, as the system's events. An auto-reset event wakes one
// waiter and clears itself; a manual-reset event stays set until Reset. Thread-safe. A worker
// thread may watch the event; destroying the event detaches it from every worker.
class Event {
  public:
    explicit Event(EventReset kind = EventReset::Auto, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // Waits at most `timeoutMs` of `clock`'s time; true when the event was (or became) set.
    // An auto-reset event is cleared by a successful wait.
    bool Wait(Clock& clock, Tick timeoutMs);

    struct State;

  private:
    friend class WorkerThread;
    std::shared_ptr<State> m_state;
};

}  // namespace platform::sync
