#pragma once

#include <QString>
#include <memory>

#include "console/shell/event_subscription.h"
#include "service/idl/site_interfaces.h"

namespace shell {

class TimerSource;

// What a receiver of a site's events overrides; each runs on the GUI thread.
class SiteEventHandler {
  public:
    virtual ~SiteEventHandler() = default;

    virtual void QualityChanged(eQuality /*newQuality*/) {}

    virtual void DataChanged(ePropertyOrd /*propertyOrd*/) {}

    virtual void AsyncUpdate(const QString& /*message*/, int /*percent*/) {}

    virtual void AsyncFinish(eAsyncFinish /*code*/) {}

    virtual void AsyncError(int /*number*/, const QString& /*message*/) {}

    virtual void AnimateComm() {}

    virtual void AsyncUnitFound(eObjectType /*deviceType*/,
                                int /*deviceId*/,
                                const QString& /*unitId*/,
                                int /*conditionCode*/) {}

    virtual void AsyncUnitLost(eObjectType /*deviceType*/,
                               int /*deviceId*/,
                               const QString& /*unitId*/) {}

    virtual void AsyncReceive(const QString& /*bytesReceived*/) {}

    virtual void AsyncRequestPassword() {}

    // The units ask for credentials: put TCPUser and TCPPass on the site before returning
    // (TCPPass "{CANCEL}" gives up). The service's connection waits for this handler.
    virtual void AsyncRequestUserPassword() {}

    virtual void ConversionError(int /*number*/, const QString& /*message*/) {}

    virtual void Error(int /*number*/, const QString& /*message*/) {}

    virtual void DirtyChanged(bool /*dirty*/) {}
};

// One site's events delivered to `handler` on the GUI thread while this object lives. Made
// and destroyed on the GUI thread; `site`, `handler` and `timers` outlive it. Close (or the
// destructor) cuts the link, so that no handler runs afterwards and a credential request
// still waiting is answered cancelled, then unadvises.
class SiteEvents {
  public:
    // How long a credential request waits for the GUI thread before it counts as cancelled.
    static constexpr platform::sync::Tick kCredentialWaitMs = 300'000;

    // Throws ServiceError when the site refuses the sink.
    SiteEvents(IQVXSite& site, SiteEventHandler& handler, TimerSource& timers);

    void Close() { m_subscription.Close(); }

  private:
    class Sink;

    EventSubscription m_subscription;
};

}  // namespace shell
