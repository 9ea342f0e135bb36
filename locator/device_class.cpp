/*
 * Turns snapshots of the USB network adapters in sysfs into calls about what came and went. Each
 * pass builds a fresh map of path to key, compares it with the map kept from the pass before,
 * stores the new one and then calls the derived class. The first pass compares with an empty map,
 * so it reports each adapter it finds as added.
 */
#include "locator/device_class.h"

#include <vector>

#include "locator/sysfs_attribute.h"
#include "locator/usb_identity.h"

namespace pnp {

CDeviceClass::CDeviceClass(std::filesystem::path sysfsRoot) : m_sysfsRoot(std::move(sysfsRoot)) {}

// Sets both filters before the scan that reads them. The scan ends in hooks that are pure virtual
// here, so this cannot be called from the base constructor.
void CDeviceClass::Start(std::uint16_t vendorId, std::uint16_t productId) {
    m_vendorId = vendorId;
    m_productId = productId;
    Rescan();
}

std::map<std::string, std::string> CDeviceClass::Scan() const {
    std::map<std::string, std::string> present;
    std::error_code ec;
    // With an error code given, a folder that cannot be opened reads as empty instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(m_sysfsRoot / "class/net", ec)) {
        const std::optional<std::filesystem::path> device = Resolve(entry.path() / "device");
        const std::optional<std::filesystem::path> usbDevice =
            device ? usb::UsbDeviceOf(*device, m_sysfsRoot) : std::nullopt;
        if (!usbDevice) {
            continue;  // no USB device behind it: a built-in or virtual adapter
        }
        const std::optional<std::uint16_t> vendor = ReadHexAttribute(*usbDevice / "idVendor");
        const std::optional<std::uint16_t> product = ReadHexAttribute(*usbDevice / "idProduct");
        // An attribute that could not be read is an empty optional, which differs from every
        // number: it fails a set filter but passes a filter of 0.
        if ((m_vendorId != 0 && vendor != m_vendorId) ||
            (m_productId != 0 && product != m_productId)) {
            continue;
        }
        present.emplace(device->string(), usbDevice->filename().string());
    }
    return present;
}

void CDeviceClass::Rescan() {
    std::map<std::string, std::string> present = Scan();
    std::vector<std::pair<std::string, std::string>> added;
    std::vector<std::pair<std::string, std::string>> removed;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_present) {
            if (!present.contains(entry.first)) {
                removed.push_back(entry);
            }
        }
        for (const auto& entry : present) {
            if (!m_present.contains(entry.first)) {
                added.push_back(entry);
            }
        }
        m_present = std::move(present);
    }
    // Removals go first, so a key whose path changed between two scans loses the old path before
    // it gains the new one.
    for (const auto& [path, key] : removed) {
        OnDeviceRemoved(key, path);
    }
    for (const auto& [path, key] : added) {
        OnDeviceAdded(key, path);
    }
}

std::vector<std::string> NetworkInterfacesOf(const std::filesystem::path& path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path / "net", ec)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace pnp
