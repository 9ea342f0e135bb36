#pragma once

#include <QApplication>
#include <QSet>
#include <QString>
#include <functional>

namespace controls {

// Where the guard sends a failure: `write` puts its text in the program's log (standard error
// when empty), `show` puts it in a box (none when empty). Both run on the GUI thread.
struct FailureReport {
    std::function<void(const QString& text)> write{};
    std::function<void(const QString& text)> show{};
};

// The application object of the console, Pannora and the manager, and the one guard where their
// events are delivered: an exception that escapes a handler (a slot, a timer, a queued call)
// ends here instead of ending the program. Its text names the action and the error; it is
// written every time and shown once per action of the user (a click, a key): the same failure
// met again before the user acts again (a timer, a queued call), or while the guard's box is
// up, is only written, so one box shows at a time; the program goes on. A failure on another
// thread only goes to standard error.
class GuardedApplication final : public QApplication {
  public:
    GuardedApplication(int& argc, char** argv);

    // The application object when it is a GuardedApplication; else null.
    static GuardedApplication* Instance();

    // Replaces the report; returns the one it replaces.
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
    void Report(const QObject* receiver, const QString& error);

    FailureReport m_report;
    std::function<void(QObject& receiver, const QEvent& event)> m_watch;
    // The failures shown since the user's last action.
    QSet<QString> m_shown;
    bool m_showing = false;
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
