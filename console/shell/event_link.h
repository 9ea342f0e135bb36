#pragma once

#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/sync/clock.h"

namespace shell {

// The way from a sink of the protocol service to its receiver on the GUI thread. The service
// fires on the thread that caused an event: on the GUI thread (the console's own put or
// FireDataChanged) the handler runs at once, inside the call, as an incoming COM call did; on
// any other thread it is queued to the GUI thread. The receiver cuts the link before it goes:
// a handler never runs after Cut has returned, queued or not, and every wait ends. What a
// handler throws never returns into the service's call (which may come from code that must not
// throw): it is raised again from the event loop, where the application's guard reports it.
//
// Made on the GUI thread, after the application object; shared by the receiver and its sinks.
class EventLink : public std::enable_shared_from_this<EventLink> {
  public:
    static std::shared_ptr<EventLink> Create();

    EventLink(const EventLink&) = delete;
    EventLink& operator=(const EventLink&) = delete;

    // Any thread: runs `handler` on the GUI thread while the link is open.
    void Deliver(std::function<void()> handler);

    // Any thread but the GUI thread: hands `handler` to the GUI thread and waits until it has
    // run, the link is cut, or `timeoutMs` of `clock` have passed. True only when the handler
    // ran and returned with the link still open.
    bool DeliverAndWait(std::function<void()> handler,
                        platform::sync::Clock& clock,
                        platform::sync::Tick timeoutMs);

    // GUI thread. Idempotent.
    void Cut();

    bool IsOpen() const;

    bool OnGuiThread() const { return QThread::currentThread() == m_guiThread; }

  private:
    EventLink();

    QThread* const m_guiThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_waitEnded;
    bool m_open = true;
};

}  // namespace shell
