// The configuration pages against the simulated unit site: writes reach the unit once, the
// unit's echoes and reports move the page, and the strips open the dialog.

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "console/processing/config/agc_config.h"
#include "console/processing/config/channel_config.h"
#include "console/processing/config/compressor_config.h"
#include "console/processing/config/delay_config.h"
#include "console/processing/config/filter_config.h"
#include "console/processing/config/gating_config.h"
#include "console/processing/config/telco_config.h"
#include "console/processing/config/telco_meters_config.h"
#include "console/shell/site_events.h"
#include "console/views/mic_channel.h"
#include "service/codec/command_numbers.h"
#include "tests/console/support/sim_site_fixture.h"
#include "tests/console/support/wheel_notch.h"
#include "tests/support/sim_units.h"

namespace processing {
namespace {

using ::test::kJyr;
using ::test::kSimWaitMs;

// The finish codes are kept in their order of arrival. Both fixtures below connect asynchronously,
// so they pump events until the list is no longer empty and then read the first code.
class FinishReceiver final : public shell::SiteEventHandler {
  public:
    void AsyncFinish(eAsyncFinish code) override { finishes.push_back(code); }

    std::vector<eAsyncFinish> finishes;
};

// The members are declared in the order of their dependence: m_events is built on the site and on
// m_finishes, so it stands last and would also be destroyed first.
class ChannelConfigE2eTest : public test::SimSiteFixture {
  protected:
    // The simulator has to run before the site connects, and the unit and the microphone are taken
    // from the site beforehand. The test body starts only once the first finish code says open and
    // the microphone's values are current.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}}));
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_unit = AddUnit(*m_site, ID_QVXQarUnit, kJyr.deviceId);
        ASSERT_EQ(m_unit->get_QVXMIC(1, m_mic.ReleaseAndGetAddressOf()), S_OK);
        // The receiver must be in place before AsyncConnect, because the wait below ends only with
        // a finish code that arrives through it.
        m_events = std::make_unique<shell::SiteEvents>(*m_site, m_finishes, m_timers);
        PointSite(*m_site);
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !m_finishes.finishes.empty(); }));
        ASSERT_EQ(m_finishes.finishes.front(), ASYNCFINISH_OPEN);
        // An open connection is not enough to start: the microphone's values must have become
        // current and the unit must report communication. Until then a page would load values that
        // are not yet the unit's, and the tests' frame counts could not be relied on.
        ASSERT_TRUE(ProcessEventsUntil([&] {
            eQuality quality = QUALITY_UNKNOWN;
            m_mic->get_Quality(&quality);
            VARIANT_BOOL unitComm = VARIANT_FALSE;
            m_unit->get_UnitComm(&unitComm);
            return quality == QUALITY_CURRENT && unitComm != VARIANT_FALSE;
        }));
    }

    // The events object goes first, while the site and the receiver it was built on are still
    // alive. gtest also runs this after a failed SetUp, when the pointer may still be empty;
    // reset() then does nothing.
    void TearDown() override { m_events.reset(); }

    // The page has no parent and belongs to the caller. Binding with PRP_ALL loads all its values,
    // in configuration mode, for a microphone of the simulated unit.
    template <typename Page>
    std::unique_ptr<Page> Open(short channel = 1) {
        auto page = std::make_unique<Page>(m_context);
        page->BindChannel(*m_unit, grp_M, channel, shell::mtConfig, PRP_ALL);
        return page;
    }

    // Counts the settings of one command that the simulator has received, the frame numbered
    // `from` included. Take `from` with NextSequence() before the action under test; frames of the
    // connection's start then stay out of the count.
    std::size_t FramesSince(std::uint16_t command, std::uint64_t from) const {
        const auto log = m_sim->ReceivedLog();
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(), [&](const sim::Received& received) {
                // A query carries the same command number as a setting, so queries are left out:
                // only writes count.
                return received.sequence >= from && received.kind == sim::Received::Kind::Frame &&
                       received.frame.command == command && !received.frame.IsQuery();
            }));
    }

    FinishReceiver m_finishes;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    com::ComPtr<IQVXMIC> m_mic;
    std::unique_ptr<shell::SiteEvents> m_events;
};

