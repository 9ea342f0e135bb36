/*
 * Character and address rules that the settings classes apply in their validity checks. The text
 * rules test ASCII ranges directly, so the locale has no influence, and apart from the dial prefix
 * and unit name they accept empty text.
 */
#include "conversion/settings/text_rules.h"

#include <algorithm>
#include <array>

#include "service/records/unit_network_record.h"

namespace Settings {

namespace {

constexpr std::size_t kMaxUnitName = 15;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}

std::uint32_t HostOrder(std::uint32_t address) {
    const auto octets = unit_settings::AddressOctets(address);
    return std::uint32_t{octets[0]} << 24 | std::uint32_t{octets[1]} << 16 |
           std::uint32_t{octets[2]} << 8 | octets[3];
}

}  // namespace

bool IsPhoneNumber(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return IsDigit(c) || c == '*' || c == '#' || c == ',';
    });
}

bool IsDialPrefix(std::string_view text) {
    return !text.empty() && IsPhoneNumber(text);
}

// Allows 1 to 15 characters, with lower case refused: "UNIT-1" passes, "1UNIT" and "UNIT-" do not.
bool IsUnitName(std::string_view text) {
    if (text.empty() || text.size() > kMaxUnitName || IsDigit(text.front()) ||
        text.front() == '-' || text.back() == '-') {
        return false;
    }
    return std::all_of(
        text.begin(), text.end(), [](char c) { return IsUpper(c) || IsDigit(c) || c == '-'; });
}

bool IsWord(std::string_view text) {
    return std::all_of(
        text.begin(), text.end(), [](char c) { return IsUpper(c) || IsLower(c) || IsDigit(c); });
}

bool IsAddress(std::uint32_t address) {
    return address == 0 || unit_settings::IsHostAddress(address, false);
}

bool IsMask(std::uint32_t mask) {
    const std::uint32_t bits = HostOrder(mask);
    // The inverse of a run of ones from the top is a run of ones from the bottom: adding one
    // to it leaves a single bit (or none).
    const std::uint32_t inverse = ~bits;
    return (inverse & (inverse + 1)) == 0;
}

}  // namespace Settings
