#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sync/clock.h"
#include "platform/sync/event.h"
#include "platform/sync/event_state.h"

namespace platform::sync {

// One thread that waits on several events and periodic timers and calls a handler per signal,
// in the place of the system's worker thread. Handlers run on the worker, one at a time and
// outside the worker's lock, so a handler may add or remove entries or call Stop. Every wait
// runs on the clock given at construction, which must outlive the worker.
class WorkerThread final : private EventObserver {
  public:
    using Handler = std::function<void()>;
    using Id = int;

    explicit WorkerThread(Clock& clock);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Calls `handler` each time `event` is found set (an auto-reset event is cleared first; a
    // manual-reset one keeps calling until someone resets it).
    Id AddEvent(Event& event, Handler handler);

    // Calls `handler` every `periodMs`, the first time `periodMs` after this call. A timer that
    // falls behind fires once and keeps its rhythm from now rather than firing a burst.
    Id AddTimer(Tick periodMs, Handler handler);

    // Removes an entry. A handler already running on another thread may still finish.
    void Remove(Id id);

    void Start();

    // Ends the thread and joins it; a due timer or set event is not called afterwards. From a
    // handler it only asks the loop to end (the next Start or the destructor joins).
    void Stop();

    bool IsRunning() const;
    bool IsCurrentThread() const;

  private:
    struct Entry {
        Id id;
        std::shared_ptr<Event::State> event;  // null for a timer
        Tick period = 0;
        Tick due = 0;
        std::shared_ptr<Handler> handler;
    };

    void Notify() override;
    void Run();
    void RunDueEntries();
    void KeepPendingWhileSet(Event::State& event);
    void Join();
    bool IsLive(Id id);

    Clock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Entry> m_entries;
    Id m_nextId = 1;
    bool m_pending = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace platform::sync
