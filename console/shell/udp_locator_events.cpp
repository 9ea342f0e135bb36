/*
 * Turns the locator's COM event into a plain callback: the constructor advises a sink through the
 * subscription, and the sink passes each event to the link it shares with that subscription.
 */
#include "console/shell/udp_locator_events.h"

#include "platform/com/object.h"

namespace shell {

// Lives in the locator's sink list, so not as a lock of the service's module.
class UdpLocatorEvents::Sink final
    : public com::BasicObject<com::ModuleLocking::NotCounted,
                              com::DispatchImpl<locator::_IDevUDPLocatorEvents>> {
  public:
    Sink(std::shared_ptr<EventLink> link, std::function<void()> changed)
        : m_link(std::move(link)), m_changed(std::move(changed)) {}

    HRESULT ConnectionsChanged() override {
        m_link->Deliver(m_changed);
        return S_OK;
    }

  private:
    // Shared, because the sink is reference counted and may outlive the object that made it.
    std::shared_ptr<EventLink> m_link;
    std::function<void()> m_changed;
};

UdpLocatorEvents::UdpLocatorEvents(locator::IDevUDPLocator& udpLocator,
                                   std::function<void()> changed) {
    // This reference ends with the constructor; afterwards the sink lives by the references others
    // hold.
    const com::ComPtr<Sink> sink = com::Make<Sink>(m_subscription.Link(), std::move(changed));
    m_subscription.Advise(&udpLocator,
                          locator::_IDevUDPLocatorEvents::kIid,
                          static_cast<locator::_IDevUDPLocatorEvents*>(sink.Get()));
}

}  // namespace shell
