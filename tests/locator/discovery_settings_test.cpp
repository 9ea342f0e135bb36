/*
 * Checks how discovery settings are read from two environment variables, and the IPv4 helpers for
 * listing, parsing and printing addresses. Addresses are 32-bit numbers with the first part in the
 * top byte. A fault in either variable is reported as a problem and leaves an empty address list.
 */
#include "locator/discovery_settings.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace locator {
namespace {

TEST(DiscoverySettingsFromEnvironment, VariablesSetLocalAddressesAndTarget) {
    struct Case {
        // Unset and empty differ: nullopt leaves the variable out and gives the default, while an
        // empty string counts as malformed.
        std::optional<std::string> local;
        std::optional<std::string> target;
        // Here nullopt means that no addresses were chosen, and an empty list means that there are
        // none to use.
        std::optional<std::vector<std::uint32_t>> addresses;
        std::uint32_t expectedTarget;
        std::uint16_t port;
        bool problem;
    };

    const std::vector<std::uint32_t> none;
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, kBroadcastAddress, kDiscoveryPort, false},
        {"127.0.0.1",
         "127.0.0.2:4000",
         std::vector<std::uint32_t>{0x7F000001},
         0x7F000002,
         4000,
         false},
        {"127.0.0.1,127.0.0.3",
         std::nullopt,
         std::vector<std::uint32_t>{0x7F000001, 0x7F000003},
         kBroadcastAddress,
         kDiscoveryPort,
         false},
        // Anything malformed leaves discovery without an address rather than on the networks.
        {"127.0.0.1;127.0.0.3", std::nullopt, none, kBroadcastAddress, kDiscoveryPort, true},
        {"", std::nullopt, none, kBroadcastAddress, kDiscoveryPort, true},
        {"127.0.0.1", "127.0.0.2", none, kBroadcastAddress, kDiscoveryPort, true},
        {"127.0.0.1", "127.0.0.2:0", none, kBroadcastAddress, kDiscoveryPort, true},
        {std::nullopt, "unit:3487", none, kBroadcastAddress, kDiscoveryPort, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local.value_or("(unset)") + " " + c.target.value_or("(unset)"));
        ::test::ScopedEnv local("TESSARYN_DISCOVERY_LOCAL", c.local);
        ::test::ScopedEnv target("TESSARYN_DISCOVERY_TARGET", c.target);
        std::string problem;
        const DiscoverySettings settings = DiscoverySettingsFromEnvironment(&problem);
        EXPECT_EQ(settings.localAddresses, c.addresses);
        // After a problem only the empty address list matters, so the target and port in those
        // rows are fillers.
        if (!c.problem) {
            EXPECT_EQ(settings.target, c.expectedTarget);
            EXPECT_EQ(settings.port, c.port);
        }
        EXPECT_EQ(!problem.empty(), c.problem) << problem;
    }
}

TEST(LocalIPv4Addresses, LeaveLoopbackOutAndNameEachOnce) {
    // The list may be empty on a machine without a network, and the test then passes without
    // comparing anything.
    const std::vector<std::uint32_t> addresses = LocalIPv4Addresses();
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // The top byte is the first part: 0x7F000001 >> 24 is 127.
        EXPECT_NE(addresses[i] >> 24, 127u);
        for (std::size_t j = i + 1; j < addresses.size(); ++j) {
            EXPECT_NE(addresses[i], addresses[j]);
        }
    }
}

TEST(ParseIPv4, TakesOnlyFourDecimalParts) {
    // The parts 169, 254, 0 and 2 are A9, FE, 00 and 02 in hex.
    EXPECT_EQ(ParseIPv4(std::string_view("169.254.0.2")), 0xA9FE0002u);
    EXPECT_EQ(ParseIPv4(std::u16string_view(u"255.255.255.255")), kBroadcastAddress);
    for (const char* text :
         {"", "abc", "1.2.3", "1.2.3.4.5", "1.2.3.256", "0x7f.0.0.1", " 1.2.3.4"}) {
        EXPECT_FALSE(ParseIPv4(std::string_view(text))) << text;
    }
    // The length of 8 takes in the zero byte after the seven characters, so a parser that stopped
    // at the zero would wrongly accept this.
    EXPECT_FALSE(ParseIPv4(std::string_view("1.2.3.4\0", 8)));
    // U+0664 is a decimal digit in Unicode, but only 0 to 9 count here.
    EXPECT_FALSE(ParseIPv4(std::u16string_view(u"1.2.3.\u0664")));
    EXPECT_EQ(IPv4Text(0x7F000002), "127.0.0.2");
}

}  // namespace
}  // namespace locator
