#pragma once

#include <memory>

#include "console/shell/event_subscription.h"
#include "platform/com/com_ptr.h"
#include "service/idl/listener_interfaces.h"

namespace shell {

// Where a change a listener reports happened: the values of the change, with the object that
// announced it.
struct ListenerNotice {
    eObjectType typeId = ID_QVXNone;
    short deviceId = 0;
    eGroup group = grp_UNKNOWN;
    short channel = 0;
    short item = 0;
    com::ComPtr<IDispatch> sender;
};

// What a receiver of a listener's events overrides; each runs on the GUI thread.
class ListenerEventHandler {
  public:
    virtual ~ListenerEventHandler() = default;

    virtual void DataChanged(const ListenerNotice& /*notice*/, ePropertyOrd /*propertyOrd*/) {}

    virtual void QualityChanged(const ListenerNotice& /*notice*/, eQuality /*newQuality*/) {}
};

// One listener's events delivered to `handler` on the GUI thread while this object lives: a
// change the console announces itself on the GUI thread arrives inside its call, one from a
// service thread through the queue. Made and destroyed on the GUI thread; `listener` and
// `handler` outlive it. Close (or the destructor) cuts the link, so that no handler runs
// afterwards, then unadvises.
class ListenerEvents {
  public:
    // Throws ServiceError when the listener refuses the sink.
    ListenerEvents(IQVXListener& listener, ListenerEventHandler& handler);

    void Close() { m_subscription.Close(); }

  private:
    class Sink;

    EventSubscription m_subscription;
};

}  // namespace shell
