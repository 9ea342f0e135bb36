#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/sync/event.h"

namespace platform::sync {

// Something that wants to hear when an event is set: a worker thread. It is told while the
// event's mutex is held, so it must never take that mutex inside Notify.
class EventObserver {
  public:
    virtual void Notify() = 0;

  protected:
    ~EventObserver() = default;
};

// Shared between an Event and the workers watching it, so a worker's copy stays valid even
// while the Event itself is being destroyed.
struct Event::State {
    State(EventReset kind, bool set) : manual(kind == EventReset::Manual), signalled(set) {}

    // Clears an auto-reset event; true when it was set.
    bool TryConsume();
    void Attach(EventObserver* observer);
    void Detach(EventObserver* observer);

    std::mutex mutex;
    std::condition_variable cv;
    const bool manual;
    bool signalled;
    std::vector<EventObserver*> observers;
};

}  // namespace platform::sync
