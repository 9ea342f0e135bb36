/*
 * Pairs the network adapters of USB devices with their interfaces' addresses and reports when
 * those addresses change. Device scans add a path either to the resolved records or, when its
 * interface, MAC or table entry is not there yet, to a set that each watch pass tries again. A
 * pass then rebuilds the adapter table, compares it with the copy kept from the previous pass and
 * reports new entries that belong to a known device. The upper-case MAC text links table and
 * device records. File reading and reports run without the adapter lock, which covers only the
 * maps and the set.
 */
#include "locator/ndis_device_class.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <set>

#include "locator/sysfs_attribute.h"

namespace net {

namespace {

constexpr std::size_t kMaxRouteTableSize = 1024 * 1024;
constexpr unsigned kRouteGatewayFlag = 0x2;  // RTF_GATEWAY

// Takes unsigned char because toupper is undefined for negative char values other than EOF.
std::string UpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(std::toupper(c));
    });
    return text;
}

// The whole text must be hexadecimal digits: empty text, a 0x prefix, trailing characters or a
// value above 32 bits give no result.
std::optional<std::uint32_t> ParseHex32(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && end == text.data() + text.size() ? std::optional(value)
                                                                 : std::nullopt;
}

// The gateway of each interface's default route, from a table in the form of /proc/net/route,
// whose addresses are hexadecimal numbers of the kernel's byte order (the host's).
std::map<std::string, std::string> DefaultGateways(const std::filesystem::path& routeTable) {
    std::map<std::string, std::string> gateways;
    std::ifstream in(routeTable);
    std::string line;
    std::size_t read = 0;
    std::getline(in, line);  // the header
    // The line whose length brings the total to the limit ends the reading and is not parsed.
    while (std::getline(in, line) && (read += line.size()) < kMaxRouteTableSize) {
        char name[64] = {};
        char destination[16] = {};
        char gateway[16] = {};
        unsigned flags = 0;
        // The widths leave room for the terminating null in each buffer. Only a default route
        // through a gateway passes: flags 0003 contain bit 0x2, flags 0001 do not and the line is
        // skipped.
        if (std::sscanf(line.c_str(), "%63s %15s %15s %x", name, destination, gateway, &flags) !=
                4 ||
            std::string_view(destination) != "00000000" || (flags & kRouteGatewayFlag) == 0) {
            continue;
        }
        if (const std::optional<std::uint32_t> raw = ParseHex32(gateway)) {
            std::uint32_t networkOrder = *raw;  // as the kernel keeps it, in memory
            // Reading the bytes in memory order gives the right octets on either kind of host. On
            // a little-endian one, the text 0101A8C0 becomes the number 0x0101A8C0, lies in memory
            // as C0 A8 01 01 and yields 192.168.1.1.
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&networkOrder);
            const std::uint32_t address = (std::uint32_t{bytes[0]} << 24) |
                                          (std::uint32_t{bytes[1]} << 16) |
                                          (std::uint32_t{bytes[2]} << 8) | bytes[3];
            // The first matching route of an interface stays; emplace ignores later ones.
            gateways.emplace(name, locator::IPv4Text(address));
        }
    }
    return gateways;
}

bool SameFiveTexts(const sAdapterInfo& a, const sAdapterInfo& b) {
    return a.FiveTexts() == b.FiveTexts();
}

}  // namespace

// The base copies its root before sources is moved from, and m_dhcp reads m_sources, so m_sources
// must stay declared before m_dhcp.
CNdisDeviceClass::CNdisDeviceClass(WatchSources sources)
    : pnp::CDeviceClass(sources.sysfsRoot),
      m_sources(std::move(sources)),
      m_dhcp(m_sources.leaseFolders) {}

