/*
 * Runs a worker thread that calls handlers for events and timers, and checks what it does on
 * start, stop, removal and falling behind. Handlers and timers are registered before Start, and
 * time is mostly a fake clock that the test moves by hand. The worker itself runs on a real
 * thread, so results are awaited with a bounded poll, and exact counts are mostly checked after
 * Stop.
 */
#include "platform/sync/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace platform::sync {
namespace {

// Waits in real time (bounded) until `done` holds; worker threads run on their own.
template <typename Pred>
bool Eventually(Pred done) {
    SteadyClock real;
    const Tick deadline = real.Now() + 5'000;
    while (!done()) {
        if (real.Now() > deadline) {
            return false;
        }
        real.SleepFor(1);
    }
    return true;
}

TEST(WorkerThread_Events, EachSetCallsItsOwnHandler) {
    FakeClock clock(0);
    WorkerThread worker(clock);
    Event a, b;
    std::atomic<int> calledA = 0, calledB = 0;
    worker.AddEvent(a, [&] { ++calledA; });
    worker.AddEvent(b, [&] { ++calledB; });
    worker.Start();
    a.Set();
    ASSERT_TRUE(Eventually([&] { return calledA == 1; }));
    b.Set();
    ASSERT_TRUE(Eventually([&] { return calledB == 1; }));
    // Still 1 after b was handled: setting b must not call the handler of a again.
    EXPECT_EQ(calledA, 1);
    // The call used up the signal, though no handler reset the event.
    EXPECT_FALSE(a.IsSet());
}

TEST(WorkerThread_Events, EventSetBeforeStartIsHandled) {
    FakeClock clock(0);
    WorkerThread worker(clock);
    // The event is set from the beginning and nobody sets it later, so the worker must look at its
    // state and not just wait to be woken.
    Event event(EventReset::Auto, true);
    std::atomic<int> called = 0;
    worker.AddEvent(event, [&] { ++called; });
    worker.Start();
    EXPECT_TRUE(Eventually([&] { return called == 1; }));
}

// Frozen time whose waits end only when the waiter is notified, so a worker that is not told
// about work never looks again.
class NotifiedOnlyClock final : public Clock {
  public:
    Tick Now() const override { return 0; }

    void SleepFor(Tick) override {}

    // The time limit is ignored on purpose. There is no predicate, so the wait may also end
    // spuriously and callers must check their state again.
    void WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Tick) override {
        cv.wait(lock);
    }
};

TEST(WorkerThread_Events, ManualResetEventKeepsCallingUntilReset) {
    NotifiedOnlyClock clock;
    WorkerThread worker(clock);
    Event event(EventReset::Manual);
    std::atomic<int> called = 0;
    worker.AddEvent(event, [&] {
        // Calls 1 and 2 leave the event set, so the worker calls again; call 3 resets it.
        if (++called == 3) {
            event.Reset();
        }
    });
    worker.Start();
    event.Set();
    ASSERT_TRUE(Eventually([&] { return called == 3; }));
    // The poll can see 3 while the loop still runs, so the worker is stopped before the exact
    // count is checked.
    worker.Stop();
    EXPECT_EQ(called, 3);
}

TEST(WorkerThread_Timers, FireOnTheFakeClockPeriod) {
    FakeClock clock(0);
    WorkerThread worker(clock);
    std::atomic<int> ticks = 0;
    worker.AddTimer(1'000, [&] { ++ticks; });
    worker.Start();
    // With a period of 1'000 the timer is not due at 999; the next step of 1 makes it due.
    clock.Advance(999);
    clock.Advance(1);
    ASSERT_TRUE(Eventually([&] { return ticks == 1; }));
    clock.Advance(1'000);
    ASSERT_TRUE(Eventually([&] { return ticks == 2; }));
    // Falling far behind fires once, not a burst.
    clock.Advance(10'000);
    // Ten periods have passed since the second tick, yet the count goes from 2 to 3.
    ASSERT_TRUE(Eventually([&] { return ticks == 3; }));
    worker.Stop();
    EXPECT_EQ(ticks, 3);
}

TEST(WorkerThread_Stop, WhileATimerIsDueNothingRunsAfterwards) {
    FakeClock clock(0);
    WorkerThread worker(clock);
    std::atomic<int> ticks = 0;
    worker.AddTimer(100, [&] { ++ticks; });
    worker.Start();
    worker.Stop();
    clock.Advance(1'000);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(WorkerThread_Stop, FromAHandlerEndsTheLoopAndRestartWorks) {
    FakeClock clock(0);
    WorkerThread worker(clock);
    Event event;
    std::atomic<int> called = 0;
    worker.AddEvent(event, [&] {
        ++called;
        worker.Stop();
    });
    worker.Start();
    event.Set();
    ASSERT_TRUE(Eventually([&] { return called == 1; }));
    worker.Start();
    event.Set();
    EXPECT_TRUE(Eventually([&] { return called == 2; }));
}

TEST(WorkerThread_Remove, HandlerRemovingItselfIsNotCalledAgain) {
    FakeClock clock(0);
    WorkerThread worker(clock);
    std::atomic<int> ticks = 0;
    WorkerThread::Id id = 0;
    // The handler reads id by reference. That works because id is assigned before Start lets the
    // handler run.
    id = worker.AddTimer(10, [&] {
        ++ticks;
        worker.Remove(id);
    });
    worker.Start();
    clock.Advance(10);
    ASSERT_TRUE(Eventually([&] { return ticks == 1; }));
    // Ten more periods pass, so a timer still registered would be due again.
    clock.Advance(100);
    worker.Stop();
    EXPECT_EQ(ticks, 1);
}

TEST(WorkerThread_Lifetime, EventDestroyedBeforeWorkerIsHarmless) {
    FakeClock clock(0);
    WorkerThread worker(clock);
    std::atomic<int> called = 0;
    {
        // The event goes out of scope while the worker is running with it registered.
        Event event;
        worker.AddEvent(event, [&] { ++called; });
        worker.Start();
    }
    clock.Advance(5'000);
    worker.Stop();
    EXPECT_EQ(called, 0);
}

}  // namespace
}  // namespace platform::sync
