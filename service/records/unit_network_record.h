#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The parts of a unit's settings that the service and the converter share: the network values,
// a system-check entry, the serial rates and front-panel passcode, and the address and passcode
// rules. IPv4 addresses are held in network byte order (the bytes of each 32-bit field are the
// address's octets in order).
namespace unit_settings {

#pragma pack(push, 1)

struct sNetworkSettings {
    std::uint8_t dhcp;
    std::uint32_t ipAddress;
    std::uint32_t subnet;
    std::uint32_t gateway;
    std::uint8_t dns;
    std::uint32_t dnsServer1;
    std::uint32_t dnsServer2;
    char domainName[64];
};

// One system-check entry.
struct sSysConfigEntry {
    std::uint8_t testState;
    std::uint8_t deviceType;
    std::uint8_t deviceId;
    std::uint8_t channel;
};

#pragma pack(pop)

inline constexpr std::size_t kNetworkSize = 86;
static_assert(sizeof(sNetworkSettings) == kNetworkSize);
static_assert(offsetof(sNetworkSettings, ipAddress) == 1);
static_assert(offsetof(sNetworkSettings, subnet) == 5);
static_assert(offsetof(sNetworkSettings, gateway) == 9);
static_assert(offsetof(sNetworkSettings, dns) == 13);
static_assert(offsetof(sNetworkSettings, dnsServer1) == 14);
static_assert(offsetof(sNetworkSettings, dnsServer2) == 18);
static_assert(offsetof(sNetworkSettings, domainName) == 22);
static_assert(sizeof(sSysConfigEntry) == 4);

// The front panel's passcode until one is set, and what an empty passcode from the unit
// becomes.
inline constexpr std::string_view kDefaultFrontPanelPasscode = "6382";
inline constexpr std::array<std::uint32_t, 5> kBaudRates{9600, 19200, 38400, 57600, 115200};

// The octets of an address held in network order, first octet first.
std::array<std::uint8_t, 4> AddressOctets(std::uint32_t address);
// First and last octet neither 255 nor (unless allowZeroEnds) 0; network byte order.
bool IsHostAddress(std::uint32_t address, bool allowZeroEnds);
// The first four characters are decimal digits.
bool IsValidPasscode(std::string_view passcode);

}  // namespace unit_settings
