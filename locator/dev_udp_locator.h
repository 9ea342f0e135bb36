#pragma once

#include <memory>
#include <mutex>

#include "locator/locator.h"
#include "locator/locator_interfaces.h"
#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "platform/sync/clock.h"

namespace locator {

// UDP discovery for clients: a list of the units found while active, walked as new site
// connection objects, and ConnectionsChanged once per unit listed (on a receive thread, see
// _IDevUDPLocatorEvents). One object per process, kept by its class factory. While active it
// holds a lock of its module, so the library stays loaded while discovery's threads run.
// Every member is thread-safe.
class DevUDPLocator : public com::Object<com::DispatchImpl<IDevUDPLocator>,
                                         com::SupportErrorInfoImpl<IDevUDPLocator>,
                                         com::ConnectionPointContainerImpl<_IDevUDPLocatorEvents>>,
                      private CQVXLocator::Owner {
  public:
    // Discovery asks as the environment says (DiscoverySettingsFromEnvironment).
    DevUDPLocator();
    DevUDPLocator(DiscoverySettings settings, platform::sync::Clock& clock);
    ~DevUDPLocator() override;

    HRESULT Count(eConnectionType connType, short* value) override;
    HRESULT GetFirstConnection(eConnectionType connType, IDevSiteConnection** value) override;
    HRESULT GetNextConnection(eConnectionType connType,
                              IDevSiteConnection* prevConnection,
                              IDevSiteConnection** value) override;
    HRESULT get_Active(VARIANT_BOOL* value) override;
    HRESULT put_Active(VARIANT_BOOL value) override;
    HRESULT FireZarudivederaziChanged() override;
    HRESULT RemoveUSBDatagram(const BSTR& address) override;
    HRESULT AddUSBDatagram(const BSTR& address) override;

  private:
    std::shared_ptr<CQVXLocator> List() const;

    const DiscoverySettings m_settings;
    platform::sync::Clock& m_clock;
    std::mutex m_activeMutex;    // one switch at a time; never held while discovery stops
    mutable std::mutex m_mutex;  // guards m_list
    std::shared_ptr<CQVXLocator> m_list;
};

}  // namespace locator
