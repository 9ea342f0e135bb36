/*
 * Tests waiting on an Event against a FakeClock, so timeouts pass without real delay.
 */
#include "platform/sync/event.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform::sync {
namespace {

TEST(Event_Wait, TimesOutOnTheFakeClockWithoutRealWaiting) {
    FakeClock clock(0, true);
    Event event;
    EXPECT_FALSE(event.Wait(clock, 60'000));
    EXPECT_GE(clock.Now(), 60'000);
}

TEST(Event_Wait, AutoResetWakesOnceManualStaysSet) {
    struct Case {
        EventReset kind;
        bool setAfterFirstWait;
    };

    // An auto-reset event is cleared by the wait it satisfies, so the second wait times out; a
    // manual one satisfies both waits until Reset.
    for (const Case c : {Case{EventReset::Auto, false}, Case{EventReset::Manual, true}}) {
        FakeClock clock(0, true);
        Event event(c.kind);
        event.Set();
        EXPECT_TRUE(event.Wait(clock, 10));
        EXPECT_EQ(event.IsSet(), c.setAfterFirstWait);
        EXPECT_EQ(event.Wait(clock, 10), c.setAfterFirstWait);
        event.Reset();
        EXPECT_FALSE(event.Wait(clock, 10));
    }
}

TEST(Event_Wait, SetFromAnotherThreadWakesTheWaiter) {
    FakeClock clock(0);  // time never moves: only the Set can end the wait
    Event event;
    std::thread setter([&] { event.Set(); });
    // Holds whichever thread runs first, because a Set before the wait stays pending.
    EXPECT_TRUE(event.Wait(clock, 1));
    setter.join();
}

}  // namespace
}  // namespace platform::sync
