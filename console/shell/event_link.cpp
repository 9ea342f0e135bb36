#include "console/shell/event_link.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QScopeGuard>
#include <exception>
#include <iostream>

#include "console/shell/controls/guarded_application.h"

namespace shell {

namespace {

// Raises `failure` again from the event loop, where the application's guard reports it as it
// reports a failed slot. Without that guard (a program that has none) it is written to standard
// error: an exception must never run through Qt's loop unguarded.
void RaiseFromEventLoop(std::exception_ptr failure) {
    if (!controls::GuardedApplication::Instance()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            std::cerr << "A handler of a service event failed: " << error.what() << std::endl;
        } catch (...) {
            std::cerr << "A handler of a service event failed" << std::endl;
        }
        return;
    }
    // The guard names the failure after the object the call was queued to.
    auto* carrier = new QObject(QCoreApplication::instance());
    carrier->setObjectName(QStringLiteral("Service event"));
    QMetaObject::invokeMethod(
        carrier,
        [carrier, failure] {
            carrier->deleteLater();
            std::rethrow_exception(failure);
        },
        Qt::QueuedConnection);
}

// Runs a handler, keeping what it throws from the service's call that fired the event: the
// service fires from code that must not throw (the release of its object tree's lock), where an
// exception would end the program.
void RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        RaiseFromEventLoop(std::current_exception());
    }
}

}  // namespace

std::shared_ptr<EventLink> EventLink::Create() {
    return std::shared_ptr<EventLink>(new EventLink());
}

EventLink::EventLink() : m_guiThread(QCoreApplication::instance()->thread()) {}

void EventLink::Deliver(std::function<void()> handler) {
    if (OnGuiThread()) {
        if (IsOpen()) {
            RunHandler(handler);
        }
        return;
    }
    std::lock_guard lock(m_mutex);
    if (!m_open) {
        return;
    }
    // The application object outlives every receiver; the handler looks at the link again
    // when it comes to run, since the receiver may have cut it meanwhile.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = shared_from_this(), handler = std::move(handler)] {
            if (self->IsOpen()) {
                RunHandler(handler);
            }
        },
        Qt::QueuedConnection);
}

bool EventLink::DeliverAndWait(std::function<void()> handler,
                               platform::sync::Clock& clock,
                               platform::sync::Tick timeoutMs) {
    struct Progress {
        bool finished = false;
        bool ran = false;
    };

    auto progress = std::make_shared<Progress>();
    Deliver([this, progress, handler = std::move(handler)] {
        // A handler that fails has finished all the same: the waiter learns it at once.
        bool returned = false;
        const auto finish = qScopeGuard([&] {
            std::lock_guard lock(m_mutex);
            progress->finished = true;
            progress->ran = returned && m_open;
            m_waitEnded.notify_all();
        });
        handler();
        returned = true;
    });
    std::unique_lock lock(m_mutex);
    const auto ended = [this, &progress] { return progress->finished || !m_open; };
    // A cut link ends the wait before the clock is looked at: it may belong to a receiver
    // that has gone.
    if (!ended()) {
        platform::sync::WaitUntil(clock, lock, m_waitEnded, timeoutMs, ended);
    }
    return progress->ran && m_open;
}

void EventLink::Cut() {
    std::lock_guard lock(m_mutex);
    m_open = false;
    m_waitEnded.notify_all();
}

bool EventLink::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

}  // namespace shell
