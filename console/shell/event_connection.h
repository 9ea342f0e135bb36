#pragma once

#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"

namespace shell {

// One sink advised on one event interface of a service object, unadvised by Reset or on
// destruction. Holds the object's connection point, and so the object, while advised.
class EventConnection {
  public:
    EventConnection() = default;
    ~EventConnection();
    EventConnection(const EventConnection&) = delete;
    EventConnection& operator=(const EventConnection&) = delete;

    // Advises `sink` on `source`'s connection point for `iid`; what is advised already is
    // unadvised first.
    HRESULT Advise(IUnknown* source, const IID& iid, IUnknown* sink);

    // Idempotent.
    void Reset();

  private:
    com::ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

}  // namespace shell
