#pragma once

#include <QString>

#include "console/shell/event_subscription.h"
#include "locator/locator_interfaces.h"

namespace shell {

// What a receiver of the USB locator's events overrides; each runs on the GUI thread.
class UsbLocatorEventHandler {
  public:
    virtual ~UsbLocatorEventHandler() = default;

    virtual void DeviceArrival(const QString& /*ipConnectionString*/,
                               const QString& /*uniqueId*/,
                               int /*devId*/,
                               int /*devType*/,
                               const QString& /*dhcpString*/) {}

    virtual void DeviceRemoval(const QString& /*uniqueId*/) {}

    virtual void DeviceCustom(const QString& /*connectionString*/,
                              const QString& /*uniqueId*/,
                              int /*devId*/,
                              int /*devType*/,
                              const QString& /*serialNumber*/) {}
};

// The USB locator's events delivered to `handler` on the GUI thread while this object lives
// (the locator fires on its watch's thread, or inside the Active put on the caller's). Made and
// destroyed on the GUI thread; `locator` and `handler` outlive it. Close (or the destructor)
// cuts the link, then unadvises.
class UsbLocatorEvents {
  public:
    // Throws ServiceError when the locator refuses the sink.
    UsbLocatorEvents(locator::IDevUSBLocator& usbLocator, UsbLocatorEventHandler& handler);

    void Close() { m_subscription.Close(); }

  private:
    class Sink;

    EventSubscription m_subscription;
};

}  // namespace shell
