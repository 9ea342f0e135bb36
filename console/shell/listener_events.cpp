/*
 * Carries a listener's COM events to a ListenerEventHandler. The constructor advises a Sink on the
 * listener; each call to the Sink packs its arguments into a ListenerNotice and hands a callback
 * to the subscription's EventLink, which decides when it runs.
 */
#include "console/shell/listener_events.h"

#include "platform/com/object.h"

namespace shell {

// Lives in the listener's sink list, so not as a lock of the service's module.
class ListenerEvents::Sink final : public com::BasicObject<com::ModuleLocking::NotCounted,
                                                           com::DispatchImpl<_IQVXListenEvents>> {
  public:
    Sink(std::shared_ptr<EventLink> link, ListenerEventHandler& handler)
        : m_link(std::move(link)), m_handler(handler) {}

    HRESULT QualityChanged(eObjectType typeId,
                           short deviceId,
                           eGroup group,
                           short channel,
                           short item,
                           IDispatch* sender,
                           eQuality newQuality) override {
        // The callback may run after this call has returned, so it holds the values by copy and
        // the sender by a counted reference. It captures the handler itself, not the sink, and so
        // does not need the sink to be alive.
        m_link->Deliver([&handler = m_handler,
                         notice = ListenerNotice{typeId, deviceId, group, channel, item, sender},
                         newQuality] { handler.QualityChanged(notice, newQuality); });
        return S_OK;
    }

    HRESULT DataChanged(eObjectType typeId,
                        short deviceId,
                        eGroup group,
                        short channel,
                        short item,
                        IDispatch* sender,
                        ePropertyOrd propertyOrd) override {
        m_link->Deliver([&handler = m_handler,
                         notice = ListenerNotice{typeId, deviceId, group, channel, item, sender},
                         propertyOrd] { handler.DataChanged(notice, propertyOrd); });
        return S_OK;
    }

  private:
    // Shared with the subscription, so a call that arrives after Close still finds a link, by then
    // cut.
    std::shared_ptr<EventLink> m_link;
    ListenerEventHandler& m_handler;
};

ListenerEvents::ListenerEvents(IQVXListener& listener, ListenerEventHandler& handler) {
    // The link is handed over before Advise, since events may arrive as soon as the sink is
    // registered.
    const com::ComPtr<Sink> sink = com::Make<Sink>(m_subscription.Link(), handler);
    m_subscription.Advise(
        &listener, _IQVXListenEvents::kIid, static_cast<_IQVXListenEvents*>(sink.Get()));
}

}  // namespace shell
