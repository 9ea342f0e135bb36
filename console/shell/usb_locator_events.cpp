/*
 * Passes the USB locator's COM events on to a UsbLocatorEventHandler. The constructor hangs a sink
 * in the locator, and each event method of the sink turns its arguments into values of its own,
 * packs them in a closure and gives that to the subscription's EventLink. The handler is called
 * only from those closures, so the link decides where and whether a call still reaches it.
 */
#include "console/shell/usb_locator_events.h"

#include "console/shell/qvx_utilities.h"
#include "platform/com/object.h"

namespace shell {

// Lives in the locator's sink list, so not as a lock of the service's module.
class UsbLocatorEvents::Sink final
    : public com::BasicObject<com::ModuleLocking::NotCounted,
                              com::DispatchImpl<locator::_IDevUSBLocatorEvents>> {
  public:
    Sink(std::shared_ptr<EventLink> link, UsbLocatorEventHandler& handler)
        : m_link(std::move(link)), m_handler(handler) {}

    HRESULT DeviceArrivalEvent(const BSTR& ipConnectionString,
                               const BSTR& uniqueId,
                               short devId,
                               short devType,
                               const BSTR& dhcpString) override {
        // A BSTR passed in belongs to the caller and need not last beyond this call, so the
        // closure carries converted copies. The handler is captured by reference and has to
        // outlive every delivery.
        m_link->Deliver(
            [&handler = m_handler,
             ip = FromBstr(ipConnectionString),
             id = FromBstr(uniqueId),
             devId,
             devType,
             dhcp = FromBstr(dhcpString)] { handler.DeviceArrival(ip, id, devId, devType, dhcp); });
        return S_OK;
    }

    HRESULT DeviceRemovalEvent(const BSTR& uniqueId) override {
        m_link->Deliver([&handler = m_handler, id = FromBstr(uniqueId)] { handler.DeviceRemoval(id); });
        return S_OK;
    }

    HRESULT DeviceCustomEvent(const BSTR& connectionString,
                              const BSTR& uniqueId,
                              short devId,
                              short devType,
                              const BSTR& serialNumber) override {
        m_link->Deliver([&handler = m_handler,
                         connection = FromBstr(connectionString),
                         id = FromBstr(uniqueId),
                         devId,
                         devType,
                         serial = FromBstr(serialNumber)] {
            handler.DeviceCustom(connection, id, devId, devType, serial);
        });
        return S_OK;
    }

  private:
    // Shared ownership: while the locator holds the sink, the sink has a link to call.
    std::shared_ptr<EventLink> m_link;
    UsbLocatorEventHandler& m_handler;
};

UsbLocatorEvents::UsbLocatorEvents(locator::IDevUSBLocator& usbLocator,
                                   UsbLocatorEventHandler& handler) {
    // The local reference ends with the constructor; after that the sink lives by the reference
    // the locator's sink list keeps.
    const com::ComPtr<Sink> sink = com::Make<Sink>(m_subscription.Link(), handler);
    m_subscription.Advise(&usbLocator,
                          locator::_IDevUSBLocatorEvents::kIid,
                          static_cast<locator::_IDevUSBLocatorEvents*>(sink.Get()));
}

}  // namespace shell
