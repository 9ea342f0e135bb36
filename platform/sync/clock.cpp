/*
 * Implements real, hand-moved and sped-up time behind one Clock interface. The real clock hands
 * its waits to the standard library, the fake one polls a counter guarded by a mutex, and the
 * scaled one runs a thread that adds multiplied real time to an atomic counter and wakes sleepers.
 * WaitFor may return before the time is up, so callers need a loop such as WaitUntil.
 */
#include "platform/sync/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform::sync {

namespace {

using std::chrono::milliseconds;

Tick SteadyMs() {
    return std::chrono::duration_cast<milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long a blocked fake-clock wait sleeps in real time before it looks at the time again.
constexpr milliseconds kFakePollStep{1};

// The scaled clock's pacing step, and the most real time one step counts for.
constexpr milliseconds kPaceStep{1};
// A step that wakes after 50 ms counts as 2 ms: at factor 10 the clock gains 20 ms, not 500.
constexpr std::chrono::microseconds kLongestPace{2000};

}  // namespace

Tick SteadyClock::Now() const {
    return SteadyMs();
}

void SteadyClock::SleepFor(Tick ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(milliseconds(ms));
    }
}

void SteadyClock::WaitFor(std::unique_lock<std::mutex>& lock,
                          std::condition_variable& cv,
                          Tick ms) {
    cv.wait_for(lock, milliseconds(std::max<Tick>(ms, 0)));
}

Clock& RealClock() {
    static SteadyClock clock;
    return clock;
}

Tick TickCount() {
    return SteadyMs();
}

FakeClock::FakeClock(Tick start, bool autoAdvance) : m_now(start), m_autoAdvance(autoAdvance) {}

Tick FakeClock::Now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

void FakeClock::SleepFor(Tick ms) {
    Tick deadline;
    {
        std::lock_guard lock(m_mutex);
        if (m_autoAdvance) {
            m_now += std::max<Tick>(ms, 0);
            return;
        }
        // The lock ends with this block because Now(), called in the loop below, takes the same
        // non-recursive mutex.
        deadline = m_now + ms;
    }
    while (Now() < deadline) {
        std::this_thread::sleep_for(kFakePollStep);
    }
}

void FakeClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Tick ms) {
    if (ms <= 0) {
        return;
    }
    bool autoAdvance;
    {
        std::lock_guard clockLock(m_mutex);
        autoAdvance = m_autoAdvance;
    }
    if (autoAdvance) {
        // Give other threads a real chance to signal before virtual time jumps to the deadline.
        if (cv.wait_for(lock, kFakePollStep) == std::cv_status::timeout) {
            Advance(ms);
        }
        return;
    }
    // One short real wait, whatever ms is: Advance does not signal cv, so the caller has to come
    // back to see the new time.
    cv.wait_for(lock, kFakePollStep);
}

void FakeClock::Advance(Tick ms) {
    std::lock_guard lock(m_mutex);
    m_now += std::max<Tick>(ms, 0);
}

void FakeClock::SetAutoAdvance(bool on) {
    std::lock_guard lock(m_mutex);
    m_autoAdvance = on;
}

ScaledClock::ScaledClock(int factor) : m_factor(std::max(factor, 1)) {
    // Started last, since Pace() uses the other members at once.
    m_pacer = std::thread([this] { Pace(); });
}

ScaledClock::~ScaledClock() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_moved.notify_all();
    m_pacer.join();
}

void ScaledClock::Pace() {
    using std::chrono::microseconds;
    auto last = std::chrono::steady_clock::now();
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_moved.wait_for(lock, kPaceStep);
        const auto now = std::chrono::steady_clock::now();
        const auto passed = std::chrono::duration_cast<microseconds>(now - last);
        // Moves on by the full time, so what the cap cuts off is dropped and not made up in later
        // steps.
        last = now;
        m_nowUs += std::min(passed, kLongestPace).count() * m_factor.load();
        m_moved.notify_all();
    }
}

Tick ScaledClock::Now() const {
    return m_nowUs.load() / 1000;
}

void ScaledClock::SleepFor(Tick ms) {
    const Tick deadline = Now() + ms;
    std::unique_lock lock(m_mutex);
    // Pace() changes the time with m_mutex held, so no step can slip in between this check and the
    // wait.
    m_moved.wait(lock, [&] { return m_stop || Now() >= deadline; });
}

void ScaledClock::WaitFor(std::unique_lock<std::mutex>& lock,
                          std::condition_variable& cv,
                          Tick ms) {
    if (ms <= 0) {
        return;
    }
    // The time may run slower than the factor says: the caller looks at it again and waits on.
    const int factor = m_factor.load();
    // Rounds up to whole real milliseconds: 95 ms at factor 10 waits (95 + 9) / 10 = 10 ms.
    cv.wait_for(lock, std::max(milliseconds((ms + factor - 1) / factor), kPaceStep));
}

void ScaledClock::SetFactor(int factor) {
    m_factor = std::max(factor, 1);
}

}  // namespace platform::sync
