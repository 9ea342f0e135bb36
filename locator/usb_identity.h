#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace usb {

// What a USB device says of itself. Texts as the kernel decoded them (UTF-8); a missing one is
// empty, and a device that was not found leaves every field zero or empty.
struct sUsbIdentity {
    std::uint16_t vendorId = 0;
    std::string manufacturer;
    std::uint16_t productId = 0;
    std::string product;
    std::uint16_t deviceId = 0;  // from bcdDevice, see DeviceIdFromBcd
    std::string serialNumber;
};

// The maker's USB vendor id, given with the build.
std::uint16_t MakerVendorId();

// The USB device folder that carries the sysfs device folder `device`: `device` itself or its
// nearest ancestor with an idVendor attribute, not above `sysfsRoot`; none when there is none.
std::optional<std::filesystem::path> UsbDeviceOf(const std::filesystem::path& device,
                                                 const std::filesystem::path& sysfsRoot);

sUsbIdentity ReadUsbIdentity(const std::filesystem::path& usbDevice);

// bcdDevice written as hexadecimal digits and read back as a decimal number up to the first
// digit A to F: 0x0123 gives 123, 0x001A gives 1, 0x00A1 gives 0.
std::uint16_t DeviceIdFromBcd(std::uint16_t bcd);

// The unit model's product code (that of discovery replies) of a USB product id; 0 for any
// product that is no unit.
std::uint8_t ProductCodeOfProductId(std::uint16_t productId);

}  // namespace usb
