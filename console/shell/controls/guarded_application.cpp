#include "console/shell/controls/guarded_application.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QThread>
#include <exception>
#include <iostream>
#include <utility>

namespace controls {

namespace {

// A caption as the user reads it: "&Save" is "Save", "&&" is "&".
QString WithoutMarks(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        plain += text[i];
    }
    return plain;
}

// An event by which the user starts something: a click, a key, a shortcut.
bool StartsAnAction(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
            return true;
        default:
            return false;
    }
}

void WriteToStandardError(const QString& text) {
    std::cerr << QCoreApplication::applicationName().toStdString() << ": " << text.toStdString()
              << std::endl;
}

}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

GuardedApplication* GuardedApplication::Instance() {
    return dynamic_cast<GuardedApplication*>(QCoreApplication::instance());
}

FailureReport GuardedApplication::SetReport(FailureReport report) {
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
    // A new action of the user may meet a failure already shown: it is shown again. What the
    // user does in the guard's own box starts nothing.
    if (!m_showing && event && StartsAnAction(*event) && guiThread) {
        m_shown.clear();
    }
    try {
        if (m_watch && receiver && event && guiThread) {
            m_watch(*receiver, *event);
        }
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        Report(target, QString::fromUtf8(error.what()));
    } catch (...) {
        Report(target, QStringLiteral("unknown error"));
    }
    return false;
}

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
    const QString text =
        QStringLiteral("\"%1\" failed: %2")
            .arg(receiver ? ActionName(receiver) : QStringLiteral("An event"), error);
    if (QThread::currentThread() != thread()) {
        WriteToStandardError(text);
        return;
    }
    try {
        if (m_report.write) {
            m_report.write(text);
        } else {
            WriteToStandardError(text);
        }
        if (m_report.show && !m_showing && !m_shown.contains(text)) {
            m_shown.insert(text);
            const QScopedValueRollback<bool> showing(m_showing, true);
            m_report.show(text);
        }
    } catch (const std::exception& failed) {
        WriteToStandardError(text + QStringLiteral(" (not reported: ") +
                             QString::fromUtf8(failed.what()) + QLatin1Char(')'));
    }
}

ScopedFailureReport::ScopedFailureReport(FailureReport report) {
    if (GuardedApplication* application = GuardedApplication::Instance()) {
        m_earlier = application->SetReport(std::move(report));
    }
}

ScopedFailureReport::~ScopedFailureReport() {
    if (GuardedApplication* application = GuardedApplication::Instance()) {
        application->SetReport(std::move(m_earlier));
    }
}

}  // namespace controls
