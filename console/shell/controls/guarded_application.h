#pragma once

#include <QApplication>
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

#include "console/shell/controls/value_wheel.h"
#include "platform/sync/clock.h"

namespace controls {

// Where the guard sends a failure: `write` puts its text in the program's log (standard error
// when empty), `show` puts it in a box (none when empty). Both run on the GUI thread. `clock`
// times the failures that come back by themselves (the real clock when null); it outlives the
// report's use.
struct FailureReport {
    std::function<void(const QString& text)> write{};
    std::function<void(const QString& text)> show{};
    platform::sync::Clock* clock = nullptr;
};

// The application object of the console, Pannora and the manager, and the one guard where their
// events are delivered: an exception that escapes a handler (a slot, a timer, a queued call)
// ends here instead of ending the program; the program goes on. Its text names the action and
// the error. A failure met while an action of the user is handled (a click, a key, a shortcut,
// a drop, closing a window, and what their handlers do before they return) is written every
// time and shown once per action: the user who tries again sees it again. A failure that comes
// back by itself (a timer, a poll, an event of the service, a queued call) is shown once, unless
// that text was shown already, and written at most once per kRepeatIntervalMs, the row after a
// pause saying how often it was met since the last one. One box shows at a time: what fails
// while it is up is only written. A failure on another thread only goes to standard error.
// It is also where the program keeps the user from changing what was not meant: the wheel over a
// control that changes a value, and each turn of the wheel kept to what it began over
// (value_wheel.h), and the arrow keys on a group of buttons whose check acts at once
// (exclusive_arrows.h).
class GuardedApplication final : public QApplication {
  public:
    // The least time between two rows of one failure that comes back by itself.
    static constexpr platform::sync::Tick kRepeatIntervalMs = 5'000;

    GuardedApplication(int& argc, char** argv);
    // Writes the counts not written yet.
    ~GuardedApplication() override;

    // The application object when it is a GuardedApplication; else null.
    static GuardedApplication* Instance();

    // Replaces the report; returns the one it replaces. The counts not written yet go to the
    // report they were met under, and what was shown is forgotten.
    FailureReport SetReport(FailureReport report);

    // Sees every event the GUI thread delivers, before its receiver does; one watch, replaced
    // by the next. A watch of the notify itself, not an event filter on the application: such
    // a filter makes the leak checker of the sanitizer builds crash at the exit of a program
    // that showed Qt's PDF viewer.
    void SetEventWatch(std::function<void(QObject& receiver, const QEvent& event)> watch);

    bool notify(QObject* receiver, QEvent* event) override;

    // What `receiver` stood for when it failed: the text of the action, menu entry or button
    // (without its '&' marks), else the object's name, else its class.
    static QString ActionName(const QObject* receiver);

  private:
    // An action of the user being handled, with the depth of event loops it began in: an event
    // delivered by a loop entered since (a dialog's) belongs to no action of that depth.
    struct Action {
        int loopLevel = 0;
        quint64 number = 0;
    };

    // A failure that comes back by itself: when its last row was written and how often it was
    // met since.
    struct Repeat {
        platform::sync::Tick written = 0;
        int unwritten = 0;
    };

    class ActionScope;

    // Delivers an event of the GUI thread, the wheel and the arrow keys as the header says.
    bool Deliver(QObject* receiver, QEvent* event);
    // Tells the wheel's turn what the user does with the pointer and the keys.
    void FollowPointerAndKeys(const QEvent& event);

    void Report(const QObject* receiver, const QString& error);
    // The number of the action whose handling meets a failure now; 0 when none.
    quint64 CurrentAction() const;
    void Write(const QString& text);
    // Shows the failure met in `action` (0: none) unless a box is up.
    void Show(const QString& text, quint64 action);
    // Writes a failure that came back by itself, unless one of its rows is recent.
    void WriteRepeated(const QString& text);
    // Writes the counts whose time has come (all of them with `all`).
    void WriteCounts(bool all);
    platform::sync::Tick Now() const;

    FailureReport m_report;
    std::function<void(QObject& receiver, const QEvent& event)> m_watch;
    std::vector<Action> m_actions;
    quint64 m_lastAction = 0;
    // The failures shown, with the action they were shown in (0: by themselves).
    QHash<QString, quint64> m_shownIn;
    QHash<QString, Repeat> m_repeats;
    bool m_showing = false;
    WheelTurn m_wheelTurn;
};

// Installs a report for its lifetime and puts the earlier one back when it ends; does nothing
// without a GuardedApplication.
class ScopedFailureReport {
  public:
    explicit ScopedFailureReport(FailureReport report);
    ~ScopedFailureReport();
    ScopedFailureReport(const ScopedFailureReport&) = delete;
    ScopedFailureReport& operator=(const ScopedFailureReport&) = delete;

  private:
    FailureReport m_earlier;
};

}  // namespace controls
