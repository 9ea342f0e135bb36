#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/sync/clock.h"
#include "platform/sync/event.h"

namespace vt {

// A manual-reset event, created not signalled. Thread-safe. Waits run on the clock given at
// construction, which must outlive the event.
class CVEvent {
  public:
    explicit CVEvent(platform::sync::Clock& clock = platform::sync::RealClock());
    virtual ~CVEvent() = default;
    CVEvent(const CVEvent&) = delete;
    CVEvent& operator=(const CVEvent&) = delete;

    // True when the event is (or becomes) signalled within `ms` of the clock's time.
    bool Wait(platform::sync::Tick ms);
    void Set();
    void Reset();
    bool IsSet() const;

  private:
    platform::sync::Clock& m_clock;
    platform::sync::Event m_event;
};

// A thread object: Start runs Run on a new thread, Stop asks it to end and joins it. Run must
// return soon after the stop flag is set or the stop event is signalled; a thread is never
// killed, so a class whose Run blocks elsewhere (a socket) wakes it itself before Stop.
// Start and Stop may be called from any thread; Stop on the object's own thread only asks (the
// next Start or Stop from another thread joins). A derived class must stop the thread in its
// own destructor, because Run uses its members, and must not be destroyed on its own thread.
class CVThread {
  public:
    explicit CVThread(platform::sync::Clock& clock = platform::sync::RealClock());
    virtual ~CVThread();
    CVThread(const CVThread&) = delete;
    CVThread& operator=(const CVThread&) = delete;

    // False while the thread runs or when no thread could be created. The stack size is kept
    // for the callers' sake and not used. The stop event is left as it is.
    bool Start(std::uint32_t stackSize = 0);

    // Sets the stop flag, signals the stop event and joins the thread. Always true.
    bool Stop();

    bool IsRunning() const { return m_running.load(); }

    bool IsStopRequested() const { return m_stop.load(); }

    // True when called from the thread this object started.
    bool IsCurrentThread() const;

    // Lowers the scheduling priority of the running thread: below normal (-1), lowest (-2) and
    // idle (-15) raise its nice value to 5, 10 and 19 (never lowering it); normal and above
    // leave it, since raising a priority needs privileges. Does nothing while no thread runs.
    // Always true.
    bool SetPriority(int priority);

    // Live thread objects in the process.
    static std::int32_t InstanceCount();

  protected:
    // The thread body. The default waits on the stop event in steps of the idle wait of the
    // timing table, resetting it each time, until the stop flag is set.
    virtual void Run();

    // Asks Run to end without waiting for it.
    void RequestStop();

    CVEvent& StopEvent() { return m_stopEvent; }

    platform::sync::Clock& GetClock() { return m_clock; }

  private:
    void ThreadMain();
    void ApplyNice();

    platform::sync::Clock& m_clock;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    CVEvent m_stopEvent;
    std::mutex m_threadMutex;  // guards m_thread between callers of Start and Stop
    std::thread m_thread;
    std::mutex m_priorityMutex;  // guards the two below
    int m_threadId = 0;          // the kernel's id of the running thread, 0 before it runs
    int m_nice = 0;              // asked of the running thread
};

}  // namespace vt
