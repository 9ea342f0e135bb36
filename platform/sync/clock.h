#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform::sync {

// Milliseconds on a monotonic scale; only differences are meaningful.
using Tick = std::int64_t;

// Every wait and time-out of the suite runs on a Clock passed in by the owner, so tests can
// replace real time with a FakeClock and check time-outs of many seconds in milliseconds.
class Clock {
  public:
    virtual ~Clock() = default;

    virtual Tick Now() const = 0;

    // Blocks the calling thread for `ms` of this clock's time.
    virtual void SleepFor(Tick ms) = 0;

    // Waits on `cv` (with `lock` held) for at most `ms` of this clock's time. It may return
    // earlier, so callers re-check their condition and the time in a loop.
    virtual void WaitFor(std::unique_lock<std::mutex>& lock,
                         std::condition_variable& cv,
                         Tick ms) = 0;
};

// Waits on `cv` (with `lock` held) until `done()` holds or `timeoutMs` of `clock`'s time have
// passed (none when negative); true when `done()` holds. `done` is called with the lock held,
// first before any wait, so a condition already met returns at once.
template <class Predicate>
bool WaitUntil(Clock& clock,
               std::unique_lock<std::mutex>& lock,
               std::condition_variable& cv,
               Tick timeoutMs,
               Predicate done) {
    const Tick deadline = clock.Now() + (timeoutMs > 0 ? timeoutMs : 0);
    while (!done()) {
        const Tick now = clock.Now();
        if (now >= deadline) {
            return false;
        }
        clock.WaitFor(lock, cv, deadline - now);
    }
    return true;
}

// Real time from std::chrono::steady_clock.
class SteadyClock final : public Clock {
  public:
    Tick Now() const override;
    void SleepFor(Tick ms) override;
    void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Tick ms) override;
};

// The process's real clock; stateless, so one shared instance is enough.
Clock& RealClock();

// The system's millisecond tick, from the real clock.
Tick TickCount();

// Time that moves only when a test moves it. In auto-advance mode SleepFor moves the time
// itself, and a WaitFor that nobody wakes within 1 ms of real time jumps to its deadline, so a
// polling loop runs through its time-out at once; otherwise SleepFor and WaitFor block (looking
// at the time in 1 ms steps of real time) until another thread calls Advance. Thread-safe.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(Tick start = 1'000'000, bool autoAdvance = false);

    Tick Now() const override;
    void SleepFor(Tick ms) override;
    void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Tick ms) override;

    void Advance(Tick ms);
    void SetAutoAdvance(bool on);

  private:
    mutable std::mutex m_mutex;
    Tick m_now;
    bool m_autoAdvance;
};

// Real time sped up by a factor: an end-to-end test against a real socket keeps the order of
// events but passes a 90 s watchdog in 90 s / factor. A pacing thread moves the time in steps
// of about 1 ms of real time, and a step counts at most 2 ms however late the thread woke: on a
// loaded machine, where the peers of a test wait as long for the processor, the time slows with
// them instead of running out the protocol's time-outs before a reply can be delivered.
class ScaledClock final : public Clock {
  public:
    explicit ScaledClock(int factor);
    ~ScaledClock() override;

    ScaledClock(const ScaledClock&) = delete;
    ScaledClock& operator=(const ScaledClock&) = delete;

    Tick Now() const override;
    void SleepFor(Tick ms) override;
    void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Tick ms) override;

    // From now on the time runs `factor` times real time; what has passed stays. A test whose
    // login must not be hurried speeds up once connected.
    void SetFactor(int factor);

  private:
    void Pace();

    std::atomic<int> m_factor;
    std::atomic<std::int64_t> m_nowUs{0};
    std::mutex m_mutex;
    std::condition_variable m_moved;
    bool m_stop = false;
    std::thread m_pacer;
};

}  // namespace platform::sync
