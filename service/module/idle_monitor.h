#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/sync/clock.h"
#include "platform/sync/event.h"

namespace core {

// The thread that ends the module's run once the module's lock count has stayed at 0 for a
// quiet time. The owner reports every fall of the count to 0 through LastUnlock.
class IdleMonitor {
  public:
    static constexpr platform::sync::Tick kQuietMs = 3'500;

    struct Actions {
        // The module's lock count; any thread.
        std::function<std::uint32_t()> lockCount;
        std::function<void()> suspendClassObjects;
        // Called when a lock arrived while the class objects were being suspended: the run
        // goes on, so new clients must be able to create objects again.
        std::function<void()> resumeClassObjects;
        // Ends the module's run; called once, on the monitor thread.
        std::function<void()> idle;
    };

    // `clock` must outlive the monitor.
    explicit IdleMonitor(platform::sync::Clock& clock, platform::sync::Tick quietMs = kQuietMs);

    // Stops the thread without calling `idle`; not from within an action.
    ~IdleMonitor();

    IdleMonitor(const IdleMonitor&) = delete;
    IdleMonitor& operator=(const IdleMonitor&) = delete;

    // The lock count has fallen to 0: the quiet time starts (again). Any thread.
    void LastUnlock();

    // Starts the monitor thread; call once.
    void Start(Actions actions);

  private:
    bool WaitForLastUnlock();
    void Run();

    platform::sync::Clock& m_clock;
    const platform::sync::Tick m_quietMs;
    std::atomic<bool> m_activity{false};
    std::atomic<bool> m_stop{false};
    // Set from the start, so a run that no client ever joins also ends after the quiet time.
    platform::sync::Event m_shutdown{platform::sync::EventReset::Auto, true};
    Actions m_actions;
    std::thread m_thread;
};

}  // namespace core
