#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "locator/locator_interfaces.h"
#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"

namespace locator {

class DevUSBLocator;

// What the USB locator starts on its first Active true: a watch that reports units through the
// locator's own Fire members. Start runs once, on the caller's thread.
class UsbUnitWatch {
  public:
    virtual ~UsbUnitWatch() = default;
    virtual void Start() = 0;
};

// Makes the watch of a locator; the locator owns it and outlives it.
using UsbUnitWatchFactory = std::function<std::unique_ptr<UsbUnitWatch>(DevUSBLocator&)>;

// The watch for units attached by USB, offered as three events (see _IDevUSBLocatorEvents).
// One object per process, kept by its class factory. Every member is thread-safe.
class DevUSBLocator : public com::Object<com::DispatchImpl<IDevUSBLocator>,
                                         com::SupportErrorInfoImpl<IDevUSBLocator>,
                                         com::ConnectionPointContainerImpl<_IDevUSBLocatorEvents>> {
  public:
    // The production watch.
    DevUSBLocator();
    // `makeWatch` may answer none: Active then starts nothing.
    explicit DevUSBLocator(UsbUnitWatchFactory makeWatch);
    ~DevUSBLocator() override;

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

  private:
    const UsbUnitWatchFactory m_makeWatch;
    std::unique_ptr<UsbUnitWatch> m_watch;  // set once, by the start
    std::mutex m_mutex;                     // guards the two below
    VARIANT_BOOL m_active = VARIANT_FALSE;
    bool m_started = false;
};

}  // namespace locator
