/*
 * Holds one listener of a site and re-emits its events as Qt signals. ConnectTo obtains the
 * listener and attaches a ListenerEvents to it, which calls the Receiver, which emits on the
 * owner. Filters go to the listener held at that moment, so they have to be added after each
 * ConnectTo.
 */
#include "console/shell/kw_qvx_listener.h"

#include "console/shell/service_error.h"

namespace shell {

// The handler of the listener's sink; the component's signals raised from it.
class TkwQVXListener::Receiver final : public ListenerEventHandler {
  public:
    explicit Receiver(TkwQVXListener& owner) : m_owner(owner) {}

    void DataChanged(const ListenerNotice& notice, ePropertyOrd propertyOrd) override {
        // The flag is read when the notice is delivered, not when the change happened; quality
        // changes pass regardless of it.
        if (!m_owner.m_dataSuspended) {
            emit m_owner.DataChanged(notice, propertyOrd);
        }
    }

    void QualityChanged(const ListenerNotice& notice, eQuality newQuality) override {
        emit m_owner.QualityChanged(notice, newQuality);
    }

  private:
    TkwQVXListener& m_owner;
};

// One Receiver serves every connection, so reconnecting replaces only the listener and its events.
TkwQVXListener::TkwQVXListener(QObject* parent)
    : QObject(parent), m_receiver(std::make_unique<Receiver>(*this)) {}

// Defined here, where Receiver is a complete type, as the unique_ptr needs that to delete it.
TkwQVXListener::~TkwQVXListener() {
    Disconnect();
}

void TkwQVXListener::ConnectTo(IQVXBaseObj& object) {
    // Dropped first, so a failure further down leaves the component disconnected rather than on
    // the old site.
    Disconnect();
    com::ComPtr<IQVXListener> listener;
    Check(object.get_GetListener(listener.ReleaseAndGetAddressOf()));
    if (!listener) {
        return;
    }
    // m_listener is set only once the events are attached: if this throws, Connected() stays false
    // and the local pointer releases the listener.
    m_events = std::make_unique<ListenerEvents>(*listener, *m_receiver);
    m_listener = std::move(listener);
}

void TkwQVXListener::Disconnect() {
    // The events go first, because they unadvise from the listener and need it alive.
    m_events.reset();
    m_listener = nullptr;
}

void TkwQVXListener::AddDataFilterS(eObjectType typeId,
                                    short deviceId,
                                    eGroup group,
                                    short channel,
                                    short item,
                                    ePropertyOrd propId,
                                    const QString& name) {
    Check(RequireListener().AddDataFilterS(
        typeId, deviceId, group, channel, item, propId, name.toStdU16String()));
}

void TkwQVXListener::AddQualityFilterS(eObjectType typeId,
                                       short deviceId,
                                       eGroup group,
                                       short channel,
                                       short item,
                                       const QString& name) {
    Check(RequireListener().AddQualityFilterS(
        typeId, deviceId, group, channel, item, name.toStdU16String()));
}

void TkwQVXListener::Clear() {
    if (m_listener) {
        Check(m_listener->Clear());
    }
}

IQVXListener& TkwQVXListener::RequireListener() const {
    if (!m_listener) {
        throw ServiceError(E_POINTER, QStringLiteral("The listener is not connected."));
    }
    return *m_listener;
}

}  // namespace shell
