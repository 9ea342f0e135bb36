/*
 * Turns reports about USB network adapters into arrival, change and removal events for clients.
 * The watch calls OnDeviceChange; Decide compares the record with what m_known holds for its
 * device path and picks a report, and Raise fires it once the units lock is released. The watch is
 * made at the first switch-on, at most once, and ends in the destructor.
 */
#include "locator/dev_usb_locator.h"

#include "locator/ipv4_address.h"
#include "locator/rndis_device_class.h"

namespace locator {

namespace {

bool IsLinkLocal(const std::string& text) {
    const std::optional<std::uint32_t> address = ParseIPv4(std::string_view(text));
    // Dropping the low 16 bits leaves the first two numbers: 169 * 256 + 254 = 0xA9FE. Text that
    // is not an IPv4 address gives no value and so false.
    return address && (*address >> 16) == 0xA9FE;  // 169.254.x.x
}

// The adapter holds a link-local address, and its DHCP server, the unit, one too.
bool IsLinkLocalPair(const net::sRndisDeviceInfo& record) {
    return IsLinkLocal(record.ndis.adapter.ipAddress) &&
           IsLinkLocal(record.ndis.adapter.dhcpServer);
}

// Only the two addresses count; a record that differs in anything else is no change, and the known
// one is kept.
bool HasChanged(const net::sRndisDeviceInfo& known, const net::sRndisDeviceInfo& record) {
    return known.ndis.adapter.ipAddress != record.ndis.adapter.ipAddress ||
           known.ndis.adapter.dhcpServer != record.ndis.adapter.dhcpServer;
}

BSTR Wide(const std::string& text) {
    return com::Utf8ToUtf16Lossy(text);
}

}  // namespace

DevUSBLocator::DevUSBLocator() : DevUSBLocator(WatchOver(net::WatchSources())) {}

DevUSBLocator::DevUSBLocator(UsbUnitWatchFactory makeWatch)
    : m_logger(m_log, "Locator"), m_makeWatch(std::move(makeWatch)) {
    m_log.AddSink(std::make_shared<platform::log::StderrSink>());
}

DevUSBLocator::~DevUSBLocator() {
    m_watch.reset();  // its thread ends while the connection points still exist
}

// The factory keeps its own copy of the sources. The watch it makes is given the locator and its
// logger, so it must not outlive either.
UsbUnitWatchFactory DevUSBLocator::WatchOver(net::WatchSources sources) {
    return [sources = std::move(sources)](DevUSBLocator& locator) {
        return std::make_unique<net::CRndisDeviceClass>(
            sources, usb::MakerVendorId(), locator, &locator.m_logger);
    };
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
        // Setting the value already held answers S_FALSE and starts nothing.
        if (value == m_active) {
            return S_FALSE;
        }
        m_active = value;
        // Decided under the lock, so of two threads switching on together only one starts the
        // watch. m_started never goes back, so switching off and on again makes no second watch.
        start = value != VARIANT_FALSE && !m_started;
        m_started = m_started || start;
    }
    // Done without m_mutex, because a client may read get_Active from inside those first events,
    // and that takes the same mutex. An empty factory leaves the locator active with no watch.
    if (start && m_makeWatch) {
        // The first reports fire inside this call, on this thread.
        m_watch = m_makeWatch(*this);
        if (m_watch) {
            m_watch->Start();
        }
    }
    return S_OK;
}

void DevUSBLocator::OnDeviceChange(std::uint32_t code, const net::sRndisDeviceInfo& record) {
    // Decide has released its lock by the time Raise runs, so clients are never called with
    // m_unitsMutex held.
    Raise(Decide(code, record), record);
}

DevUSBLocator::Report DevUSBLocator::Decide(std::uint32_t code,
                                            const net::sRndisDeviceInfo& record) {
    const std::string& path = record.ndis.devicePath;
    std::lock_guard lock(m_unitsMutex);
    const auto known = m_known.find(path);
    switch (code) {
        case net::DBT_DEVICEARRIVAL:
            // An adapter often arrives before it has its addresses. It is not remembered then, and
            // a later custom event with a link-local pair is reported as the arrival.
            if (!IsLinkLocalPair(record)) {
                return Report::None;
            }
            m_known.try_emplace(path, record);
            return Report::Arrival;
        case net::DBT_DEVICEREMOVECOMPLETE:
            // Only a unit the client heard of: its one USB state is cleared by any removal.
            if (known == m_known.end()) {
                return Report::None;
            }
            // Forgotten, so a repeated removal reports nothing and the same path can arrive
            // afresh.
            m_known.erase(known);
            return Report::Removal;
        case net::DBT_CUSTOMEVENT:
            // Addresses that leave the link-local range raise nothing, but the entry stays, so the
            // removal is still reported.
            if (!IsLinkLocalPair(record)) {
                return Report::None;
            }
            if (known == m_known.end()) {
                m_known.emplace(path, record);
                return Report::Arrival;
            }
            if (HasChanged(known->second, record)) {
                // Stored so that the next report is compared with these addresses and the same
                // change is not announced twice.
                known->second = record;
                return Report::Custom;
            }
            return Report::None;
        default:
            return Report::None;
    }
}

void DevUSBLocator::Raise(Report report, const net::sRndisDeviceInfo& record) {
    const auto productCode = static_cast<short>(usb::ProductCodeOfProductId(record.usb.productId));
    if (report == Report::None || productCode == 0) {
        return;  // not a unit of a known model: recorded, never announced
    }
    // The device path is both the key of m_known and the id clients receive, so a client can match
    // a removal to its arrival.
    const BSTR uniqueId = Wide(record.ndis.devicePath);
    const auto deviceId = static_cast<short>(record.usb.deviceId);
    const net::sAdapterInfo& adapter = record.ndis.adapter;
    switch (report) {
        case Report::Arrival:
            // The computer's adapter address goes first and the unit's own, the DHCP server, last.
            FireDeviceArrivalEvent(
                Wide(adapter.ipAddress), uniqueId, deviceId, productCode, Wide(adapter.dhcpServer));
            break;
        case Report::Custom:
            // Unlike the arrival, this event puts the unit's address first and ends with the
            // serial number.
            FireDeviceCustomEvent(Wide(adapter.dhcpServer),
                                  uniqueId,
                                  deviceId,
                                  productCode,
                                  Wide(record.usb.serialNumber));
            break;
        case Report::Removal:
            // The id is all a client gets here, so it must have kept the rest from the arrival.
            FireDeviceRemovalEvent(uniqueId);
            break;
        case Report::None:
            break;
    }
}

HRESULT DevUSBLocator::FireDeviceArrivalEvent(const BSTR& ipConnectionString,
                                              const BSTR& uniqueId,
                                              short devId,
                                              short devType,
                                              const BSTR& dhcpString) {
    Fire<_IDevUSBLocatorEvents>([&](_IDevUSBLocatorEvents* sink) {
        return sink->DeviceArrivalEvent(ipConnectionString, uniqueId, devId, devType, dhcpString);
    });
    // S_OK whatever the clients' handlers answered; the removal and custom events do the same.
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
