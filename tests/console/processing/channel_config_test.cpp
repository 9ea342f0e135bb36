// The channel configuration dialog and its pages offscreen against the real service objects:
// the arrangement of the tabs, the page base's refresh and write protocol, and the AGC/ALC,
// echo canceller, noise and gating pages.

#include "console/processing/config/channel_config.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <algorithm>

#include "console/processing/config/aec_config.h"
#include "console/processing/config/agc_config.h"
#include "console/processing/config/compressor_config.h"
#include "console/processing/config/delay_config.h"
#include "console/processing/config/gating_config.h"
#include "console/processing/config/nc_config.h"
#include "console/processing/config/page_protocol.h"
#include "console/processing/config/telco_config.h"
#include "console/processing/config/telco_meters_config.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/dll_res.h"
#include "console/shell/qvx_directories.h"
#include "platform/log/logger.h"
#include "service/idl/mixer_interfaces.h"
#include "service/idl/telco_interfaces.h"
#include "tests/console/support/recording_listener.h"
#include "tests/console/support/scale_check.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/support/screenshot.h"

namespace processing {
namespace {

using Change = test::RecordingListener::Change;

// ---- The arrangement of the tabs (pure) ----

struct ArrangementCase {
    eGroup group;
    int unitType;
    int propId;
    std::vector<ConfigTab> tabs;
    // Empty exactly when there are no tabs to choose from.
    std::optional<ConfigTab> current;
    // The size before any scaling to the screen. For a group without tabs it is QSize's default,
    // which is not a valid size.
    QSize client;
};

TEST(PageArrangementTest, TabsCurrentPageAndSizeFollowGroupTypeAndOrdinal) {
    using T = ConfigTab;
    const std::vector<T> mic = {T::AEC, T::NC, T::Filter, T::AGC, T::Gating};
    // This type of unit has neither an echo nor a noise canceller page, so the ordinals of those
    // two have no tab of their own here.
    const std::vector<T> mork = {T::Filter, T::AGC, T::Gating};
    const std::vector<T> telco = {T::NC, T::TelcoSettings, T::TelcoMeters};
    // The ordinal chooses the current tab if the group has one for it: PRP_SLVL opens AGC, for
    // instance. Otherwise the first tab is current: PRP_AEC on the unit without an echo canceller
    // gives Filter, and PRP_GAIN on the telephone line gives NC.
    const ArrangementCase cases[] = {
        {grp_M, ID_QVXQarUnit, PRP_AEC, mic, T::AEC, {818, 605}},
        {grp_M, ID_QVXQarUnit, PRP_SLVL, mic, T::AGC, {818, 605}},
        {grp_M, ID_QVXQarUnit, PRP_NCSEL, mic, T::NC, {818, 605}},
        {grp_M, ID_DovranceMorkUnit, PRP_GATESTATUS, mork, T::Gating, {818, 605}},
        {grp_M, ID_DovranceMorkUnit, PRP_FILTERPROPID, mork, T::Filter, {818, 605}},
        {grp_M, ID_DovranceMorkUnit, PRP_AEC, mork, T::Filter, {818, 605}},
        {grp_M, ID_DovranceMorkUnit, PRP_NCSEL, mork, T::Filter, {818, 605}},
        {grp_P,
         ID_QVXQarUnit,
         PRP_DELAYSELECT,
         {T::Filter, T::Delay, T::Compressor},
         T::Delay,
         {620, 633}},
        {grp_L, ID_QVXPluxUnit, PRP_AGC, {T::AGC}, T::AGC, {383, 478}},
        {grp_TELCORX, ID_DovranceSarnUnit, PRP_AUTODISCONNECT, telco, T::TelcoSettings, {550, 613}},
        {grp_TELCORX, ID_DovranceSarnUnit, PRP_GAIN, telco, T::NC, {550, 613}},
        {grp_O, ID_QVXQarUnit, PRP_GAIN, {}, std::nullopt, {}},
    };
    for (const ArrangementCase& c : cases) {
        const PageArrangement arrangement = ArrangePages(c.group, c.unitType, c.propId);
        EXPECT_EQ(arrangement.tabs, c.tabs) << c.group << " " << c.unitType << " " << c.propId;
        EXPECT_EQ(arrangement.current, c.current) << c.group << " " << c.propId;
        EXPECT_EQ(arrangement.clientSize, c.client) << c.group;
    }
    // The line input's single AGC page is marked as such and placed at the top. A microphone's
    // pages are not placed there.
    EXPECT_TRUE(ArrangePages(grp_L, ID_QVXQarUnit, 0).agcOnly);
    EXPECT_TRUE(ArrangePages(grp_L, ID_QVXQarUnit, 0).pageAtTop);
    EXPECT_FALSE(ArrangePages(grp_M, ID_QVXQarUnit, 0).pageAtTop);
}

// The group's name and the channel's number stand in only for an empty name; a channel with a name
// is shown without its number.
TEST(PageArrangementTest, CaptionFallsBackToTheGroupNameAndNumber) {
    EXPECT_EQ(ChannelConfigCaption(QString(), grp_M, 3),
              QStringLiteral("Channel Property Configuration: Mic 3"));
    EXPECT_EQ(ChannelConfigCaption(QStringLiteral("Lectern"), grp_M, 3),
              QStringLiteral("Channel Property Configuration: Lectern"));
    EXPECT_EQ(ChannelConfigCaption(QString(), grp_TELCORX, 1),
              QStringLiteral("Channel Property Configuration: Telco Rx 1"));
}

// ---- The refresh and write rules (no display) ----

TEST(PageProtocolTest, NestedUpdatingHoldsUntilTheLastReleaseAndAStrayReleaseIsIgnored) {
    PageProtocol protocol;
    // Updating is counted, not switched: two raises and one release leave 1, which is still
    // updating, and only the second release brings it to 0. Nested refreshes rely on this, or the
    // inner one would let the outer one write.
    protocol.SetUpdating(true);
    protocol.SetUpdating(true);
    protocol.SetUpdating(false);
    EXPECT_TRUE(protocol.IsUpdating());
    protocol.SetUpdating(false);
    EXPECT_FALSE(protocol.IsUpdating());
    // A stray release must not leave the counter below 0: the next refresh still counts.
    protocol.SetUpdating(false);
    protocol.SetUpdating(true);
    EXPECT_TRUE(protocol.IsUpdating()) << "one raise after a stray release is updating again";
}

// ---- Pages and dialog against the service ----

class ChannelConfigTest : public test::ServiceSiteFixture {
  protected:
    // The site is not connected here, so the unit is offline. The pages still read and write the
    // service's objects, and the meters show their resting values.
    void SetUp() override {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_qar = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_qar);
    }

    // A failure is reported with EXPECT because gtest's ASSERT macros work only in functions that
    // return void. The caller goes on with the pointer it gets.
    com::ComPtr<IQVXMIC> Mic(IQVXUnitObj& unit, short channel) {
        com::ComPtr<IQVXMIC> mic;
        EXPECT_EQ(unit.get_QVXMIC(channel, mic.ReleaseAndGetAddressOf()), S_OK);
        return mic;
    }

    // Opens a page alone, without the dialog, and leaves it to the caller. The mode matters to the
    // tests of meters and of the telephone line's test button; the others take configuration mode.
    template <typename Page>
    std::unique_ptr<Page> Open(IQVXUnitObj& unit,
                               eGroup group,
                               short channel,
                               shell::TModeType mode = shell::mtConfig) {
        auto page = std::make_unique<Page>(m_context);
        page->BindChannel(unit, group, channel, mode, PRP_ALL);
        return page;
    }

    // The ordinals the site was told of, after the queued notices have arrived.
    std::vector<ePropertyOrd> Announced(const test::RecordingListener& recorder,
                                        std::size_t atLeast) {
        // Notices arrive through the event loop, so the count is awaited and not read at once. If
        // it is not reached, a failure is recorded and the shorter list is still returned for the
        // caller's comparison.
        EXPECT_TRUE(ProcessEventsUntil([&] { return recorder.Changes().size() >= atLeast; }));
        // One more round after the expected number lets a surplus notice arrive too, so that
        // comparing the whole list finds it.
        QCoreApplication::processEvents();
        std::vector<ePropertyOrd> ordinals;
        for (const Change& change : recorder.Changes()) {
            ordinals.push_back(change.propertyOrd);
        }
        return ordinals;
    }

