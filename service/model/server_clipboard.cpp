#include "service/model/server_clipboard.h"

#include "service/model/tree_lock.h"

namespace core {

void ServerClipboard::SetChangeSink(ClipboardChangeSink* sink) {
    std::unique_lock lock(m_sinkMutex);
    m_idle.wait(lock, [this] { return m_delivering == 0; });
    m_sink = sink;
}

void ServerClipboard::NotifyChanged() {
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
        ++m_delivering;
    }
    sink->OnClipboardChanged();
    {
        std::lock_guard lock(m_sinkMutex);
        --m_delivering;
    }
    m_idle.notify_all();
}

}  // namespace core
