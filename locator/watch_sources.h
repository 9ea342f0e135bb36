#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "locator/change_sources.h"
#include "locator/dhcp_server_source.h"
#include "locator/ipv4_address.h"

namespace net {

// Where the USB watch reads and hears of the system. The defaults are the real ones; tests put
// a fake sysfs tree, fake addresses, route table and leases, and a fake event source in place.
struct WatchSources {
    std::filesystem::path sysfsRoot = "/sys";
    // The kernel's IPv4 route table in the form of /proc/net/route.
    std::filesystem::path routeTable = "/proc/net/route";
    std::vector<std::filesystem::path> leaseFolders = DefaultLeaseFolders();
    std::function<std::vector<locator::InterfaceAddress>()> addresses =
        locator::InterfaceIPv4Addresses;
    // Links and addresses coming and going; leases are watched in leaseFolders.
    std::function<std::unique_ptr<pnp::ChangeSource>(std::string* error)> linkChanges =
        pnp::OpenNetlinkChanges;
};

}  // namespace net