    // Lets every queued notice arrive; nothing may be waiting for the answer.
    static void Settle() {
        // Several rounds, so that a notice posted while another is being handled gets its turn as
        // well.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_qar;
};

// One dialog is given four channels in a row, because SetChannel has to undo the previous
// arrangement: the tabs shown, the AGC tab's caption and the size all change from one group to the
// next.
TEST_F(ChannelConfigTest, DialogShowsTheBuiltPagesOfTheGroupAndTheOrdinalsPage) {
    // An empty name makes the caption fall back to "Mic 3".
    ASSERT_EQ(Mic(*m_qar, 3)->put_Name(u""), S_OK);
    TfrmChannelConfig dialog({m_context, {}});
    dialog.SetChannel(*m_qar, grp_M, 3, PRP_AEC, shell::mtConfig);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Channel Property Configuration: Mic 3");
    std::vector<QString> shown;
    for (int i = 0; i < dialog.Pages().count(); ++i) {
        // Tabs that a group does not use are hidden, not removed. Their indexes thus stay fixed,
        // which SheetIndex relies on.
        if (dialog.Pages().isTabVisible(i)) {
            shown.push_back(dialog.Pages().tabText(i));
        }
    }
    // The filter page is expected only where the dialog has one; the order of the other tabs is
    // the same either way.
    const bool filterBuilt = TfrmChannelConfig::HasPage(ConfigTab::Filter);
    std::vector<QString> expected = {QStringLiteral("AEC"), QStringLiteral("NC")};
    if (filterBuilt) {
        expected.push_back(QStringLiteral("Filter"));
    }
    expected.push_back(QStringLiteral("AGC/ALC"));
    expected.push_back(QStringLiteral("Gating"));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(dialog.Pages().currentIndex(), TfrmChannelConfig::SheetIndex(ConfigTab::AEC));
    EXPECT_TRUE(dynamic_cast<TfrmAECConfig*>(dialog.CurrentPage()));
    EXPECT_EQ(m_context.CurrentHelpContext, 4);
    EXPECT_EQ(dialog.size(), QSize(818, 605));

    // A line input: one page captioned "AGC" on a narrow dialog.
    const auto plux = AddUnit(*m_site, ID_QVXPluxUnit, 1);
    dialog.SetChannel(*plux, grp_L, 2, PRP_AGC, shell::mtConfig);
    EXPECT_EQ(dialog.Pages().tabText(TfrmChannelConfig::SheetIndex(ConfigTab::AGC)),
              QStringLiteral("AGC"));
    EXPECT_TRUE(dynamic_cast<TfrmAGCConfig*>(dialog.CurrentPage()));
    EXPECT_EQ(dialog.size(), QSize(383, 478));

    // Back on a microphone the tab has its full caption again.
    dialog.SetChannel(*m_qar, grp_M, 1, PRP_AGC, shell::mtConfig);
    EXPECT_EQ(dialog.Pages().tabText(TfrmChannelConfig::SheetIndex(ConfigTab::AGC)),
              QStringLiteral("AGC/ALC"));

    // A group without pages: nothing but "Close".
    dialog.SetChannel(*m_qar, grp_O, 1, PRP_GAIN, shell::mtConfig);
    EXPECT_EQ(dialog.CurrentPage(), nullptr);
    // The dialog has not been shown, so isVisible() would be false for every child. isVisibleTo()
    // tells whether the tabs would appear with the dialog.
    EXPECT_FALSE(dialog.Pages().isVisibleTo(&dialog));
    EXPECT_EQ(dialog.CloseButton().text(), QStringLiteral("Close"));
}

// Only the current tab has a page. Leaving it must delete the page and switch off its meters in
// the service, and coming back must build a new page that loads the values afresh.
TEST_F(ChannelConfigTest, LeavingATabDeletesItsPageAndStopsItsMetersComingBackReloads) {
    TfrmChannelConfig dialog({m_context, {}});
    dialog.SetChannel(*m_qar, grp_M, 2, PRP_AGC, shell::mtConfig);
    auto* agc = dynamic_cast<TfrmAGCConfig*>(dialog.CurrentPage());
    ASSERT_TRUE(agc);
    // A reference of its own keeps the meter object alive after its page is gone, so its status
    // can still be read.
    const com::ComPtr<IQVXMeter> meter(agc->ActiveGain().Object());
    ASSERT_TRUE(meter);
    eOnOffToggle status = OFF;
    ASSERT_EQ(meter->get_Status(&status), S_OK);
    EXPECT_EQ(status, ON);
    // The QPointer turns null when the widget is destroyed. No events are processed between the
    // change of tab and the check, so the deletion must happen within the change itself.
    QPointer<QWidget> left(agc);

    dialog.Pages().setCurrentIndex(TfrmChannelConfig::SheetIndex(ConfigTab::Gating));
    EXPECT_TRUE(left.isNull()) << "the page of the tab left is deleted";
    ASSERT_EQ(meter->get_Status(&status), S_OK);
    EXPECT_EQ(status, OFF);
    EXPECT_EQ(m_context.CurrentHelpContext, 31);

    // Changed while the tab was away: the new page reads it.
    const auto mic = Mic(*m_qar, 2);
    // No notice is fired for this change, so the 7 can reach the display only through the new
    // page's loading.
    ASSERT_EQ(mic->put_AGCGain(7), S_OK);
    dialog.Pages().setCurrentIndex(TfrmChannelConfig::SheetIndex(ConfigTab::AGC));
    // The old pointer refers to the deleted page and has to be fetched again.
    agc = dynamic_cast<TfrmAGCConfig*>(dialog.CurrentPage());
    ASSERT_TRUE(agc);
    EXPECT_EQ(agc->MaxGain().edit.Value(), 7);
}

// Values are put into the service without a notice and then announced selectively. This shows
// which controls a page reloads for an ordinal, and that a reload does not count as a user's
// change.
TEST_F(ChannelConfigTest, RefreshesAnnounceNothingAndAnUnshownOrdinalChangesNothing) {
    const auto mic = Mic(*m_qar, 1);
    ASSERT_EQ(mic->put_AGCTarget(-12), S_OK);
    ASSERT_EQ(mic->put_AGCAttack(2000), S_OK);
    auto page = Open<TfrmAGCConfig>(*m_qar, grp_M, 1);
    // Recording begins after the seeding and the page's opening, so the list holds only what
    // follows.
    test::RecordingListener recorder(*m_site);

    // Another client changes two values but announces only one: ordinal 0 reloads both.
    ASSERT_EQ(mic->put_AGCTarget(5), S_OK);
    ASSERT_EQ(mic->put_AGCThreshold(-33), S_OK);
    ASSERT_EQ(mic->FireDataChanged(PRP_AGCTHRESHOLD), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->Threshold().edit.Value() == -33; }));
    EXPECT_EQ(page->TargetLevel().edit.Value(), -12) << "only the announced ordinal";
    ASSERT_EQ(mic->FireDataChanged(PRP_ALL), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->TargetLevel().edit.Value() == 5; }));
    // An ordinal the page does not show.
    ASSERT_EQ(mic->put_AGCAttack(3000), S_OK);
    ASSERT_EQ(mic->FireDataChanged(PRP_GAIN), S_OK);
    // The page is expected to do nothing, so there is no condition to wait for; the notices are
    // simply let through.
    Settle();
    EXPECT_EQ(page->ResponseTime().edit.Value(), 2000);
    // The test itself fired three notices. A fourth would mean that a refreshed control had
    // written its value back.
    const std::vector<ePropertyOrd> told = Announced(recorder, 3);
    EXPECT_EQ(told, (std::vector<ePropertyOrd>{PRP_AGCTHRESHOLD, PRP_ALL, PRP_GAIN}))
        << "the page's refreshes announced nothing";
}

// If the unmatched release took the counter to -1, the next refresh would raise it only to 0. The
// page would then take its own refresh for a user's change and write the value back, which would
// show as a second PRP_AGCGAIN.
TEST_F(ChannelConfigTest, AStrayUpdatingReleaseLetsNoLaterRefreshWrite) {
    const auto mic = Mic(*m_qar, 1);
    auto page = Open<TfrmAGCConfig>(*m_qar, grp_M, 1);
    page->SetUpdating(false);  // unmatched
    test::RecordingListener recorder(*m_site);
    ASSERT_EQ(mic->put_AGCGain(12), S_OK);
    ASSERT_EQ(mic->FireDataChanged(PRP_AGCGAIN), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->MaxGain().edit.Value() == 12; }));
    Settle();
    EXPECT_EQ(Announced(recorder, 1), std::vector<ePropertyOrd>{PRP_AGCGAIN})
        << "the refresh wrote nothing back";
}

// ---- AGC/ALC ----

