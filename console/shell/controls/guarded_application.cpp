/*
 * Catches exceptions that escape event handlers at the point where Qt delivers events, and turns
 * each into a message that is written and, where called for, shown to the user. An event enters
 * through notify, which marks a user's action for the length of its handling, passes wheel and key
 * events through Deliver, and hands a failure to Report. Report asks CurrentAction whether the
 * user caused it: such failures are written each time, others once and then counted. The action
 * stack and the tables of repeated and shown messages have no lock, so they are used on the GUI
 * thread only.
 */
#include "console/shell/controls/guarded_application.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QThread>
#include <QWheelEvent>
#include <exception>
#include <iostream>
#include <utility>

#include "console/shell/controls/exclusive_arrows.h"
#include "console/shell/controls/value_wheel.h"

namespace controls {

namespace {

// A caption as the user reads it: "&Save" is "Save", "&&" is "&".
QString WithoutMarks(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A mark that ends the text has nothing after it and stays: "Save&" is unchanged, while
        // "A&&B" gives "A&B", the second mark being taken as plain text.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        plain += text[i];
    }
    return plain;
}

// An event by which the user does something: a click, a key, a shortcut, a drop, closing a
// window through the window system.
bool StartsAnAction(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchEnd:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            // A close() called by code gets no action of its own; it belongs to whatever action is
            // calling it.
            return event.spontaneous();
        default:
            return false;
    }
}

// Shift, Ctrl, Alt or a key like them, pressed alone.
bool IsModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
            return true;
        default:
            return false;
    }
}

// The number is put into the suffix before the two are joined, so a "%1" inside the message itself
// is left alone.
QString Counted(const QString& text, int times) {
    return times == 1 ? text + QStringLiteral(" (met once since its last entry)")
                      : text + QStringLiteral(" (met %1 times since its last entry)").arg(times);
}

void WriteToStandardError(const QString& text) {
    std::cerr << QCoreApplication::applicationName().toStdString() << ": " << text.toStdString()
              << std::endl;
}

}  // namespace

// Marks the handling of an action of the user for its length, also when it fails.
class GuardedApplication::ActionScope {
  public:
    // The number is raised before it is stored, so the first action is 1 and 0 is free to mean "no
    // action" in CurrentAction.
    ActionScope(GuardedApplication& application, bool starts)
        : m_application(starts ? &application : nullptr) {
        if (m_application) {
            m_application->m_actions.push_back(
                {QThread::currentThread()->loopLevel(), ++m_application->m_lastAction});
        }
    }

    ~ActionScope() {
        if (m_application) {
            m_application->m_actions.pop_back();
        }
    }

    // A copy would take a second entry off the stack when destroyed.
    ActionScope(const ActionScope&) = delete;
    ActionScope& operator=(const ActionScope&) = delete;

  private:
    GuardedApplication* m_application;
};

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

GuardedApplication::~GuardedApplication() {
    // Repeats not yet written would be lost with the application, so they go out whatever their
    // age.
    WriteCounts(true);
}

GuardedApplication* GuardedApplication::Instance() {
    return dynamic_cast<GuardedApplication*>(QCoreApplication::instance());
}

// Counts gathered so far go to the report that was in force when they were met, so they are
// written before the swap. With both tables cleared, a message already shown can be shown again by
// the new report. The earlier report is returned for the caller to put back.
FailureReport GuardedApplication::SetReport(FailureReport report) {
    WriteCounts(true);
    m_repeats.clear();
    m_shownIn.clear();
    std::swap(m_report, report);
    return report;
}

void GuardedApplication::SetEventWatch(
    std::function<void(QObject& receiver, const QEvent& event)> watch) {
    m_watch = std::move(watch);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    // A handler may delete its receiver before it fails.
    const QPointer<QObject> target(receiver);
    const bool guiThread = QThread::currentThread() == thread();
    // Made outside the try block, so the action is still on the stack when a catch clause below
    // calls Report.
    const ActionScope action(*this, event && guiThread && StartsAnAction(*event));
    try {
        // The watch runs before delivery and inside the try: if it throws, that is reported as a
        // failure and the receiver does not get the event.
        if (m_watch && receiver && event && guiThread) {
            m_watch(*receiver, *event);
        }
        return guiThread ? Deliver(receiver, event) : QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        Report(target, QString::fromUtf8(error.what()));
    } catch (...) {
        Report(target, QStringLiteral("unknown error"));
    }
    return false;
}

bool GuardedApplication::Deliver(QObject* receiver, QEvent* event) {
    if (receiver && event && receiver->isWidgetType()) {
        auto& widget = static_cast<QWidget&>(*receiver);
        if (event->spontaneous()) {
            FollowPointerAndKeys(*event);
        }
        if (event->type() == QEvent::Wheel) {
            auto& wheel = static_cast<QWheelEvent&>(*event);
            // Calls the base class directly, so an event passed on to another widget does not come
            // back through the wheel handling here or count as a new action.
            const auto deliver = [this](QWidget& holder, QWheelEvent& passed) {
                return QApplication::notify(&holder, &passed);
            };
            if (wheel.spontaneous()) {
                return m_wheelTurn.Deliver(widget, wheel, deliver);
            }
            if (const QWidget* control = WheelPassesOver(widget, wheel)) {
                // The event's accepted flag tells the sender whether a widget took the turn, so it
                // is set from the result; the widget first addressed is not given the event.
                wheel.setAccepted(PassWheelOn(*control, wheel, deliver));
                return true;
            }
        } else if (event->type() == QEvent::KeyPress &&
                   MoveFocusWithoutChecking(widget,
                                            static_cast<QKeyEvent&>(*event),
                                            [this](QWidget& parent, QKeyEvent& key) {
                                                QApplication::notify(&parent, &key);
                                            })) {
            return true;
        }
    }
    return QApplication::notify(receiver, event);
}

