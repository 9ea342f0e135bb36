#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// The folders where the usual DHCP clients keep their leases: systemd-networkd, NetworkManager
// (its own client and dhclient) and dhclient.
std::vector<std::filesystem::path> DefaultLeaseFolders();

// The DHCP server that leased an interface its address, which the kernel does not know: read
// from the lease files of the usual clients in the folders given. systemd-networkd and
// NetworkManager's own client write "KEY=VALUE" lines (SERVER_ADDRESS) in a file named after
// the interface's index or ending in "-<interface>.lease"; dhclient writes "lease { ... }"
// blocks (interface, option dhcp-server-identifier) in files named "dhclient...". Lease files
// are outside input: lines are bounded, and a value that is no dotted IPv4 address counts as
// none. Keeps no state, so any thread.
class DhcpServerSource {
  public:
    explicit DhcpServerSource(std::vector<std::filesystem::path> folders);

    // The server's dotted address from the newest lease that names one; empty when none does.
    std::string ServerOf(const std::string& interfaceName, int interfaceIndex) const;

    const std::vector<std::filesystem::path>& Folders() const { return m_folders; }

  private:
    std::vector<std::filesystem::path> m_folders;
};

// SERVER_ADDRESS of a "KEY=VALUE" lease.
std::optional<std::string> ServerOfKeyValueLease(std::string_view text);

// dhcp-server-identifier of the last lease block for `interfaceName` in a dhclient file.
std::optional<std::string> ServerOfDhclientLeases(std::string_view text,
                                                  std::string_view interfaceName);

}  // namespace net