TEST_F(ChannelConfigTest, AgcModesWriteTheFlagSwitchedOffFirstAndGreyTheSettings) {
    const auto mic = Mic(*m_qar, 4);
    // Both flags are on at the start, a state that the three buttons cannot produce. The page has
    // to settle on one of them and shows AGC.
    ASSERT_EQ(mic->put_AGC(ON), S_OK);
    ASSERT_EQ(mic->put_SLVL(ON), S_OK);
    auto page = Open<TfrmAGCConfig>(*m_qar, grp_M, 4);
    EXPECT_TRUE(page->AgcButton().isChecked()) << "AGC wins over ALC";
    EXPECT_TRUE(page->SettingsEnabled());

    struct Case {
        QRadioButton* button;
        eOnOffToggle agc;
        eOnOffToggle slvl;
        std::vector<ePropertyOrd> announced;
        bool settings;
    };

    // The cases build on one another: each click starts from the flags the previous one left. Both
    // flags are announced each time, PRP_SLVL first for ALC and PRP_AGC first for the other two.
    // Only ALC greys the settings; with both flags off they can still be edited.
    const Case cases[] = {
        {&page->AlcButton(), OFF, ON, {PRP_SLVL, PRP_AGC}, false},
        {&page->OffButton(), OFF, OFF, {PRP_AGC, PRP_SLVL}, true},
        {&page->AgcButton(), ON, OFF, {PRP_AGC, PRP_SLVL}, true},
    };
    for (const Case& c : cases) {
        // A new recorder for each click, so its list holds that click's notices alone.
        test::RecordingListener recorder(*m_site);
        c.button->click();
        eOnOffToggle agc = OFF;
        eOnOffToggle slvl = OFF;
        ASSERT_EQ(mic->get_AGC(&agc), S_OK);
        ASSERT_EQ(mic->get_SLVL(&slvl), S_OK);
        EXPECT_EQ(agc, c.agc) << c.button->text().toStdString();
        EXPECT_EQ(slvl, c.slvl) << c.button->text().toStdString();
        EXPECT_EQ(Announced(recorder, 2), c.announced) << c.button->text().toStdString();
        EXPECT_EQ(page->SettingsEnabled(), c.settings) << c.button->text().toStdString();
    }
}

// The response time moves in steps of 10: 1234 becomes 1230 in the slider, the edit and the
// service alike, and gives a single notice.
TEST_F(ChannelConfigTest, AgcSlidersRoundToTheirStepAndTheEditWrites) {
    const auto mic = Mic(*m_qar, 1);
    auto page = Open<TfrmAGCConfig>(*m_qar, grp_M, 1);
    test::RecordingListener recorder(*m_site);
    page->ResponseTime().slider.SetPosition(1234);
    EXPECT_EQ(page->ResponseTime().slider.Position(), 1230);
    EXPECT_EQ(page->ResponseTime().edit.Value(), 1230);
    LONG attack = 0;
    ASSERT_EQ(mic->get_AGCAttack(&attack), S_OK);
    EXPECT_EQ(attack, 1230);
    EXPECT_EQ(Announced(recorder, 1), std::vector<ePropertyOrd>{PRP_AGCATTACK});

    // Another client's maximum gain moves only its pair, and nothing is written back.
    test::RecordingListener second(*m_site);
    const double target = page->TargetLevel().edit.Value();
    ASSERT_EQ(mic->put_AGCGain(9), S_OK);
    ASSERT_EQ(mic->FireDataChanged(PRP_AGCGAIN), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->MaxGain().slider.Position() == 9; }));
    EXPECT_EQ(page->MaxGain().edit.Value(), 9);
    EXPECT_EQ(page->TargetLevel().edit.Value(), target);
    Settle();
    EXPECT_EQ(Announced(second, 1), std::vector<ePropertyOrd>{PRP_AGCGAIN});
}

// A line input has a single check box in place of the three mode buttons, and its page must write
// to the line input's object. Two types of unit are tried, since both have line inputs.
TEST_F(ChannelConfigTest, LineInputPagesShowOnlyEnableAgcAndWriteTheLineInput) {
    const auto plux = AddUnit(*m_site, ID_QVXPluxUnit, 1);

    struct Case {
        IQVXUnitObj* unit;
        short channel;
    };

    for (const Case& c : {Case{m_qar.Get(), 9}, Case{plux.Get(), 2}}) {
        com::ComPtr<IQVXInput> line;
        ASSERT_EQ(c.unit->get_QVXInput(c.channel, line.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(line);
        auto page = Open<TfrmAGCConfig>(*c.unit, grp_L, c.channel);
        // isVisible() is true only for a widget whose parents are shown too, so the page has to be
        // shown before the check.
        page->show();
        EXPECT_TRUE(page->EnableBox().isVisible());
        EXPECT_FALSE(page->AgcButton().isVisible());
        test::RecordingListener recorder(*m_site);
        page->EnableBox().click();
        eOnOffToggle agc = OFF;
        ASSERT_EQ(line->get_AGC(&agc), S_OK);
        // The click toggles whatever state the line input had, so the service is compared with the
        // box and not with a fixed value.
        EXPECT_EQ(agc == ON, page->EnableBox().isChecked());
        // The threshold is a whole number: -21.4 is rounded to -21.
        page->Threshold().slider.SetPosition(-21.4);
        short threshold = 0;
        ASSERT_EQ(line->get_AGCThreshold(&threshold), S_OK);
        EXPECT_EQ(threshold, -21);
        EXPECT_EQ(Announced(recorder, 2), (std::vector<ePropertyOrd>{PRP_AGC, PRP_AGCTHRESHOLD}));
    }
}

// The display alone cannot tell the two modes apart, as it rests at -18 offline in both. The
// status of the meter object shows the difference: it is switched on only in configuration mode.
TEST_F(ChannelConfigTest, ActiveGainRestsAtItsBottomOfflineOrOutsideConfiguration) {
    for (const shell::TModeType mode : {shell::mtConfig, shell::mtPreset}) {
        auto page = Open<TfrmAGCConfig>(*m_qar, grp_M, 1, mode);
        EXPECT_EQ(page->ActiveGain().display.Value(), -18) << mode;
        eOnOffToggle status = ON;
        ASSERT_EQ(page->ActiveGain().Object()->get_Status(&status), S_OK);
        EXPECT_EQ(status, mode == shell::mtConfig ? ON : OFF)
            << "meters run only when opened in configuration mode";
    }
}

// ---- Echo canceller ----

TEST_F(ChannelConfigTest, EchoPreGainScaleIsReplacedWhole) {
    const auto mic = Mic(*m_qar, 1);
    auto page = Open<TfrmAECConfig>(*m_qar, grp_M, 1);
    // Sets the coarse gain as another client would, with a write and a notice, and returns the
    // bar's minimum, maximum and level.
    const auto scaleAfter = [&](eCoarseGain coarse) {
        EXPECT_EQ(mic->put_CoarseGain(coarse), S_OK);
        EXPECT_EQ(mic->FireDataChanged(PRP_COARSEGAIN), S_OK);
        // The condition is never met, so this just runs the event loop until the short timeout.
        // There is no single value to wait for, since the whole scale is what is being examined.
        ProcessEventsUntil([&] { return false; }, 50);
        const auto& bar = page->Meter(TfrmAECConfig::kPreGain).bar.Model();
        return std::tuple(bar.LevelMin(), bar.LevelMax(), bar.Level());
    };
    EXPECT_EQ(scaleAfter(COARSEGAIN_0), std::tuple(-30.0, 20.0, -30.0));
    // Both ends move down by the coarse gain: -30 - 56 = -86 and 20 - 56 = -36. The new maximum
    // lies below the old minimum, so ends changed one at a time could pass through a scale turned
    // upside down. The level follows to the new bottom.
    EXPECT_EQ(scaleAfter(COARSEGAIN_56), std::tuple(-86.0, -36.0, -86.0));
}

TEST_F(ChannelConfigTest, EchoReferenceCaptionFollowsARenameAtOnce) {
    const auto mic = Mic(*m_qar, 2);
    // Makes output 3 the microphone's reference, so the button's caption is that output's name.
    // The page must therefore react to notices of an object other than its own microphone.
    ASSERT_EQ(mic->PAAdaptiveRef(3, grp_O), S_OK);
    auto page = Open<TfrmAECConfig>(*m_qar, grp_M, 2);
    const auto output = Output(*m_qar, 3);
    ASSERT_EQ(output->put_Name(u"Lectern"), S_OK);
    ASSERT_EQ(output->FireDataChanged(PRP_NAME), S_OK);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return page->ReferenceButton().text() == QStringLiteral("Lectern"); }));
}

