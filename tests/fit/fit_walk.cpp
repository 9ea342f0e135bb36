/*
 * Runs a command and finds the windows it brought up by comparing the visible top-level windows
 * before and after. A modal window holds the command inside its own event loop, so a timer looks
 * at it and dismisses it from there; the others are handled once the command has returned. The fit
 * check and the caller's own look share this one path, and names that opened nothing are kept for
 * the summary.
 */
#include "tests/fit/fit_walk.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <sstream>

namespace test {

namespace {

QSet<QWidget*> ShownWindows() {
    QSet<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            shown.insert(widget);
        }
    }
    return shown;
}

void Dismiss(QWidget& window) {
    if (auto* dialog = qobject_cast<QDialog*>(&window)) {
        dialog->reject();
        if (dialog->isVisible()) {
            dialog->done(QDialog::Rejected);  // a question that must be answered ignores Escape
        }
    } else {
        window.close();
    }
}

}  // namespace

void FitWalk::CheckOpened(const QString& name,
                          const std::function<void()>& open,
                          bool mayOpenNone) {
    Opened(
        name, open, [this, &name](QWidget& window) { m_fit.Check(window, name); }, mayOpenNone);
}

void FitWalk::LookAtOpened(const QString& name,
                           const std::function<void()>& open,
                           const std::function<void(QWidget& window)>& look) {
    Opened(name, open, look, false);
}

void FitWalk::Opened(const QString& name,
                     const std::function<void()>& open,
                     const std::function<void(QWidget& window)>& look,
                     bool mayOpenNone) {
    // Windows already visible, such as the form the command belongs to, are neither looked at nor
    // dismissed.
    const QSet<QWidget*> before = ShownWindows();
    int checked = 0;
    QTimer poll;
    // With interval 0 it fires on each pass of whichever event loop is running, including the one
    // a modal dialog starts within open().
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || before.contains(modal)) {
            return;
        }
        // Stopped before look, which may run events itself and would otherwise have the same
        // dialog handled twice.
        poll.stop();
        look(*modal);
        ++checked;
        Dismiss(*modal);
    });
    poll.start();
    try {
        open();
    } catch (const std::exception& error) {
        // An exception fails the test but does not end the walk: windows already up are still
        // looked at and dismissed below.
        ADD_FAILURE() << name.toStdString() << " threw: " << error.what();
    }
    poll.stop();
    QApplication::processEvents();
    for (QWidget* window : ShownWindows()) {
        if (!before.contains(window)) {
            // Becomes null if look deletes the window, so Dismiss never gets a dangling reference.
            QPointer<QWidget> guard(window);
            look(*window);
            ++checked;
            if (guard) {
                Dismiss(*guard);
            }
        }
    }
    QApplication::processEvents();
    if (checked == 0) {
        if (!mayOpenNone) {
            ADD_FAILURE() << name.toStdString() << " opened no window";
        }
        // Recorded even when opening none is allowed, so the summary still lists it.
        m_notOpened.push_back(name);
    }
}

void FitWalk::ExpectNoFindings() const {
    EXPECT_TRUE(m_fit.Findings().empty()) << m_fit.Report();
}

std::string FitWalk::Summary() const {
    std::ostringstream out;
    out << "Fit check: " << m_fit.WindowsChecked() << " windows and states checked, "
        << m_fit.Findings().size() << " findings\n";
    for (const QString& name : m_notOpened) {
        out << "  not opened: " << name.toStdString() << "\n";
    }
    return out.str();
}

}  // namespace test