std::vector<sAdapterInfo> CNdisDeviceClass::ReadAdapters() const {
    std::vector<std::filesystem::path> interfaces;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(m_sources.sysfsRoot / "class/net", ec)) {
        interfaces.push_back(entry.path());
    }
    // Directory order is unspecified; sorting by name makes it predictable which interface wins
    // when two share a MAC in the table.
    std::sort(interfaces.begin(), interfaces.end());
    const std::vector<locator::InterfaceAddress> addresses = m_sources.addresses();
    const std::map<std::string, std::string> gateways = DefaultGateways(m_sources.routeTable);
    std::vector<sAdapterInfo> adapters;
    for (const std::filesystem::path& folder : interfaces) {
        sAdapterInfo adapter;
        adapter.adapterName = folder.filename().string();
        adapter.macAddress = UpperCase(pnp::ReadAttribute(folder / "address"));
        const auto address =
            std::find_if(addresses.begin(), addresses.end(), [&](const auto& entry) {
                return entry.interfaceName == adapter.adapterName;
            });
        if (address != addresses.end()) {
            adapter.ipAddress = locator::IPv4Text(address->address);
            adapter.ipMask = locator::IPv4Text(address->mask);
        }
        if (const auto gateway = gateways.find(adapter.adapterName); gateway != gateways.end()) {
            adapter.gateway = gateway->second;
        }
        int index = 0;
        const std::string indexText = pnp::ReadAttribute(folder / "ifindex");
        // Text that is no number leaves the index at 0.
        std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
        adapter.dhcpServer = m_dhcp.ServerOf(adapter.adapterName, index);
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

bool CNdisDeviceClass::RefreshAdapterTable() {
    std::vector<sAdapterInfo> adapters = ReadAdapters();
    // The slow reading is already done here; clearing and refilling under one lock keeps others
    // from seeing a half-filled table.
    std::lock_guard lock(m_mutex);
    m_table.clear();
    for (sAdapterInfo& adapter : adapters) {
        m_table.try_emplace(adapter.macAddress, std::move(adapter));  // the first listed stays
    }
    return !m_table.empty();
}

bool CNdisDeviceClass::FindAdapterByMac(sAdapterInfo& adapter) {
    // Takes the adapter lock itself, so it must return before the lock is taken below: the mutex
    // is not recursive.
    RefreshAdapterTable();
    std::lock_guard lock(m_mutex);
    const auto found = m_table.find(adapter.macAddress);
    if (adapter.macAddress.empty() || found == m_table.end()) {
        return false;
    }
    adapter = found->second;
    return true;
}

bool CNdisDeviceClass::ResolveAdapter(sNdisDeviceInfo& record) {
    const std::vector<std::string> interfaces = pnp::NetworkInterfacesOf(record.devicePath);
    if (record.devicePath.empty() || interfaces.empty()) {
        return false;
    }
    // Only the first interface of the device counts. The upper-case form matches the table's keys,
    // which are compared as plain text.
    record.macAddress = UpperCase(pnp::ReadAttribute(std::filesystem::path(record.devicePath) /
                                                     "net" / interfaces.front() / "address"));
    if (record.macAddress.empty()) {
        return false;
    }
    record.adapter.macAddress = record.macAddress;
    return FindAdapterByMac(record.adapter);
}

// The watch passes only a MAC; its empty path matches no record, because empty paths are refused
// when devices are added.
bool CNdisDeviceClass::FindDeviceRecord(sNdisDeviceInfo& record) {
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_devices.begin(), m_devices.end(), [&](const auto& entry) {
        return entry.first == record.devicePath ||
               (!record.macAddress.empty() && entry.second.macAddress == record.macAddress);
    });
    if (found == m_devices.end()) {
        return false;
    }
    record = found->second;
    return true;
}

void CNdisDeviceClass::OnDeviceAdded(const std::string& key, const std::string& path) {
    if (key.empty() || path.empty()) {
        return;
    }
    sNdisDeviceInfo record;
    record.devicePath = path;
    // Done before locking, since the table lookup inside takes the same lock.
    const bool resolved = ResolveAdapter(record);
    std::lock_guard lock(m_mutex);
    if (resolved) {
        m_devices.try_emplace(path, std::move(record));
    } else {
        m_unresolved.insert(path);
    }
}

void CNdisDeviceClass::OnDeviceRemoved(const std::string& key, const std::string& path) {
    if (key.empty() || path.empty()) {
        return;
    }
    std::lock_guard lock(m_mutex);
    // The path may be in either container; erasing an absent one does nothing.
    m_devices.erase(path);
    m_unresolved.erase(path);
}

void CNdisDeviceClass::ResolveAgain() {
    std::set<std::string> unresolved;
    {
        std::lock_guard lock(m_mutex);
        unresolved = m_unresolved;
    }
    for (const std::string& path : unresolved) {
        sNdisDeviceInfo record;
        record.devicePath = path;
        if (!ResolveAdapter(record)) {
            continue;
        }
        std::lock_guard lock(m_mutex);
        // The device may have been removed while it was being resolved without the lock. Its path
        // is then gone from the set, and the record is dropped instead of bringing the device
        // back.
        if (m_unresolved.erase(path) > 0) {
            m_devices.try_emplace(path, std::move(record));
        }
    }
}

void CNdisDeviceClass::WatchAddressChanges() {
    ResolveAgain();
    RefreshAdapterTable();
    std::vector<sAdapterInfo> current;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_table) {
            current.push_back(entry.second);  // in MAC order
        }
    }
    for (const sAdapterInfo& adapter : current) {
        const bool seen =
            std::any_of(m_previous.begin(), m_previous.end(), [&](const sAdapterInfo& before) {
                return SameFiveTexts(before, adapter);
            });
        sNdisDeviceInfo record;
        record.macAddress = adapter.macAddress;
        if (seen || !FindDeviceRecord(record)) {
            continue;
        }
        // The stored record still has the addresses from when the device was resolved; the report
        // carries the current ones.
        record.adapter = adapter;
        ReportAdapterChange(DBT_CUSTOMEVENT, record);
    }
    // Replaced only after the loop, which needs the old entries, and with unreported adapters
    // included.
    m_previous = std::move(current);
}

}  // namespace net
