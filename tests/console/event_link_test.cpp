/*
 * Tests the link that carries event handlers to the GUI thread. A handler delivered on that thread
 * runs inside the call, while one from another thread is queued until the event loop takes it, and
 * a waiting delivery also reports whether the handler gave an answer. The tests run on the GUI
 * thread themselves and so have to process events before anything queued can run. Cutting the link
 * stops queued and later handlers and releases a waiter.
 */
#include "console/shell/event_link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "console/shell/controls/guarded_application.h"
#include "platform/sync/clock.h"
#include "tests/console/support/console_fixture.h"

namespace shell {
namespace {

using test::ConsoleFixture;

class EventLinkTest : public ConsoleFixture {
  protected:
    std::shared_ptr<EventLink> m_link = EventLink::Create();
};

TEST_F(EventLinkTest, OnTheGuiThreadTheHandlerRunsInsideTheCall) {
    int runs = 0;
    m_link->Deliver([&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

TEST_F(EventLinkTest, FromAnotherThreadTheHandlerRunsLaterOnTheGuiThread) {
    std::thread::id ranOn;
    // The thread is joined without any event being processed, so Deliver has to return without
    // waiting for its handler.
    std::thread([&] { m_link->Deliver([&] { ranOn = std::this_thread::get_id(); }); }).join();
    // A default thread id belongs to no thread and serves here as "not run yet".
    EXPECT_EQ(ranOn, std::thread::id()) << "nothing runs before the GUI thread takes its queue";
    ASSERT_TRUE(ProcessEventsUntil([&] { return ranOn != std::thread::id(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(EventLinkTest, AfterCutNothingRunsQueuedOrNew) {
    int runs = 0;
    // This handler is queued while the link is open and the one below is delivered after the cut,
    // so a count of 0 covers both cases.
    std::thread([&] { m_link->Deliver([&] { ++runs; }); }).join();
    m_link->Cut();
    // A second cut must do no harm.
    m_link->Cut();
    m_link->Deliver([&] { ++runs; });
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(m_link->IsOpen());
}

TEST_F(EventLinkTest, WaitEndsWithTheAnswerTheCutOrTheTimeOut) {
    platform::sync::SteadyClock real;
    std::atomic<int> answered{0};
    // -1 stands for "still waiting", 1 for answered and 0 for not answered.
    std::atomic<int> outcome{-1};
    std::thread asker([&] {
        outcome = m_link->DeliverAndWait([&] { ++answered; }, real, test::kEventWaitMs) ? 1 : 0;
    });
    // The handler needs this thread's event loop. Joining the asker first would leave both threads
    // waiting for each other until the time ran out.
    ASSERT_TRUE(ProcessEventsUntil([&] { return outcome != -1; }));
    asker.join();
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(answered, 1);

    // Nobody answers within the time: the fake clock runs through it at once.
    platform::sync::FakeClock fake(0, true);
    // No events are processed here, so the handler cannot answer, and the 300,000 ms pass on the
    // fake clock.
    std::thread([&] { outcome = m_link->DeliverAndWait([] {}, fake, 300'000) ? 1 : 0; }).join();
    EXPECT_EQ(outcome, 0);

    // The receiver goes while the question waits.
    outcome = -1;
    std::thread cutWhileWaiting([&] {
        outcome = m_link->DeliverAndWait([&] { ++answered; }, real, test::kEventWaitMs) ? 1 : 0;
    });
    // The cut may come before or after the other thread begins to wait. The outcome must be 0
    // either way.
    m_link->Cut();
    cutWhileWaiting.join();
    EXPECT_EQ(outcome, 0);
    QCoreApplication::processEvents();
    // The 1 is left over from the first part of the test.
    EXPECT_EQ(answered, 1) << "a cut link runs no handler";
}

// What a handler throws stays out of the call that fired the event (the service fires from code
// that must not throw): it reaches the application's guard from the event loop, and a waiter
// learns at once that the handler gave no answer.
TEST_F(EventLinkTest, FailingHandlerIsReportedFromTheEventLoopAndEndsTheWait) {
    std::vector<QString> reported;
    // The report writes into the list above, which is declared first and so outlives it.
    const controls::ScopedFailureReport report(
        {.write = [&reported](const QString& text) { reported.push_back(text); }});
    int runs = 0;
    EXPECT_NO_THROW(m_link->Deliver([&] {
        ++runs;
        throw std::runtime_error("the unit's output is gone");
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(reported.empty()) << "reported from the loop, not inside the call";
    ASSERT_TRUE(ProcessEventsUntil([&] { return !reported.empty(); }));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], QStringLiteral("\"Service event\" failed: the unit's output is gone"));
    m_link->Deliver([&] { ++runs; });
    EXPECT_EQ(runs, 2) << "the link goes on";

    platform::sync::SteadyClock real;
    std::atomic<int> outcome{-1};
    std::thread asker([&] {
        outcome = m_link->DeliverAndWait(
                      [] { throw std::runtime_error("refused"); }, real, 2 * test::kEventWaitMs)
                      ? 1
                      : 0;
    });
    // The result is kept and checked after the join, so the thread is finished before a check can
    // fail.
    const bool ended = ProcessEventsUntil([&] { return outcome != -1; });
    asker.join();
    EXPECT_TRUE(ended) << "the wait ended with the failure, not with its time";
    EXPECT_EQ(outcome, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return reported.size() == 2; }));
    EXPECT_TRUE(reported[1].endsWith(QStringLiteral("refused")));
}

}  // namespace
}  // namespace shell
