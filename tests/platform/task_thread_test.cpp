/*
 * Posts tasks to a thread and checks that they run in order, that a wait for idleness is bounded,
 * and that destruction first runs what is queued.
 */
#include "platform/sync/task_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/sync/event.h"

namespace platform::sync {
namespace {

TEST(TaskThread_Post, TasksRunInOrderAndWaitIdleSeesThemDone) {
    TaskThread thread;
    std::vector<int> order;
    std::mutex mutex;
    for (int i = 0; i < 5; ++i) {
        // The number is copied because the loop goes on changing i while earlier tasks may still
        // be queued.
        thread.Post([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
        });
    }
    ASSERT_TRUE(thread.WaitIdle(RealClock(), 5'000));
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(TaskThread_WaitIdle, BoundedWhileATaskIsStillRunning) {
    TaskThread thread;
    Event release(EventReset::Manual);
    thread.Post([&] { release.Wait(RealClock(), 5'000); });
    // This wait runs out on the fake clock while the task is still held by release, so it must
    // report false.
    FakeClock clock(0, true);
    EXPECT_FALSE(thread.WaitIdle(clock, 60'000));
    release.Set();
    EXPECT_TRUE(thread.WaitIdle(RealClock(), 5'000));
}

TEST(TaskThread_Destructor, RunsWhatIsLeftBeforeItReturns) {
    std::atomic<int> ran = 0;
    {
        TaskThread thread;
        for (int i = 0; i < 3; ++i) {
            thread.Post([&] { ++ran; });
        }
    }
    EXPECT_EQ(ran, 3);
}

}  // namespace
}  // namespace platform::sync
