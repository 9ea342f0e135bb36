// The guard where every event is delivered: which failures it shows and how often it writes
// them.

#include "console/shell/controls/guarded_application.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/sync/clock.h"

namespace controls {
namespace {

// Where the guard's rows and boxes go in these cases, on a clock the case moves; `onBox` runs
// while a box is up.
class GuardRecord {
  public:
    FailureReport Report() {
        return {.write = [this](const QString& text) { rows.push_back(text); },
                .show =
                    [this](const QString& text) {
                        boxes.push_back(text);
                        if (onBox) {
                            onBox();
                        }
                    },
                .clock = &clock};
    }

    platform::sync::FakeClock clock{0};
    std::vector<QString> rows;
    std::vector<QString> boxes;
    std::function<void()> onBox;
};

// A button whose every click fails, and a receiver of queued calls (a timer, an event of the
// service) that fail the same way. A click unwinds to the guard through Qt's input dispatch, built
// without unwinding cleanups: the copies of the event it made and the count of the button's guarded
// pointers stay behind, as they do in the program. Qt's memory, not ours: not looked for as a leak.
class FailingSources {
  public:
    FailingSources() {
        {
#if defined(__SANITIZE_ADDRESS__)
            const __lsan::ScopedDisabler qtsOwn;
#endif
            button = std::make_unique<QPushButton>(QStringLiteral("&Refresh"));
        }
        QObject::connect(
            button.get(), &QPushButton::clicked, [] { throw std::runtime_error("busy"); });
        poll.setObjectName(QStringLiteral("tmrPoll"));
    }

    // Clicks the button as the user does.
    void Click() {
#if defined(__SANITIZE_ADDRESS__)
        const __lsan::ScopedDisabler qtsOwn;
#endif
        QTest::mouseClick(button.get(), Qt::LeftButton);
    }

    // A failure of the poll, delivered by the event loop.
    void Poll() {
        QMetaObject::invokeMethod(
            &poll, [] { throw std::runtime_error("no answer"); }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QPushButton> button;
    QObject poll;
};

const QString kClickFailed = QStringLiteral("\"Refresh\" failed: busy");
const QString kPollFailed = QStringLiteral("\"tmrPoll\" failed: no answer");

TEST(FailureGuard, TheUsersActionShowsItsFailureAgainARecurringOneOnlyOnce) {
    const auto poll = [](FailingSources& s, GuardRecord&) { s.Poll(); };
    const auto click = [](FailingSources& s, GuardRecord&) { s.Click(); };
    const auto later = [](FailingSources&, GuardRecord& r) {
        r.clock.Advance(GuardedApplication::kRepeatIntervalMs);
    };
    using Step = std::function<void(FailingSources&, GuardRecord&)>;

    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<QString> boxes;
        std::vector<QString> rows;
    } cases[] = {
        {"the user tries again and again",
         {click, click, click},
         {kClickFailed, kClickFailed, kClickFailed},
         {kClickFailed, kClickFailed, kClickFailed}},
        {"a poll fails again and again",
         {poll, poll, poll},
         {kPollFailed},
         {kPollFailed, kPollFailed + " (met 2 times since its last entry)"}},
        {"a poll's failure the user's action meets, then the poll again",
         {poll, click, poll, later, poll},
         {kPollFailed, kClickFailed},
         {kPollFailed, kClickFailed, kPollFailed + " (met 2 times since its last entry)"}},
        {"the user's failure, then the same one by itself",
         {click,
          [](FailingSources& s, GuardRecord&) {
              QMetaObject::invokeMethod(s.button.get(), &QPushButton::click, Qt::QueuedConnection);
              QCoreApplication::processEvents();
          }},
         {kClickFailed},
         {kClickFailed, kClickFailed}},
        {"a poll failing in a dialog's loop the user's click opened",
         {[](FailingSources& s, GuardRecord&) {
             QObject::disconnect(s.button.get(), &QPushButton::clicked, nullptr, nullptr);
             QObject::connect(s.button.get(), &QPushButton::clicked, [&s] {
                 QEventLoop dialog;
                 for (int i = 0; i < 3; ++i) {
                     QMetaObject::invokeMethod(
                         &s.poll,
                         [] { throw std::runtime_error("no answer"); },
                         Qt::QueuedConnection);
                 }
                 QMetaObject::invokeMethod(&dialog, &QEventLoop::quit, Qt::QueuedConnection);
                 dialog.exec();
             });
             s.Click();
         }},
         {kPollFailed},
         {kPollFailed, kPollFailed + " (met 2 times since its last entry)"}},
        {"a failure while its box is up, by the user's click in it",
         {[](FailingSources& s, GuardRecord& r) {
             r.onBox = [&s] { s.Click(); };
             s.Click();
             r.onBox = {};
         }},
         {kClickFailed},
         {kClickFailed, kClickFailed}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FailingSources sources;
        GuardRecord record;
        {
            const ScopedFailureReport report(record.Report());
            for (const Step& step : c.steps) {
                step(sources, record);
            }
        }
        EXPECT_EQ(record.boxes, c.boxes);
        EXPECT_EQ(record.rows, c.rows);
    }
}

// A view handler that fails at every meter level, ten a second for twenty seconds: one row in
// five seconds, each saying how often it was met; what was met last is written when the report
// ends.
TEST(FailureGuard, ARecurringFailureIsWrittenOncePerIntervalWithItsCount) {
    FailingSources sources;
    GuardRecord record;
    {
        const ScopedFailureReport report(record.Report());
        for (int level = 0; level < 200; ++level) {
            sources.Poll();
            record.clock.Advance(100);
        }
    }
    ASSERT_EQ(record.boxes, std::vector<QString>{kPollFailed});
    const std::vector<QString> rows{
        kPollFailed,
        kPollFailed + " (met 50 times since its last entry)",
        kPollFailed + " (met 50 times since its last entry)",
        kPollFailed + " (met 50 times since its last entry)",
        kPollFailed + " (met 49 times since its last entry)",
    };
    EXPECT_EQ(record.rows, rows);
}

}  // namespace
}  // namespace controls
