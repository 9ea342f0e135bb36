#pragma once

#include <mutex>
#include <utility>

#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"

namespace serial {

// A listener of one object's `Events` for its owner: a small COM object advised on the source's
// connection point. It holds the point, and through it a reference on the source, until it is
// disconnected; from then on it passes nothing to its owner. A concrete sink derives from it and
// forwards each event to Owner().
template <typename Events, typename Owner>
class CQVXControllerEventSink : public com::Object<com::DispatchImpl<Events>> {
  public:
    // Advises this sink on `source`; false when the source raises no such events.
    bool Connect(IConnectionPointContainer& source) {
        if (FAILED(source.FindConnectionPoint(Events::kIid, m_point.ReleaseAndGetAddressOf())) ||
            FAILED(m_point->Advise(this->Identity(), &m_cookie))) {
            m_point = nullptr;
            return false;
        }
        return true;
    }

    void Disconnect() {
        {
            std::lock_guard lock(m_ownerMutex);
            m_owner = nullptr;
        }
        if (m_point) {
            m_point->Unadvise(m_cookie);
            m_point = nullptr;
        }
    }

  protected:
    explicit CQVXControllerEventSink(Owner& owner) : m_owner(&owner) {}

    // Null once disconnected: an event already on its way reaches nobody. For owners whose
    // events come on their own thread.
    Owner* OwnerOf() const {
        std::lock_guard lock(m_ownerMutex);
        return m_owner;
    }

    // The owner, referenced for one event that comes on another thread (a reader thread): null
    // once disconnected or while the owner is being destroyed. The reference is taken under the
    // lock that Disconnect takes, so the owner cannot go in between.
    com::ComPtr<Owner> ReferencedOwner() const {
        std::lock_guard lock(m_ownerMutex);
        if (m_owner == nullptr || !m_owner->TryAddRef()) {
            return {};
        }
        return com::ComPtr<Owner>::Adopt(m_owner);
    }

  private:
    mutable std::mutex m_ownerMutex;
    Owner* m_owner;
    com::ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

// Owns one connected sink: disconnects it when replaced or destroyed, which ends the cycle of
// references between the sink and its source.
template <typename Events, typename Owner>
class EventConnection {
  public:
    using Sink = CQVXControllerEventSink<Events, Owner>;

    EventConnection() = default;

    ~EventConnection() { Reset(); }

    EventConnection(const EventConnection&) = delete;
    EventConnection& operator=(const EventConnection&) = delete;

    // Makes a sink of class `Concrete` for `owner` and connects it to `source`; false when the
    // source raises no such events.
    template <typename Concrete>
    bool Connect(IConnectionPointContainer& source, Owner& owner) {
        Reset();
        com::ComPtr<Concrete> sink = com::Make<Concrete>(owner);
        if (!sink->Connect(source)) {
            return false;
        }
        m_sink = std::move(sink);
        return true;
    }

    void Reset() {
        if (m_sink) {
            m_sink->Disconnect();
            m_sink = nullptr;
        }
    }

  private:
    com::ComPtr<Sink> m_sink;
};

}  // namespace serial
