#include "platform/sync/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    std::atomic<Tick> wokeAt = -1;
    std::thread sleeper([&] {
        const Tick start = clock.Now();
        clock.SleepFor(20'000);
        wokeAt = clock.Now() - start;
    });
    for (int i = 0; i < 5'000 && wokeAt < 0; ++i) {
        clock.Advance(1'000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sleeper.join();
    EXPECT_GE(wokeAt, 20'000);
}

TEST(ScaledClock_Factor, TimeRunsFaster) {
    ScaledClock clock(1000);
    const Tick before = clock.Now();
    clock.SleepFor(5'000);  // 5 ms of real time
    EXPECT_GE(clock.Now() - before, 5'000);
}

}  // namespace
}  // namespace platform::sync
