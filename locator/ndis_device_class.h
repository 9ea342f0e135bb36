#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "locator/device_class.h"
#include "locator/dhcp_server_source.h"
#include "locator/watch_sources.h"

namespace net {

// Report codes, with the values of the system's device-change codes.
inline constexpr std::uint32_t DBT_DEVICEARRIVAL = 0x8000;
inline constexpr std::uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr std::uint32_t DBT_CUSTOMEVENT = 0x8006;

// One network interface with its addresses; texts dotted, empty when unknown.
struct sAdapterInfo {
    std::string adapterName;
    std::string macAddress;  // six upper-case "%02X" groups joined by ':'; empty when unknown
    std::string ipAddress;   // the first IPv4 address
    std::string ipMask;
    std::string gateway;     // of the interface's default route
    std::string dhcpServer;  // from the interface's lease

    // The five texts the address-change watch compares, in this order.
    auto FiveTexts() const { return std::tie(macAddress, ipAddress, ipMask, gateway, dhcpServer); }
};

// One network adapter of a USB device: its path and MAC, and its interface's addresses.
struct sNdisDeviceInfo {
    std::string devicePath;
    std::string macAddress;
    sAdapterInfo adapter;
};

// The network adapters of USB devices paired with their interfaces' addresses, and the watch
// over those addresses: each pass reports every adapter of a known device whose five texts
// (MAC, IP, mask, gateway, DHCP server) are new since the previous pass; the first pass
// reports every known adapter. Passes and device scans run on one thread at a time; the
// adapter lock guards the device records and the adapter table, and is never held while a
// report runs.
class CNdisDeviceClass : public pnp::CDeviceClass {
  public:
    explicit CNdisDeviceClass(WatchSources sources);

    // Reads the adapter table anew; true when it holds an adapter.
    bool RefreshAdapterTable();

    // Replaces `adapter` by the table's entry of the same MAC text; false for none or an empty
    // MAC.
    bool FindAdapterByMac(sAdapterInfo& adapter);

    // Fills the record's MAC from sysfs and its adapter from the table; false when the device
    // has no interface, no MAC or no table entry.
    bool ResolveAdapter(sNdisDeviceInfo& record);

    // Replaces `record` by the device record of the same path, or else of the same MAC text.
    bool FindDeviceRecord(sNdisDeviceInfo& record);

    // One pass of the address-change watch. It first tries again the devices whose adapter could
    // not be resolved when they came.
    void WatchAddressChanges();

    const WatchSources& Sources() const { return m_sources; }

  protected:
    void OnDeviceAdded(const std::string& key, const std::string& path) override;
    void OnDeviceRemoved(const std::string& key, const std::string& path) override;

    // An adapter of a known device whose addresses changed.
    virtual void ReportAdapterChange(std::uint32_t code, const sNdisDeviceInfo& record) = 0;

  private:
    std::vector<sAdapterInfo> ReadAdapters() const;
    void ResolveAgain();

    const WatchSources m_sources;
    const DhcpServerSource m_dhcp;
    std::mutex m_mutex;                                // the adapter lock
    std::map<std::string, sNdisDeviceInfo> m_devices;  // by path
    std::set<std::string> m_unresolved;                // present devices without a record yet
    std::map<std::string, sAdapterInfo> m_table;       // by MAC text
    std::vector<sAdapterInfo> m_previous;              // the watch's last table, watch only
};

}  // namespace net
