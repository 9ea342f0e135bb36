#pragma once

#include <memory>

#include "console/shell/event_link.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"

namespace shell {

// One sink advised on one event interface of a service object, with the link from the sink to
// its receiver. Close (or the destructor) cuts the link first, so that no handler runs
// afterwards, then unadvises. Holds the object's connection point, and so the object, while
// advised. GUI thread.
class EventSubscription {
  public:
    EventSubscription();
    ~EventSubscription();
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;

    // The link the sink delivers through.
    const std::shared_ptr<EventLink>& Link() const { return m_link; }

    // Advises `sink` on `source`'s connection point for `iid`; throws ServiceError when the
    // source refuses.
    void Advise(IUnknown* source, const IID& iid, IUnknown* sink);

    // Idempotent.
    void Close();

  private:
    std::shared_ptr<EventLink> m_link = EventLink::Create();
    com::ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

}  // namespace shell
