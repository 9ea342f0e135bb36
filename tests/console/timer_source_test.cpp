/*
 * Checks the two timer sources: Qt's, driven by the event loop, and the fixture's manual one,
 * driven by advancing its clock.
 */
#include "console/shell/timer_source.h"

#include <gtest/gtest.h>

#include "tests/console/support/console_fixture.h"

namespace shell {
namespace {

using TimerSourceTest = test::ConsoleFixture;

TEST_F(TimerSourceTest, QtTimerFiresOnTheEventLoopUntilStopped) {
    QtTimerSource source;
    int fired = 0;
    std::unique_ptr<ConsoleTimer> timer = source.CreateTimer([&] { ++fired; }, false);
    EXPECT_FALSE(timer->IsActive());
    timer->Start(0);
    EXPECT_TRUE(timer->IsActive());
    // The second firing shows that a timer created with false repeats.
    ASSERT_TRUE(ProcessEventsUntil([&] { return fired >= 2; }));
    timer->Stop();
    EXPECT_FALSE(timer->IsActive());
}

TEST_F(TimerSourceTest, ManualTimersFireInTimeOrderAsTheClockMoves) {
    std::vector<int> order;
    std::unique_ptr<ConsoleTimer> slow = m_timers.CreateTimer([&] { order.push_back(500); }, true);
    std::unique_ptr<ConsoleTimer> fast = m_timers.CreateTimer([&] { order.push_back(200); }, false);
    slow->Start(500);
    fast->Start(200);
    // At 450 the fast timer has fired for 200 and 400. Another 100 reaches 550, past the slow
    // timer's 500 but short of the fast one's 600.
    m_timers.Advance(450);
    EXPECT_EQ(order, (std::vector<int>{200, 200}));
    m_timers.Advance(100);
    EXPECT_EQ(order, (std::vector<int>{200, 200, 500}));
    EXPECT_FALSE(slow->IsActive()) << "a single shot fires once";
    EXPECT_EQ(m_timers.Clock().Now(), 550);
}

}  // namespace
}  // namespace shell
