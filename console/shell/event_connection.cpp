/*
 * Connects a sink to one connection point of a COM source and disconnects it again. Advise stores
 * the point and cookie only after every step has succeeded, so a failure leaves the object
 * unadvised.
 */
#include "console/shell/event_connection.h"

namespace shell {

EventConnection::~EventConnection() {
    Reset();
}

HRESULT EventConnection::Advise(IUnknown* source, const IID& iid, IUnknown* sink) {
    Reset();
    const com::ComPtr<IConnectionPointContainer> container =
        com::QueryAs<IConnectionPointContainer>(source);
    if (!container) {
        return E_NOINTERFACE;
    }
    com::ComPtr<IConnectionPoint> point;
    if (const HRESULT hr = container->FindConnectionPoint(iid, point.ReleaseAndGetAddressOf());
        FAILED(hr)) {
        return hr;
    }
    DWORD cookie = 0;
    if (const HRESULT hr = point->Advise(sink, &cookie); FAILED(hr)) {
        return hr;
    }
    m_point = std::move(point);
    m_cookie = cookie;
    return S_OK;
}

void EventConnection::Reset() {
    // Moving the point out first empties the member, so a second Reset, or one made during
    // Unadvise, does nothing.
    if (com::ComPtr<IConnectionPoint> point = std::move(m_point)) {
        point->Unadvise(m_cookie);
        m_cookie = 0;
    }
}

}  // namespace shell