TEST_F(ChannelConfigTest, EchoNlpRefreshOnlySelectsAndTheUsersChoiceIsAnnounced) {
    const auto mic = Mic(*m_qar, 1);
    auto page = Open<TfrmAECConfig>(*m_qar, grp_M, 1);
    // The recorder runs through both halves of the test: first one notice, from the other client's
    // change alone, then a second one from the user's click.
    test::RecordingListener recorder(*m_site);
    ASSERT_EQ(mic->put_NLP(NLP_AGGRESSIVE), S_OK);
    ASSERT_EQ(mic->FireDataChanged(PRP_NLP), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->NlpButton(3).isChecked(); }));
    Settle();
    EXPECT_EQ(Announced(recorder, 1), std::vector<ePropertyOrd>{PRP_NLP}) << "nothing written";

    page->NlpButton(2).click();
    eNLPType nlp = NLP_OFF;
    ASSERT_EQ(mic->get_NLP(&nlp), S_OK);
    EXPECT_EQ(nlp, NLP_MEDIUM);
    EXPECT_EQ(Announced(recorder, 2), (std::vector<ePropertyOrd>{PRP_NLP, PRP_NLP}));
}

// The bottoms differ: the two single meters rest at -30, the total at -50.
TEST_F(ChannelConfigTest, EchoMetersRestAtTheirBottomsOffline) {
    auto page = Open<TfrmAECConfig>(*m_qar, grp_M, 1);
    EXPECT_EQ(page->Meter(TfrmAECConfig::kErl).display.Value(), -30);
    EXPECT_EQ(page->Meter(TfrmAECConfig::kErle).display.Value(), -30);
    EXPECT_EQ(page->Meter(TfrmAECConfig::kTotal).display.Value(), -50);
}

TEST_F(ChannelConfigTest, EchoReferenceButtonShowsViewThreeAndClosesTheDialog) {
    std::vector<int> shownViews;
    // The second member is the callback through which a page asks for another view; here it only
    // records the number.
    TfrmChannelConfig dialog({m_context, [&](int view) { shownViews.push_back(view); }});
    dialog.SetChannel(*m_qar, grp_M, 1, PRP_AEC, shell::mtConfig);
    // The dialog is shown first, or finding it invisible at the end would prove nothing.
    dialog.show();
    auto* page = dynamic_cast<TfrmAECConfig*>(dialog.CurrentPage());
    ASSERT_TRUE(page);
    page->ReferenceButton().click();
    EXPECT_EQ(shownViews, std::vector<int>{3});
    EXPECT_FALSE(dialog.isVisible());
}

// ---- Noise canceller ----

TEST_F(ChannelConfigTest, NoisePageWritesTheMicrophoneOrTheTelephoneLine) {
    const auto sarn = AddUnit(*m_site, ID_DovranceSarnUnit, 2);
    com::ComPtr<IQVXTelcoRX> telco;
    ASSERT_EQ(sarn->get_QVXTelcoRX(telco.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(telco);
    const auto mic = Mic(*m_qar, 2);

    // The two readers hide which object is behind the page, the microphone or the telephone line.
    // The loop can then check both with the same steps.
    struct Case {
        IQVXUnitObj* unit;
        eGroup group;
        std::function<eOnOffToggle()> sel;
        std::function<short()> depth;
    };

    const Case cases[] = {
        {m_qar.Get(),
         grp_M,
         [&] {
             eOnOffToggle v = OFF;
             mic->get_NCSel(&v);
             return v;
         },
         [&] {
             short v = 0;
             mic->get_NC(&v);
             return v;
         }},
        {sarn.Get(),
         grp_TELCORX,
         [&] {
             eOnOffToggle v = OFF;
             telco->get_NCSel(&v);
             return v;
         },
         [&] {
             short v = 0;
             telco->get_NC(&v);
             return v;
         }},
    };
    for (const Case& c : cases) {
        auto page = Open<TfrmNCConfig>(*c.unit, c.group, c.group == grp_M ? 2 : 1);
        // The click inverts the present state, so that state is read first and the service's value
        // is compared with its opposite.
        const bool was = page->EnableBox().isChecked();
        page->EnableBox().click();
        EXPECT_EQ(c.sel() == ON, !was) << c.group;
        EXPECT_TRUE(page->Depth().edit.isEnabled()) << "off leaves the depth editable";
        // Rounded to a whole number: 11.4 is written as 11.
        page->Depth().slider.SetPosition(11.4);
        EXPECT_EQ(c.depth(), 11) << c.group;
    }
    // Another client's depth moves only the depth.
    auto page = Open<TfrmNCConfig>(*m_qar, grp_M, 2);
    // Both the switch and the depth change in the service, but only the depth is announced. The
    // box must keep its old state although the service now holds the opposite.
    const bool enabled = page->EnableBox().isChecked();
    ASSERT_EQ(mic->put_NCSel(enabled ? OFF : ON), S_OK);
    ASSERT_EQ(mic->put_NC(8), S_OK);
    ASSERT_EQ(mic->FireDataChanged(PRP_NC), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->Depth().edit.Value() == 8; }));
    EXPECT_EQ(page->EnableBox().isChecked(), enabled);
}

// ---- Gating ----