// A slider's change must give exactly one frame. The unit echoes it, and a page that took the echo
// for a user's change would send a second one, so the test first makes sure that the echo has been
// dealt with and counts only then.
TEST_F(ChannelConfigE2eTest, TargetLevelReachesTheUnitOnceAndItsEchoMovesNothing) {
    auto page = Open<TfrmAGCConfig>();
    const std::uint64_t from = m_sim->NextSequence();
    page->TargetLevel().slider.SetPosition(-5);
    const auto set = m_sim->WaitForFrame(cmd::kAgcSet, kSimWaitMs, 0, from);
    ASSERT_TRUE(set);
    // The service sends the next set only once it has taken the unit's echo as its answer.
    ASSERT_EQ(m_mic->put_Mute(ON), S_OK);
    // Searching from the sequence of the AGC frame makes this the mute that followed it. Its
    // arrival proves that the echo has been taken, so no fixed delay is needed.
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kMute, kSimWaitMs, 0, set->sequence));
    // Hands the page any notice still queued; a write caused by the echo would show up in the
    // count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->TargetLevel().edit.Value(), -5);
    short target = 0;
    ASSERT_EQ(m_mic->get_AGCTarget(&target), S_OK);
    EXPECT_EQ(target, -5);
    EXPECT_EQ(FramesSince(cmd::kAgcSet, from), 1u) << "the echo was not written back";
}

// The simulator's levels are in hundredths: -700 must read -7 on the AGC page and -1100 must read
// -11 on the gating page. When the link is lost, both displays fall to the bottoms of their
// scales, -18 and -30.
TEST_F(ChannelConfigE2eTest, LevelsGateReportsAndALostLinkReachThePages) {
    auto agc = Open<TfrmAGCConfig>();
    auto gating = Open<TfrmGatingConfig>();
    ASSERT_TRUE(m_sim->SetLevel(kJyr, grp_M, 1, MT_AGC, -700));
    ASSERT_TRUE(m_sim->SetLevel(kJyr, grp_M, 1, MT_GATED, -1100));
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return agc->ActiveGain().display.Value() == -7 && gating->PostGate().display.Value() == -11;
    }));

    sim::Frame gate;
    gate.command = cmd::kGate;
    gate.SetWord(0, 0x1);  // microphone 1 open
    ASSERT_EQ(m_sim->SendReport(kJyr, gate), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return gating->GateLamp().Active(); }));

    m_sim->CloseConnections();
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return agc->ActiveGain().display.Value() == -18 &&
               gating->PostGate().display.Value() == -30;
    }));
    // The bar is fed beside the display, so it is checked on its own: it must not stay at the last
    // level received.
    EXPECT_EQ(agc->ActiveGain().bar.Model().Level(), -18);
}

