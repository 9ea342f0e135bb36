/*
 * Delivers change notices to one registered sink, calling it without m_sinkMutex held so that it
 * may call back. m_delivering records the threads inside a delivery, which SetChangeSink waits on
 * before swapping the sink.
 */
#include "service/model/server_clipboard.h"

#include <algorithm>

#include "service/model/tree_lock.h"

namespace core {

void ServerClipboard::SetChangeSink(ClipboardChangeSink* sink) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(m_sinkMutex);
    m_idle.wait(lock, [&] {
        return std::all_of(m_delivering.begin(), m_delivering.end(), [&](std::thread::id thread) {
            return thread == self;
        });
    });
    m_sink = sink;
}

void ServerClipboard::NotifyChanged() {
    // The captured shared pointer keeps the clipboard alive until a deferred event has run.
    DeferEvent([self = shared_from_this()] { self->Deliver(); });
}

void ServerClipboard::Deliver() {
    ClipboardChangeSink* sink = nullptr;
    {
        std::lock_guard lock(m_sinkMutex);
        sink = m_sink;
        if (sink == nullptr) {
            return;
        }
        m_delivering.push_back(std::this_thread::get_id());
    }
    sink->OnClipboardChanged();
    {
        std::lock_guard lock(m_sinkMutex);
        // Removes a single entry, because nested deliveries on one thread each add their own.
        m_delivering.erase(
            std::find(m_delivering.begin(), m_delivering.end(), std::this_thread::get_id()));
    }
    m_idle.notify_all();
}

}  // namespace core
