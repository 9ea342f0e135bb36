// The state file: what the units were told outlives the program, and a file that does not read
// is refused with the line at fault.

#include "tests/sim/site_state.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/sim/command_traits.h"
#include "tests/sim/raw_client.h"
#include "tests/sim/record_defaults.h"
#include "tests/sim/unit_site.h"
#include "tests/support/sim_units.h"
#include "tests/support/temp_dir.h"

namespace sim {
namespace {

using test::RawClient;
using test::Request;

using ::test::kMerq0;

// Starts a site with two units, kMerq0 and 1:0, and no pause between the texts of the login. Both
// halves of the restart test build their site here, so the state finds the same addresses again.
std::unique_ptr<UnitSite> StartedSite() {
    SiteOptions options;
    options.units = {{kMerq0}, {{1, 0}}};
    options.pauseMs = 0;
    auto site = std::make_unique<UnitSite>(options);
    EXPECT_TRUE(site->Start());
    return site;
}

TEST(SiteState, WhatTheUnitsWereToldComesBackInTheNextProgram) {
    ::test::TempDir dir;
    // Declared outside the inner block with `saved`, since both must outlast the first site, which
    // is destroyed at the end of that block.
    const auto file = dir.Path() / "site.state";
    std::vector<UnitState> saved;
    {
        auto site = StartedSite();
        RawClient client(site->Port());
        ASSERT_EQ(client.LoginAndDiscover(2).size(), 2u);
        client.SendFrame(Request(cmd::kGain, 3, 0, {AddressWord(2, kGroupOutput, -900)}));
        client.SendFrame(Request(cmd::kSftyMute, 3, 0, {1}));
        client.SendFrame(
            Request(cmd::kPrgString, 3, 0, std::vector<std::uint32_t>(21, 0x41414141)));
        // Three requests went out, so three replies are read before the state is taken. A unit
        // handles a frame before its reply is queued, so by the third reply all the changes are
        // in.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(client.ReadFrame());
        }
        saved = site->State();
        std::string error;
        ASSERT_TRUE(SaveStateFile(file, saved, error)) << error;
    }
    std::string error;
    const auto loaded = LoadStateFile(file, error);
    ASSERT_TRUE(loaded) << error;
    // Checks the file alone; the comparison after Restore then checks that a site takes the state
    // in and gives it out unchanged.
    EXPECT_EQ(*loaded, saved);

    auto site = StartedSite();
    ASSERT_TRUE(site->Restore(*loaded, &error)) << error;
    EXPECT_EQ(site->State(), saved);
    EXPECT_EQ(site->SafetyMute(kMerq0), 1);
    RawClient client(site->Port());
    ASSERT_EQ(client.LoginAndDiscover(2).size(), 2u);
    // The gain in this request is 0 while -900 is expected back, so an echo of the request would
    // not pass.
    client.SendFrame(Request(cmd::kGain, 3, 0, {AddressWord(2, kGroupOutput, 0)}, true));
    const auto gain = client.ReadFrame();
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->Value(), -900);
}

TEST(SiteState, FilesThatDoNotReadAreRefusedWithTheLineAtFault) {
    struct Case {
        const char* text;
        const char* said;
    };

    const Case cases[] = {
        {"", "not a state file"},
        {"unitsim-state 2\n", "not a state file"},
        {"unitsim-state 1\nrecord 2 1 00\n", "line 2"},
        {"unitsim-state 1\nunit 3 0 0\nrecord 2 x 00\n", "line 3"},
        {"unitsim-state 1\nunit 3 0 0\nrecord 2 1 0A0\n", "line 3"},
        {"unitsim-state 1\nunit 3 0 0\nrecord 2 1 00 more\n", "line 3"},
        {"unitsim-state 1\nunit 3 0 0\n\nwords 18 2 1 0 zz\n", "line 4"},
        {"unitsim-state 1\nunit 3 0\n", "line 2"},
        {"unitsim-state 1\nunit 3 0 0\nmeters on\n", "line 3"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseSiteState(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.said), std::string::npos) << c.text << ": " << error;
    }

    ::test::TempDir dir;
    // Shared by both loads below, so the missing file has to come first: it must leave the text
    // empty, and the folder then fills it.
    std::string error;
    EXPECT_FALSE(LoadStateFile(dir.Path() / "none", error));
    EXPECT_TRUE(error.empty()) << "no file: a fresh site";
    EXPECT_FALSE(LoadStateFile(dir.Path(), error));
    EXPECT_FALSE(error.empty()) << "a folder";
}

TEST(SiteState, StateOfAnotherSiteChangesNothing) {
    auto site = StartedSite();
    UnitState stranger;
    stranger.address = {2, 5};
    stranger.safetyMute = 1;
    UnitState merq;
    merq.address = kMerq0;
    merq.safetyMute = 1;
    std::string error;
    // The known unit stands first on purpose. If Restore applied units as it checked them, the
    // mute of kMerq0 would be 1 by the time 2:5 is refused.
    EXPECT_FALSE(site->Restore({merq, stranger}, &error));
    EXPECT_NE(error.find("2:5"), std::string::npos) << error;
    EXPECT_EQ(site->SafetyMute(kMerq0), 0);
}

}  // namespace
}  // namespace sim