// The AGC page in a dialog too small for it: its Maximum Gain slider, focused, which the page's
// scrolling brings under a still pointer, takes no notch however the user goes on turning, and
// the unit is sent no AGC setting; once the user moves onto it, one notch sets it once.
TEST_F(ChannelConfigE2eTest, ASliderScrolledUnderAStillPointerReachesTheUnitOnlyOnceComeOnto) {
    QWidget dialog;
    auto* area = new QScrollArea(&dialog);
    TfrmAGCConfig* page = Open<TfrmAGCConfig>().release();
    // The scroll area takes ownership of the page here, which is why the unique_ptr gave it up
    // above. The area in turn belongs to the dialog.
    area->setWidget(page);
    ASSERT_TRUE(page->SettingsEnabled());
    controls::TvnMinMaxSlider& slider = page->MaxGain().slider;
    // The middle of the slider's upper edge in the page's coordinates, which scrolling does not
    // change.
    const QPoint top = slider.mapTo(page, QPoint(slider.width() / 2, 0));
    // The page's top as far as just below the slider's top in sight, small steps, and the
    // pointer just above the slider, where one notch brings the slider.
    dialog.resize(page->width() + 40, top.y() + 40);
    area->setGeometry(dialog.rect());
    // With Qt's usual three steps to a notch, the page moves 15 pixels, more than the 5 that
    // separate the pointer from the slider. One notch is thus enough to bring the slider under it.
    area->verticalScrollBar()->setSingleStep(5);
    dialog.show();
    slider.setFocus();
    // Fixed as a screen position while the page is unscrolled. Computed after scrolling, the same
    // expression would move along with the slider.
    const QPointF pointer = page->mapToGlobal(QPointF(top) - QPointF(0, 5));
    const auto sliderUnderPointer = [&] {
        return dialog.childAt(dialog.mapFromGlobal(pointer).toPoint()) == &slider;
    };
    ASSERT_FALSE(sliderUnderPointer());
    const double before = slider.Position();
    const std::uint64_t from = m_sim->NextSequence();

    // Each way of turning on starts from the same state: page at the top, pointer above the
    // slider. The slider must come under the pointer by scrolling alone and keep its position to
    // the end.
    for (const auto& way : test::WaysOfGoingOn()) {
        SCOPED_TRACE(way.name);
        area->verticalScrollBar()->setValue(0);
        test::MovePointer(pointer);
        test::TurnAsAUserDoes(dialog, pointer, way, [&] {
            EXPECT_TRUE(sliderUnderPointer()) << "the first notch brings the slider there";
        });
        EXPECT_EQ(slider.Position(), before);
    }

    area->verticalScrollBar()->setValue(0);
    test::MovePointer(pointer);
    test::TurnWheelAt(dialog, pointer, -QWheelEvent::DefaultDeltasPerStep);
    ASSERT_TRUE(sliderUnderPointer());
    // Leaving the spot and coming back ends at the same point, but now the pointer has moved of
    // the user's own doing. That is what entitles the slider to the next notch.
    test::MovePointer(pointer + QPointF(0, 40));
    test::MovePointer(pointer);
    const std::uint64_t step = m_sim->NextSequence();
    test::TurnWheelAt(dialog, pointer, -QWheelEvent::DefaultDeltasPerStep);
    EXPECT_NE(slider.Position(), before);
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kAgcSet, kSimWaitMs, 0, step)) << "one notch sets it";
    // Counted from before all the turning, not from `step`: a total of one also proves that none
    // of the earlier notches reached the unit.
    EXPECT_EQ(FramesSince(cmd::kAgcSet, from), 1u) << "no other setting reached the unit";
}

// The click on the strip's button does not return until the dialog is closed. The timer is
// therefore set beforehand; it fires in the dialog's own event loop, looks at the page and closes
// the dialog.
TEST_F(ChannelConfigE2eTest, MicrophoneStripsGateButtonOpensTheGatingPage) {
    ChannelConfigEntry entry({m_context, {}}, nullptr, [] { return shell::mtConfig; });
    m_context.entryPoints.ShowChannelConfig =
        [&entry](IQVXUnitObj& unit, eGroup group, short channel, ePropertyOrd propId) {
            entry.Show(unit, group, channel, propId);
        };
    shell::TUserInterface ui;
    views::TfrmMicChannel strip(m_context, ui);
    strip.Rebind(m_unit.Get(), grp_M, views::srSource, 1, true);
    bool gatingShown = false;
    QTimer::singleShot(0, [&] {
        TfrmChannelConfig* dialog = entry.Dialog();
        ASSERT_TRUE(dialog);
        gatingShown = dynamic_cast<TfrmGatingConfig*>(dialog->CurrentPage()) != nullptr;
        dialog->CloseButton().click();
    });
    strip.Button(QStringLiteral("btnGate")).click();
    EXPECT_TRUE(gatingShown);
    // The entry point holds a reference to the local `entry`, while the context belongs to the
    // fixture and outlives it, so the callback is taken out again.
    m_context.entryPoints.ShowChannelConfig = nullptr;
}

