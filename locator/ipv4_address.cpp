/*
 * Converts IPv4 addresses between text and host-order numbers and lists those the system has
 * assigned to its interfaces. Network byte order stays inside these functions: values are swapped
 * as they come from or go to the socket API. The list of local addresses is a filtered view of the
 * full interface list, read anew on each call.
 */
#include "locator/ipv4_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

#include "platform/text/ascii.h"

namespace locator {

std::optional<std::uint32_t> ParseIPv4(std::string_view text) {
    // inet_pton takes exactly four decimal parts, unlike inet_aton's shorter and octal forms.
    if (text.find('\0') != std::string_view::npos) {
        // c_str() would end at an embedded NUL, so an address followed by NUL and other characters
        // would otherwise pass as valid.
        return std::nullopt;
    }
    const std::string copy(text);
    in_addr address{};
    if (inet_pton(AF_INET, copy.c_str(), &address) != 1) {
        return std::nullopt;
    }
    return ntohl(address.s_addr);
}

std::optional<std::uint32_t> ParseIPv4(std::u16string_view text) {
    const std::optional<std::string> narrow = platform::text::NarrowAscii(text);
    return narrow ? ParseIPv4(*narrow) : std::nullopt;
}

std::string IPv4Text(std::uint32_t address) {
    in_addr value{};
    value.s_addr = htonl(address);
    // INET_ADDRSTRLEN has room for the longest dotted form and its terminator.
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &value, text, sizeof text);
    return text;
}

std::vector<InterfaceAddress> InterfaceIPv4Addresses() {
    std::vector<InterfaceAddress> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        // A failed query looks to the caller just like a computer without addresses.
        return addresses;
    }
    const auto hostOrder = [](const sockaddr* address) {
        // An entry may come without a netmask; it then counts as 0.
        return address ? ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) : 0;
    };
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs also lists interfaces without an address and entries of other families; the
        // cast to sockaddr_in holds only for AF_INET.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        // The name is copied into a string, because freeifaddrs below releases the memory it came
        // from.
        addresses.push_back({entry->ifa_name ? entry->ifa_name : "",
                             hostOrder(entry->ifa_addr),
                             hostOrder(entry->ifa_netmask),
                             (entry->ifa_flags & IFF_UP) != 0,
                             (entry->ifa_flags & IFF_LOOPBACK) != 0});
    }
    freeifaddrs(list);
    return addresses;
}

std::vector<std::uint32_t> LocalIPv4Addresses() {
    std::vector<std::uint32_t> addresses;
    for (const InterfaceAddress& entry : InterfaceIPv4Addresses()) {
        // An address held by two interfaces is taken at its first place, which keeps the system's
        // order.
        if (entry.up && !entry.loopback &&
            std::find(addresses.begin(), addresses.end(), entry.address) == addresses.end()) {
            addresses.push_back(entry.address);
        }
    }
    return addresses;
}

}  // namespace locator
