#pragma once

#include <cstdint>

#include "locator/ndis_device_class.h"
#include "locator/usb_identity.h"

namespace net {

// One USB-attached unit: its adapter and the USB identity of its device.
struct sRndisDeviceInfo {
    sNdisDeviceInfo ndis;
    usb::sUsbIdentity usb;
};

// Hears what the USB watch reports: codes DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE and
// DBT_CUSTOMEVENT with the unit's record, on the watch's thread (the caller's inside its
// start), with no lock of the watch held.
class DeviceChangeSink {
  public:
    virtual void OnDeviceChange(std::uint32_t code, const sRndisDeviceInfo& record) = 0;

  protected:
    ~DeviceChangeSink() = default;
};

}  // namespace net
