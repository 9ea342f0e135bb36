/*
 * Builds the discovery settings from two environment variables, starting from the defaults of the
 * structure. Each variable that is set goes through a strict parser, and an unset one leaves its
 * default. A failure in either is gathered as a reason, and one reason is enough to empty the
 * local address list at the end, even if that list itself was well formed.
 */
#include "locator/discovery_settings.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace locator {

namespace {

constexpr const char* kLocalVariable = "TESSARYN_DISCOVERY_LOCAL";
constexpr const char* kTargetVariable = "TESSARYN_DISCOVERY_TARGET";

std::optional<std::vector<std::uint32_t>> ParseAddressList(std::string_view text) {
    std::vector<std::uint32_t> addresses;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        // Without a comma, substr takes the whole rest, which is the last address. Blanks are not
        // trimmed, so "a, b" fails at its second item.
        const std::optional<std::uint32_t> address = ParseIPv4(text.substr(0, comma));
        if (!address) {
            return std::nullopt;
        }
        addresses.push_back(*address);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    if (addresses.empty()) {
        return std::nullopt;
    }
    return addresses;
}

// Writes to the settings only after both address and port have passed, so a failed parse leaves
// the defaults whole.
bool ParseTarget(std::string_view text, DiscoverySettings& settings) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::optional<std::uint32_t> address = ParseIPv4(text.substr(0, colon));
    const std::string_view portText = text.substr(colon + 1);
    unsigned port = 0;
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // from_chars stops at the first character that is no digit, so "80x" gives 80 with `end` at
    // the x; comparing `end` with the end of the text rejects it.
    if (!address || portText.empty() || ec != std::errc() ||
        end != portText.data() + portText.size() || port == 0 || port > 65535) {
        return false;
    }
    settings.target = *address;
    settings.port = static_cast<std::uint16_t>(port);
    return true;
}

}  // namespace

DiscoverySettings DiscoverySettingsFromEnvironment(std::string* problem) {
    DiscoverySettings settings;
    std::string reason;
    if (const char* local = std::getenv(kLocalVariable)) {
        settings.localAddresses = ParseAddressList(local);
        if (!settings.localAddresses) {
            reason = std::string(kLocalVariable) + " is no list of IPv4 addresses: '" + local + "'";
        }
    }
    if (const char* target = std::getenv(kTargetVariable);
        target && !ParseTarget(target, settings)) {
        // When both variables are malformed, this reason replaces the first, so only the target is
        // reported.
        reason = std::string(kTargetVariable) + " is no IPv4 address and port: '" + target + "'";
    }
    if (!reason.empty()) {
        // An empty list is not the same as no list: no list would mean the computer's own
        // addresses.
        settings.localAddresses.emplace();
        if (problem) {
            *problem = reason;
        }
    }
    return settings;
}

}  // namespace locator
