#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/sync/clock.h"
#include "platform/sync/event.h"

namespace core {

// The module's lock count and the thread that ends the module's run once the count has stayed
// at 0 for a quiet time. Every live object and every class-object lock holds one lock.
class IdleMonitor {
  public:
    static constexpr platform::sync::Tick kQuietMs = 3'500;

    struct Actions {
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

    // Any thread; return the new count.
    std::int32_t Lock();
    std::int32_t Unlock();

    std::int32_t Count() const { return m_count.load(); }

    // Starts the monitor thread; call once.
    void Start(Actions actions);

  private:
    bool WaitForLastUnlock();
    void Run();

    platform::sync::Clock& m_clock;
    const platform::sync::Tick m_quietMs;
    std::atomic<std::int32_t> m_count{0};
    std::atomic<bool> m_activity{false};
    std::atomic<bool> m_stop{false};
    // Set from the start, so a run that no client ever joins also ends after the quiet time.
    platform::sync::Event m_shutdown{platform::sync::EventReset::Auto, true};
    Actions m_actions;
    std::thread m_thread;
};

}  // namespace core
