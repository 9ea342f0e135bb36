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

// The addresses of the computer's interfaces that are up, loopback left out, each once, in the
// order the system lists them.
std::vector<std::uint32_t> LocalIPv4Addresses();

}  // namespace locator