void GuardedApplication::FollowPointerAndKeys(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
            m_wheelTurn.Clicked();
            break;
        case QEvent::MouseMove:
            m_wheelTurn.PointerAt(static_cast<const QMouseEvent&>(event).globalPosition());
            break;
        case QEvent::KeyPress:
            // Ctrl or Shift may be pressed in the middle of a wheel turn; alone it does not count
            // as typing.
            if (!IsModifierKey(static_cast<const QKeyEvent&>(event).key())) {
                m_wheelTurn.Typed();
            }
            break;
        default:
            break;
    }
}

// Needs a receiver that still exists; Report checks that. A button without text, such as one with
// an icon only, falls through to its object name, then to its class name.
QString GuardedApplication::ActionName(const QObject* receiver) {
    if (const auto* action = qobject_cast<const QAction*>(receiver)) {
        return WithoutMarks(action->text());
    }
    if (const auto* menu = qobject_cast<const QMenu*>(receiver); menu && menu->activeAction()) {
        return WithoutMarks(menu->activeAction()->text());
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(receiver);
        button && !button->text().isEmpty()) {
        return WithoutMarks(button->text());
    }
    return receiver->objectName().isEmpty()
               ? QString::fromLatin1(receiver->metaObject()->className())
               : receiver->objectName();
}

void GuardedApplication::Report(const QObject* receiver, const QString& error) {
    // Both values are filled in by one call, so a "%2" within a caption is not taken for the place
    // of the error.
    const QString text =
        QStringLiteral("\"%1\" failed: %2")
            .arg(receiver ? ActionName(receiver) : QStringLiteral("An event"), error);
    if (QThread::currentThread() != thread()) {
        WriteToStandardError(text);
        return;
    }
    try {
        if (const quint64 action = CurrentAction()) {
            // The user acts at the user's own pace: each time is written.
            Write(text);
            // One action that fails twice with the same text shows it once: shown in action 7, it
            // is skipped while 7 lasts and shown again in action 8. An unknown text gives 0, which
            // no action has.
            if (m_shownIn.value(text) != action) {
                Show(text, action);
            }
        } else {
            // Outside an action, a text shown once stays unshown until SetReport clears the table,
            // so a failing timer does not open message after message.
            const bool shown = m_shownIn.contains(text);
            WriteRepeated(text);
            if (!shown) {
                Show(text, 0);
            }
        }
        // No timer does this: a count that has come due waits for the next failure, a new report
        // or the end of the application.
        WriteCounts(false);
    } catch (const std::exception& failed) {
        WriteToStandardError(text + QStringLiteral(" (not reported: ") +
                             QString::fromUtf8(failed.what()) + QLatin1Char(')'));
    }
}

quint64 GuardedApplication::CurrentAction() const {
    // A handler that opens a dialog with exec() runs a deeper event loop. A timer failing there
    // finds the click recorded at level 1 while the loop is at level 2, and so is not blamed on
    // the click.
    if (m_actions.empty() || m_actions.back().loopLevel != QThread::currentThread()->loopLevel()) {
        return 0;
    }
    return m_actions.back().number;
}

void GuardedApplication::Write(const QString& text) {
    if (m_report.write) {
        m_report.write(text);
    } else {
        WriteToStandardError(text);
    }
}

void GuardedApplication::Show(const QString& text, quint64 action) {
    // A text turned away here is not recorded as shown, so it can still be shown when met later.
    if (!m_report.show || m_showing) {
        return;
    }
    // Recorded before the call, since showing may run an event loop in which the same failure is
    // met again.
    m_shownIn.insert(text, action);
    const QScopedValueRollback<bool> showing(m_showing, true);
    m_report.show(text);
}

void GuardedApplication::WriteRepeated(const QString& text) {
    const auto found = m_repeats.find(text);
    if (found == m_repeats.end()) {
        m_repeats.insert(text, {Now(), 0});
        Write(text);
    } else {
        // Only counted here; WriteCounts writes the sum. After the first entry, three more
        // failures, the third past the interval, give one entry "met 3 times".
        ++found->unwritten;
    }
}

void GuardedApplication::WriteCounts(bool all) {
    const platform::sync::Tick now = Now();
    for (auto repeat = m_repeats.begin(); repeat != m_repeats.end(); ++repeat) {
        if (repeat->unwritten > 0 && (all || now - repeat->written >= kRepeatIntervalMs)) {
            // Set to zero before writing, so that these repeats are not counted again if the write
            // fails; the handler below then sends them to standard error.
            const int times = std::exchange(repeat->unwritten, 0);
            repeat->written = now;
            // Caught for each entry, so that one failed write does not keep the remaining counts
            // from being written.
            try {
                Write(Counted(repeat.key(), times));
            } catch (const std::exception& failed) {
                WriteToStandardError(Counted(repeat.key(), times) +
                                     QStringLiteral(" (not reported: ") +
                                     QString::fromUtf8(failed.what()) + QLatin1Char(')'));
            }
        }
    }
}

platform::sync::Tick GuardedApplication::Now() const {
    return (m_report.clock ? *m_report.clock : platform::sync::RealClock()).Now();
}

ScopedFailureReport::ScopedFailureReport(FailureReport report) {
    if (GuardedApplication* application = GuardedApplication::Instance()) {
        m_earlier = application->SetReport(std::move(report));
    }
}

// Scopes must end in the reverse order of their making, as local variables do, or an inner report
// would be put back after the outer one.
ScopedFailureReport::~ScopedFailureReport() {
    if (GuardedApplication* application = GuardedApplication::Instance()) {
        application->SetReport(std::move(m_earlier));
    }
}

}  // namespace controls
