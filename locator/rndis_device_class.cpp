/*
 * Follows USB network adapters and turns what the base class finds into reports to one sink. Start
 * scans on the caller's thread, then a monitor thread repeats the scan after each change. Records
 * live in m_units by device path, from arrival to removal. The mutex covers map access only: sysfs
 * reads and sink calls run outside it.
 */
#include "locator/rndis_device_class.h"

#include <optional>

namespace net {

CRndisDeviceClass::CRndisDeviceClass(WatchSources sources,
                                     std::uint16_t vendorId,
                                     DeviceChangeSink& sink,
                                     const platform::log::Logger* logger)
    : CNdisDeviceClass(std::move(sources)), m_vendorId(vendorId), m_sink(sink), m_logger(logger) {}

CRndisDeviceClass::~CRndisDeviceClass() {
    // Stopped in the destructor body, while the map, the mutex and the overrides that the thread
    // reaches through `this` still exist.
    m_monitor.Stop();
}

void CRndisDeviceClass::Start() {
    // The flag has no lock of its own, so calls to Start must not run at the same time.
    if (m_started) {
        return;
    }
    m_started = true;
    // Subscribed before the first scan, so nothing that changes meanwhile is missed.
    std::vector<std::unique_ptr<pnp::ChangeSource>> sources;
    std::string error;
    sources.push_back(Sources().linkChanges(&error));
    // A source that did not open stays in the list as a null pointer, so the monitor has to accept
    // null entries.
    if (!sources.back() && m_logger) {
        m_logger->Warning("USB units: link changes are not followed (" + error + ")");
    }
    sources.push_back(pnp::OpenFolderChanges(Sources().leaseFolders, &error));
    if (!sources.back() && m_logger) {
        m_logger->Warning("USB units: DHCP leases are not followed (" + error + ")");
    }
    CDeviceClass::Start(m_vendorId, 0);
    if (!m_monitor.Start(std::move(sources), [this] { OnChange(); }) && m_logger) {
        m_logger->Warning("USB units: the watch thread did not start");
    }
}

// On the monitor thread: first as it starts, then after every change.
void CRndisDeviceClass::OnChange() {
    // The scan goes first so that new units are in m_units before addresses are compared;
    // ReportAdapterChange drops a record whose path is not there.
    Rescan();
    WatchAddressChanges();
}

void CRndisDeviceClass::OnDeviceAdded(const std::string& key, const std::string& path) {
    if (key.empty() || path.empty()) {
        return;
    }
    CNdisDeviceClass::OnDeviceAdded(key, path);
    sRndisDeviceInfo record;
    record.ndis.devicePath = path;
    if (const auto device = usb::UsbDeviceOf(path, SysfsRoot())) {
        record.usb = usb::ReadUsbIdentity(*device);
    }
    FindDeviceRecord(record.ndis);
    {
        std::lock_guard lock(m_mutex);
        // try_emplace keeps a record already held under this path, so a repeated arrival reports
        // the stored one and not the new reading.
        record = m_units.try_emplace(path, record).first->second;
    }
    m_sink.OnDeviceChange(DBT_DEVICEARRIVAL, record);
    m_sink.OnDeviceChange(DBT_CUSTOMEVENT, record);
}

void CRndisDeviceClass::OnDeviceRemoved(const std::string& key, const std::string& path) {
    if (key.empty() || path.empty()) {
        return;
    }
    sRndisDeviceInfo record;
    record.ndis.devicePath = path;
    {
        std::lock_guard lock(m_mutex);
        // A path that was never stored is still reported as removed, with a record that holds
        // nothing but the path.
        if (const auto found = m_units.find(path); found != m_units.end()) {
            record = found->second;
            m_units.erase(found);
        }
    }
    m_sink.OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, record);
    CNdisDeviceClass::OnDeviceRemoved(key, path);
}

void CRndisDeviceClass::ReportAdapterChange(std::uint32_t code, const sNdisDeviceInfo& record) {
    bool identityMissing = false;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_units.find(record.devicePath);
        // The unit is looked up twice because the identity is read between the two locks: it may
        // be removed in that time, and then nothing is reported.
        if (found == m_units.end()) {
            return;
        }
        identityMissing = found->second.usb.vendorId == 0;
    }
    // A device whose identity could not be read when it came is read again.
    std::optional<usb::sUsbIdentity> identity;
    if (const auto device = usb::UsbDeviceOf(record.devicePath, SysfsRoot());
        identityMissing && device) {
        identity = usb::ReadUsbIdentity(*device);
    }
    sRndisDeviceInfo unit;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_units.find(record.devicePath);
        if (found == m_units.end()) {
            return;
        }
        // Checked again under the lock, so an identity stored in the meantime is not overwritten.
        if (identity && found->second.usb.vendorId == 0) {
            found->second.usb = *identity;
        }
        unit = found->second;
    }
    // The new adapter data goes into the copy only. The map keeps the data from arrival, and a
    // removal reports that.
    unit.ndis = record;
    m_sink.OnDeviceChange(code, unit);
}

}  // namespace net
