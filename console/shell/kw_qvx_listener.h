#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "console/shell/listener_events.h"
#include "platform/com/com_ptr.h"
#include "service/idl/base_obj_interfaces.h"

namespace shell {

// The listener component: one listener of a site's objects, its filters and its two events
// as Qt signals, raised on the GUI thread (inside the call for a change the console announces
// itself there, through the queue for one of the service's threads). Its data handler can be
// suspended around the owner's own writes. GUI thread.
class TkwQVXListener : public QObject {
    Q_OBJECT

  public:
    explicit TkwQVXListener(QObject* parent = nullptr);
    ~TkwQVXListener() override;

    // Connects to a new listener of `object`'s site, dropping the one held before. Throws
    // ServiceError; an object without a site leaves the component disconnected.
    void ConnectTo(IQVXBaseObj& object);

    // Stops the events and releases the listener. Idempotent.
    void Disconnect();

    bool Connected() const { return static_cast<bool>(m_listener); }

    // Null while disconnected.
    IQVXListener* Listener() const { return m_listener.Get(); }

    // Throw ServiceError (e.g. "Cannot add more data filters." past 32 filters, or without a
    // listener). `name`: at most 16 characters.
    void AddDataFilterS(eObjectType typeId,
                        short deviceId,
                        eGroup group,
                        short channel,
                        short item,
                        ePropertyOrd propId,
                        const QString& name);
    void AddQualityFilterS(eObjectType typeId,
                           short deviceId,
                           eGroup group,
                           short channel,
                           short item,
                           const QString& name);
    // Removes every filter; nothing without a listener.
    void Clear();

    // While suspended, data changes are dropped; suspending twice and resuming once restores
    // the handler.
    void SuspendDataHandler(bool suspend) { m_dataSuspended = suspend; }

    bool DataHandlerSuspended() const { return m_dataSuspended; }

  signals:
    void DataChanged(const shell::ListenerNotice& notice, ePropertyOrd propertyOrd);
    void QualityChanged(const shell::ListenerNotice& notice, eQuality newQuality);

  private:
    class Receiver;

    IQVXListener& RequireListener() const;

    std::unique_ptr<Receiver> m_receiver;

    com::ComPtr<IQVXListener> m_listener;
    std::unique_ptr<ListenerEvents> m_events;
    bool m_dataSuspended = false;
};

}  // namespace shell
