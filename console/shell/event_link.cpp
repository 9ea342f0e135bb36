#include "console/shell/event_link.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace shell {

std::shared_ptr<EventLink> EventLink::Create() {
    return std::shared_ptr<EventLink>(new EventLink());
}

EventLink::EventLink() : m_guiThread(QCoreApplication::instance()->thread()) {}

void EventLink::Deliver(std::function<void()> handler) {
    if (OnGuiThread()) {
        if (IsOpen()) {
            handler();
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
                handler();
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
        handler();
        std::lock_guard lock(m_mutex);
        progress->finished = true;
        progress->ran = m_open;
        m_waitEnded.notify_all();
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
