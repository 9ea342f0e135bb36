/*
 * Finds the USB device behind a sysfs folder, reads its identity from the attribute files and maps
 * product ids to product codes. Attributes that cannot be read become zero or empty, so a reading
 * never fails as a whole.
 */
#include "locator/usb_identity.h"

#include <array>
#include <cstdio>

#include "locator/sysfs_attribute.h"

namespace usb {

namespace {

struct ProductEntry {
    std::uint16_t productId;
    std::uint8_t productCode;
};

constexpr std::array<ProductEntry, 8> kProducts{{
    {0x0020, 1},   // Jyr
    {0x0021, 3},   // Merq
    {0x0022, 10},  // Qz
    {0x0023, 2},   // Plux
    {0x0024, 13},  // Sarn
    {0x0025, 17},  // Dulve
    {0x0026, 16},  // Kasdre
    {0x0027, 18},  // Lumbrek
}};

}  // namespace

std::uint16_t MakerVendorId() {
    return TESSARYN_LOCATOR_USB_VENDOR_ID;
}

std::optional<std::filesystem::path> UsbDeviceOf(const std::filesystem::path& device,
                                                 const std::filesystem::path& sysfsRoot) {
    const std::optional<std::filesystem::path> root = pnp::Resolve(sysfsRoot);
    if (!root) {
        return std::nullopt;
    }
    // Climbs by path text alone, while the root is resolved. `device` should therefore be a
    // resolved path too, or the comparison with the root does not match and the climb ends only at
    // the top of the file system. The root itself is not examined.
    for (std::filesystem::path folder = device;
         folder != *root && folder.has_relative_path() && folder != folder.parent_path();
         folder = folder.parent_path()) {
        std::error_code ec;
        // With the error code overload, a folder that cannot be examined counts as no match and
        // does not throw.
        if (std::filesystem::exists(folder / "idVendor", ec)) {
            return folder;
        }
    }
    return std::nullopt;
}

sUsbIdentity ReadUsbIdentity(const std::filesystem::path& usbDevice) {
    sUsbIdentity identity;
    // A vendor id of 0 marks an identity that was not read; CRndisDeviceClass tries again when it
    // sees it.
    identity.vendorId = pnp::ReadHexAttribute(usbDevice / "idVendor").value_or(0);
    identity.manufacturer = pnp::ReadAttribute(usbDevice / "manufacturer");
    identity.productId = pnp::ReadHexAttribute(usbDevice / "idProduct").value_or(0);
    identity.product = pnp::ReadAttribute(usbDevice / "product");
    identity.deviceId = DeviceIdFromBcd(pnp::ReadHexAttribute(usbDevice / "bcdDevice").value_or(0));
    identity.serialNumber = pnp::ReadAttribute(usbDevice / "serial");
    return identity;
}

std::uint16_t DeviceIdFromBcd(std::uint16_t bcd) {
    char digits[8] = {};
    // %X drops leading zeros and writes A to F in upper case, which ends the loop below. 0x0210
    // becomes "210" and then 210; the largest result, 9999, fits 16 bits.
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(bcd));
    unsigned value = 0;
    for (const char* d = digits; *d >= '0' && *d <= '9'; ++d) {
        value = value * 10 + static_cast<unsigned>(*d - '0');
    }
    return static_cast<std::uint16_t>(value);
}

std::uint8_t ProductCodeOfProductId(std::uint16_t productId) {
    for (const ProductEntry& entry : kProducts) {
        if (entry.productId == productId) {
            return entry.productCode;
        }
    }
    return 0;
}

}  // namespace usb
