// The site as a person tries it: meters that move with the signal and follow the unit's gains,
// mutes and routing, gates reported as they open, changes made at the units' side reaching the
// service, and units reached at the addresses discovery gives.

#include <gtest/gtest.h>

#include "tests/sim/command_traits.h"
#include "tests/sim/raw_client.h"
#include "tests/sim/record_defaults.h"
#include "tests/sim/signal_model.h"
#include "tests/sim/unit_site.h"
#include "tests/support/sim_units.h"

namespace sim {
namespace {

using platform::sync::FakeClock;
using test::RawClient;
using test::Request;

using ::test::kMerq;
// The meter kinds asked for in an LVLQUERY: before the gain, after it, and after the gate.
constexpr std::uint16_t kInput = 1;
constexpr std::uint16_t kPostGain = 2;
constexpr std::uint16_t kGated = 4;
constexpr std::uint8_t kMerqMics = 4;
// Line inputs are numbered on from the microphones, so the first one is channel 5.
constexpr std::uint8_t kFirstLine = kMerqMics + 1;

struct Meter {
    std::uint8_t group;
    std::uint8_t channel;
    std::uint16_t kind;
};

// Each test gets a site with one unit and a client already logged in. Time is the fake clock's, so
// the signal moves only when a test advances it, and two queries without an advance see the same
// moment.
class LivingSiteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SiteOptions options;
        options.units = {{kMerq}};
        options.pauseMs = 0;
        options.clock = &m_clock;
        options.livingSignal = true;
        m_site = std::make_unique<UnitSite>(options);
        std::string error;
        ASSERT_TRUE(m_site->Start(&error)) << error;
        m_client = std::make_unique<RawClient>(m_site->Port());
        ASSERT_EQ(m_client->LoginAndDiscover(1).size(), 1u);
    }

    // One LVLQUERY for `meters`; their levels in dB.
    std::vector<double> Levels(const std::vector<Meter>& meters) {
        Frame query = Request(cmd::kLvlQuery, kMerq.deviceType, kMerq.deviceId, {}, true);
        query.SetWord(0, static_cast<std::uint32_t>(meters.size()));
        for (std::size_t k = 0; k < meters.size(); ++k) {
            // Word 0 holds the count, then each meter takes two words: its address and a slot for
            // its level. The second meter, k = 1, uses words 3 and 4. The address packs the
            // channel into the top byte, the group into the next and the kind into the low 16
            // bits.
            query.SetWord(1 + 2 * k,
                          std::uint32_t{meters[k].channel} << 24 |
                              std::uint32_t{meters[k].group} << 16 | meters[k].kind);
            query.SetWord(2 + 2 * k, 0);
        }
        m_client->SendFrame(query);
        const auto reply = NextFrame(cmd::kLvlQuery);
        std::vector<double> levels;
        for (std::size_t k = 0; reply && k < meters.size(); ++k) {
            // The level comes back in the slot sent as zero, in signed hundredths of a dB: -3000
            // reads as -30. Without the cast a negative level would turn into a huge positive one.
            levels.push_back(static_cast<std::int32_t>(reply->Word(2 + 2 * k)) / 100.0);
        }
        EXPECT_EQ(levels.size(), meters.size());
        return levels;
    }

    // Waits for the answer with the same command, so the change is in force before the test
    // measures or moves the clock. The value is in hundredths of a dB for a gain, and 0 or 1 for a
    // mute.
    void Set(std::uint16_t command, std::uint8_t group, std::uint8_t channel, std::int16_t value) {
        m_client->SendFrame(Request(
            command, kMerq.deviceType, kMerq.deviceId, {AddressWord(channel, group, value)}));
        ASSERT_TRUE(NextFrame(command));
    }

    // The next frame with this command; others on the way (gate reports) are passed over.
    std::optional<Frame> NextFrame(std::uint16_t command) {
        // Gives up after 50 frames, or as soon as no frame comes. Frames passed over are gone, so
        // a test must ask for them in the order they arrive.
        for (int i = 0; i < 50; ++i) {
            auto frame = m_client->ReadFrame();
            if (!frame || frame->command == command) {
                return frame;
            }
        }
        return std::nullopt;
    }

