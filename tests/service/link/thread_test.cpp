/*
 * Checks CVEvent and CVThread: starting, stopping, restarting, priority and the count of live
 * objects. Small subclasses supply a Run body that loops until a stop is requested and waits on
 * the stop event between passes, while the test polls from outside through atomics. Event timing
 * uses a fake clock; waiting for a real thread to make progress uses the real clock with a 5 s
 * deadline.
 */
#include "service/link/thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace vt {
namespace {

using platform::sync::FakeClock;
using platform::sync::RealClock;

TEST(CVEvent_Wait, ManualResetStaysSetUntilReset) {
    FakeClock clock(0, true);
    CVEvent event(clock);
    // The event is not set, so the wait runs its full 5000 ms, but on the fake clock, which the
    // wait itself moves forward.
    EXPECT_FALSE(event.Wait(5000));
    EXPECT_GE(clock.Now(), 5000);
    event.Set();
    EXPECT_TRUE(event.Wait(10));
    // A second wait succeeds as well, because the first one does not use up the signal.
    EXPECT_TRUE(event.Wait(10));
    event.Reset();
    EXPECT_FALSE(event.Wait(10));
}

// Counts the passes of its body and ends when asked, or by itself after `passes`.
class CountingThread : public CVThread {
  public:
    // The default of -1 never equals the pass count, which starts at 1 and rises, so such a thread
    // runs until stopped.
    explicit CountingThread(int passes = -1) : m_passes(passes) {}

    // Stops here and not only in the base class: Run uses members of this class, which are gone by
    // the time the base destructor runs.
    ~CountingThread() override { Stop(); }

    int Passes() const { return m_count.load(); }

    // Lets the body ask for its own end.
    std::atomic<bool> stopItself{false};

  protected:
    void Run() override {
        while (!IsStopRequested()) {
            if (++m_count == m_passes) {
                return;
            }
            if (stopItself.load()) {
                Stop();  // from the thread itself: only asks
                // Goes back to the loop condition, which now sees the request and ends the body
                // after this one pass.
                continue;
            }
            // Waiting on the stop event instead of sleeping lets Stop wake the body at once.
            StopEvent().Wait(1);
        }
    }

  private:
    const int m_passes;
    std::atomic<int> m_count{0};
};

TEST(CVThread_Start, RefusedWhileRunningAndAllowedAgainAfterStop) {
    CountingThread thread;
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start());
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsRunning());
}

TEST(CVThread_Start, BodyThatEndedByItselfCanBeStartedAgain) {
    CountingThread thread(3);
    ASSERT_TRUE(thread.Start());
    const platform::sync::Tick deadline = RealClock().Now() + 5000;
    while (thread.IsRunning() && RealClock().Now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.Passes(), 3);
    // The count carries on from 3, so it never equals 3 again and this second run ends only
    // through Stop.
    ASSERT_TRUE(thread.Start());
    thread.Stop();
}

TEST(CVThread_Stop, FromItsOwnThreadEndsTheBodyAndTheOwnerJoins) {
    CountingThread thread;
    thread.stopItself = true;
    ASSERT_TRUE(thread.Start());
    const platform::sync::Tick deadline = RealClock().Now() + 5000;
    while (thread.IsRunning() && RealClock().Now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(thread.IsRunning());
    // The body is over, but a thread cannot join itself; this call from the owner does it.
    EXPECT_TRUE(thread.Stop());
    EXPECT_EQ(thread.Passes(), 1);
}

TEST(CVThread_Stop, DefaultBodyWakesAtOnceOnTheStopEvent) {
    // Time never moves, so only the stop event can end the body's 5 s wait.
    FakeClock clock(0);
    CVThread thread(clock);
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(clock.Now(), 0);
}

TEST(CVThread_Stop, OnANeverStartedThreadDoesNothing) {
    CVThread thread;
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsRunning());
}

// Notes its kernel thread id and runs until stopped.
class IdThread : public CVThread {
  public:
    ~IdThread() override { Stop(); }

    // The running thread's id, waiting for it to be noted; 0 when it never is.
    pid_t WaitForId() const {
        const platform::sync::Tick deadline = RealClock().Now() + 5000;
        // The id stays 0 until Run has stored it, as no thread has the id 0.
        while (m_id.load() == 0 && RealClock().Now() < deadline) {
            std::this_thread::yield();
        }
        return m_id.load();
    }

  protected:
    void Run() override {
        m_id = gettid();
        while (!IsStopRequested()) {
            StopEvent().Wait(1000);
        }
    }

  private:
    std::atomic<pid_t> m_id{0};
};

// On Linux the nice value belongs to a single thread, so a thread id is accepted where a process
// id is expected.
int NiceOf(pid_t thread) {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
}

TEST(CVThread_SetPriority, BelowNormalRaisesTheRunningThreadsNiceValue) {
    struct Case {
        int priority;
        int nice;  // the least nice value afterwards; -100: unchanged
    };

    // A new thread inherits the nice value of its creator, and lowering the priority only ever
    // raises it. If the test runs at nice 7, the row for -1 expects 7 and the row for -2 expects
    // 10. Priorities 0 and 2 leave it alone.
    const Case cases[] = {{-1, 5}, {-2, 10}, {-15, 19}, {0, -100}, {2, -100}};
    const int own = NiceOf(gettid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        IdThread thread;
        ASSERT_TRUE(thread.Start());
        const pid_t id = thread.WaitForId();
        ASSERT_NE(id, 0);
        EXPECT_TRUE(thread.SetPriority(c.priority));
        EXPECT_EQ(NiceOf(id), c.nice == -100 ? own : std::max(own, c.nice));
    }
}

TEST(CVThread_SetPriority, BeforeStartChangesNothing) {
    const int own = NiceOf(gettid());
    IdThread thread;
    // The call reports success but is not remembered for the thread started later.
    EXPECT_TRUE(thread.SetPriority(-15));
    ASSERT_TRUE(thread.Start());
    const pid_t id = thread.WaitForId();
    ASSERT_NE(id, 0);
    EXPECT_EQ(NiceOf(id), own);
}

TEST(CVThread_InstanceCount, FollowsLiveObjects) {
    // Compared with the count at the start, so objects alive elsewhere do not matter.
    const std::int32_t before = CVThread::InstanceCount();
    {
        CVThread a;
        CountingThread b;
        EXPECT_EQ(CVThread::InstanceCount(), before + 2);
    }
    EXPECT_EQ(CVThread::InstanceCount(), before);
}

}  // namespace
}  // namespace vt
