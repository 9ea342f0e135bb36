#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "locator/locator_interfaces.h"
#include "locator/rndis_device_info.h"
#include "locator/usb_unit_watch.h"
#include "locator/watch_sources.h"
#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "platform/log/logger.h"

namespace locator {

class DevUSBLocator;

// Makes the watch of a locator; the locator owns it and outlives it.
using UsbUnitWatchFactory = std::function<std::unique_ptr<UsbUnitWatch>(DevUSBLocator&)>;

// The watch for units attached by USB, offered as three events (see _IDevUSBLocatorEvents).
// The watch reports what it sees; this object decides what the client hears: an arrival once a
// unit's adapter holds a link-local address and a link-local DHCP server (the unit's own
// address), a custom event when either changes, a removal when an announced unit goes. One
// object per process, kept by its class factory. Every member is thread-safe.
class DevUSBLocator : public com::Object<com::DispatchImpl<IDevUSBLocator>,
                                         com::SupportErrorInfoImpl<IDevUSBLocator>,
                                         com::ConnectionPointContainerImpl<_IDevUSBLocatorEvents>>,
                      public net::DeviceChangeSink {
  public:
    // The watch over this computer for the maker's devices.
    DevUSBLocator();
    // `makeWatch` may answer none: Active then starts nothing.
    explicit DevUSBLocator(UsbUnitWatchFactory makeWatch);
    ~DevUSBLocator() override;

    // A factory of the watch over `sources` for the maker's devices, reporting to its locator.
    static UsbUnitWatchFactory WatchOver(net::WatchSources sources);

    HRESULT get_Active(VARIANT_BOOL* value) override;
    HRESULT put_Active(VARIANT_BOOL value) override;
    HRESULT FireDeviceArrivalEvent(const BSTR& ipConnectionString,
                                   const BSTR& uniqueId,
                                   short devId,
                                   short devType,
                                   const BSTR& dhcpString) override;
    HRESULT FireDeviceRemovalEvent(const BSTR& uniqueId) override;
    HRESULT FireDeviceCustomEvent(const BSTR& connectionString,
                                  const BSTR& uniqueId,
                                  short devId,
                                  short devType,
                                  const BSTR& serialNumber) override;

    // The decision over one report of the watch.
    void OnDeviceChange(std::uint32_t code, const net::sRndisDeviceInfo& record) override;

  private:
    enum class Report { None, Arrival, Custom, Removal };

    Report Decide(std::uint32_t code, const net::sRndisDeviceInfo& record);
    void Raise(Report report, const net::sRndisDeviceInfo& record);

    platform::log::Log m_log;
    platform::log::Logger m_logger;
    const UsbUnitWatchFactory m_makeWatch;
    std::unique_ptr<UsbUnitWatch> m_watch;  // set once, by the start
    std::mutex m_mutex;                     // guards the two below
    VARIANT_BOOL m_active = VARIANT_FALSE;
    bool m_started = false;
    std::mutex m_unitsMutex;  // guards m_known; never held while an event fires
    std::map<std::string, net::sRndisDeviceInfo> m_known;  // the units last reported, by path
};

}  // namespace locator