    // The site holds a pointer to this clock. Members are destroyed from the last to the first, so
    // the clock has to stay declared before the site.
    FakeClock m_clock;
    std::unique_ptr<UnitSite> m_site;
    std::unique_ptr<RawClient> m_client;
};

TEST_F(LivingSiteTest, InputLevels_MoveOverASecondAndStayInTheMetersRange) {
    const std::vector<Meter> meters = {
        {kGroupLineInput, kFirstLine, kPostGain},
        {kGroupMic, 1, kPostGain},
        {kGroupMic, 1, kInput},
    };
    std::vector<std::vector<double>> seen;
    // Eleven samples, from 0 to 1000 ms on the fake clock, without any real waiting.
    for (int tenth = 0; tenth <= 10; ++tenth) {
        seen.push_back(Levels(meters));
        m_clock.Advance(100);
    }
    // The strips' meters: -30 to 20 dB after the gain; the microphone's preamplifier (56 dB at
    // first) moves its input meter down by as much.
    for (const auto& levels : seen) {
        ASSERT_EQ(levels.size(), 3u);
        EXPECT_GE(levels[0], -30);
        EXPECT_LE(levels[0], 20);
        EXPECT_GE(levels[1], -30);
        EXPECT_LE(levels[1], 20);
        // Levels are sent in steps of 0.01 dB, so rounding may shift the difference by one step.
        // The margin lies just above that.
        EXPECT_NEAR(levels[2], levels[1] - 56, 0.011);
    }
    EXPECT_NE(seen.front()[0], seen.back()[0]);
    EXPECT_NE(seen.front()[1], seen.back()[1]);
}

TEST_F(LivingSiteTest, Levels_FollowTheGainMuteAndRouting) {
    const Meter line{kGroupLineInput, kFirstLine, kPostGain};
    const Meter output{kGroupOutput, 1, kPostGain};
    // The clock stands still in this test, so any difference from this level comes from the
    // settings and not from the signal.
    const double before = Levels({line})[0];
    Set(cmd::kGain, kGroupLineInput, kFirstLine, -1000);
    EXPECT_NEAR(Levels({line})[0], before - 10, 0.011);
    // Output 1 takes microphone 1 alone.
    EXPECT_GT(Levels({output})[0], UnitMeters::kSilenceDb);
    Set(cmd::kMute, kGroupOutput, 1, 1);
    EXPECT_EQ(Levels({output})[0], UnitMeters::kSilenceDb);
    Set(cmd::kMute, kGroupOutput, 1, 0);
    // The output is open again and only its source is muted, so silence here shows that the level
    // follows the routing.
    Set(cmd::kMute, kGroupMic, 1, 1);
    EXPECT_EQ(Levels({output})[0], UnitMeters::kSilenceDb) << "nothing routed to it sounds";
}

// A microphone well above the room opens its gate; a muted one closes it. While gate reports
// are on, each change of the mask is reported once the site's clock has moved on.
TEST_F(LivingSiteTest, Gates_OpenAboveTheThresholdAndChangesAreReportedWhileReportsAreOn) {
    // With every microphone muted no gate is open, so the mask starts at zero and microphone 2
    // alone can change it.
    for (std::uint8_t mic = 1; mic <= kMerqMics; ++mic) {
        Set(cmd::kMute, kGroupMic, mic, 1);
    }
    m_clock.Advance(SignalWalk::kStepMs);
    m_client->Send("#** GREPORT 1\r\n");
    // The gain of 20 dB is set while the microphone is still muted, so when it is opened it is
    // already well above the room.
    Set(cmd::kGain, kGroupMic, 2, 2000);
    Set(cmd::kMute, kGroupMic, 2, 0);
    m_clock.Advance(SignalWalk::kStepMs);
    std::optional<Frame> gate;
    // Bit 0 stands for microphone 1 and bit 1 for microphone 2, so 0b10 means that only the second
    // gate is open. Reports with another mask may come first and are passed over, up to five in
    // all.
    for (int i = 0; i < 5 && !(gate && gate->Word(0) == 0b10); ++i) {
        gate = NextFrame(cmd::kGate);
    }
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->Word(0), 0b10u);
    EXPECT_EQ(gate->port, kReportPort);
    EXPECT_EQ(gate->flags, kFlagAbsolute) << "streamed without the unit flag";
    const std::vector<double> gated = Levels({{kGroupMic, 2, kGated}, {kGroupMic, 1, kGated}});
    EXPECT_GT(gated[0], -10) << "open: as loud as after the gain";
    EXPECT_EQ(gated[1], UnitMeters::kSilenceDb);

    m_client->Send("#** GREPORT 0\r\n");
    // Closes the open gate, so the mask does change. The answer to the mute is read inside Set,
    // which leaves a gate report as the only frame that could be expected next.
    Set(cmd::kMute, kGroupMic, 2, 1);
    m_clock.Advance(SignalWalk::kStepMs);
    EXPECT_FALSE(m_client->ReadFrame(300)) << "no report with gate reports off";
}