TEST_F(ChannelConfigTest, ManualOnLeavesTheGroupsManualModeFirstEachAnnounced) {
    const auto mic = Mic(*m_qar, 1);
    short mixer = 0;
    // The microphone's mixer number selects its gating group, so the group whose mode is set here
    // is the one the page has to change.
    ASSERT_EQ(mic->get_MixerSelect(&mixer), S_OK);
    com::ComPtr<IQVXGatingGroup> group;
    ASSERT_EQ(m_qar->get_QVXGatingGroup(mixer, group.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(group);
    // With the group in this mode, neither the automatic nor the manual settings of the microphone
    // can be edited.
    ASSERT_EQ(group->put_Mode(1), S_OK);
    auto page = Open<TfrmGatingConfig>(*m_qar, grp_M, 1);
    EXPECT_FALSE(page->AutoSettingsEnabled());
    EXPECT_FALSE(page->ManualSettingsEnabled());

    test::RecordingListener recorder(*m_site);
    page->ModeButton(2).click();
    // Starts at the value that would be wrong, so a read that changed nothing could not pass for
    // success. The microphone's mode below starts at AM_AUTO for the same reason.
    LONG groupMode = 1;
    ASSERT_EQ(group->get_Mode(&groupMode), S_OK);
    EXPECT_EQ(groupMode, 0);
    eAutoManual mode = AM_AUTO;
    ASSERT_EQ(mic->get_GatingMode(&mode), S_OK);
    EXPECT_EQ(mode, AM_ON);
    const std::vector<ePropertyOrd> told = Announced(recorder, 2);
    // Both notices carry the same ordinal; only their groups tell them apart. The size is asserted
    // here before the two entries are read.
    ASSERT_EQ(told, (std::vector<ePropertyOrd>{PRP_GATINGMODE, PRP_GATINGMODE}));
    const std::vector<Change> changes = recorder.Changes();
    EXPECT_EQ(changes[0].group, grp_G) << "the group's mode first";
    EXPECT_EQ(changes[1].group, grp_M);
    EXPECT_TRUE(page->ManualSettingsEnabled());
    EXPECT_FALSE(page->AutoSettingsEnabled());
}

TEST_F(ChannelConfigTest, GatingWritesRoundAndTheGroupButtonsFollowNoneOnItsEcho) {
    const auto mic = Mic(*m_qar, 3);
    auto page = Open<TfrmGatingConfig>(*m_qar, grp_M, 3);
    // The hold time is kept in tenths: 0.34 is written as 0.3.
    page->HoldTime().SetValue(0.34);
    double hold = 0;
    ASSERT_EQ(mic->get_HoldTime(&hold), S_OK);
    EXPECT_DOUBLE_EQ(hold, 0.3);

    page->NoneBox().click();
    eOnOffToggle none = OFF;
    ASSERT_EQ(mic->get_GateOverride(&none), S_OK);
    EXPECT_EQ(none, ON);
    // The group buttons are greyed when the notice of the change comes back to the page, not by
    // the click itself, hence the wait.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !page->GroupButton(1).isEnabled(); }));
    for (int tag = 1; tag <= 8; ++tag) {
        EXPECT_FALSE(page->GroupButton(tag).isEnabled()) << tag;
    }
}

TEST_F(ChannelConfigTest, GatingReferenceLabelLampAndFilters) {
    const auto mork = AddUnit(*m_site, ID_DovranceMorkUnit, 3);
    auto morkPage = Open<TfrmGatingConfig>(*mork, grp_M, 1);
    EXPECT_EQ(morkPage->ReferenceLabel().text(), QStringLiteral("PA Adapt Reference"));
    auto page = Open<TfrmGatingConfig>(*m_qar, grp_M, 1, shell::mtPreset);
    EXPECT_FALSE(page->GateLamp().Active());
    // Twelve own ordinals, the gate status, six reference names, one quality filter.
    IQVXListener* listener = page->Listener().Listener();
    ASSERT_TRUE(listener);
    short dataFilters = 0;
    short qualityFilters = 0;
    ASSERT_EQ(listener->get_NumDataFilters(&dataFilters), S_OK);
    ASSERT_EQ(listener->get_NumQualityFilters(&qualityFilters), S_OK);
    // 12 + 1 + 6 = 19. An ordinal added to the page's listener, or taken from it, changes this
    // number.
    EXPECT_EQ(dataFilters, 19);
    EXPECT_EQ(qualityFilters, 1);
}

// On a screen narrower than an output's dialog, the dialog arranged anew for each channel stays
// within the screen as its first show kept it (its contents scroll), and takes a smaller size
// again whole.
TEST_F(ChannelConfigTest, DialogArrangedAgainStaysWithinItsScreen) {
    const auto plux = AddUnit(*m_site, ID_QVXPluxUnit, 1);
    TfrmChannelConfig dialog({m_context, {}});
    dialog.SetChannel(*plux, grp_L, 2, PRP_AGC, shell::mtConfig);
    dialog.show();
    QCoreApplication::processEvents();
    // Measured after the first show, since the room depends on the screen that the dialog has been
    // placed on.
    const QSize room = test::ClientRoom(dialog);

    struct Arrangement {
        IQVXUnitObj* unit;
        eGroup group;
        short channel;
        // The size at the design's scale; the loop converts it to the dialog's own scale before
        // comparing.
        QSize design;
    };

    // Largest, small, medium, largest again, all on the same dialog: it has to shrink after being
    // cut to the screen and be cut anew when it grows.
    const Arrangement arrangements[] = {
        {m_qar.Get(), grp_O, 1, {964, 667}},
        {plux.Get(), grp_L, 2, {383, 478}},
        {m_qar.Get(), grp_M, 1, {818, 605}},
        {m_qar.Get(), grp_O, 1, {964, 667}},
    };
    // Where the largest dialog fits, nothing would scroll and the checks would have nothing to
    // show.
    if (room.width() >= controls::FormScaling::ForWidget(dialog, QSize(964, 667)).width()) {
        GTEST_SKIP() << "the screen holds the output's dialog (the tests' own screen does not)";
    }
    for (const Arrangement& arranged : arrangements) {
        dialog.SetChannel(
            *arranged.unit, arranged.group, arranged.channel, PRP_ALL, shell::mtConfig);
        QCoreApplication::processEvents();
        const QSize design = controls::FormScaling::ForWidget(dialog, arranged.design);
        // The window itself may be smaller than the design, while the contents below keep the full
        // design size and scroll inside it.
        EXPECT_EQ(dialog.size(), test::ScrolledWindowSize(dialog, design)) << arranged.group;
        // The dialog's contents, or the scrolled contents that hold them, keep their size.
        EXPECT_EQ(dialog.CloseButton().parentWidget()->size(), design) << arranged.group;
    }
}

TEST_F(ChannelConfigTest, EntryPointRunsOneModalDialogAndDeletesItOnClose) {
    QWidget mainWindow;
    ChannelConfigEntry entry({m_context, {}}, &mainWindow, [] { return shell::mtConfig; });
    QPointer<TfrmChannelConfig> seen;
    // Show runs the dialog's own event loop and returns only after it closes. The checks are
    // queued beforehand and run inside that loop; the click on Close ends it.
    QTimer::singleShot(0, [&] {
        seen = entry.Dialog();
        ASSERT_TRUE(seen);
        EXPECT_TRUE(seen->isModal());
        EXPECT_TRUE(dynamic_cast<TfrmGatingConfig*>(seen->CurrentPage()));
        seen->CloseButton().click();
    });
    entry.Show(*m_qar, grp_M, 1, PRP_GATESTATUS);
    // The dialog may outlive the return of Show for a moment, so its deletion is awaited through
    // the QPointer.
    ASSERT_TRUE(ProcessEventsUntil([&] { return seen.isNull(); }));
    EXPECT_EQ(entry.Dialog(), nullptr);
}

// ---- Compressor ----

TEST(TransferCurveTest, CompressesAboveTheThresholdByTheRatio) {
    struct Case {
        double gain, threshold, ratio, x, y;
    };

    // Up to the threshold the output is the input plus the gain: -30 + 3 = -27. Above it, the
    // excess is divided by the ratio: an input of 0 is 20 over -20, so the output is -17 + 20 / 4
    // = -12, and an input of 20 gives -17 + 40 / 4 = -7.
    const Case cases[] = {
        {3, -20, 4, -30, -27},
        {3, -20, 4, -20, -17},
        {3, -20, 4, 0, -12},
        {3, -20, 4, 20, -7},
        {5, -10, 1, 15, 20},  // ratio 1: a straight line
        {5, -10, 1, -40, -35},
    };
    for (const Case& c : cases) {
        const std::vector<QPointF> curve = TransferCurve(c.gain, c.threshold, c.ratio);
        // Whole steps from -40 to 20 make 61 points. The inputs looked up below are whole as well,
        // so comparing them exactly is sound.
        ASSERT_EQ(curve.size(), 61u);
        const auto at = std::find_if(
            curve.begin(), curve.end(), [&](const QPointF& p) { return p.x() == c.x; });
        ASSERT_NE(at, curve.end());
        EXPECT_DOUBLE_EQ(at->y(), c.y)
            << c.gain << " " << c.threshold << " " << c.ratio << " " << c.x;
    }
}

class CompressorConfigTest : public ChannelConfigTest {
  protected:
    // The base's SetUp comes first, because it creates the unit that the block is taken from. The
    // tests open their pages on channel 2, the same one as this block.
    void SetUp() override {
        ChannelConfigTest::SetUp();
        ASSERT_EQ(m_qar->get_QVXProcBlock(2, m_block.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(m_block);
    }

    com::ComPtr<IQVXProcBlock> m_block;
};

TEST_F(CompressorConfigTest, TypedGainRoundsToTheHalfEvenAndIsWritten) {
    auto page = Open<TfrmCompressorConfig>(*m_qar, grp_P, 2);
    // The step is 0.5, so the typed value counts in halves: 3.3 is 6.6 halves, rounded to 7, which
    // is 3.5. A tie goes to the even count: 3.25 is 6.5 halves and goes down to 6, 3.75 is 7.5 and
    // goes up to 8.
    const std::pair<double, double> cases[] = {{3.3, 3.5}, {3.2, 3.0}, {3.25, 3.0}, {3.75, 4.0}};
    for (const auto& [typed, written] : cases) {
        page->Gain().edit.SetValue(typed);
        double gain = -1;
        ASSERT_EQ(m_block->get_CompGain(&gain), S_OK);
        EXPECT_EQ(gain, written) << typed;
        // The edit must show the rounded value and not keep what was typed.
        EXPECT_EQ(page->Gain().edit.Value(), written) << typed;
    }
}

TEST_F(CompressorConfigTest, EveryPairShowsTheUnitsValueOverItsWholeRange) {
    // 0 is where a fresh slider rests: the edit must show it all the same.
    ASSERT_EQ(m_block->put_Threshold(0), S_OK);
    auto page = Open<TfrmCompressorConfig>(*m_qar, grp_P, 2);
    EXPECT_EQ(page->Threshold().edit.Value(), 0);
    EXPECT_EQ(page->Threshold().slider.Position(), 0);
    page->Release().slider.SetPosition(1500);
    short release = 0;
    ASSERT_EQ(m_block->get_Release(&release), S_OK);
    EXPECT_EQ(release, 1500);
    // Below the range: the slider stops at 100, and the edit shows that value.
    page->Release().slider.SetPosition(50);
    EXPECT_EQ(page->Release().edit.Value(), 100) << "the slider stops at its minimum";
}

TEST_F(CompressorConfigTest, AttackAndReleaseNeverRedrawTheCurve) {
    auto page = Open<TfrmCompressorConfig>(*m_qar, grp_P, 2);
    // The curve counts its draws, so comparing the counter shows whether a redraw took place. Only
    // gain, threshold and ratio shape the curve.
    const int draws = page->Curve().Draws();
    page->Attack().slider.SetPosition(12.34);
    double attack = 0;
    ASSERT_EQ(m_block->get_Attack(&attack), S_OK);
    // The attack is kept in tenths: 12.34 is written as 12.3.
    EXPECT_DOUBLE_EQ(attack, 12.3);
    ASSERT_EQ(m_block->put_Release(700), S_OK);
    ASSERT_EQ(m_block->FireDataChanged(PRP_RELEASE), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->Release().edit.Value() == 700; }));
    EXPECT_EQ(page->Curve().Draws(), draws);
    // A threshold, on the other hand, redraws it.
    page->Threshold().slider.SetPosition(-20);
    EXPECT_GT(page->Curve().Draws(), draws);
}

TEST_F(CompressorConfigTest, GroupButtonsWriteTheirTagAndAnUnknownGroupSelectsNone) {
    auto page = Open<TfrmCompressorConfig>(*m_qar, grp_P, 2);
    short group = -1;
    page->GroupButton(3).click();
    ASSERT_EQ(m_block->get_CompGroup(&group), S_OK);
    EXPECT_EQ(group, 3);
    // Leaves group 0 selected, which the check below needs: its wait looks for this very button to
    // become unselected.
    page->GroupButton(0).click();
    ASSERT_EQ(m_block->get_CompGroup(&group), S_OK);
    EXPECT_EQ(group, 0);
    // The service may refuse a group that no button stands for. The page can be tested with such a
    // value only if it was accepted.
    if (m_block->put_CompGroup(7) == S_OK) {
        ASSERT_EQ(m_block->FireDataChanged(PRP_COMPGROUP), S_OK);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !page->GroupButton(0).isChecked(); }));
        for (int tag = 0; tag <= 4; ++tag) {
            EXPECT_FALSE(page->GroupButton(tag).isChecked()) << tag;
        }
    }
}

