#pragma once

#include <functional>

#include "console/shell/event_subscription.h"
#include "locator/locator_interfaces.h"

namespace shell {

// Discovery's ConnectionsChanged handed to `changed` on the GUI thread while this object lives.
// The locator raises it on its receive thread: the sink only queues the call and never calls
// the locator back. Made and destroyed on the GUI thread.
class UdpLocatorEvents {
  public:
    // Throws ServiceError when the locator refuses the sink.
    UdpLocatorEvents(locator::IDevUDPLocator& udpLocator, std::function<void()> changed);

    void Close() { m_subscription.Close(); }

  private:
    class Sink;

    EventSubscription m_subscription;
};

}  // namespace shell
