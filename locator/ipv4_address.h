#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// IPv4 addresses as 32-bit numbers in host order (127.0.0.1 is 0x7F000001).
namespace locator {

inline constexpr std::uint32_t kBroadcastAddress = 0xFFFFFFFF;

// A dotted-decimal address of four parts; none for anything else.
std::optional<std::uint32_t> ParseIPv4(std::string_view text);
std::optional<std::uint32_t> ParseIPv4(std::u16string_view text);

std::string IPv4Text(std::uint32_t address);

// One IPv4 address of a network interface, as the system lists it.
struct InterfaceAddress {
    std::string interfaceName;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    bool up = false;
    bool loopback = false;
};

// Every IPv4 address of every interface, in the order the system lists them.
std::vector<InterfaceAddress> InterfaceIPv4Addresses();

// The addresses of the computer's interfaces that are up, loopback left out, each once, in the
// order the system lists them.
std::vector<std::uint32_t> LocalIPv4Addresses();

}  // namespace locator