// A type-54 unit: its processing channels and its telephone line.
class SarnConfigE2eTest : public test::SimSiteFixture {
  protected:
    static constexpr sim::UnitAddress kSarn{13, 0};

    // The same order as in the fixture above: simulator, site and unit, events, connection. Here
    // the telephone line's quality tells that the unit's values have been loaded.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSim({{kSarn}}));
        m_site = CreateSite();
        m_unit = AddUnit(*m_site, ID_DovranceSarnUnit, kSarn.deviceId);
        ASSERT_TRUE(m_unit);
        ASSERT_EQ(m_unit->get_QVXTelcoRX(m_telco.ReleaseAndGetAddressOf()), S_OK);
        m_events = std::make_unique<shell::SiteEvents>(*m_site, m_finishes, m_timers);
        PointSite(*m_site);
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !m_finishes.finishes.empty(); }));
        ASSERT_EQ(m_finishes.finishes.front(), ASYNCFINISH_OPEN);
        ASSERT_TRUE(ProcessEventsUntil([&] {
            eQuality quality = QUALITY_UNKNOWN;
            m_telco->get_Quality(&quality);
            VARIANT_BOOL unitComm = VARIANT_FALSE;
            m_unit->get_UnitComm(&unitComm);
            return quality == QUALITY_CURRENT && unitComm != VARIANT_FALSE;
        }));
    }

    void TearDown() override { m_events.reset(); }

    // Unlike the other fixture's Open, the group is a parameter, since these tests use processing
    // channels as well as the telephone line.
    template <typename Page>
    std::unique_ptr<Page> Open(eGroup group, short channel) {
        auto page = std::make_unique<Page>(m_context);
        page->BindChannel(*m_unit, group, channel, shell::mtConfig, PRP_ALL);
        return page;
    }

    FinishReceiver m_finishes;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    com::ComPtr<IQVXTelcoRX> m_telco;
    std::unique_ptr<shell::SiteEvents> m_events;
};

// Each step takes a new starting sequence just before its action, so a frame left over from an
// earlier step cannot satisfy a later wait.
TEST_F(SarnConfigE2eTest, DelayRatioAutoAnswerAndRingerTestReachTheUnit) {
    auto delay = Open<TfrmDelayConfig>(grp_P, 1);
    // Milliseconds are chosen first, so that the 10 entered below is a delay of 10 ms, whatever
    // unit the page opened with.
    delay->UnitButton(DelayUnit::Milliseconds).click();
    std::uint64_t from = m_sim->NextSequence();
    delay->Length().SetValue(10);
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kDelay, kSimWaitMs, 0, from));

    auto compressor = Open<TfrmCompressorConfig>(grp_P, 1);
    from = m_sim->NextSequence();
    compressor->Ratio().slider.SetPosition(4);
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kCompress, kSimWaitMs, 0, from));

    auto telco = Open<TfrmTelcoConfig>(grp_TELCORX, 1);
    EXPECT_TRUE(telco->TestButton().isEnabled()) << "online in configuration mode";
    from = m_sim->NextSequence();
    telco->AutoAnswer(3).click();
    const auto rings = m_sim->WaitForFrame(cmd::kAaRings, kSimWaitMs, 0, from);
    ASSERT_TRUE(rings);
    // The search starts at the ring count's sequence: the switch must follow it. The unit then
    // knows the number of rings before it begins to answer.
    EXPECT_TRUE(m_sim->WaitForFrame(cmd::kAa, kSimWaitMs, 0, rings->sequence)) << "rings first";
    from = m_sim->NextSequence();
    telco->TestButton().click();
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kRingerTest, kSimWaitMs, 0, from));

    // The echoes leave every page as the user set it.
    QCoreApplication::processEvents();
    EXPECT_NEAR(delay->DelayMs(), 10, 1e-9);
    EXPECT_EQ(compressor->Ratio().edit.Value(), 4);
}