TEST_F(LivingSiteTest, ChangeAtTheUnit_IsStoredAndReportedAsItNowStands) {
    std::string error;
    Frame mute;
    mute.command = cmd::kMute;
    mute.SetWord(0, AddressWord(3, kGroupOutput, 2));  // toggle
    ASSERT_TRUE(m_site->Change(kMerq, mute, &error)) << error;
    m_client->SendFrame(Request(cmd::kVer, kDeviceThis, kDeviceThis, {0}, true));
    const auto report = NextFrame(cmd::kMute);
    ASSERT_TRUE(report);
    // The change asked for a toggle, value 2, but the report carries the resulting state, 1.
    EXPECT_EQ(report->Value(), 1);
    EXPECT_EQ(report->port, kReportPort);
    EXPECT_EQ(report->flags, kFlagFromUnit | kFlagAbsolute);
    const auto record = m_site->Record(kMerq, kGroupOutput, 3);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->at(38), 1);

    Frame tooShort;
    // Only the first word is set. The unit refuses it, and the error text must contain the code.
    tooShort.command = cmd::kMinMax;
    tooShort.SetWord(0, AddressWord(3, kGroupOutput, 0));
    EXPECT_FALSE(m_site->Change(kMerq, tooShort, &error));
    EXPECT_NE(error.find("80000005"), std::string::npos) << error;
    // The same mute fails for a unit that is not part of this site.
    EXPECT_FALSE(m_site->Change({1, 0}, mute, &error));
}

// A line typed at the unit's terminal, after binary mode, changes the unit as at its panel.
TEST_F(LivingSiteTest, TextCommandOnTheLine_ChangesTheUnitAndIsReported) {
    m_client->SendFrame(Request(cmd::kVer, kDeviceThis, kDeviceThis, {0}, true));
    ASSERT_TRUE(NextFrame(cmd::kVer));
    // Text gives the gain in dB, while frames and records hold hundredths: -6.5 becomes -650.
    m_client->Send("#31 GAIN 2 O -6.5 A\r\n");
    const auto report = NextFrame(cmd::kGain);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Channel(), 2);
    EXPECT_EQ(report->Group(), kGroupOutput);
    EXPECT_EQ(report->Value(), -650);
    const auto record = m_site->Record(kMerq, kGroupOutput, 2);
    ASSERT_TRUE(record);
    // The gain is stored high byte first in bytes 39 and 40. Here they are 0xFD and 0x76, and the
    // cast to 16 bits makes 0xFD76 into -650 again.
    EXPECT_EQ(static_cast<std::int16_t>(record->at(39) << 8 | record->at(40)), -650);
}

TEST(UnitAddressListeners, EachUnitIsReachedAtItsOwnAddress) {
    SiteOptions options;
    options.units = {{kMerq}, {{1, 0}}};
    options.pauseMs = 0;
    options.listenAtUnitAddresses = true;
    UnitSite site(options);
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;
    EXPECT_EQ(UnitLinkAddress(kMerq), 0x7F000302u);
    for (const UnitAddress unit : site.Units()) {
        RawClient client(site.Port(), UnitLinkAddress(unit));
        ASSERT_TRUE(client.IsConnected());
        // Whichever unit's address the client connects to, discovery still lists both units.
        EXPECT_EQ(client.LoginAndDiscover(2).size(), 2u);
    }
}

}  // namespace
}  // namespace sim
