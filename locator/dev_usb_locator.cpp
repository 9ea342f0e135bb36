#include "locator/dev_usb_locator.h"

namespace locator {

DevUSBLocator::DevUSBLocator() : DevUSBLocator(UsbUnitWatchFactory()) {}

DevUSBLocator::DevUSBLocator(UsbUnitWatchFactory makeWatch) : m_makeWatch(std::move(makeWatch)) {}

DevUSBLocator::~DevUSBLocator() {
    m_watch.reset();  // its threads end while the connection points still exist
}

HRESULT DevUSBLocator::get_Active(VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *value = m_active;
    return S_OK;
}

HRESULT DevUSBLocator::put_Active(VARIANT_BOOL value) {
    bool start = false;
    {
        std::lock_guard lock(m_mutex);
        if (value == m_active) {
            return S_FALSE;
        }
        m_active = value;
        start = value != VARIANT_FALSE && !m_started;
        m_started = m_started || start;
    }
    if (start && m_makeWatch) {
        // The first reports fire inside this call, on this thread.
        m_watch = m_makeWatch(*this);
        if (m_watch) {
            m_watch->Start();
        }
    }
    return S_OK;
}

HRESULT DevUSBLocator::FireDeviceArrivalEvent(const BSTR& ipConnectionString,
                                              const BSTR& uniqueId,
                                              short devId,
                                              short devType,
                                              const BSTR& dhcpString) {
    Fire<_IDevUSBLocatorEvents>([&](_IDevUSBLocatorEvents* sink) {
        return sink->DeviceArrivalEvent(ipConnectionString, uniqueId, devId, devType, dhcpString);
    });
    return S_OK;
}

HRESULT DevUSBLocator::FireDeviceRemovalEvent(const BSTR& uniqueId) {
    Fire<_IDevUSBLocatorEvents>(
        [&](_IDevUSBLocatorEvents* sink) { return sink->DeviceRemovalEvent(uniqueId); });
    return S_OK;
}

HRESULT DevUSBLocator::FireDeviceCustomEvent(const BSTR& connectionString,
                                             const BSTR& uniqueId,
                                             short devId,
                                             short devType,
                                             const BSTR& serialNumber) {
    Fire<_IDevUSBLocatorEvents>([&](_IDevUSBLocatorEvents* sink) {
        return sink->DeviceCustomEvent(connectionString, uniqueId, devId, devType, serialNumber);
    });
    return S_OK;
}

}  // namespace locator
