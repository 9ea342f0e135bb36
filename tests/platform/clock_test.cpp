/*
 * Exercises sleeping and timed waiting on clocks that a test can steer. A fake clock either jumps
 * ahead by itself when someone sleeps, which makes the time spent exactly comparable, or stands
 * still until another thread advances it. WaitUntil is tried with both kinds while the caller
 * holds the lock. The scaled clock runs on real time, so its results are checked with loose
 * bounds.
 */
#include "platform/sync/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::sync {
namespace {

TEST(FakeClock_AutoAdvance, SleepMovesTimeAtOnce) {
    FakeClock clock(0, true);
    clock.SleepFor(90'000);
    EXPECT_EQ(clock.Now(), 90'000);
}

TEST(FakeClock_Manual, SleepReturnsWhenAnotherThreadAdvances) {
    FakeClock clock(0);
    // Stays at -1 until the sleeper has returned. The loop below polls it while the other thread
    // writes it, so it has to be atomic.
    std::atomic<Tick> wokeAt = -1;
    std::thread sleeper([&] {
        const Tick start = clock.Now();
        clock.SleepFor(20'000);
        wokeAt = clock.Now() - start;
    });
    // Steps made before the sleeper reads its start do not count for it, so a fixed 20 steps could
    // be too few. Advancing goes on until it reports.
    for (int i = 0; i < 5'000 && wokeAt < 0; ++i) {
        clock.Advance(1'000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sleeper.join();
    // The clock may be advanced again between the wake-up and the second reading, so more than
    // 20'000 can show.
    EXPECT_GE(wokeAt, 20'000);
}

TEST(WaitUntil_FakeClock, ConditionAndTimeOutCases) {
    struct Case {
        const char* name;
        bool met;
        Tick timeoutMs;
        bool result;
        Tick elapsed;  // fake milliseconds the wait took
    };

    const Case cases[] = {
        {"met at once, no wait", true, 90'000, true, 0},
        {"met at once, no time", true, 0, true, 0},
        {"never met, runs to its time-out", false, 90'000, false, 90'000},
        {"never met, no time", false, 0, false, 0},
        {"never met, negative time", false, -5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock(0, true);
        std::mutex mutex;
        std::condition_variable cv;
        std::unique_lock lock(mutex);
        int calls = 0;
        // Even with a time-out of 0 or -5 the condition has to be asked once, so a condition
        // already met gives true with no time left.
        EXPECT_EQ(WaitUntil(clock,
                            lock,
                            cv,
                            c.timeoutMs,
                            [&] {
                                ++calls;
                                return c.met;
                            }),
                  c.result);
        EXPECT_EQ(clock.Now(), c.elapsed);
        EXPECT_GE(calls, 1);
        EXPECT_TRUE(lock.owns_lock());
    }
}

TEST(WaitUntil_FakeClock, MetByAnotherThread_ReturnsTrueBeforeTheTimeOut) {
    FakeClock clock(0);
    std::mutex mutex;
    std::condition_variable cv;
    bool flag = false;
    std::thread setter([&] {
        std::lock_guard lock(mutex);
        flag = true;
        cv.notify_all();
    });
    std::unique_lock lock(mutex);
    // Nobody advances this clock, so only the flag can end the wait.
    EXPECT_TRUE(WaitUntil(clock, lock, cv, 60'000, [&] { return flag; }));
    EXPECT_LT(clock.Now(), 60'000);
    // Had the wait failed, the setter could still need the mutex, and joining while holding it
    // would never end.
    lock.unlock();
    setter.join();
}

TEST(ScaledClock_Factor, TimeRunsFaster) {
    ScaledClock clock(1000);
    const Tick before = clock.Now();
    clock.SleepFor(5'000);  // 5 ms of real time
    EXPECT_GE(clock.Now() - before, 5'000);
}

// The time passed stays, and the new pace holds from then on: at 1000 a step of the pacer
// counts a second, at 1 a 20 ms wait takes its 20 ms of real time (less the part of a
// millisecond already begun).
TEST(ScaledClock_Factor, SetFactorChangesThePaceFromThenOn) {
    using std::chrono::steady_clock;
    ScaledClock clock(1000);
    clock.SleepFor(5'000);
    EXPECT_GE(clock.Now(), 5'000);

    clock.SetFactor(1);
    clock.SleepFor(1);  // a step paced at the old factor may still land
    const Tick from = clock.Now();
    EXPECT_GE(from, 5'000);
    const auto start = steady_clock::now();
    clock.SleepFor(20);
    EXPECT_GE(steady_clock::now() - start, std::chrono::milliseconds(19));
    // At the old factor of 1000, 20 ms of real time would have added about 20'000.
    EXPECT_LT(clock.Now() - from, 500);
}

}  // namespace
}  // namespace platform::sync
