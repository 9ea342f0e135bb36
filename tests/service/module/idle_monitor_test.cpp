/*
 * Drives an idle monitor on a fake clock and checks when it calls its idle action: after a quiet
 * time with a lock count of 0, but not while a lock is held and not when the monitor is destroyed.
 * A test builds the clock, counters and Locks before the monitor, then starts it with callbacks
 * whose effects it polls through AdvanceUntil. The counters are atomic because the monitor's
 * thread writes them while the test reads them. Destruction runs in reverse order of declaration,
 * so the monitor goes first, while what its callbacks capture still exists.
 */
#include "service/module/idle_monitor.h"

#include <gtest/gtest.h>

#include <atomic>

namespace core {
namespace {

using platform::sync::FakeClock;
using platform::sync::SteadyClock;
using platform::sync::Tick;

constexpr Tick kQuiet = 200;
constexpr Tick kStep = 10;

// Moves the fake clock in small steps, giving the monitor thread real time between them, until
// `done` holds or `limitMs` of fake time have passed.
template <typename Pred>
bool AdvanceUntil(FakeClock& clock, Pred done, Tick limitMs) {
    SteadyClock real;
    // The bound is inclusive: a limit of 2000 gives 201 steps, which moves the clock by 2010 ms.
    for (Tick advanced = 0; advanced <= limitMs; advanced += kStep) {
        if (done()) {
            return true;
        }
        clock.Advance(kStep);
        real.SleepFor(1);
    }
    // The last step may have made the condition true after its check, so it is asked once more.
    return done();
}

// The lock count the monitor watches, reporting its falls to 0 as the module does. Declared
// before the monitor, so it outlives the monitor's thread.
class Locks {
  public:
    void Watch(IdleMonitor& monitor) { m_monitor = &monitor; }

    void Lock() { ++m_count; }

    // Decrement and test work on one atomic result, so of several concurrent unlocks just one sees
    // 0 and reports it. Watch must have been called before, and each Unlock needs its own Lock, as
    // the count is unsigned.
    void Unlock() {
        if (--m_count == 0) {
            m_monitor->LastUnlock();
        }
    }

    std::uint32_t Count() const { return m_count; }

