/*
 * Examines addresses by their octets in memory, so the results do not depend on the host's byte
 * order, and checks passcodes by their leading digits.
 */
#include "service/records/unit_network_record.h"

#include <algorithm>
#include <cstring>

namespace unit_settings {

std::array<std::uint8_t, 4> AddressOctets(std::uint32_t address) {
    std::array<std::uint8_t, 4> octets{};
    std::memcpy(octets.data(), &address, octets.size());
    return octets;
}

bool IsHostAddress(std::uint32_t address, bool allowZeroEnds) {
    const auto octets = AddressOctets(address);
    const std::uint8_t first = octets[0];
    const std::uint8_t last = octets[3];
    if (first == 255 || last == 255) {
        return false;
    }
    return allowZeroEnds || (first != 0 && last != 0);
}

bool IsValidPasscode(std::string_view passcode) {
    // The size test comes first so that the range of four never runs past a shorter text.
    return passcode.size() >= 4 && std::all_of(passcode.begin(), passcode.begin() + 4, [](char c) {
               return c >= '0' && c <= '9';
           });
}

}  // namespace unit_settings
