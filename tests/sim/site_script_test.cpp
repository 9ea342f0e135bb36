// The simulator's script and terminal lines: changes at the units' side that reach the service
// as the units' reports, and the program options that make a living, reachable site.

#include "tests/sim/site_script.h"

#include <gtest/gtest.h>

#include "tests/sim/command_traits.h"
#include "tests/sim/raw_client.h"
#include "tests/sim/record_defaults.h"
#include "tests/sim/sim_options.h"
#include "tests/sim/unit_site.h"
#include "tests/support/sim_units.h"

namespace sim {
namespace {

using test::RawClient;
using test::Request;

using ::test::kMerq0;
using ::test::kJyr;

// Runs each line against a started site of two units and reads what arrives at a client connected
// to it, so the tests cover the whole way from text to report. The site must be started before its
// port is known, and the client must have logged in before a line runs, or there would be no
// connection to receive the report.
class SiteScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SiteOptions options;
        options.units = {{kMerq0}, {kJyr}};
        options.pauseMs = 0;
        m_site = std::make_unique<UnitSite>(options);
        std::string error;
        ASSERT_TRUE(m_site->Start(&error)) << error;
        m_client = std::make_unique<RawClient>(m_site->Port());
        ASSERT_EQ(m_client->LoginAndDiscover(2).size(), 2u);
        // One query and its answer are exchanged here, and the answer is taken off the connection,
        // so that the next frame a test reads comes from its own script line.
        m_client->SendFrame(Request(cmd::kVer, kDeviceThis, kDeviceThis, {0}, true));
        ASSERT_TRUE(m_client->ReadFrame());
    }

    ScriptOutcome Run(std::string_view line) { return RunScriptLine(*m_site, line); }

    // Declared before the client, so the client is destroyed first and the site outlives its
    // connection.
    std::unique_ptr<UnitSite> m_site;
    std::unique_ptr<RawClient> m_client;
};

// The unit named four ways, the group before or after the channel, or a terminal line.
TEST_F(SiteScriptTest, SetLines_ReachTheServiceAsTheUnitsReport) {
    // All four spellings must give the same frame: output 3 at -12 dB, which is -1200 in
    // hundredths. The value no longer changes after the first line, yet each line must still
    // produce a report.
    const char* lines[] = {
        "set 50:0 GAIN O 3 -12",
        "set merq:0 GAIN 3 O -12",
        "set 3:0 gain 3 O -12.00 A",
        "#30 GAIN 3 O -12",
    };
    for (const char* line : lines) {
        const ScriptOutcome outcome = Run(line);
        EXPECT_TRUE(outcome.ok) << line << ": " << outcome.text;
        const auto report = m_client->ReadFrame();
        ASSERT_TRUE(report) << line;
        EXPECT_EQ(report->command, cmd::kGain) << line;
        EXPECT_EQ(report->deviceType, kMerq0.deviceType) << line;
        EXPECT_EQ(report->Channel(), 3) << line;
        EXPECT_EQ(report->Group(), kGroupOutput) << line;
        EXPECT_EQ(report->Value(), -1200) << line;
        EXPECT_EQ(report->flags, kFlagFromUnit | kFlagAbsolute) << line;
    }
}

TEST_F(SiteScriptTest, MutePresetAndDropLink) {
    ASSERT_TRUE(Run("mute on").ok);
    // One report arrives for each of the two units. Both have to be read here, or the preset check
    // below would get a leftover mute report.
    for (int i = 0; i < 2; ++i) {
        const auto report = m_client->ReadFrame();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->command, cmd::kSftyMute);
        EXPECT_EQ(report->Word(0), 1u);
    }
    EXPECT_EQ(m_site->SafetyMute(kMerq0), 1);
    EXPECT_EQ(m_site->SafetyMute(kJyr), 1);

    // With a unit named, only that one reports; the preset number comes back as the channel.
    ASSERT_TRUE(Run("preset 2 51:0").ok);
    const auto preset = m_client->ReadFrame();
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->command, cmd::kPreset);
    EXPECT_EQ(preset->deviceType, kJyr.deviceType);
    EXPECT_EQ(preset->Channel(), 2);

    // This has to come last, as the client's connection is gone afterwards.
    ASSERT_TRUE(Run("drop link").ok);
    EXPECT_TRUE(m_client->WaitClosed());
}

TEST_F(SiteScriptTest, WaitsCommentsAndBadLines) {
    const ScriptOutcome wait = Run("wait 250");
    EXPECT_TRUE(wait.ok);
    // The wait is only returned as a number; the call itself does not pause.
    EXPECT_EQ(wait.waitMs, 250);
    EXPECT_TRUE(Run("").ok);
    EXPECT_TRUE(Run("# the lobby's units").ok);
    EXPECT_NE(Run("help").text.find("drop link"), std::string::npos);

    // The lines fail at different stages: missing words, an address that does not parse, an
    // unknown command, a surplus argument, a unit the site does not have, a number out of range,
    // an unknown verb. Every one must give a reason.
    const char* bad[] = {
        "set 50:0",
        "set 99:0 GAIN 3 O -12",
        "set 50:0 NOPE 3 O",
        "set 50:0 GAIN 3 O -12 A extra",
        "set 50:7 GAIN 3 O -12",
        "#Z0 GAIN 3 O -12",
        "mute maybe",
        "preset 0",
        "preset 2 60:0",
        "wait soon",
        "jump",
    };
    for (const char* line : bad) {
        const ScriptOutcome outcome = Run(line);
        EXPECT_FALSE(outcome.ok) << line;
        EXPECT_FALSE(outcome.text.empty()) << line;
    }
    // Checked once after all lines: neither the bad ones nor the wait, comment and help lines
    // before them may have sent a report.
    EXPECT_FALSE(m_client->ReadFrame(150)) << "nothing was reported";
}

// Without options the signal lives and the site does not listen at the units' addresses.
// --fixed-levels turns the first off and --discovery turns the second on.
TEST(SimOptions_Demo, LivingSignalUnlessFixedAndDiscoveryListensAtTheUnits) {
    ProgramOptions plain;
    std::string error;
    ASSERT_TRUE(ParseProgramOptions({}, plain, error)) << error;
    EXPECT_TRUE(plain.site.livingSignal);
    EXPECT_FALSE(plain.site.listenAtUnitAddresses);

    ProgramOptions options;
    ASSERT_TRUE(ParseProgramOptions({"--fixed-levels",
                                     "--discovery",
                                     "127.0.0.2:0",
                                     "--unit-port",
                                     "23",
                                     "--script",
                                     "lobby.txt",
                                     "--port-file",
                                     "ports.txt"},
                                    options,
                                    error))
        << error;
    EXPECT_FALSE(options.site.livingSignal);
    EXPECT_TRUE(options.site.listenAtUnitAddresses);
    EXPECT_EQ(options.site.unitPort, 23);
    EXPECT_EQ(options.scriptFile, "lobby.txt");
    EXPECT_EQ(options.portFile, "ports.txt");
    // Port 0 is refused for the units, although the discovery address above may end in :0.
    EXPECT_FALSE(ParseProgramOptions({"--unit-port", "0"}, options, error));
    EXPECT_NE(ProgramHelp().find("set UNIT COMMAND"), std::string::npos);
}

}  // namespace
}  // namespace sim
