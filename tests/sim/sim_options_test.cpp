/*
 * Checks the simulator's command line end to end: arguments go through ParseProgramOptions into a
 * ProgramOptions, and the tests read back the fields that come out. One test covers a full set of
 * options, two cover what is filled in when an option or its port is left out, and one runs a
 * table of bad arguments that must fail with a reason. The help text is searched for the spelling
 * of the switches. ApplyFaultSpec is also called directly, on one Faults object that carries its
 * state from call to call.
 */
#include "tests/sim/sim_options.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace sim {
namespace {

TEST(SimOptions_Parse, EveryOption_IsTaken) {
    ::test::TempDir dir;
    const auto passwordFile = dir.Path() / "password";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the parser opens it. The second line is there to show that only the first one becomes
    // the password.
    std::ofstream(passwordFile) << "s3cret\nignored\n";
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(ParseProgramOptions({"--host",
                                     "::1",
                                     "--port",
                                     "2323",
                                     "--unit",
                                     "merq:0",
                                     "--unit",
                                     "2:15:0001A2B3",
                                     "--user",
                                     "admin",
                                     "--password-file",
                                     passwordFile.string(),
                                     "--level",
                                     "M",
                                     "--max-connections",
                                     "2",
                                     "--dver",
                                     "7",
                                     "--answer-checks",
                                     "300",
                                     "--fault",
                                     "drop=2",
                                     "--fault",
                                     "silent=discovery",
                                     "--fault",
                                     "discovery-repeat=3",
                                     "--discovery",
                                     "127.0.0.2:0",
                                     "--log",
                                     "/tmp/unitsim.log"},
                                    options,
                                    error))
        << error;
    EXPECT_EQ(options.site.host, "::1");
    EXPECT_EQ(options.site.port, 2323);
    ASSERT_EQ(options.site.units.size(), 2u);
    EXPECT_EQ(options.site.units[0].address, (UnitAddress{3, 0}));
    EXPECT_EQ(options.site.units[1].address, (UnitAddress{2, 15}));
    // The unit id is read as hexadecimal although it has no 0x prefix.
    EXPECT_EQ(options.site.units[1].unitId, 0x0001A2B3u);
    // --dver stands after both --unit arguments, so this shows that it also reaches units named
    // before it.
    EXPECT_EQ(options.site.units[1].dictionaryVersion, 7);
    // --answer-checks takes a single delay but must give every unit a full list of 16 passing
    // checks. Entry 4 stands for the rest.
    for (const UnitSpec& unit : options.site.units) {
        ASSERT_TRUE(unit.sysChecks);
        ASSERT_EQ(unit.sysChecks->size(), 16u);
        EXPECT_EQ(unit.sysChecks->at(4).delayMs, 300);
        EXPECT_EQ(unit.sysChecks->at(4).passFail, 1);
    }
    EXPECT_EQ(options.site.login.user, "admin");
    EXPECT_EQ(options.site.login.password, "s3cret");
    EXPECT_EQ(options.site.login.level, 'M');
    EXPECT_EQ(options.site.maxConnections, 2);
    EXPECT_EQ(options.site.faults.dropReplies, 2);
    EXPECT_EQ(options.site.faults.silentAt, Phase::Discovery);
    EXPECT_EQ(options.site.faults.discoveryRepeat, 3);
    ASSERT_TRUE(options.discovery);
    EXPECT_EQ(options.discovery->host, "127.0.0.2");
    // A port of 0 that is written out must stay 0 and not be replaced by the default discovery
    // port.
    EXPECT_EQ(options.discovery->port, 0);
    EXPECT_EQ(options.logFile, "/tmp/unitsim.log");
    EXPECT_FALSE(options.help);
}

// A site always needs a unit, so an empty command line is valid and yields a single unit of type 1
// with id 0. Discovery stays off unless it is asked for.
TEST(SimOptions_Parse, NoUnit_GivesOneJyr) {
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(ParseProgramOptions({}, options, error));
    ASSERT_EQ(options.site.units.size(), 1u);
    EXPECT_EQ(options.site.units[0].address, (UnitAddress{1, 0}));
    EXPECT_FALSE(options.discovery);
}

// The counterpart to an explicit port of 0: with no colon in the value, the whole text is the host
// and the port falls back to kDiscoveryPort.
TEST(SimOptions_Parse, DiscoveryWithoutPort_UsesTheDiscoveryPort) {
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(ParseProgramOptions({"--discovery", "127.0.0.3"}, options, error)) << error;
    ASSERT_TRUE(options.discovery);
    EXPECT_EQ(options.discovery->host, "127.0.0.3");
    EXPECT_EQ(options.discovery->port, kDiscoveryPort);
}

TEST(SimOptions_Parse, BadArguments_AreRefusedWithAReason) {
    // Each entry is a complete command line with one mistake. Some sit just past a limit: 65536 is
    // one more than a 16-bit port can hold, and discovery-repeat is refused at both 0 and 101.
    // Others lack a value they need (drop) or carry one they must not have (busy=1). --bogus is
    // given a value so that a missing value cannot be the reason for its refusal.
    const std::vector<std::vector<std::string>> cases = {
        {"--port"},
        {"--port", "65536"},
        {"--unit", "50:0"},
        {"--unit", "jyr"},
        {"--unit", "jyr:255"},
        {"--unit", "jyr:1:xyz"},
        {"--level", "X"},
        {"--max-connections", "0"},
        {"--password-file", "/nonexistent/password"},
        {"--fault", "explode"},
        {"--fault", "drop"},
        {"--fault", "busy=1"},
        {"--fault", "silent=later"},
        {"--fault", "discovery-repeat=0"},
        {"--fault", "discovery-repeat=101"},
        {"--fault", "discovery-size=70000"},
        {"--discovery", ":3487"},
        {"--discovery", "127.0.0.2:port"},
        {"--bogus", "1"},
        {"stray"},
    };
    for (const auto& args : cases) {
        // Fresh objects for each case, so a reason left by one case cannot satisfy the check of
        // the next.
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(ParseProgramOptions(args, options, error)) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
    }
}

TEST(SimOptions_Help, NamesEveryOptionAndEveryFault) {
    const std::string help = ProgramHelp();
    // The list is kept by hand: a new switch is covered only once its spelling is added here. The
    // search is for plain substrings, so wording and layout of the help can change freely.
    for (const char* word : {"--host",
                             "--port",
                             "--unit",
                             "--user",
                             "--password-file",
                             "--level",
                             "--max-connections",
                             "--dver",
                             "--answer-checks",
                             "--fault",
                             "--log",
                             "--help",
                             "refuse-login=N",
                             "busy",
                             "silent=PHASE",
                             "close=PHASE",
                             "discovery-error",
                             "reply-command=CMD",
                             "drop=N",
                             "duplicate=N",
                             "delay=MS",
                             "error-packet=N[:CODE]",
                             "error-marker=N[:CODE]",
                             "bad-checksum=N",
                             "split",
                             "coalesce",
                             "garbage",
                             "putget-chunks=N",
                             "level-count=N",
                             "close-on-reset",
                             "--discovery",
                             "discovery-family=N",
                             "discovery-length=N",
                             "discovery-size=N",
                             "discovery-zero-address",
                             "discovery-silent",
                             "discovery-repeat=N"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

TEST(FaultSwitches_Apply, CountsCodesAndPhases_AreRead) {
    // The same object is used throughout, so each switch adds to the ones before it until "none"
    // clears them.
    Faults faults;
    std::string error;
    ASSERT_TRUE(ApplyFaultSpec("error-packet=3:0x8000000D", faults, error));
    ASSERT_TRUE(ApplyFaultSpec("error-marker=1", faults, error));
    ASSERT_TRUE(ApplyFaultSpec("close=binary", faults, error));
    ASSERT_TRUE(ApplyFaultSpec("putget-chunks=0xFFFFFFFF", faults, error));
    EXPECT_EQ(faults.errorPackets, 3);
    EXPECT_EQ(faults.errorCode, 0x8000000Du);
    EXPECT_EQ(faults.errorMarkers, 1);
    // No code was given with error-marker=1, so the marker code comes out as 5.
    EXPECT_EQ(faults.markerCode, 5);
    EXPECT_EQ(faults.closeAt, Phase::Binary);
    // The largest 32-bit value must survive parsing without being cut or turned negative.
    EXPECT_EQ(faults.putgetChunkCount, 0xFFFFFFFFu);
    // 256 is one more than a byte can hold, so the code is refused.
    EXPECT_FALSE(ApplyFaultSpec("error-marker=1:256", faults, error));
    EXPECT_EQ(faults.errorMarkers, 1);  // unchanged by the refused switch
    ASSERT_TRUE(ApplyFaultSpec("none", faults, error));
    EXPECT_EQ(faults.errorPackets, 0);
    EXPECT_FALSE(faults.closeAt);
}

}  // namespace
}  // namespace sim
