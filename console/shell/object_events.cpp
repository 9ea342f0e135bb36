/*
 * Turns the events of the service's COM objects into calls on plain C++ handlers. Each events
 * class has a private sink, which implements one event interface, converts the arguments to the
 * console's types and passes the call through the EventLink shared with the subscription. The
 * constructors do nothing but make that sink and advise it on the source, so events may arrive as
 * soon as one has run.
 */
#include "console/shell/object_events.h"

#include "console/shell/qvx_utilities.h"
#include "platform/com/object.h"

namespace shell {

// Not in an anonymous namespace: the sinks, classes named in the header, derive from it.
namespace detail {

// The part every sink shares: hands a call of its handler to the link. Sinks live in their
// source's sink list, so not as locks of the service's module.
template <typename Events, typename Handler>
class LinkedSink
    : public com::BasicObject<com::ModuleLocking::NotCounted, com::DispatchImpl<Events>> {
  public:
    // The handler is neither owned nor kept alive. A sink is reference counted and may outlast it,
    // which is why calls go through the link instead of straight to m_handler.
    LinkedSink(std::shared_ptr<EventLink> link, Handler& handler)
        : m_link(std::move(link)), m_handler(handler) {}

  protected:
    // `call` takes the handler as its argument and must carry its values itself. The source gets
    // S_OK whether or not the link let the call through.
    template <typename Call>
    HRESULT Deliver(Call call) {
        // The handler is reached only while the link is open, and so while it lives.
        m_link->Deliver([&handler = m_handler, call = std::move(call)] { call(handler); });
        return S_OK;
    }

  private:
    std::shared_ptr<EventLink> m_link;
    Handler& m_handler;
};

}  // namespace detail

namespace {

// Sink and Events are named by the caller, Source and Handler deduced. Events must be the
// interface the sink implements, since its kIid and the pointer given to the source have to match.
template <typename Sink, typename Events, typename Source, typename Handler>
void AdviseSink(EventSubscription& subscription, Source& source, Handler& handler) {
    const com::ComPtr<Sink> sink = com::Make<Sink>(subscription.Link(), handler);
    subscription.Advise(&source, Events::kIid, static_cast<Events*>(sink.Get()));
}

}  // namespace

class BaseObjEvents::Sink final
    : public detail::LinkedSink<_IQVXBaseObjEvents, BaseObjEventHandler> {
  public:
    using LinkedSink::LinkedSink;

    HRESULT QualityChanged(eQuality quality) override {
        return Deliver([quality](BaseObjEventHandler& h) { h.QualityChanged(quality); });
    }

    HRESULT DataChanged(ePropertyOrd ord) override {
        return Deliver([ord](BaseObjEventHandler& h) { h.DataChanged(ord); });
    }

    // Compared with 0, not 1, because a COM true is -1: both -1 and 1 arrive as true.
    HRESULT DirtyChanged(short dirty) override {
        return Deliver([on = dirty != 0](BaseObjEventHandler& h) { h.DirtyChanged(on); });
    }
};

BaseObjEvents::BaseObjEvents(IQVXBaseObj& object, BaseObjEventHandler& handler) {
    AdviseSink<Sink, _IQVXBaseObjEvents>(m_subscription, object, handler);
}

// A meter is a source type of its own but raises the same events, so it shares the sink and the
// handler type.
BaseObjEvents::BaseObjEvents(IQVXMeter& meter, BaseObjEventHandler& handler) {
    AdviseSink<Sink, _IQVXBaseObjEvents>(m_subscription, meter, handler);
}

class UnitEvents::Sink final : public detail::LinkedSink<_IQVXUnitEvents, UnitEventHandler> {
  public:
    using LinkedSink::LinkedSink;

    HRESULT QualityChanged(eQuality quality) override {
        return Deliver([quality](UnitEventHandler& h) { h.QualityChanged(quality); });
    }

    HRESULT DataChanged(ePropertyOrd ord) override {
        return Deliver([ord](UnitEventHandler& h) { h.DataChanged(ord); });
    }

    // The BSTR belongs to the caller, so its text is converted on entry and the closure holds the
    // copy, not the reference; the same goes for the other messages below.
    HRESULT AsyncUpdate(const BSTR& message, LONG percent) override {
        return Deliver([text = FromBstr(message), percent](UnitEventHandler& h) {
            h.AsyncUpdate(text, static_cast<int>(percent));
        });
    }

    HRESULT AsyncFinish(LONG code) override {
        return Deliver([code](UnitEventHandler& h) { h.AsyncFinish(static_cast<int>(code)); });
    }

    HRESULT AsyncError(LONG number, const BSTR& message) override {
        return Deliver([number, text = FromBstr(message)](UnitEventHandler& h) {
            h.AsyncError(static_cast<int>(number), text);
        });
    }

    // Both numbers go on uninterpreted; telling a pass from a failure is left to the handler.
    HRESULT AsyncSysResult(LONG checkNo, LONG passFail, const BSTR& message) override {
        return Deliver([checkNo, passFail, text = FromBstr(message)](UnitEventHandler& h) {
            h.AsyncSysResult(static_cast<int>(checkNo), static_cast<int>(passFail), text);
        });
    }
};

// The unit comes as its base interface; the unit events are chosen by the kIid that AdviseSink
// passes, not by the parameter's type.
UnitEvents::UnitEvents(IQVXBaseObj& unit, UnitEventHandler& handler) {
    AdviseSink<Sink, _IQVXUnitEvents>(m_subscription, unit, handler);
}

class ClipBoardEvents::Sink final
    : public detail::LinkedSink<_IQVXClipBoardEvents, ClipBoardEventHandler> {
  public:
    using LinkedSink::LinkedSink;

    // The event carries no data, so a handler that needs the content has to ask for it.
    HRESULT ClipboardChanged() override {
        return Deliver([](ClipBoardEventHandler& h) { h.ClipboardChanged(); });
    }
};

ClipBoardEvents::ClipBoardEvents(IQVXClipBoard& clipboard, ClipBoardEventHandler& handler) {
    AdviseSink<Sink, _IQVXClipBoardEvents>(m_subscription, clipboard, handler);
}

}  // namespace shell
