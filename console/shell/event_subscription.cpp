/*
 * Advises a sink on a service object and, on Close, stops delivery before the source is told. The
 * members are set only once the source has accepted the sink.
 */
#include "console/shell/event_subscription.h"

#include "console/shell/service_error.h"

namespace shell {

EventSubscription::EventSubscription() = default;

EventSubscription::~EventSubscription() {
    Close();
}

void EventSubscription::Advise(IUnknown* source, const IID& iid, IUnknown* sink) {
    const com::ComPtr<IConnectionPointContainer> container =
        com::QueryAs<IConnectionPointContainer>(source);
    if (!container) {
        Check(E_NOINTERFACE);
    }
    com::ComPtr<IConnectionPoint> point;
    Check(container->FindConnectionPoint(iid, point.ReleaseAndGetAddressOf()));
    DWORD cookie = 0;
    Check(point->Advise(sink, &cookie));
    m_point = std::move(point);
    m_cookie = cookie;
}

void EventSubscription::Close() {
    // The cut is permanent, since an EventLink has no way to open again: a closed subscription
    // delivers nothing more.
    m_link->Cut();
    if (com::ComPtr<IConnectionPoint> point = std::move(m_point)) {
        point->Unadvise(m_cookie);
        m_cookie = 0;
    }
}

}  // namespace shell
