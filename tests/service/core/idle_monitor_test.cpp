/*
 * Tests IdleMonitor, which counts locks and, after the count has stayed at zero for the quiet
 * time, suspends the class objects and then reports idle. Its callbacks bump atomic counters, and
 * the tests compare those with the time on a FakeClock. Since the monitor works on its own thread,
 * tests that expect progress move the clock through AdvanceUntil instead of jumping ahead in one
 * go.
 */
#include "service/core/idle_monitor.h"

#include <gtest/gtest.h>

#include <atomic>

namespace core {
namespace {

using platform::sync::FakeClock;
using platform::sync::SteadyClock;
using platform::sync::Tick;

// One quiet time is 200 / 10 = 20 steps of the fake clock.
constexpr Tick kQuiet = 200;
constexpr Tick kStep = 10;

// Moves the fake clock in small steps, giving the monitor thread real time between them, until
// `done` holds or `limitMs` of fake time have passed.
template <typename Pred>
bool AdvanceUntil(FakeClock& clock, Pred done, Tick limitMs) {
    // The pause has to be real time. It lets the monitor thread wake up and act on the new fake
    // time before the next step.
    SteadyClock real;
    // The bound is inclusive, so a limit of 100 makes 11 steps and moves the clock by 110.
    for (Tick advanced = 0; advanced <= limitMs; advanced += kStep) {
        if (done()) {
            return true;
        }
        clock.Advance(kStep);
        real.SleepFor(1);
    }
    // Looks once more, because the last step came after the last check in the loop.
    return done();
}

// Atomic because the monitor thread writes the values while the test thread reads them.
struct Counters {
    std::atomic<int> suspended = 0;
    std::atomic<int> resumed = 0;
    std::atomic<int> idle = 0;
    std::atomic<Tick> idleAt = 0;
};

IdleMonitor::Actions ActionsFor(Counters& counters, FakeClock& clock) {
    return {
        .suspendClassObjects = [&counters] { ++counters.suspended; },
        .resumeClassObjects = [&counters] { ++counters.resumed; },
        .idle =
            [&counters, &clock] {
                // Stored before idle is incremented, so a test that sees idle == 1 also reads the
                // matching time.
                counters.idleAt = clock.Now();
                ++counters.idle;
            },
    };
}

TEST(IdleMonitor_Count, LockAndUnlockReturnTheNewCount) {
    FakeClock clock(0);
    IdleMonitor monitor(clock, kQuiet);
    EXPECT_EQ(monitor.Lock(), 1);
    EXPECT_EQ(monitor.Lock(), 2);
    EXPECT_EQ(monitor.Unlock(), 1);
    EXPECT_EQ(monitor.Count(), 1);
}

TEST(IdleMonitor_Quiet, RunWithoutAnyClientEndsAfterTheQuietTime) {
    FakeClock clock(0);
    IdleMonitor monitor(clock, kQuiet);
    Counters counters;
    monitor.Start(ActionsFor(counters, clock));
    ASSERT_TRUE(AdvanceUntil(
        clock, [&] { return counters.idle == 1; }, 10 * kQuiet));
    // Only a lower bound can be checked, since the clock may move on before the monitor thread
    // notices that the time is up.
    EXPECT_GE(counters.idleAt, kQuiet);
    EXPECT_EQ(counters.suspended, 1);
    EXPECT_EQ(counters.resumed, 0);
}

TEST(IdleMonitor_Quiet, UnlockToZeroEndsTheRunAfterTheQuietTime) {
    FakeClock clock(0);
    IdleMonitor monitor(clock, kQuiet);
    Counters counters;
    monitor.Lock();
    monitor.Start(ActionsFor(counters, clock));
    EXPECT_FALSE(AdvanceUntil(
        clock, [&] { return counters.idle > 0; }, 5 * kQuiet));

    // The wait above ran 101 steps, so the clock stands at 1010. Idle must therefore come at 1210
    // or later, which shows that time spent locked does not count as quiet.
    const Tick unlockedAt = clock.Now();
    monitor.Unlock();
    ASSERT_TRUE(AdvanceUntil(
        clock, [&] { return counters.idle == 1; }, 10 * kQuiet));
    EXPECT_GE(counters.idleAt - unlockedAt, kQuiet);
}

TEST(IdleMonitor_Quiet, LockWithinTheQuietTimeKeepsTheRun) {
    FakeClock clock(0);
    IdleMonitor monitor(clock, kQuiet);
    Counters counters;
    monitor.Lock();
    monitor.Start(ActionsFor(counters, clock));
    monitor.Unlock();
    // The predicate never holds, so this just moves the clock: 11 steps, or 110, which is still
    // short of the quiet time of 200.
    AdvanceUntil(
        clock, [] { return false; }, kQuiet / 2);
    monitor.Lock();
    EXPECT_FALSE(AdvanceUntil(
        clock, [&] { return counters.idle > 0; }, 10 * kQuiet));
    EXPECT_EQ(counters.suspended, 0);

    monitor.Unlock();
    EXPECT_TRUE(AdvanceUntil(
        clock, [&] { return counters.idle == 1; }, 10 * kQuiet));
}

TEST(IdleMonitor_Quiet, EachUnlockToZeroStartsTheQuietTimeAgain) {
    FakeClock clock(0);
    IdleMonitor monitor(clock, kQuiet);
    Counters counters;
    monitor.Lock();
    monitor.Start(ActionsFor(counters, clock));
    monitor.Unlock();
    AdvanceUntil(
        clock, [] { return false; }, kQuiet / 2);
    // This is at 110. A quiet time still running from the first unlock would end at 200, only 90
    // later, and fail the check below.
    const Tick lastUnlock = clock.Now();
    monitor.Lock();
    monitor.Unlock();
    ASSERT_TRUE(AdvanceUntil(
        clock, [&] { return counters.idle == 1; }, 10 * kQuiet));
    EXPECT_GE(counters.idleAt - lastUnlock, kQuiet);
}

TEST(IdleMonitor_Suspend, ClientArrivingWhileSuspendingResumesTheClassObjects) {
    FakeClock clock(0);
    IdleMonitor monitor(clock, kQuiet);
    Counters counters;
    std::atomic<bool> arrive = true;
    monitor.Start({
        .suspendClassObjects =
            [&] {
                ++counters.suspended;
                // exchange returns true only the first time, so just the first suspension is
                // interrupted and the second can go on to idle.
                if (arrive.exchange(false)) {
                    // The lock is taken from inside a callback, so the monitor has to accept
                    // Lock() while it is running its own actions.
                    monitor.Lock();
                }
            },
        .resumeClassObjects = [&] { ++counters.resumed; },
        .idle = [&] { ++counters.idle; },
    });
    ASSERT_TRUE(AdvanceUntil(
        clock, [&] { return counters.resumed == 1; }, 10 * kQuiet));
    EXPECT_FALSE(AdvanceUntil(
        clock, [&] { return counters.idle > 0; }, 5 * kQuiet));

    monitor.Unlock();
    ASSERT_TRUE(AdvanceUntil(
        clock, [&] { return counters.idle == 1; }, 10 * kQuiet));
    // One suspension was undone by the arriving client, and one led to idle.
    EXPECT_EQ(counters.suspended, 2);
}

TEST(IdleMonitor_Stop, DestroyingTheMonitorEndsItsThreadWithoutEndingTheRun) {
    FakeClock clock(0);
    // Declared outside the block so that the counters can still be read once the monitor is gone.
    Counters counters;
    {
        IdleMonitor monitor(clock, kQuiet);
        monitor.Lock();
        monitor.Start(ActionsFor(counters, clock));
        // Leaves a quiet time pending. The clock is never advanced, so the destructor must end the
        // thread without waiting for that time to pass.
        monitor.Unlock();
    }
    EXPECT_EQ(counters.idle, 0);
}

}  // namespace
}  // namespace core
