#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "locator/connection.h"
#include "locator/ipv4_address.h"

namespace locator {

// Where discovery asks: from which local addresses, to which address and port. Addresses in
// host order.
struct DiscoverySettings {
    // None: the computer's own addresses (LocalIPv4Addresses), taken when discovery starts. The
    // same list names the senders dropped as the computer itself.
    std::optional<std::vector<std::uint32_t>> localAddresses;
    std::uint32_t target = kBroadcastAddress;
    std::uint16_t port = kDiscoveryPort;
};

// The settings of a locator created through activation: TESSARYN_DISCOVERY_LOCAL holds the
// local addresses (dotted, separated by ','), TESSARYN_DISCOVERY_TARGET the target as
// "address:port". A variable that is set but malformed leaves no local address, so discovery
// sends nothing rather than fall back to the real networks; `problem` then says why.
DiscoverySettings DiscoverySettingsFromEnvironment(std::string* problem = nullptr);

}  // namespace locator