TEST_F(SarnConfigE2eTest, AddFilterSendsAPeqAndItsEchoMovesNothing) {
    auto page = Open<TfrmFilterConfig>(grp_P, 2);
    const std::uint64_t from = m_sim->NextSequence();
    page->AddButton().click();
    TQVX2FilterNode* node = page->Plot().GetActiveNode();
    ASSERT_TRUE(node);
    const auto frame = m_sim->WaitForFrame(cmd::kFilter, kSimWaitMs, 0, from);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->frame.Group(), grp_P);
    EXPECT_EQ(frame->frame.Channel(), 2);
    // The frame's value packs two bytes: the section's number in the high one and the filter's
    // type in the low one.
    EXPECT_EQ(frame->frame.Value() >> 8, node->NodeNumber());
    EXPECT_EQ(frame->frame.Value() & 0xFF, FT_PARAMETRICEQ);
    EXPECT_EQ(frame->frame.Word(1), 100000u) << "1000 Hz in hundredths";
    EXPECT_EQ(frame->frame.Word(2), 33u) << "0 dB above, a bandwidth of 0.33 below";

    // The unit's echo of the section leaves the page as the user set it.
    const std::uint64_t echoFrom = m_sim->NextSequence();
    QCoreApplication::processEvents();
    EXPECT_EQ(node->Type(), FT_PARAMETRICEQ);
    EXPECT_EQ(node->Frequency(), 1000);
    EXPECT_EQ(page->Frequency().Value(), 1000);
    EXPECT_EQ(page->NodesRemaining().text(), QStringLiteral("14"));
    // No frame is expected, so this wait runs for its full time before the test can pass.
    EXPECT_FALSE(m_sim->WaitForFrame(cmd::kFilter, 500, 0, echoFrom)) << "nothing written back";
}

// Each meter is given a level of its own, so two meters wired to each other's source would be
// noticed. The levels are whole once divided by 100, such as -1100 to -11, so they can be compared
// exactly.
TEST_F(SarnConfigE2eTest, TelephoneMetersShowTheUnitsLevels) {
    auto page = Open<TfrmTelcoMetersConfig>(grp_TELCORX, 1);
    using M = TfrmTelcoMetersConfig;

    struct Level {
        eGroup group;
        eMeterType kind;
        M::MeterIndex meter;
        int hundredths;
    };

    const Level levels[] = {
        {grp_TELCORX, MT_ERL, M::kTerl, -1100},
        {grp_TELCORX, MT_ERLE, M::kTerle, -1200},
        {grp_TELCORX, MT_ERL_ERLE, M::kTter, -1300},
        {grp_TELCORX, MT_INPUT, M::kRecvInput, -1400},
        {grp_TELCORX, MT_POSTGAIN, M::kRecvOutput, -1500},
        {grp_TELCOTX, MT_INPUT, M::kTransmitInput, -1600},
        {grp_TELCOTX, MT_POSTGAIN, M::kTransmitOutput, -1700},
    };
    for (const Level& level : levels) {
        ASSERT_TRUE(m_sim->SetLevel(kSarn, level.group, 1, level.kind, level.hundredths));
    }
    // The levels arrive one by one, so the wait ends only when all the meters show theirs at the
    // same time.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return std::all_of(std::begin(levels), std::end(levels), [&](const Level& level) {
            return page->Meter(level.meter).display.Value() == level.hundredths / 100.0;
        });
    }));
}

}  // namespace
}  // namespace processing
