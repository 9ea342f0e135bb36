/*
 * Keeps the flag, the condition variable and the observers in one shared state under one mutex.
 * Set raises the flag, then wakes threads blocked in Wait and notifies the observers. Whoever
 * first takes an auto-reset signal, through Wait or TryConsume, clears it for the rest.
 */
#include "platform/sync/event.h"

#include "platform/sync/event_state.h"

namespace platform::sync {

bool Event::State::TryConsume() {
    std::lock_guard lock(mutex);
    if (!signalled) {
        return false;
    }
    if (!manual) {
        signalled = false;
    }
    return true;
}

void Event::State::Attach(EventObserver* observer) {
    std::lock_guard lock(mutex);
    observers.push_back(observer);
    // An event set before the observer was attached would otherwise go unheard until the next Set.
    if (signalled) {
        observer->Notify();
    }
}

void Event::State::Detach(EventObserver* observer) {
    // Set notifies with this mutex held, so no Notify from it is still running once Detach
    // returns.
    std::lock_guard lock(mutex);
    std::erase(observers, observer);
}

Event::Event(EventReset kind, bool initiallySet)
    : m_state(std::make_shared<State>(kind, initiallySet)) {}

Event::~Event() {
    std::lock_guard lock(m_state->mutex);
    m_state->observers.clear();
}

void Event::Set() {
    std::lock_guard lock(m_state->mutex);
    m_state->signalled = true;
    if (m_state->manual) {
        m_state->cv.notify_all();
    } else {
        m_state->cv.notify_one();
    }
    for (EventObserver* observer : m_state->observers) {
        observer->Notify();
    }
}

void Event::Reset() {
    std::lock_guard lock(m_state->mutex);
    m_state->signalled = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->signalled;
}

bool Event::Wait(Clock& clock, Tick timeoutMs) {
    std::unique_lock lock(m_state->mutex);
    if (!WaitUntil(clock, lock, m_state->cv, timeoutMs, [&] { return m_state->signalled; })) {
        return false;
    }
    if (!m_state->manual) {
        m_state->signalled = false;
    }
    return true;
}

}  // namespace platform::sync
