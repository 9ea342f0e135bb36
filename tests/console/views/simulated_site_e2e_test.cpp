// The simulated site as an installer tries it: values the console set are still there when it
// pulls the site again, and a change made at the unit's side reaches an open strip.

#include <gtest/gtest.h>

#include "console/views/output_channel.h"
#include "tests/console/views/connected_site_test.h"
#include "tests/sim/command_traits.h"
#include "tests/sim/site_script.h"

namespace views {
namespace {

constexpr sim::UnitAddress kMerq{3, 1};  // unit type 50, device id 1
constexpr short kOutput = 3;
constexpr platform::sync::Tick kWaitMs = 20'000;

// Every test starts connected to the simulated unit, with output 3 already current, so that no
// value still on its way from the first connection can disturb the checks.
class SimulatedSiteE2eTest : public ConnectedSiteTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Connect(kMerq, ID_QVXTykUnit));
        ASSERT_TRUE(OutputCurrent());
    }

    bool OutputCurrent() {
        const auto output = Output(*m_unit, kOutput);
        // The quality starts as unknown on each poll, so a read that fails to set it counts as not
        // current yet.
        return ProcessEventsUntil([&] {
            eQuality quality = QUALITY_UNKNOWN;
            output->get_Quality(&quality);
            return quality == QUALITY_CURRENT;
        });
    }

    // Results go out by reference because the fatal assertions need a function that returns void.
    void OutputValues(double& gain, eOnOffToggle& mute) {
        const auto output = Output(*m_unit, kOutput);
        ASSERT_EQ(output->get_Gain(&gain), S_OK);
        ASSERT_EQ(output->get_Mute(&mute), S_OK);
    }
};

TEST_F(SimulatedSiteE2eTest, GainAndMuteSetByTheConsoleComeBackWithAPullAfterReconnecting) {
    const auto output = Output(*m_unit, kOutput);
    // Taken before the values are written, so the wait below cannot be satisfied by a mute frame
    // from the time of connecting.
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(output->put_Gain(-12), S_OK);
    ASSERT_EQ(output->put_Mute(ON), S_OK);
    // The link may be dropped only once the unit has received the mute; otherwise there might be
    // nothing new to pull back.
    ASSERT_TRUE(m_sim->WaitForFrame(sim::cmd::kMute, kWaitMs, 0, from));
    // Emptied before each asynchronous call, so that the first entry afterwards belongs to that
    // call.
    m_finishes.finishes.clear();
    ASSERT_EQ(m_site->AsyncDisconnect(), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return m_sim->ConnectionCount() == 0 && !m_finishes.finishes.empty();
    }));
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
    // The values may arrive after the connection is reported open, so they are polled. The
    // document held 0 and OFF before connecting, so -12 and ON can only have come from the unit.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        OutputValues(gain, mute);
        return gain == -12 && mute == ON;
    })) << "gain "
        << gain << ", mute " << mute;
}

TEST_F(SimulatedSiteE2eTest, ChangeAtTheUnitsSideReachesAnOpenStrip) {
    TfrmOutputChannel strip(m_context, m_ui);
    strip.Rebind(m_unit.Get(), grp_O, srDestination, kOutput, true);
    // The strip is already bound at this point, so the new gain has to reach it as a change rather
    // than through its first load.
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