  private:
    IdleMonitor* m_monitor = nullptr;
    std::atomic<std::uint32_t> m_count = 0;
};

struct Counters {
    std::atomic<int> suspended = 0;
    std::atomic<int> resumed = 0;
    std::atomic<int> idle = 0;
    std::atomic<Tick> idleAt = 0;
};

IdleMonitor::Actions ActionsFor(Counters& counters, FakeClock& clock, const Locks& locks) {
    return {
        .lockCount = [&locks] { return locks.Count(); },
        .suspendClassObjects = [&counters] { ++counters.suspended; },
        .resumeClassObjects = [&counters] { ++counters.resumed; },
        .idle =
            [&counters, &clock] {
                // The time is stored before the count goes up, so a test that has seen idle == 1
                // reads the time of that call.
                counters.idleAt = clock.Now();
                ++counters.idle;
            },
    };
}

TEST(IdleMonitor_Quiet, RunWithoutAnyClientEndsAfterTheQuietTime) {
    FakeClock clock(0);
    Counters counters;
    Locks locks;
    IdleMonitor monitor(clock, kQuiet);
    locks.Watch(monitor);
    monitor.Start(ActionsFor(counters, clock, locks));
    ASSERT_TRUE(AdvanceUntil(
        clock, [&] { return counters.idle == 1; }, 10 * kQuiet));
    EXPECT_GE(counters.idleAt, kQuiet);
    EXPECT_EQ(counters.suspended, 1);
    EXPECT_EQ(counters.resumed, 0);
}

TEST(IdleMonitor_Quiet, UnlockToZeroEndsTheRunAfterTheQuietTime) {
    FakeClock clock(0);
    Counters counters;
    Locks locks;
    IdleMonitor monitor(clock, kQuiet);
    locks.Watch(monitor);
    locks.Lock();
    monitor.Start(ActionsFor(counters, clock, locks));
    EXPECT_FALSE(AdvanceUntil(
        clock, [&] { return counters.idle > 0; }, 5 * kQuiet));

    const Tick unlockedAt = clock.Now();
    locks.Unlock();
    ASSERT_TRUE(AdvanceUntil(
        clock, [&] { return counters.idle == 1; }, 10 * kQuiet));
    EXPECT_GE(counters.idleAt - unlockedAt, kQuiet);
}

TEST(IdleMonitor_Quiet, LockWithinTheQuietTimeKeepsTheRun) {
    FakeClock clock(0);
    Counters counters;
    Locks locks;
    IdleMonitor monitor(clock, kQuiet);
    locks.Watch(monitor);
    locks.Lock();
    monitor.Start(ActionsFor(counters, clock, locks));
    locks.Unlock();
    // The condition never holds, so this just spends time: a limit of 100 makes 11 steps, 110 ms,
    // which is short of the 200 ms quiet time.
    AdvanceUntil(
        clock, [] { return false; }, kQuiet / 2);
    locks.Lock();
    EXPECT_FALSE(AdvanceUntil(
        clock, [&] { return counters.idle > 0; }, 10 * kQuiet));
    EXPECT_EQ(counters.suspended, 0);

    locks.Unlock();
    EXPECT_TRUE(AdvanceUntil(
        clock, [&] { return counters.idle == 1; }, 10 * kQuiet));
}

TEST(IdleMonitor_Quiet, EachUnlockToZeroStartsTheQuietTimeAgain) {
    FakeClock clock(0);
    Counters counters;
    Locks locks;
    IdleMonitor monitor(clock, kQuiet);
    locks.Watch(monitor);
    locks.Lock();
    monitor.Start(ActionsFor(counters, clock, locks));
    locks.Unlock();
    AdvanceUntil(
        clock, [] { return false; }, kQuiet / 2);
    const Tick lastUnlock = clock.Now();
    // The count goes from 0 to 1 and back at about 110 ms, so the end of the quiet time moves from
    // 200 ms to about 310 ms.
    locks.Lock();
    locks.Unlock();
    ASSERT_TRUE(AdvanceUntil(
        clock, [&] { return counters.idle == 1; }, 10 * kQuiet));
    EXPECT_GE(counters.idleAt - lastUnlock, kQuiet);
}

TEST(IdleMonitor_Suspend, ClientArrivingWhileSuspendingResumesTheClassObjects) {
    FakeClock clock(0);
    Counters counters;
    // Makes the arrival happen once: exchange returns true to the first suspension, and the second
    // one runs through to idle.
    std::atomic<bool> arrive = true;
    Locks locks;
    IdleMonitor monitor(clock, kQuiet);
    locks.Watch(monitor);
    monitor.Start({
        .lockCount = [&locks] { return locks.Count(); },
        .suspendClassObjects =
            [&] {
                ++counters.suspended;
                if (arrive.exchange(false)) {
                    locks.Lock();
                }
            },
        .resumeClassObjects = [&] { ++counters.resumed; },
        .idle = [&] { ++counters.idle; },
    });
    ASSERT_TRUE(AdvanceUntil(
        clock, [&] { return counters.resumed == 1; }, 10 * kQuiet));
    EXPECT_FALSE(AdvanceUntil(
        clock, [&] { return counters.idle > 0; }, 5 * kQuiet));

    locks.Unlock();
    ASSERT_TRUE(AdvanceUntil(
        clock, [&] { return counters.idle == 1; }, 10 * kQuiet));
    EXPECT_EQ(counters.suspended, 2);
}

TEST(IdleMonitor_Stop, DestroyingTheMonitorEndsItsThreadWithoutEndingTheRun) {
    FakeClock clock(0);
    Counters counters;
    {
        Locks locks;
        IdleMonitor monitor(clock, kQuiet);
        locks.Watch(monitor);
        locks.Lock();
        monitor.Start(ActionsFor(counters, clock, locks));
        // The quiet time has just begun when the scope ends. The clock and counters live outside
        // it, so the count can still be read afterwards.
        locks.Unlock();
    }
    EXPECT_EQ(counters.idle, 0);
}

}  // namespace
}  // namespace core