// The fit check sees no overlap where a caption runs up to the next button's circle; a person
// reads "Group 1Group 2".
TEST_F(CompressorConfigTest, GroupButtonsCaptionsStandClearOfTheNextButton) {
    auto page = Open<TfrmCompressorConfig>(*m_qar, grp_P, 2);
    page->show();
    QCoreApplication::processEvents();
    constexpr int kClearPixels = 4;
    for (int tag = 0; tag < 4; ++tag) {
        const QRadioButton& button = page->GroupButton(tag);
        QStyleOptionButton option;
        // Gives the option the button's own state, rectangle and font, so the style answers for
        // this button as it would be painted.
        option.initFrom(&button);
        option.text = button.text();
        const QRect contents =
            button.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &button);
        // Where the text ends: the button's place in the box, plus the start of the contents after
        // the circle, plus the text's width. The buttons share one parent, so the result can be
        // compared with the next button's x.
        const int captionEnd =
            button.x() + contents.left() + button.fontMetrics().horizontalAdvance(button.text());
        EXPECT_LE(captionEnd + kClearPixels, page->GroupButton(tag + 1).x())
            << button.text().toStdString();
        EXPECT_EQ(button.y(), page->GroupButton(tag + 1).y());
    }
    // The last button has no neighbour; the inner edge of the box limits it instead.
    const QWidget& box = *page->GroupButton(4).parentWidget();
    EXPECT_LE(page->GroupButton(4).geometry().right(), box.contentsRect().right());
}

// The boxes of the four lying pairs stand in one column, their sliders and edits in line under
// one another; no box, nor the curve, covers another.
TEST_F(CompressorConfigTest, ThePairsStandInOneColumnAndNoBoxCoversAnother) {
    auto page = Open<TfrmCompressorConfig>(*m_qar, grp_P, 2);
    page->show();
    QCoreApplication::processEvents();
    const SliderEditPair& first = page->Threshold();
    // The threshold's box is the measure for the other three. Each slider lies directly in its
    // group box, which the cast below depends on.
    const QRect column = first.slider.parentWidget()->geometry();
    for (const SliderEditPair* pair : {&page->Ratio(), &page->Attack(), &page->Release()}) {
        const auto& box = *static_cast<const QGroupBox*>(pair->slider.parentWidget());
        const std::string title = box.title().toStdString();
        EXPECT_EQ(box.x(), column.x()) << title;
        EXPECT_EQ(box.width(), column.width()) << title;
        // Positions are relative to each pair's own box. They line up on the page only because the
        // boxes were found to share the same x.
        EXPECT_EQ(pair->slider.x(), first.slider.x()) << title;
        EXPECT_EQ(pair->edit.geometry(), first.edit.geometry()) << title;
    }
    QList<QWidget*> parts;
    // Direct children only: the geometry of a nested box is relative to another parent and cannot
    // be compared with these.
    for (QGroupBox* box : page->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        parts.push_back(box);
    }
    parts.push_back(&page->Curve());
    const auto name = [](const QWidget* part) {
        const auto* box = qobject_cast<const QGroupBox*>(part);
        return box ? box->title().toStdString() : std::string("the curve");
    };
    // Starting j behind i compares each pair of parts once and no part with itself.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        for (qsizetype j = i + 1; j < parts.size(); ++j) {
            EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                << name(parts[i]) << " and " << name(parts[j]);
        }
    }
}

// The resting values differ: the input meter lies at its bottom, -30, while the compression reads
// 0 for no reduction. Both modes give the same reading offline.
TEST_F(CompressorConfigTest, MetersOfflineShowNoInputAndNoReduction) {
    for (const shell::TModeType mode : {shell::mtConfig, shell::mtMacro}) {
        auto page = Open<TfrmCompressorConfig>(*m_qar, grp_P, 2, mode);
        EXPECT_EQ(page->Input().display.Value(), -30) << mode;
        EXPECT_EQ(page->Compression().display.Value(), 0) << mode;
    }
}

// ---- Delay ----

TEST(DelayUnitsTest, ConversionsAtAnAirTemperature) {
    const double celsius = FahrenheitToCelsius(70);
    EXPECT_NEAR(celsius, 21.111, 0.001);
    // The conversions below follow from this speed: in 10 ms sound travels 3.447 m, which is
    // 11.308 feet or 135.70 inches.
    EXPECT_NEAR(SpeedOfSound(celsius), 344.67, 0.01);
    EXPECT_NEAR(FromMilliseconds(10, DelayUnit::Feet, celsius), 11.308, 0.0005);
    EXPECT_NEAR(FromMilliseconds(10, DelayUnit::Metres, celsius), 3.447, 0.0005);
    EXPECT_NEAR(FromMilliseconds(10, DelayUnit::Inches, celsius), 135.70, 0.005);
    EXPECT_DOUBLE_EQ(FromMilliseconds(10, DelayUnit::Milliseconds, celsius), 10);
    // The fine step of 0.35 inch in every unit at 20 degrees.
    EXPECT_NEAR(ConvertDelay(0.35, DelayUnit::Inches, DelayUnit::Feet, 20), 0.029, 0.0005);
    EXPECT_NEAR(ConvertDelay(0.35, DelayUnit::Inches, DelayUnit::Milliseconds, 20), 0.026, 0.0005);
    for (const DelayUnit unit : {DelayUnit::Feet, DelayUnit::Inches, DelayUnit::Metres}) {
        // To a length and back at the same temperature must return the delay; different
        // temperatures on the two ways would not.
        EXPECT_NEAR(ToMilliseconds(FromMilliseconds(123.45, unit, 5), unit, 5), 123.45, 1e-9);
    }
    EXPECT_DOUBLE_EQ(CelsiusToFahrenheit(FahrenheitToCelsius(70)), 70);
    // With two decimals, values that differ by 0.01 still count as the same, while a difference of
    // 0.011 does not.
    EXPECT_TRUE(SameValue(1.0, 1.01, 2));
    EXPECT_FALSE(SameValue(1.0, 1.011, 2));
}

