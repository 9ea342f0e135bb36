#include "console/shell/site_events.h"

#include "console/shell/qvx_utilities.h"
#include "console/shell/timer_source.h"
#include "platform/com/object.h"

namespace shell {

// Lives in the site's sink list, so not as a lock of the service's module.
class SiteEvents::Sink final
    : public com::BasicObject<com::ModuleLocking::NotCounted, com::DispatchImpl<_IQVXSiteEvents>> {
  public:
    // `site` is only used while the site fires, so it is alive then.
    Sink(std::shared_ptr<EventLink> link,
         SiteEventHandler& handler,
         IQVXSite& site,
         platform::sync::Clock& clock)
        : m_link(std::move(link)), m_handler(handler), m_site(site), m_clock(clock) {}

    HRESULT QualityChanged(eQuality quality) override {
        return Deliver([quality](SiteEventHandler& h) { h.QualityChanged(quality); });
    }

    HRESULT DataChanged(ePropertyOrd ord) override {
        return Deliver([ord](SiteEventHandler& h) { h.DataChanged(ord); });
    }

    HRESULT AsyncUpdate(const BSTR& message, int percent) override {
        return Deliver(
            [text = FromBstr(message), percent](SiteEventHandler& h) { h.AsyncUpdate(text, percent); });
    }

    HRESULT AsyncFinish(eAsyncFinish code) override {
        return Deliver([code](SiteEventHandler& h) { h.AsyncFinish(code); });
    }

    HRESULT AsyncError(int number, const BSTR& message) override {
        return Deliver(
            [number, text = FromBstr(message)](SiteEventHandler& h) { h.AsyncError(number, text); });
    }

    HRESULT AnimateComm() override {
        return Deliver([](SiteEventHandler& h) { h.AnimateComm(); });
    }

    HRESULT AsyncUnitFound(eObjectType type, int id, const BSTR& unitId, int condition) override {
        return Deliver([type, id, text = FromBstr(unitId), condition](SiteEventHandler& h) {
            h.AsyncUnitFound(type, id, text, condition);
        });
    }

    HRESULT AsyncUnitLost(eObjectType type, int id, const BSTR& unitId) override {
        return Deliver([type, id, text = FromBstr(unitId)](SiteEventHandler& h) {
            h.AsyncUnitLost(type, id, text);
        });
    }

    HRESULT AsyncReceive(const BSTR& bytes) override {
        return Deliver([text = FromBstr(bytes)](SiteEventHandler& h) { h.AsyncReceive(text); });
    }

    HRESULT AsyncRequestPassword() override {
        return Deliver([](SiteEventHandler& h) { h.AsyncRequestPassword(); });
    }

    // The connection reads TCPUser and TCPPass as soon as this returns, so the request is
    // answered in place: on another thread it waits for the GUI thread's handler, and gives
    // up (TCPPass "{CANCEL}") when the receiver goes or nobody answers in time.
    HRESULT AsyncRequestUserPassword() override {
        if (m_link->OnGuiThread()) {
            return Deliver([](SiteEventHandler& h) { h.AsyncRequestUserPassword(); });
        }
        SiteEventHandler& handler = m_handler;
        if (!m_link->DeliverAndWait(
                [&handler] { handler.AsyncRequestUserPassword(); }, m_clock, kCredentialWaitMs)) {
            m_site.put_TCPPass(u"{CANCEL}");
        }
        return S_OK;
    }

    HRESULT ConversionError(int number, const BSTR& message) override {
        return Deliver([number, text = FromBstr(message)](SiteEventHandler& h) {
            h.ConversionError(number, text);
        });
    }

    HRESULT Error(int number, const BSTR& message) override {
        return Deliver(
            [number, text = FromBstr(message)](SiteEventHandler& h) { h.Error(number, text); });
    }

    HRESULT DirtyChanged(VARIANT_BOOL dirty) override {
        return Deliver([on = dirty != 0](SiteEventHandler& h) { h.DirtyChanged(on); });
    }

  private:
    template <typename Call>
    HRESULT Deliver(Call call) {
        // The handler is reached only while the link is open, and so while it lives.
        m_link->Deliver([&handler = m_handler, call = std::move(call)] { call(handler); });
        return S_OK;
    }

    std::shared_ptr<EventLink> m_link;
    SiteEventHandler& m_handler;
    IQVXSite& m_site;
    platform::sync::Clock& m_clock;
};

SiteEvents::SiteEvents(IQVXSite& site, SiteEventHandler& handler, TimerSource& timers) {
    const com::ComPtr<Sink> sink =
        com::Make<Sink>(m_subscription.Link(), handler, site, timers.Clock());
    m_subscription.Advise(&site, _IQVXSiteEvents::kIid, static_cast<IDispatch*>(sink.Get()));
}

}  // namespace shell
