// The event scheduler: event times and the scheduler's rules without a display, view 8
// offscreen against the service objects, and against the simulated unit site.

#include "console/tools/event_scheduler.h"

#include <gtest/gtest.h>
#include <time.h>

#include <QApplication>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>

#include "console/shell/user_interface.h"
#include "console/tools/dialer_presenter.h"
#include "platform/com/activation.h"
#include "service/codec/command_numbers.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/views/connected_site_test.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"

namespace tools {
namespace {

// Checks the scheduler in three layers. Free functions that encode times, compare events and build
// row texts are tested with plain values; the form is then tested against the service's timed
// events object with a test clock and hand-driven timers; finally a simulated unit receives an
// applied event and reports one back. The view counts events from 0 and the service from 1, so
// index 0 in the view is Stored(1).
QDateTime At(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Runs `body` with the process's zone set to `zone`, then puts the old one back.
void InZone(const char* zone, const std::function<void()>& body) {
    // An empty result stands for "not set", so the variable is then removed and not set to an
    // empty text. The C library takes up a changed zone at tzset(), hence the call after each
    // change. A failed ASSERT in the body only leaves the body, so the old zone still comes back.
    const QByteArray old = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    body();
    if (old.isEmpty()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", old);
    }
    tzset();
}

TEST(EventTimeTest, EncodesWithoutZoneAndDecodesBackInEveryZone) {
    struct Case {
        QDateTime at;
        std::uint32_t seconds;
    };

    // The values count seconds from 1970 with no zone offset: one day is 86400, and the last entry
    // is 14514 days, 1254009600 seconds, plus 9000 for 02:30. 4294967295 is the largest value 32
    // bits can hold.
    const Case cases[] = {
        {At(1970, 1, 1, 0, 0, 1), 1},
        {At(1970, 1, 2, 0, 0, 0), 86400},
        {At(2106, 2, 7, 6, 28, 15), 4294967295u},
        // Skipped by Auckland's clocks that night; an event time is no zone's time.
        {At(2009, 9, 27, 2, 30, 0), 1254018600u},
    };
    for (const char* zone : {"UTC", "Pacific/Auckland"}) {
        InZone(zone, [&] {
            for (const Case& c : cases) {
                SCOPED_TRACE(zone + (" " + c.at.toString(Qt::ISODate).toStdString()));
                EXPECT_EQ(EncodeEventTime(c.at.date(), c.at.time()), c.seconds);
                const EventDateTime back = DecodeEventTime(c.seconds);
                EXPECT_EQ(back.date, c.at.date());
                EXPECT_EQ(back.time, c.at.time());
            }
            EXPECT_EQ(EncodeEventTime(QDate(1970, 1, 1), QTime(0, 0, 1, 999)), 1u)
                << "milliseconds dropped";
            // The text uses month first and a 12-hour clock, so 20:05:09 becomes 08:05:09 PM. The
            // value 0 means "not set" and gives an empty text.
            EXPECT_EQ(EventTimeText(EncodeEventTime(QDate(2009, 6, 1), QTime(20, 5, 9)).value()),
                      QStringLiteral("06/01/2009 08:05:09 PM"));
            EXPECT_EQ(EventTimeText(0), QString());
        });
    }
}

// The unit's field holds 1970-01-01 00:00:01 (0 is "not set") to 2106-02-07 06:28:15.
TEST(EventTimeTest, TimesTheUnitCannotHoldAreRefusedNeverWrapped) {
    struct Case {
        QDateTime at;
        std::optional<std::uint32_t> seconds;
    };

    // An empty result marks a time that must be refused. One second before 1970 would be -1,
    // midnight itself would be the reserved 0, and one second past the end would wrap to 0. Eight
    // hours into the first day are 8 * 3600 = 28800.
    const Case cases[] = {
        {At(1969, 12, 31, 23, 59, 59), std::nullopt},
        {At(1970, 1, 1, 0, 0, 0), std::nullopt},
        {At(1970, 1, 1, 8, 0, 0), 28800},
        {At(2106, 2, 7, 6, 28, 15), 4294967295u},
        {At(2106, 2, 7, 6, 28, 16), std::nullopt},
        {At(2200, 1, 1, 0, 0, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.toString(Qt::ISODate).toStdString());
        const std::optional<QString> error =
            EventTimeRangeError(QStringLiteral("Start Date / Time"), c.at.date(), c.at.time());
        if (c.seconds) {
            EXPECT_EQ(EncodeEventTime(c.at.date(), c.at.time()), c.seconds);
            EXPECT_FALSE(error);
        } else {
            EXPECT_EQ(error,
                      QStringLiteral("Start Date / Time must lie between 01/01/1970 12:00:01 AM "
                                     "and 02/07/2106 06:28:15 AM."));
        }
    }
    // Encoding must refuse these times by itself too, and not rely on the caller having asked for
    // the range error first.
    EXPECT_FALSE(EncodeEventTime(QDate(1969, 12, 31), QTime(23, 59, 59)));
    EXPECT_FALSE(EncodeEventTime(QDate(2200, 1, 1), QTime(0, 0)));
    EXPECT_EQ(FirstEventTime(), (EventDateTime{QDate(1970, 1, 1), QTime(0, 0, 1)}));
    EXPECT_EQ(LastEventTime(), (EventDateTime{QDate(2106, 2, 7), QTime(6, 28, 15)}));
}

TEST(EventTimeTest, DefaultTimeIsTheUnitClockUnlessItLagsTheComputerByAnHour) {
    const QDateTime pc = At(2009, 6, 1, 10, 0, 0);
    // The computer reads 10:00. A unit at 09:30 lags by half an hour and keeps its own time; one
    // at 08:00 lags by two hours, so the computer's time is used instead.
    EXPECT_EQ(DefaultEventTime(QStringLiteral("06/01/2009 09:30:00"), pc),
              (EventDateTime{QDate(2009, 6, 1), QTime(9, 30, 0)}));
    EXPECT_EQ(DefaultEventTime(QStringLiteral("06/01/2009 08:00:00"), pc),
              (EventDateTime{QDate(2009, 6, 1), QTime(10, 0, 0)}));
    EXPECT_EQ(DefaultEventTime(QStringLiteral("06/02/2009 08:00:00"), pc),
              (EventDateTime{QDate(2009, 6, 2), QTime(8, 0, 0)}))
        << "a unit ahead of the computer keeps its clock";
    // A clock text that is no date must raise an error naming the text, not fall back silently to
    // the computer's time.
    try {
        DefaultEventTime(QStringLiteral("13/45/2009 10:00:00"), pc);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "'13/45/2009 10:00:00' is not a valid date and time");
    }
}

sTimedEv Event(std::u16string command, LONG start, LONG end = 0) {
    // Leaves the recurrence fields at their defaults, which makes a single event. An end of 0
    // means that no end time is set.
    sTimedEv event;
    event.InEvent = std::move(command);
    event.StartTime = start;
    event.EndTime = end;
    return event;
}

TEST(EventRulesTest, SameEventIgnoresUnsetTimesAndTheServiceCount) {
    const sTimedEv base = Event(u"#.. MACRO 7", 1000, 5000);

    struct Case {
        const char* name;
        std::function<void(sTimedEv&)> change;
        bool same;
    };

    // A start or end of 0 on one side matches whatever the other side holds, and NumOccur is not
    // compared at all. A different limit, interval, command or set start makes the events
    // different.
    const Case cases[] = {
        {"start 0", [](sTimedEv& e) { e.StartTime = 0; }, true},
        {"end 0", [](sTimedEv& e) { e.EndTime = 0; }, true},
        {"NumOccur", [](sTimedEv& e) { e.NumOccur = 9; }, true},
        {"EndOccur", [](sTimedEv& e) { e.EndOccur = 3; }, false},
        {"start", [](sTimedEv& e) { e.StartTime = 1001; }, false},
        {"interval", [](sTimedEv& e) { e.ReoccurDay = 1; }, false},
        {"command", [](sTimedEv& e) { e.InEvent = u"#.. MACRO 8"; }, false},
    };
    for (const Case& c : cases) {
        sTimedEv other = base;
        c.change(other);
        // Both orders are checked, because the unset time may be in the stored record or in the
        // edited one.
        EXPECT_EQ(SameEvent(base, other), c.same) << c.name;
        EXPECT_EQ(SameEvent(other, base), c.same) << c.name;
    }
}

TEST(EventRulesTest, NextFreeEventWrapsAndStaysWhenAllAreUsed) {
    TimedEvents events;
    for (sTimedEv& event : events) {
        event.InEvent = u"#.. MACRO 1";
    }
    // With no free event the given index comes back unchanged, so the caller always gets a usable
    // selection.
    EXPECT_EQ(SelectNextFreeEvent(events, 4), 4) << "none free";
    events[0].InEvent.clear();
    events[2].InEvent.clear();
    // Events 1 and 3 are free now, at indexes 0 and 2. The search from index 9 wraps to 0, the
    // index one past the end does the same, and from 1 the next free one is 2.
    EXPECT_EQ(SelectNextFreeEvent(events, 9), 0) << "from event 10, event 1";
    EXPECT_EQ(SelectNextFreeEvent(events, 10), 0);
    EXPECT_EQ(SelectNextFreeEvent(events, 1), 2);
}

TEST(EventRulesTest, RowsShowOnlyCommandAndStartOfASingleEvent) {
    sTimedEv single = Event(u"#.. PRESET 2", 86400);
    const auto singleTexts = EventRowTexts(single);
    EXPECT_EQ(singleTexts[0], QStringLiteral("#.. PRESET 2"));
    EXPECT_EQ(singleTexts[1], QStringLiteral("01/02/1970 12:00:00 AM"));
    // A start of 86400 is the second day at midnight. The event has no interval, so the texts
    // after the start must stay empty and not show zeros.
    for (int k = 2; k < kEventRowTexts; ++k) {
        EXPECT_TRUE(singleTexts[static_cast<std::size_t>(k)].isEmpty()) << k;
    }
    sTimedEv recurring = single;
    recurring.ReoccurHour = 2;
    recurring.EndOccur = 5;
    EXPECT_EQ(EventRowTexts(recurring)[2], QStringLiteral("5"));
    EXPECT_EQ(EventRowTexts(recurring)[5], QStringLiteral("2"));
    EXPECT_TRUE(EventRowTexts(Event(u"", 86400))[1].isEmpty()) << "a free event shows nothing";
    EXPECT_EQ(EventTimesError(Event(u"x", 2000, 1000)),
              QStringLiteral("End Date / Time must not be before Start Date / Time."));
    // An end of 0 is smaller than any set start, but it means "no end" and so must not be reported
    // as lying before it.
    EXPECT_FALSE(EventTimesError(Event(u"x", 2000, 0)));
}

TEST(DialerRulesTest, CallTimeShowsEveryHourOfALongCall) {
    // 3723 seconds are 3600 + 2 * 60 + 3, so 01:02:03. At 90000 the hours run on to 25 and do not
    // start again after a day.
    EXPECT_EQ(CallTimeText(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(CallTimeText(3723), QStringLiteral("01:02:03"));
    EXPECT_EQ(CallTimeText(90000), QStringLiteral("25:00:00"));
}

constexpr int kMacroBuilderSet = 29;

class EventSchedulerViewTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        ASSERT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_unit = AddUnit(*m_site, ID_DovranceSarnUnit, 0);
        ASSERT_TRUE(m_unit);
        ASSERT_EQ(m_unit->get_QVXTimedEvents(m_events.ReleaseAndGetAddressOf()), S_OK);
    }

    std::unique_ptr<TfrmEventScheduler> MakeView() {
        auto view =
            std::make_unique<TfrmEventScheduler>(m_context, m_ui, [this] { return m_pcNow; });
        view->resize(1000, 640);
        view->Activate(m_unit.Get(), nullptr);
        return view;
    }

    sTimedEv Stored(short number) {
        // Takes the service's number, from 1 to 10, which is one more than the index used by
        // SelectEvent and Presenter().Index().
        sTimedEv event;
        EXPECT_EQ(m_events->get_TimedEvent(number, &event), S_OK);
        return event;
    }

    void Put(short number, const sTimedEv& event) {
        ASSERT_EQ(m_events->put_TimedEvent(number, event), S_OK);
    }

    // Chooses MACRO 7 in the editor.
    static void ChooseMacro7(TfrmEventScheduler& view) {
        view.ESEditor->SetCurrentCmd(QStringLiteral("MACRO"));
        view.ESEditor->SetArg0(QStringLiteral("7"));
    }

    static void SetStart(TfrmEventScheduler& view, const QDateTime& at) {
        // The date goes first, because the times allowed depend on it: the first and last days the
        // unit can hold are cut short. Setting the time first would check it against the old date.
        view.txtStartDate->setDate(at.date());
        view.txtStartTime->setTime(at.time());
    }

    QStringList Errors() const {
        QStringList errors;
        for (const auto& shown : m_prompter.Prompts()) {
            if (shown.caption == QStringLiteral("Error")) {
                errors << shown.text;
            }
        }
        return errors;
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    com::ComPtr<IQVXTimedEvents> m_events;
    shell::TUserInterface m_ui;
    QDateTime m_pcNow = QDateTime::currentDateTime();
};

TEST_F(EventSchedulerViewTest, ApplyWritesARecurringMacroAndMovesToTheNextEvent) {
    auto view = MakeView();
    EXPECT_EQ(m_context.CurrentHelpContext, TfrmEventScheduler::kHelpContext);
    EXPECT_EQ(view->lvwEvents->topLevelItemCount(), kTimedEventCount);
    EXPECT_EQ(view->Presenter().Index(), 0);
    ChooseMacro7(*view);
    SetStart(*view, At(2009, 6, 1, 8, 0, 0));
    view->rdoRecur->click();
    // The enumerator's value is used as the position in the list, so the order of the list entries
    // has to match IntervalUnit.
    view->cboRecurEvery->setCurrentIndex(static_cast<int>(IntervalUnit::Hours));
    view->vnRecurEvery->SetValue(2);
    view->vnRecurMax->SetValue(5);
    ASSERT_TRUE(view->btnApply->isEnabled());
    view->btnApply->click();

    ASSERT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
    const sTimedEv stored = Stored(1);
    EXPECT_EQ(static_cast<std::uint32_t>(stored.StartTime),
              EncodeEventTime(QDate(2009, 6, 1), QTime(8, 0)));
    EXPECT_EQ(stored.ReoccurHour, 2);
    // Only the chosen interval may be filled. The sum of the other three is 0, so no minutes, days
    // or weeks are left beside the 2 hours.
    EXPECT_EQ(stored.ReoccurMin + stored.ReoccurDay + stored.ReoccurWeek, 0);
    EXPECT_EQ(stored.EndOccur, 5);
    // The run is limited by a count of 5, so the end time stays unset.
    EXPECT_EQ(stored.EndTime, 0);
    EXPECT_TRUE(QString::fromStdU16String(stored.InEvent).contains(QStringLiteral("MACRO 7")));
    // Column 0 is not among the row texts, so the tree's columns are one ahead of EventRowTexts:
    // the start is text 1 there and column 2 here.
    EXPECT_EQ(view->lvwEvents->topLevelItem(0)->text(2), QStringLiteral("06/01/2009 08:00:00 AM"));
    EXPECT_EQ(view->Presenter().Index(), 1) << "event 2 selected";
    EXPECT_EQ(view->txtEventID->text(), QStringLiteral("2"));
    EXPECT_TRUE(view->btnClearAll->isEnabled());
    // The selection has moved to a free event with nothing entered yet, so there is nothing to
    // apply. Clear All is enabled because event 1 is now in use.
    EXPECT_FALSE(view->btnApply->isEnabled());
    view->show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*view, QStringLiteral("event-scheduler_view-8"));
}

// The pickers go no further than the unit's field: a date before or after it is held at its
// first or last day, and on those days the time at its first or last second.
TEST_F(EventSchedulerViewTest, PickersKeepToTheTimesTheUnitHolds) {
    struct Case {
        QDateTime asked;
        QDateTime held;
    };

    // A date out of range moves to the nearest allowed day, and the time changes only if that day
    // does not allow it. So 08:00 survives on the first day, but becomes 06:28:15 on the last,
    // which ends there.
    const Case cases[] = {
        {At(1969, 12, 31, 8, 0, 0), At(1970, 1, 1, 8, 0, 0)},
        {At(1970, 1, 1, 0, 0, 0), At(1970, 1, 1, 0, 0, 1)},
        {At(2106, 2, 7, 8, 0, 0), At(2106, 2, 7, 6, 28, 15)},
        {At(2200, 1, 1, 8, 0, 0), At(2106, 2, 7, 6, 28, 15)},
    };
    auto view = MakeView();
    short number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.toString(Qt::ISODate).toStdString());
        ChooseMacro7(*view);
        view->rdoRecur->click();
        view->rdoEndTime->click();
        SetStart(*view, c.asked);
        view->txtEndDate->setDate(c.asked.date());
        view->txtEndTime->setTime(c.asked.time());
        EXPECT_EQ(view->txtStartDate->date(), c.held.date());
        EXPECT_EQ(view->txtStartTime->time(), c.held.time());
        EXPECT_EQ(view->txtEndDate->date(), c.held.date());
        EXPECT_EQ(view->txtEndTime->time(), c.held.time());
        view->actApplyEventExecute();
        // Each Apply moves the selection to the next free event, so the four cases land in events
        // 1 to 4 and the number rises with them.
        const sTimedEv stored = Stored(number++);
        const std::uint32_t held = EncodeEventTime(c.held.date(), c.held.time()).value();
        // The field is a signed LONG, so the last allowed time, 4294967295, is held as -1. The
        // cast back to unsigned makes the comparison work. Start and end are equal here, which the
        // rules accept.
        EXPECT_EQ(static_cast<std::uint32_t>(stored.StartTime), held);
        EXPECT_EQ(static_cast<std::uint32_t>(stored.EndTime), held);
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
}

TEST_F(EventSchedulerViewTest, ApplyWithNoCommandWritesNothing) {
    auto view = MakeView();
    view->ESEditor->SetCurrentCmd(QStringLiteral("<NONE>"));
    // Runs the action's handler directly, so the check holds even if the button would be disabled.
    view->actApplyEventExecute();
    EXPECT_TRUE(Stored(1).InEvent.empty());
    EXPECT_EQ(view->Presenter().Index(), 0);
}

TEST_F(EventSchedulerViewTest, WithEveryEventUsedApplyOnEventTenSelectsEventOne) {
    for (short n = 1; n <= kTimedEventCount; ++n) {
        Put(n, Event(u"#.. MUTE 3 O 1", 1000));
    }
    auto view = MakeView();
    // Index 9 is the last event. With all ten in use there is no free one to go to, yet the
    // selection still moves on and wraps to index 0.
    view->SelectEvent(9);
    ChooseMacro7(*view);
    view->actApplyEventExecute();
    EXPECT_EQ(view->Presenter().Index(), 0);
    EXPECT_TRUE(QString::fromStdU16String(Stored(10).InEvent).contains(QStringLiteral("MACRO")));
}

TEST_F(EventSchedulerViewTest, AStoredEventWithoutStartShowsTheUnitClock) {
    Put(1, Event(u"#.. MUTE 3 O 1", 0));
    // The unit's clock runs on the site's sped-up clock: what the view shows lies between its
    // readings before and after, however long the view takes on a loaded machine.
    const auto readUnitClock = [this] {
        BSTR clock;
        EXPECT_EQ(m_unit->get_Clock(&clock), S_OK);
        return QDateTime::fromString(QString::fromStdU16String(clock),
                                     QStringLiteral("MM/dd/yyyy HH:mm:ss"));
    };
    const QDateTime unitClock = readUnitClock();
    // The unit now lags by ten minutes, less than the hour allowed, so its own clock is shown. The
    // lag of 7200 seconds set further down makes the view take the computer's time.
    m_pcNow = unitClock.addSecs(600);
    auto view = MakeView();
    view->SelectEvent(0);
    const QDateTime shown(view->txtStartDate->date(), view->txtStartTime->time());
    EXPECT_LE(unitClock, shown);
    EXPECT_LE(shown, readUnitClock());
    m_pcNow = unitClock.addSecs(7200);
    // Selecting the same event again makes the view work out its default start anew, this time
    // with the changed m_pcNow.
    view->SelectEvent(0);
    EXPECT_EQ(view->txtStartTime->time(), m_pcNow.time()) << "two hours behind: the PC's time";
}

TEST_F(EventSchedulerViewTest, IntervalSpinFollowsItsUnitsMaximum) {
    sTimedEv weekly = Event(u"#.. MUTE 3 O 1", 1000);
    weekly.ReoccurWeek = 3;
    weekly.EndOccur = 4;
    Put(2, weekly);
    sTimedEv minutes = Event(u"#.. MUTE 3 O 1", 1000);
    minutes.ReoccurMin = 30;
    minutes.EndOccur = 4;
    Put(3, minutes);
    auto view = MakeView();
    // The unit shown in the list follows from which interval field is filled: ReoccurWeek gives
    // Weeks and ReoccurMin gives Minutes.
    view->SelectEvent(1);
    EXPECT_EQ(view->cboRecurEvery->currentText(), QStringLiteral("Weeks"));
    view->SelectEvent(2);
    EXPECT_EQ(view->cboRecurEvery->currentText(), QStringLiteral("Minutes"));
    EXPECT_EQ(view->vnRecurEvery->Value(), 30);

    view->cboRecurEvery->setCurrentIndex(static_cast<int>(IntervalUnit::Minutes));
    view->vnRecurEvery->SetValue(40);
    view->cboRecurEvery->setCurrentIndex(static_cast<int>(IntervalUnit::Hours));
    // Minutes allow 40, hours end at 23, so changing the unit pulls the value down to the new
    // maximum.
    EXPECT_EQ(view->vnRecurEvery->Value(), 23);
}

TEST_F(EventSchedulerViewTest, ARecordDifferingOnlyByAnUnsetStartLeavesApplyDisabled) {
    Put(1, Event(u"#.. MUTE 3 O 1", 0));
    auto view = MakeView();
    view->SelectEvent(0);
    // The stored start is 0 while the view shows a default time. This counts as the same event, so
    // merely selecting it must not offer Apply. Clear is available because the event holds a
    // command.
    EXPECT_FALSE(view->btnApply->isEnabled());
    EXPECT_TRUE(view->btnClear->isEnabled());
}

TEST_F(EventSchedulerViewTest, ARefusedLineIsShownWithTheServiceTextAndLeavesItsRow) {
    auto view = MakeView();
    // A set that offers a command with two binary arguments.
    view->ESEditor->LoadCmdSet(kMacroBuilderSet);
    view->ESEditor->SetCmdString(QStringLiteral("#.. MINMAX 2 O -10.00 10.00"));
    // Stops the test if the loaded set does not offer this command, since Apply would then meet
    // some other line and not the refusal wanted here.
    ASSERT_EQ(view->ESEditor->CurrentCmd(), QStringLiteral("MINMAX"));
    m_prompter.QueueAnswer(shell::kIdOk);
    view->actApplyEventExecute();
    EXPECT_EQ(Errors(),
              QStringList{QStringLiteral("Valid command, but uses more than 1 binary argument.")});
    EXPECT_TRUE(view->lvwEvents->topLevelItem(0)->text(1).isEmpty()) << "row unchanged";
    EXPECT_TRUE(Stored(1).InEvent.empty());
    EXPECT_EQ(view->Presenter().Index(), 0);
    // The refused line stays in the editor and Apply stays enabled, so the operator can correct it
    // and try again.
    EXPECT_TRUE(view->btnApply->isEnabled());
}

TEST_F(EventSchedulerViewTest, AnEndBeforeTheStartIsRefusedBeforeWriting) {
    auto view = MakeView();
    ChooseMacro7(*view);
    SetStart(*view, At(2009, 6, 2, 8, 0, 0));
    view->rdoRecur->click();
    view->rdoEndTime->click();
    // The end is a full day earlier than the start, so it lies before it whatever time the end
    // picker holds.
    view->txtEndDate->setDate(QDate(2009, 6, 1));
    m_prompter.QueueAnswer(shell::kIdOk);
    view->actApplyEventExecute();
    EXPECT_EQ(Errors(),
              QStringList{QStringLiteral("End Date / Time must not be before Start Date / Time.")});
    EXPECT_TRUE(Stored(1).InEvent.empty());
}

TEST_F(EventSchedulerViewTest, ClearAllWritesOneEventEveryFiftyMillisecondsOnlyOnYes) {
    for (short n = 1; n <= kTimedEventCount; ++n) {
        Put(n, Event(u"#.. MUTE 3 O 1", 1000));
    }
    auto view = MakeView();
    ASSERT_TRUE(view->btnClearAll->isEnabled());
    const auto usedCount = [this] {
        int used = 0;
        for (short n = 1; n <= kTimedEventCount; ++n) {
            used += Stored(n).InEvent.empty() ? 0 : 1;
        }
        return used;
    };
    // Both ways of declining must leave all ten events, so only an explicit Yes starts the run.
    for (int answer : {shell::kIdNo, shell::kIdCancel}) {
        m_prompter.QueueAnswer(answer);
        view->btnClearAll->click();
        EXPECT_EQ(usedCount(), 10) << "answer " << answer;
    }
    m_prompter.QueueAnswer(shell::kIdYes);
    view->btnClearAll->click();
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Clear all scheduled events?"));
    // The first event is cleared within the click itself, before any pause. The view is then
    // disabled, so nothing can be edited while the remaining events follow.
    EXPECT_EQ(usedCount(), 9);
    EXPECT_FALSE(view->isEnabled());
    for (int step = 2; step <= kTimedEventCount; ++step) {
        // The timers move only when advanced here. At step 2 nine events are left after 49 ms and
        // eight after the fiftieth; step 10 leaves none.
        m_timers.Advance(49);
        EXPECT_EQ(usedCount(), 10 - step + 1) << step;
        m_timers.Advance(1);
        EXPECT_EQ(usedCount(), 10 - step) << step;
    }
    EXPECT_TRUE(view->isEnabled());
    EXPECT_EQ(view->Presenter().Index(), 0);
    EXPECT_FALSE(view->btnClearAll->isEnabled());
    EXPECT_TRUE(Errors().isEmpty());
}

// A run of Clear All belongs to the unit it began on: the view bound to another unit, or left,
// within the pauses stops it, and the other unit keeps every event.
TEST_F(EventSchedulerViewTest, ClearAllStopsWhenTheViewChangesUnitOrIsLeft) {
    const com::ComPtr<IQVXUnitObj> other = AddUnit(*m_site, ID_DovranceSarnUnit, 1);
    ASSERT_TRUE(other);
    com::ComPtr<IQVXTimedEvents> otherEvents;
    ASSERT_EQ(other->get_QVXTimedEvents(otherEvents.ReleaseAndGetAddressOf()), S_OK);
    const auto usedOf = [](IQVXTimedEvents& events) {
        int used = 0;
        for (short n = 1; n <= kTimedEventCount; ++n) {
            sTimedEv event;
            EXPECT_EQ(events.get_TimedEvent(n, &event), S_OK);
            used += event.InEvent.empty() ? 0 : 1;
        }
        return used;
    };

    struct Case {
        const char* leaving;
        std::function<void(TfrmEventScheduler&)> leave;
    };

    const Case cases[] = {
        {"another unit bound", [&](TfrmEventScheduler& view) { view.BindUnit(other.Get()); }},
        {"the view left", [](TfrmEventScheduler& view) { view.Deactivate(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaving);
        for (short n = 1; n <= kTimedEventCount; ++n) {
            // Both units are filled again for each case, because the case before left the first
            // unit with two events already cleared.
            Put(n, Event(u"#.. MUTE 3 O 1", 1000));
            ASSERT_EQ(otherEvents->put_TimedEvent(n, Event(u"#.. MUTE 4 O 1", 1000)), S_OK);
        }
        auto view = MakeView();
        m_prompter.QueueAnswer(shell::kIdYes);
        view->btnClearAll->click();
        m_timers.Advance(TfrmEventScheduler::kClearAllPauseMs);
        // One event went with the click and one after the first pause, so eight of ten remain and
        // the run is certainly still under way when the view leaves.
        ASSERT_EQ(usedOf(*m_events), 8);
        c.leave(*view);
        EXPECT_TRUE(view->isEnabled());
        // Ten more pauses would be enough to finish the run if it were still going, so unchanged
        // counts on both units show that it stopped.
        for (int step = 0; step < kTimedEventCount; ++step) {
            m_timers.Advance(TfrmEventScheduler::kClearAllPauseMs);
        }
        EXPECT_EQ(usedOf(*otherEvents), kTimedEventCount);
        EXPECT_EQ(usedOf(*m_events), 8) << "the run stopped";
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
    }
}

using ::test::kSarn;

class EventSchedulerE2eTest : public views::ConnectedSiteTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
        ASSERT_NO_FATAL_FAILURE(Connect(kSarn, ID_DovranceSarnUnit));
        ASSERT_TRUE(UntilTheUnitTalks());
    }
};

TEST_F(EventSchedulerE2eTest, ApplyReachesTheUnitAndItsReportReloadsTheRows) {
    TfrmEventScheduler view(m_context, m_ui);
    view.Activate(m_unit.Get(), nullptr);
    // Taken before the event is composed, so the wait below cannot match a frame sent while
    // connecting.
    const std::uint64_t from = m_sim->NextSequence();
    view.ESEditor->SetCurrentCmd(QStringLiteral("MACRO"));
    view.ESEditor->SetArg0(QStringLiteral("7"));
    view.txtStartDate->setDate(QDate(2009, 6, 1));
    view.txtStartTime->setTime(QTime(8, 0));
    view.actApplyEventExecute();
    const auto sent = m_sim->WaitForFrame(cmd::kTep, test::kEventWaitMs, 0, from);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->frame.Word(0), 0u) << "event 1 travels as index 0";

    // The unit reports the same event as its third.
    sim::Frame report = sent->frame;
    // Word 0 counts from 0, so 2 is the third event. That row was empty before, so text appearing
    // there can only come from the report and not from the view's own Apply.
    report.SetWord(0, 2);
    ASSERT_EQ(m_sim->SendReport(kSarn, report), 1);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return !view.lvwEvents->topLevelItem(2)->text(1).isEmpty(); }));
    EXPECT_EQ(view.lvwEvents->topLevelItem(2)->text(2), QStringLiteral("06/01/2009 08:00:00 AM"));
}

}  // namespace
}  // namespace tools
