// The site driving the real connection engine against the simulated unit site over loopback:
// the site's requests reach the units and the units' answers come back as the site's events.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/sync/clock.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/objects/site.h"
#include "tests/service/objects/loopback_site.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/sim/unit_site.h"
#include "tests/support/site_pace.h"

namespace {

using Heard = sitetest::SiteSink::Heard;

// The site's clock runs at the tests' floor while the site connects, faster once connected.
class SiteEngineE2eTest : public sitetest::LoopbackSiteTest {
  protected:
    void Start(std::vector<sim::UnitSpec> units) {
        SiteOptions options;
        options.unitFactory = sitetest::FakeUnitFactory();
        options.versionText = "1.2.3.4";
        ASSERT_NO_FATAL_FAILURE(StartSite(std::move(units), std::move(options)));
        ASSERT_TRUE(m_pace.Watch(*static_cast<IQVXSite*>(m_site.Get())));
    }

    // Polls the sink's record; bounded in real time only as a guard against a hang.
    bool WaitFor(const std::function<bool(const Heard&)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done(m_sink->Get())) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    const test::SitePace m_pace{m_clock};
};

TEST_F(SiteEngineE2eTest, AsyncConnect_FindsEveryUnitAndDisconnects) {
    Start({{{2, 0}}, {{2, 5}}, {{3, 1}}});
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(WaitFor([](const Heard& h) { return h.found.size() >= 3; }));
    Heard heard = m_sink->Get();
    ASSERT_FALSE(heard.finishes.empty());
    EXPECT_EQ(heard.finishes.front(), ASYNCFINISH_OPEN);
    EXPECT_TRUE(heard.asyncErrors.empty());
    int count = 0;
    m_site->get_GetUnitCount(ID_QVXAll, &count);
    EXPECT_EQ(count, 3);
    VARIANT_BOOL connected = VARIANT_FALSE;
    m_site->get_Connected(&connected);
    EXPECT_EQ(connected, VARIANT_TRUE);

    ASSERT_EQ(m_site->AsyncDisconnect(), S_OK);
    ASSERT_TRUE(WaitFor([](const Heard& h) {
        return !h.finishes.empty() && h.finishes.back() == ASYNCFINISH_CLOSED;
    }));
    m_site->get_Connected(&connected);
    EXPECT_EQ(connected, VARIANT_FALSE);
    EXPECT_TRUE(m_sink->Get().asyncErrors.empty());
}

TEST_F(SiteEngineE2eTest, UnitDropsTheLine_SiteHearsTheLossOnce) {
    Start({{{3, 0}}});
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(WaitFor([](const Heard& h) { return !h.found.empty(); }));
    m_sim->CloseConnections();
    ASSERT_TRUE(WaitFor([](const Heard& h) { return !h.asyncErrors.empty(); }));
    // Once the engine has closed what is left of the line, every report has been made.
    ASSERT_EQ(m_site->AsyncDisconnect(), S_OK);
    ASSERT_TRUE(WaitFor([](const Heard& h) {
        return !h.finishes.empty() && h.finishes.back() == ASYNCFINISH_CLOSED;
    }));
    const Heard heard = m_sink->Get();
    ASSERT_EQ(heard.asyncErrors.size(), 1u);
    EXPECT_EQ(heard.asyncErrors[0].first, COMERR_REMOTEDISCONNECT);
    EXPECT_EQ(heard.asyncErrors[0].second, u"Remote Connection Closed");
}

// While a macro records, a gain sent through the site is taken by the recording unit's macro
// when it has one, and goes to the units as usual when it has none.
TEST_F(SiteEngineE2eTest, MacroRecordingOnAUnitWithoutTheMacro_GainReachesTheUnits) {
    Start({{{3, 0}}});
    ASSERT_EQ(m_site->AsyncConnect(), S_OK);
    ASSERT_TRUE(WaitFor([](const Heard& h) { return !h.found.empty(); }));
    com::ComPtr<IDispatch> dispatch;
    m_site->get_GetItemUnit(ID_QVXTykUnit, 0, dispatch.ReleaseAndGetAddressOf());
    auto* unit =
        static_cast<sitetest::FakeUnit*>(core::LiveObjects::FindByDispatch(dispatch.Get()));
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(m_site->put_MacroDeviceType(ID_QVXTykUnit), S_OK);
    ASSERT_EQ(m_site->put_MacroUnit(0), S_OK);
    ASSERT_EQ(m_site->put_MacroRecord(1), S_OK);
    const auto sendGain = [&](std::int16_t value) {
        std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kGain, 0);
        packet->SetAddress(3, grp_O, value);
        packet->SetDeviceType(3);
        packet->SetDeviceId(0);
        CQVXBaseObj::Guard guard(*m_site);
        return m_site->SendPacket(packet, 1);
    };

    const std::uint64_t from = m_sim->NextSequence();
    EXPECT_TRUE(sendGain(-1100));
    {
        CQVXBaseObj::Guard guard(*unit);
        EXPECT_EQ(unit->macroPackets.size(), 1u);
        unit->hasMacros = false;
    }
    EXPECT_TRUE(sendGain(-1200));
    const std::optional<sim::Received> gain = m_sim->WaitForFrame(cmd::kGain, 40'000, 0, from);
    ASSERT_TRUE(gain);
    // The first one, captured, never went out.
    EXPECT_EQ(gain->frame.Value(), -1200);
}

}  // namespace