class DelayConfigTest : public ChannelConfigTest {
  protected:
    void SetUp() override {
        ChannelConfigTest::SetUp();
        ASSERT_EQ(m_qar->get_QVXProcBlock(1, m_block.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(m_block);
        // The temperature is held in degrees Fahrenheit. With it, the unit and the delay are set
        // before a page opens, so the expected lengths below can be worked out from 70 degrees and
        // 10 ms.
        ASSERT_EQ(m_block->put_Temperature(70), S_OK);
        ASSERT_EQ(m_block->put_DelayUnits(DLY_MILLISECONDS), S_OK);
        ASSERT_EQ(m_block->put_Delay(10), S_OK);
    }

    // Reads the delay from the service and not from the page, so a test sees what was really
    // written. A failed read is reported and would give -1.
    double Delay() const {
        double delay = -1;
        EXPECT_EQ(m_block->get_Delay(&delay), S_OK);
        return delay;
    }

    com::ComPtr<IQVXProcBlock> m_block;
};

TEST_F(DelayConfigTest, DistanceUnitsShowTheDelayAsALength) {
    auto page = Open<TfrmDelayConfig>(*m_qar, grp_P, 1);
    // The number is padded to seven characters, so 10.00 has two spaces before it and 400.00 has
    // one.
    EXPECT_EQ(page->CalculatedDelay().text(), QStringLiteral("  10.00 ms"));
    page->UnitButton(DelayUnit::Feet).click();
    EXPECT_NEAR(page->Length().Value(), 11.308, 0.0005);
    eDelayUnits units = DLY_MILLISECONDS;
    ASSERT_EQ(m_block->get_DelayUnits(&units), S_OK);
    EXPECT_EQ(units, DLY_FEET);
    page->UnitButton(DelayUnit::Metres).click();
    EXPECT_NEAR(page->Length().Value(), 3.447, 0.0005);
    // A change of unit converts the length shown. The tolerance is wider than elsewhere to leave
    // room for the rounding of lengths.
    EXPECT_NEAR(Delay(), 10, 0.01) << "the delay stays";
}

TEST_F(DelayConfigTest, CelsiusShowsTheSameTemperatureAndWritesNothingNew) {
    auto page = Open<TfrmDelayConfig>(*m_qar, grp_P, 1);
    page->CelsiusButton().click();
    // Only the beginning is compared: 70 degrees Fahrenheit are 21.11 Celsius. The service goes on
    // holding Fahrenheit, so the change of scale must leave its 70 as it was.
    EXPECT_TRUE(page->Temperature().text().startsWith(QStringLiteral("21.1")))
        << page->Temperature().text().toStdString();
    double fahrenheit = 0;
    ASSERT_EQ(m_block->get_Temperature(&fahrenheit), S_OK);
    EXPECT_NEAR(fahrenheit, 70, 1e-9);
    EXPECT_NEAR(Delay(), 10, 1e-9);
}

TEST_F(DelayConfigTest, ATemperatureKeepsTheLengthInFeetAndTheDelayInMilliseconds) {
    auto page = Open<TfrmDelayConfig>(*m_qar, grp_P, 1);
    // In milliseconds the delay is what the user has entered, so another temperature leaves it
    // alone. In feet the length is what counts: it stays and the delay is worked out again,
    // shorter as the air gets warmer.
    page->Temperature().SetValue(90);
    EXPECT_NEAR(Delay(), 10, 1e-9) << "milliseconds keep the delay";
    EXPECT_NEAR(page->Length().Value(), 10, 1e-9);

    page->UnitButton(DelayUnit::Feet).click();
    const double feet = page->Length().Value();
    page->Temperature().SetValue(100);
    EXPECT_NEAR(page->Length().Value(), feet, 1e-9);
    EXPECT_LT(Delay(), 10) << "sound is faster in warmer air";
}

TEST_F(DelayConfigTest, DelaysBeyondTheChannelsCapAreNotTaken) {
    auto page = Open<TfrmDelayConfig>(*m_qar, grp_P, 1);
    page->Length().SetValue(240);
    EXPECT_NEAR(Delay(), 240, 1e-9);
    ASSERT_EQ(m_block->put_DelayUnits(DLY_FEET), S_OK);
    ASSERT_EQ(m_block->FireDataChanged(PRP_DELAYUNITS), S_OK);
    // The page is expected to ignore the notice of the units, so there is nothing to wait for.
    Settle();
    EXPECT_TRUE(page->UnitButton(DelayUnit::Milliseconds).isChecked()) << "127 changes nothing";
    EXPECT_EQ(page->MaxDelayMs(), 250);

    // A type-55 unit's channel takes up to 500 ms, set elsewhere or typed.
    const auto mork = AddUnit(*m_site, ID_DovranceMorkUnit, 4);
    com::ComPtr<IQVXProcBlock> block;
    ASSERT_EQ(mork->get_QVXProcBlock(1, block.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(block->put_DelayUnits(DLY_MILLISECONDS), S_OK);
    auto morkPage = Open<TfrmDelayConfig>(*mork, grp_P, 1);
    EXPECT_EQ(morkPage->MaxDelayMs(), 500);
    // Above the 250 ms that limit the other type of unit, so showing it proves that the page takes
    // its limit from its own channel.
    ASSERT_EQ(block->put_Delay(400), S_OK);
    ASSERT_EQ(block->FireDataChanged(PRP_DELAY), S_OK);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return morkPage->CalculatedDelay().text() == QStringLiteral(" 400.00 ms"); }));
    morkPage->Length().SetValue(450);
    double delay = 0;
    ASSERT_EQ(block->get_Delay(&delay), S_OK);
    EXPECT_NEAR(delay, 450, 1e-9);
}

TEST_F(DelayConfigTest, OnlyTheSwitchIsAnnounced) {
    auto page = Open<TfrmDelayConfig>(*m_qar, grp_P, 1);
    test::RecordingListener recorder(*m_site);
    // Neither the length nor the unit is announced when written. Only the click on the switch may
    // appear in the list, although all three changes reach the service.
    page->Length().SetValue(20);
    page->UnitButton(DelayUnit::Feet).click();
    page->EnableBox().click();
    EXPECT_EQ(Announced(recorder, 1), std::vector<ePropertyOrd>{PRP_DELAYSELECT});
    eOnOffToggle on = OFF;
    ASSERT_EQ(m_block->get_DelaySelect(&on), S_OK);
    EXPECT_EQ(on == ON, page->EnableBox().isChecked());
}

// ---- Telephone settings and meters ----

class TelcoConfigTest : public ChannelConfigTest {
  protected:
    // Adds a second unit beside the base's, because the telephone line is taken from this type.
    // Like the first, it stays offline.
    void SetUp() override {
        ChannelConfigTest::SetUp();
        m_sarn = AddUnit(*m_site, ID_DovranceSarnUnit, 2);
        ASSERT_TRUE(m_sarn);
        ASSERT_EQ(m_sarn->get_QVXTelcoRX(m_telco.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(m_telco);
    }

    com::ComPtr<IQVXUnitObj> m_sarn;
    com::ComPtr<IQVXTelcoRX> m_telco;
};

TEST_F(TelcoConfigTest, AutoAnswerWritesTheRingsThenTheSwitchAndDisabledKeepsTheRings) {
    auto page = Open<TfrmTelcoConfig>(*m_sarn, grp_TELCORX, 1);
    test::RecordingListener recorder(*m_site);
    // The number is the count of rings; 0 is the button for no automatic answer.
    page->AutoAnswer(3).click();
    short rings = 0;
    std::int32_t answer = 0;
    ASSERT_EQ(m_telco->get_AutoAnswerRings(&rings), S_OK);
    ASSERT_EQ(m_telco->get_AutoAnswer(&answer), S_OK);
    EXPECT_EQ(rings, 3);
    EXPECT_EQ(answer, 1);
    // The notices name the switch before the count. Do not take this for the order of the settings
    // sent to a connected unit, where the count goes first.
    EXPECT_EQ(Announced(recorder, 2),
              (std::vector<ePropertyOrd>{PRP_AUTOANSWER, PRP_AUTOANSWERRINGS}));

    page->AutoAnswer(0).click();
    ASSERT_EQ(m_telco->get_AutoAnswerRings(&rings), S_OK);
    ASSERT_EQ(m_telco->get_AutoAnswer(&answer), S_OK);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(rings, 3) << "only the switch is written";

    // Auto answer switched on elsewhere shows the kept count, whichever ordinal is announced.
    for (const ePropertyOrd announced : {PRP_AUTOANSWER, PRP_AUTOANSWERRINGS}) {
        // Switching off first gives each pass a known start, with button 0 selected. Switching on
        // again must then select button 3 from the count the service has kept, even if the notice
        // names just one of the two values.
        ASSERT_EQ(m_telco->put_AutoAnswer(0), S_OK);
        ASSERT_EQ(m_telco->FireDataChanged(announced), S_OK);
        ASSERT_TRUE(ProcessEventsUntil([&] { return page->AutoAnswer(0).isChecked(); }));
        ASSERT_EQ(m_telco->put_AutoAnswer(1), S_OK);
        ASSERT_EQ(m_telco->FireDataChanged(announced), S_OK);
        ASSERT_TRUE(ProcessEventsUntil([&] { return page->AutoAnswer(3).isChecked(); }))
            << announced;
    }
}

TEST_F(TelcoConfigTest, SlidersRoundToTheirStepsAndWrite) {
    auto page = Open<TfrmTelcoConfig>(*m_sarn, grp_TELCORX, 1);
    // The hook flash moves in steps of 10, so 1234 becomes 1230. The ringer's level moves in steps
    // of 0.5, so 2.3 becomes 2.5.
    page->HookFlash().slider.SetPosition(1234);
    page->RingerLevel().slider.SetPosition(2.3);
    short hook = 0;
    double ringer = 0;
    ASSERT_EQ(m_telco->get_HookLength(&hook), S_OK);
    ASSERT_EQ(m_telco->get_RingerLevel(&ringer), S_OK);
    EXPECT_EQ(hook, 1230);
    EXPECT_EQ(ringer, 2.5);
    EXPECT_EQ(page->HookFlash().edit.Value(), 1230);
}

// The button needs both a connected unit and configuration mode. No unit is connected here, so it
// stays disabled in either mode.
TEST_F(TelcoConfigTest, TestIsDisabledOfflineAndOutsideConfiguration) {
    for (const shell::TModeType mode : {shell::mtConfig, shell::mtPreset}) {
        auto page = Open<TfrmTelcoConfig>(*m_sarn, grp_TELCORX, 1, mode);
        EXPECT_FALSE(page->TestButton().isEnabled()) << mode;
    }
}

TEST_F(TelcoConfigTest, MetersRestAtTheirBottomsOfflineAndStopWithTheirTab) {
    TfrmChannelConfig dialog({m_context, {}});
    dialog.SetChannel(*m_sarn, grp_TELCORX, 1, PRP_GAIN, shell::mtConfig);
    // The meters' tab has to be chosen by hand: PRP_GAIN opens the telephone line's first tab, NC.
    dialog.Pages().setCurrentIndex(TfrmChannelConfig::SheetIndex(ConfigTab::TelcoMeters));
    auto* page = dynamic_cast<TfrmTelcoMetersConfig*>(dialog.CurrentPage());
    ASSERT_TRUE(page);
    std::vector<com::ComPtr<IQVXMeter>> meters;
    for (int i = 0; i < 7; ++i) {
        views::StripMeter& meter = page->Meter(static_cast<TfrmTelcoMetersConfig::MeterIndex>(i));
        // The total rests at -50, the other six at -30.
        EXPECT_EQ(meter.display.Value(), i == TfrmTelcoMetersConfig::kTter ? -50 : -30) << i;
        ASSERT_TRUE(meter.Object()) << i;
        eOnOffToggle status = OFF;
        ASSERT_EQ(meter.Object()->get_Status(&status), S_OK);
        EXPECT_EQ(status, ON) << i;
        // Holds a reference to each meter, because the page that owns the displays is deleted with
        // the change of tab below.
        meters.emplace_back(meter.Object());
    }
    dialog.Pages().setCurrentIndex(TfrmChannelConfig::SheetIndex(ConfigTab::NC));
    for (std::size_t i = 0; i < meters.size(); ++i) {
        eOnOffToggle status = ON;
        ASSERT_EQ(meters[i]->get_Status(&status), S_OK);
        EXPECT_EQ(status, OFF) << i;
    }
}

// The shipped resource file, the context's while this lives.
struct ResourceFile {
    // The members are built in the order of their declaration: the logger needs the log, and the
    // resources need the logger. Only when the file has been read is the context pointed at it.
    explicit ResourceFile(shell::ConsoleContext& into)
        : context(into), resources(shell::TQvxDirectories().ResourceFile(), logger) {
        context.dllRes = &resources;
    }

    // Clears the context's pointer before the members are destroyed, so that it does not refer to
    // resources that are gone. The context must outlive this object.
    ~ResourceFile() { context.dllRes = nullptr; }

    // The context points at this object's own member. A copy would clear that pointer at its end
    // while the first object was still in use.
    ResourceFile(const ResourceFile&) = delete;
    ResourceFile& operator=(const ResourceFile&) = delete;

    shell::ConsoleContext& context;
    platform::log::Log log;
    platform::log::Logger logger{log, "test"};
    shell::TDLLRes resources;
};

// The echo canceller's and the telephone meters' signal flows, from the resource file, on the
// pages' free room.
TEST_F(ChannelConfigTest, FlowPicturesComeFromTheResourceFile) {
    // Declared before the dialogs, so it is destroyed after them and the pictures' source is there
    // for as long as a page is.
    const ResourceFile loaded(m_context);
    const shell::TDLLRes& resources = loaded.resources;
    ASSERT_TRUE(resources.IsLoaded());
    const auto sarn = AddUnit(*m_site, ID_DovranceSarnUnit, 2);

    struct Case {
        IQVXUnitObj* unit;
        eGroup group;
        ePropertyOrd propId;
        // Set only where the ordinal does not lead to the page wanted; otherwise the dialog's
        // first choice is used.
        std::optional<ConfigTab> tab;
        const char* picture;
        int resId;
    };

    const Case cases[] = {
        {m_qar.Get(), grp_M, PRP_AEC, std::nullopt, "imgAECFlow", 268},
        {sarn.Get(), grp_TELCORX, PRP_NCSEL, ConfigTab::TelcoMeters, "imgMeterFlow", 275},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        TfrmChannelConfig dialog({m_context, {}});
        dialog.SetChannel(*c.unit, c.group, 1, c.propId, shell::mtConfig);
        if (c.tab) {
            dialog.Pages().setCurrentIndex(TfrmChannelConfig::SheetIndex(*c.tab));
        }
        QWidget* page = dialog.CurrentPage();
        ASSERT_TRUE(page);
        const auto* picture = page->findChild<QLabel*>(QLatin1String(c.picture));
        ASSERT_TRUE(picture);
        const QPixmap expected = resources.LoadBitmap(c.resId);
        ASSERT_FALSE(expected.isNull());
        // QPixmap cannot be compared, so both are turned into images, which are compared by their
        // contents.
        EXPECT_EQ(picture->pixmap().toImage(), expected.toImage());
        EXPECT_EQ(picture->size(), expected.size());
        EXPECT_TRUE(page->rect().contains(picture->geometry()));
        // The picture is a direct child of the page, so only its siblings share its coordinates.
        // None of them may reach into it.
        for (const QWidget* other : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(other == picture || !other->geometry().intersects(picture->geometry()))
                << other->metaObject()->className();
        }
    }
}

// Opens a dialog for each page, and one without a page, checks the meters' scales and saves a
// picture for a person to look at. The resource file is loaded so that the signal flows are in the
// pictures.
TEST_F(ChannelConfigTest, EveryPageInItsDialog) {
    const ResourceFile loaded(m_context);
    const auto sarn = AddUnit(*m_site, ID_DovranceSarnUnit, 2);

    struct Shot {
        IQVXUnitObj* unit;
        eGroup group;
        ePropertyOrd propId;
        const char* name;
        // A tab no ordinal opens, chosen after the dialog has opened.
        std::optional<ConfigTab> tab = std::nullopt;
    };

    const Shot shots[] = {
        {m_qar.Get(), grp_M, PRP_AEC, "channel-config-aec"},
        {m_qar.Get(), grp_M, PRP_NCSEL, "channel-config-nc"},
        {m_qar.Get(), grp_M, PRP_FILTERPROPID, "channel-config-filter"},
        {m_qar.Get(), grp_M, PRP_AGC, "channel-config-agc"},
        {m_qar.Get(), grp_M, PRP_GATESTATUS, "channel-config-gating"},
        {m_qar.Get(), grp_L, PRP_AGC, "channel-config-line"},
        {sarn.Get(), grp_TELCORX, PRP_NCSEL, "channel-config-telco"},
        {sarn.Get(), grp_TELCORX, PRP_AUTOANSWER, "channel-config-telco-settings"},
        {sarn.Get(), grp_TELCORX, PRP_NCSEL, "channel-config-telco-meters", ConfigTab::TelcoMeters},
        {m_qar.Get(), grp_P, PRP_FILTERPROPID, "channel-config-processing-filter"},
        {m_qar.Get(), grp_P, PRP_COMPSELECT, "channel-config-compressor"},
        {m_qar.Get(), grp_P, PRP_DELAYSELECT, "channel-config-delay"},
        {m_qar.Get(), grp_O, PRP_GAIN, "channel-config-empty"},
    };
    for (const Shot& shot : shots) {
        TfrmChannelConfig dialog({m_context, {}});
        // The line input is channel 9, the one the line input test uses on this unit; the other
        // groups take their first channel.
        dialog.SetChannel(
            *shot.unit, shot.group, shot.group == grp_L ? 9 : 1, shot.propId, shell::mtConfig);
        if (shot.tab) {
            dialog.Pages().setCurrentIndex(TfrmChannelConfig::SheetIndex(*shot.tab));
        }
        // The dialog is shown and its events are handled before the scales are checked, so the
        // layout is final by then.
        dialog.show();
        QCoreApplication::processEvents();
        // The output group has no pages, so only there may the current page be missing.
        EXPECT_TRUE(shot.group == grp_O || dialog.CurrentPage()) << shot.name;
        // Every meter on the page shows its scale's numbers whole.
        EXPECT_EQ(test::HiddenScaleNumbers(dialog), std::vector<std::string>()) << shot.name;
        test::SaveScreenshot(dialog, QString::fromLatin1(shot.name));
    }
}

}  // namespace
}  // namespace processing
