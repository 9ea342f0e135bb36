/*
 * Runs a loop on one thread that calls the handlers of set events and due timers. Event signals,
 * new timers and Stop change flags under m_mutex and wake the condition variable; Run then makes a
 * pass over a copy of the entries and sleeps until the next timer, at most kMaxIdleWait. Handlers
 * and calls into an event are made without m_mutex, because an event's own lock comes before it.
 * Whatever a handler may have changed is therefore looked up again before the next entry is
 * served.
 */
#include "platform/sync/worker_thread.h"

#include <algorithm>
#include <limits>

namespace platform::sync {

namespace {

// Upper bound of one idle wait, so a clock that cannot be woken still lets the loop look around.
constexpr Tick kMaxIdleWait = 1000;

}  // namespace

WorkerThread::WorkerThread(Clock& clock) : m_clock(clock) {}

WorkerThread::~WorkerThread() {
    Stop();
    Join();
    // Swapping the list out lets Detach run without m_mutex, which keeps the lock order.
    std::vector<Entry> entries;
    {
        std::lock_guard lock(m_mutex);
        entries.swap(m_entries);
    }
    for (Entry& entry : entries) {
        if (entry.event) {
            entry.event->Detach(this);
        }
    }
}

WorkerThread::Id WorkerThread::AddEvent(Event& event, Handler handler) {
    Entry entry{
        .id = 0, .event = event.m_state, .handler = std::make_shared<Handler>(std::move(handler))};
    {
        std::lock_guard lock(m_mutex);
        entry.id = m_nextId++;
        m_entries.push_back(entry);
    }
    // Attached after the entry is listed, so a pass started by the first notification already
    // finds it.
    event.m_state->Attach(this);
    return entry.id;
}

WorkerThread::Id WorkerThread::AddTimer(Tick periodMs, Handler handler) {
    std::lock_guard lock(m_mutex);
    const Id id = m_nextId++;
    m_entries.push_back(Entry{.id = id,
                              .event = nullptr,
                              .period = std::max<Tick>(periodMs, 1),
                              .due = m_clock.Now() + std::max<Tick>(periodMs, 1),
                              .handler = std::make_shared<Handler>(std::move(handler))});
    // Makes the loop work out its wait again; otherwise it could sleep past a short timer.
    m_pending = true;
    m_cv.notify_all();
    return id;
}

void WorkerThread::Remove(Id id) {
    std::shared_ptr<Event::State> event;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(
            m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == m_entries.end()) {
            return;
        }
        event = it->event;
        m_entries.erase(it);
    }
    if (event) {
        event->Detach(this);
    }
}

void WorkerThread::Start() {
    if (IsCurrentThread()) {
        return;
    }
    // Assigning to a std::thread that is still joinable would terminate the program.
    Join();
    std::lock_guard lock(m_mutex);
    m_stop = false;
    m_pending = true;
    // Run first takes m_mutex, held here, so no handler runs before m_thread has the id that
    // IsCurrentThread compares.
    m_thread = std::thread([this] { Run(); });
}

void WorkerThread::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_cv.notify_all();
    }
    if (!IsCurrentThread()) {
        Join();
    }
}

bool WorkerThread::IsRunning() const {
    std::lock_guard lock(m_mutex);
    return m_thread.joinable() && !m_stop;
}

bool WorkerThread::IsCurrentThread() const {
    return m_thread.get_id() == std::this_thread::get_id();
}

void WorkerThread::Join() {
    if (m_thread.joinable() && !IsCurrentThread()) {
        m_thread.join();
    }
}

void WorkerThread::Notify() {
    {
        std::lock_guard lock(m_mutex);
        m_pending = true;
    }
    // Woken after the lock is free, the worker does not wake only to wait for it.
    m_cv.notify_all();
}

bool WorkerThread::IsLive(Id id) {
    std::lock_guard lock(m_mutex);
    if (m_stop) {
        return false;
    }
    return std::any_of(
        m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
}

// Called after the handler, so a handler that resets its event ends the repetition. The two locks
// are taken in turn, never nested.
void WorkerThread::KeepPendingWhileSet(Event::State& event) {
    bool stillSet;
    {
        std::lock_guard lock(event.mutex);
        stillSet = event.manual && event.signalled;
    }
    if (stillSet) {
        // Nobody will notify again for an event that stays set: look at it on the next pass.
        std::lock_guard lock(m_mutex);
        m_pending = true;
    }
}

void WorkerThread::RunDueEntries() {
    std::vector<Entry> snapshot;
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the pass: a signal that arrives during it sets the flag again and Run
        // makes another pass instead of sleeping.
        m_pending = false;
        snapshot = m_entries;
    }
    for (const Entry& entry : snapshot) {
        if (entry.event) {
            // Events are taken without the worker's lock: their own lock is taken before ours
            // when they notify.
            if (IsLive(entry.id) && entry.event->TryConsume()) {
                (*entry.handler)();
                KeepPendingWhileSet(*entry.event);
            }
            continue;
        }
        // Read anew for each entry, since earlier handlers may have taken time.
        const Tick now = m_clock.Now();
        bool due = false;
        {
            std::lock_guard lock(m_mutex);
            auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
                return e.id == entry.id;
            });
            if (!m_stop && it != m_entries.end() && now >= it->due) {
                // With period 100 and due 1000, a pass at 1030 sets due to 1100; a pass at 1250
                // finds 1100 already past and sets 1350.
                it->due += it->period;
                if (it->due <= now) {
                    it->due = now + it->period;
                }
                due = true;
            }
        }
        if (due) {
            (*entry.handler)();
        }
    }
}

void WorkerThread::Run() {
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) {
                return;
            }
        }
        RunDueEntries();
        std::unique_lock lock(m_mutex);
        if (m_stop) {
            return;
        }
        // The lock is held from this check into WaitFor, so no signal can slip in between
        // unnoticed.
        if (m_pending) {
            continue;
        }
        // Timers due at 1250 and 1400 give a wait of 50 when now is 1200; an overdue one gives
        // zero or less and skips the wait.
        Tick wait = kMaxIdleWait;
        const Tick now = m_clock.Now();
        for (const Entry& entry : m_entries) {
            if (!entry.event) {
                wait = std::min(wait, entry.due - now);
            }
        }
        if (wait > 0) {
            m_clock.WaitFor(lock, m_cv, wait);
        }
    }
}

}  // namespace platform::sync
