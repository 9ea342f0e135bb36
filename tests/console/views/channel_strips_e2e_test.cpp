// The gain road end to end: a strip against the simulated unit site, live meters, values the
// site keeps across a pull and changes made at the unit's side.

#include <gtest/gtest.h>

#include "console/views/mic_channel.h"
#include "console/views/output_channel.h"
#include "tests/console/views/connected_site_test.h"
#include "tests/sim/command_traits.h"
#include "tests/sim/site_script.h"
#include "tests/support/sim_units.h"

namespace views {
namespace {

using ::test::kMerq;
constexpr short kOutput = 3;
constexpr platform::sync::Tick kWaitMs = 20'000;

class ChannelStripsE2eTest : public ConnectedSiteTest {
  protected:
    // The output's gain and mute as the service holds them.
    void OutputValues(double& gain, eOnOffToggle& mute) {
        const auto output = Output(*m_unit, kOutput);
        ASSERT_EQ(output->get_Gain(&gain), S_OK);
        ASSERT_EQ(output->get_Mute(&mute), S_OK);
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Connect(kMerq, ID_QVXTykUnit));
        const auto output = Output(*m_unit, kOutput);
        eQuality quality = QUALITY_UNKNOWN;
        ASSERT_TRUE(ProcessEventsUntil([&] {
            output->get_Quality(&quality);
            return quality == QUALITY_CURRENT;
        }));
    }
};

TEST_F(ChannelStripsE2eTest, GainRoadFromTheStripToTheUnitAndBack) {
    TfrmOutputChannel strip(m_context, m_ui);
    strip.Rebind(m_unit.Get(), grp_O, srDestination, kOutput, true);
    const std::uint64_t from = m_sim->NextSequence();
    strip.Gain().edit.SetValue(-10);
    const std::optional<sim::Received> gain =
        m_sim->WaitForFrame(sim::cmd::kGain, kWaitMs, 0, from);
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->frame.Group(), grp_O);
    EXPECT_EQ(gain->frame.Channel(), kOutput);
    EXPECT_EQ(gain->frame.Value(), -1000);
    // The service writes the next set only once it has taken the unit's echo as its answer.
    ASSERT_EQ(Output(*m_unit, kOutput)->put_Mute(ON), S_OK);
    ASSERT_TRUE(m_sim->WaitForFrame(sim::cmd::kMute, kWaitMs, 0, gain->sequence));
    QCoreApplication::processEvents();
    EXPECT_EQ(strip.Gain().slider.Position(), -10);

    ASSERT_EQ(m_sim->ReportGain(kMerq, grp_O, kOutput, -1500), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return strip.Gain().slider.Position() == -15; }));
    EXPECT_EQ(strip.Gain().edit.Value(), -15);
    const auto frames = m_sim->ReceivedLog();
    const auto gains = std::count_if(frames.begin(), frames.end(), [&](const sim::Received& r) {
        return r.sequence >= from && r.kind == sim::Received::Kind::Frame &&
               r.frame.command == sim::cmd::kGain && r.frame.Value() != 0 &&
               r.frame.Value() != -1000;
    });
    EXPECT_EQ(gains, 0) << "the reported gain is not written back";
}

TEST_F(ChannelStripsE2eTest, MicrophoneMetersShowTheUnitsLevelsInConfigurationMode) {
    TfrmMicChannel strip(m_context, m_ui);
    strip.Rebind(m_unit.Get(), grp_M, srSource, 1, true);
    ASSERT_TRUE(m_sim->SetLevel(kMerq, grp_M, 1, MT_POSTGAIN, -1200));
    ASSERT_TRUE(m_sim->SetLevel(kMerq, grp_M, 1, MT_NONGATED, -900));
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return strip.Meter(1).display.Value() == -12 && strip.Meter(2).display.Value() == -9;
    }));
    EXPECT_EQ(strip.Meter(1).bar.Model().Level(), -12);

    // Another mode rests them at the bottom; hiding switches the meter objects off.
    strip.SetMode(mtMacro);
    EXPECT_EQ(strip.Meter(1).bar.Model().Level(), -30);
    strip.Deactivate();
    for (int i = 0; i < 4; ++i) {
        eOnOffToggle status = ON;
        ASSERT_EQ(strip.Meter(i).Object()->get_Status(&status), S_OK);
        EXPECT_EQ(status, OFF) << i;
    }
}

// The simulated site keeps what the console set: a pull after reconnecting brings it back.
TEST_F(ChannelStripsE2eTest, GainAndMuteSetByTheConsoleComeBackWithAPullAfterReconnecting) {
    const auto output = Output(*m_unit, kOutput);
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(output->put_Gain(-12), S_OK);
    ASSERT_EQ(output->put_Mute(ON), S_OK);
    ASSERT_TRUE(m_sim->WaitForFrame(sim::cmd::kMute, kWaitMs, 0, from));
    m_finishes.finishes.clear();
    ASSERT_EQ(m_site->AsyncDisconnect(), S_OK);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return m_sim->ConnectionCount() == 0 && !m_finishes.finishes.empty(); }));
    EXPECT_EQ(m_finishes.finishes.front(), ASYNCFINISH_CLOSED);

    // Offline the document forgets them; pulling the site brings them back from the unit.
    ASSERT_EQ(output->put_Gain(0), S_OK);
    ASSERT_EQ(output->put_Mute(OFF), S_OK);
    ASSERT_EQ(m_site->put_DefaultDownload(VARIANT_TRUE), S_OK);
    m_finishes.finishes.clear();
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_finishes.finishes.empty(); }));
    ASSERT_EQ(m_finishes.finishes.front(), ASYNCFINISH_OPEN);
    ASSERT_TRUE(UntilTheUnitTalks());
    double gain = 0;
    eOnOffToggle mute = OFF;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        OutputValues(gain, mute);
        return gain == -12 && mute == ON;
    })) << "gain "
        << gain << ", mute " << mute;
}

TEST_F(ChannelStripsE2eTest, ChangeAtTheUnitsSideReachesAnOpenStrip) {
    TfrmOutputChannel strip(m_context, m_ui);
    strip.Rebind(m_unit.Get(), grp_O, srDestination, kOutput, true);
    const sim::ScriptOutcome outcome = sim::RunScriptLine(*m_sim, "set 50:1 GAIN O 3 -15");
    ASSERT_TRUE(outcome.ok) << outcome.text;
    ASSERT_TRUE(ProcessEventsUntil([&] { return strip.Gain().slider.Position() == -15; }));
    EXPECT_EQ(strip.Gain().edit.Value(), -15);
    double gain = 0;
    eOnOffToggle mute = OFF;
    OutputValues(gain, mute);
    EXPECT_EQ(gain, -15);
}

}  // namespace
}  // namespace views
