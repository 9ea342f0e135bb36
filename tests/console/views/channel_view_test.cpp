// The channel view on real units of the service: which strip it shows for the selected
// channel, its matrix strips, the strips they open, and the microphone distance dialog.

#include "console/views/channel_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "console/shell/dll_res.h"
#include "console/shell/qvx_directories.h"
#include "console/views/distance_to_mic.h"
#include "console/views/level_channels.h"
#include "console/views/matrix_channel.h"
#include "console/views/mic_channel.h"
#include "console/views/output_channel.h"
#include "console/views/strip_placement.h"
#include "platform/log/logger.h"
#include "service/idl/preset_interfaces.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/views/legend_check.h"
#include "tests/support/screenshot.h"

namespace views {
namespace {

// The placement rules are free functions, so they are checked here on plain values, without a unit
// or a view.
TEST(StripPlacementTest, CompanionsAndOpenedStripsByGroupAndRole) {
    struct Case {
        eGroup group;
        bool hasStrip;
        int top;
        std::vector<TStripRole> companions;
    };

    // A strip at 0 leaves no room above and so gets only a source companion below. One at 283 has
    // room for a destination companion above, and grp_P and grp_F get both. The last two rows
    // still report 283, so the top alone does not tell whether a group has a strip.
    const Case cases[] = {
        {grp_O, true, 283, {srDestination}},
        {grp_M, true, 0, {srSource}},
        {grp_P, true, 283, {srDestination, srSource}},
        {grp_L, true, 0, {srSource}},
        {grp_F, true, 283, {srDestination, srSource}},
        {grp_TELCOTX, true, 283, {srDestination}},
        {grp_TELCORX, true, 0, {srSource}},
        {grp_E, false, 283, {}},
        {grp_V, false, 283, {}},
    };
    for (const Case& c : cases) {
        // All rows share the same three expectations, so the trace adds the group's number to a
        // failure.
        SCOPED_TRACE(static_cast<int>(c.group));
        EXPECT_EQ(HasStrip(c.group), c.hasStrip);
        EXPECT_EQ(PrimaryStripTop(c.group), c.top);
        EXPECT_EQ(CompanionRoles(c.group), c.companions);
    }
    // A fader at 283, 79 high: its destination companion above, its source companion below.
    EXPECT_EQ(PlacedTop(srDestination, 283, 79, 105), 178);
    // Above, the companion's own height counts: 283 - 105 = 178. Below, the strip's height counts:
    // 283 + 79 = 362, and the 105 plays no part.
    EXPECT_EQ(PlacedTop(srSource, 283, 79, 105), 362);
    EXPECT_EQ(OppositeRole(srSource), srDestination);
    EXPECT_EQ(OppositeRole(srDestination), srSource);
    // srBoth has no opposite and comes back unchanged.
    EXPECT_EQ(OppositeRole(srBoth), srBoth);
    // A strip listing sources opens sources, one listing destinations destinations.
    for (const eGroup group : {grp_M, grp_P, grp_L, grp_F, grp_TELCORX}) {
        // The first argument is the role of the matrix strip, not of the partner: a srDestination
        // strip belongs to a destination and lists sources. grp_P and grp_F pass in both loops
        // because they can stand on either side.
        EXPECT_TRUE(OpensStripFor(srDestination, group)) << group;
    }
    for (const eGroup group : {grp_O, grp_P, grp_F, grp_TELCOTX}) {
        EXPECT_TRUE(OpensStripFor(srSource, group)) << group;
    }
    EXPECT_FALSE(OpensStripFor(srSource, grp_M));
    EXPECT_FALSE(OpensStripFor(srDestination, grp_O));
    // grp_E is refused for both roles, in keeping with HasStrip, which is false for it.
    EXPECT_FALSE(OpensStripFor(srDestination, grp_E));
    EXPECT_FALSE(OpensStripFor(srSource, grp_E));
}

// Gives each test a fresh site with one unit and a view already activated on grp_M channel 1. The
// selection lives in the fixture and the view works on it through pointers, so a test can read
// back what the view stored.
class ChannelViewTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_sarn = AddUnit(*m_site, ID_DovranceSarnUnit, 0);
        ASSERT_TRUE(m_sarn);
        // Set before Activate, which needs the selection to build the first strip: the tests find
        // one without calling SelectChannel. The lambda hands out the addresses of m_group and
        // m_channel, so the view can write a new selection through them.
        m_view.SelectedUnit = [this] {
            return SelectedChannel{m_sarn.Get(), &m_group, &m_channel};
        };
        m_view.resize(660, 700);
        m_view.Activate(m_sarn.Get(), nullptr);
    }

    // Runs even when an assertion ended the test body early, so a preset transaction still open is
    // rolled back. Tests that never fetch a preset leave m_preset null and skip this.
    void TearDown() override {
        if (m_preset) {
            short mode = 0;
            if (m_preset->get_PresetMode(&mode) == S_OK && mode) {
                m_preset->RollBack();
            }
        }
    }

    // Gives null when there is no strip, when the index is past the last companion, or when the
    // companion is not a matrix strip. Tests assert the result before using it where that matters.
    TfrmMatrixChannel* Companion(std::size_t index) {
        TfrmBaseChannel* strip = m_view.Strip();
        if (!strip || strip->Companions().size() <= index) {
            return nullptr;
        }
        return dynamic_cast<TfrmMatrixChannel*>(strip->Companions()[index].data());
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_sarn;
    com::ComPtr<IQVXPreset> m_preset;
    int m_group = grp_M;
    int m_channel = 1;
    shell::TUserInterface m_ui;
    // Declared last so that it is destroyed first: its callback points at m_sarn, m_group and
    // m_channel, and it was built with m_ui.
    TfrmChannelView m_view{m_context, m_ui};
};

TEST_F(ChannelViewTest, MicrophoneStripSitsAtTheTopWithItsMatrixStripBelow) {
    auto* strip = dynamic_cast<TfrmMicChannel*>(m_view.Strip());
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->pos(), QPoint(1, 0));
    EXPECT_TRUE(strip->Primary());
    EXPECT_TRUE(strip->IsActive());
    EXPECT_EQ(strip->Role(), srSource);
    ASSERT_EQ(strip->Companions().size(), 1u);
    TfrmMatrixChannel* below = Companion(0);
    ASSERT_TRUE(below);
    EXPECT_EQ(below->Role(), srSource);
    // The microphone strip starts at 0, so its height is also the top of the companion.
    EXPECT_EQ(below->pos(), QPoint(1, strip->height()));
    EXPECT_TRUE(below->IsActive()) << "activated with its strip";
    EXPECT_FALSE(below->Primary());
    EXPECT_TRUE(below->NameEdit().isHidden());
    EXPECT_EQ(below->Grid().BoundGroup(), cGRP_M);
    test::SaveScreenshot(m_view, QStringLiteral("console-channel-view-mic"));
}

// Runs again with fonts a quarter larger: the matrix strip's grid keeps its pixels, so the
// legend's texts must keep to its square.
using ChannelViewLegendTest = ChannelViewTest;

TEST_F(ChannelViewLegendTest, MatrixStripsLegendKeepsToItsSquare) {
    m_view.show();
    // Handles the pending show and layout events, so that the legend is measured in its final
    // geometry.
    QApplication::processEvents();
    TfrmMatrixChannel* below = Companion(0);
    ASSERT_TRUE(below);
    TChannelMatrix& grid = below->Grid();
    ASSERT_TRUE(grid.ShowLegend());
    ExpectLegendKeepsTo(grid, grid.Geometry().LegendSquare());
}

TEST_F(ChannelViewTest, AnotherChannelRebindsAnotherGroupReplaces) {
    // A QPointer turns null when its object is destroyed. That separates a rebound strip from a
    // replaced one, which comparing raw addresses could not do reliably, since a new strip may
    // reuse the old address.
    const QPointer<TfrmBaseChannel> mic1 = m_view.Strip();
    const QPointer<TfrmBaseChannel> companion = mic1->Companions().front();

    m_view.SelectChannel(grp_M, 2);
    EXPECT_EQ(m_view.Strip(), mic1.data()) << "the same strip, rebound";
    EXPECT_EQ(mic1->Channel(), 2);
    EXPECT_EQ(mic1->Companions().front(), companion);
    EXPECT_EQ(Companion(0)->Grid().BoundChannel(), 2);
    EXPECT_EQ(m_channel, 2) << "kept in the unit item";

    m_view.SelectChannel(grp_O, 1);
    // Checked right after the call without running the event loop, so the old strip must be gone
    // by the time SelectChannel returns. A deletion merely posted for later would fail here.
    EXPECT_TRUE(mic1.isNull());
    EXPECT_TRUE(companion.isNull()) << "the companions go with their strip";
    auto* output = dynamic_cast<TfrmOutputChannel*>(m_view.Strip());
    ASSERT_TRUE(output);
    EXPECT_EQ(output->pos(), QPoint(1, 283));
    EXPECT_EQ(output->Role(), srDestination);
    ASSERT_TRUE(Companion(0));
    EXPECT_EQ(Companion(0)->Role(), srDestination);
    EXPECT_EQ(Companion(0)->pos(), QPoint(1, 283 - TfrmMatrixChannel::kSize.height()));

    m_view.SelectChannel(grp_F, 1);
    ASSERT_TRUE(dynamic_cast<TfrmFaderChannel*>(m_view.Strip()));
    // Companions keep the order of CompanionRoles: index 0 is the destination one above, index 1
    // the source one below.
    ASSERT_EQ(m_view.Strip()->Companions().size(), 2u);
    EXPECT_EQ(Companion(0)->Role(), srDestination);
    EXPECT_EQ(Companion(1)->Role(), srSource);
    EXPECT_EQ(Companion(1)->y(), 283 + m_view.Strip()->height());
}

// Every strip and matrix strip drawn asks the resource file only for pictures it has: a matrix
// strip has none and asks for nothing (no warning in the log at each drawing).
TEST_F(ChannelViewTest, StripsAskTheResourceFileOnlyForPicturesItHas) {
    platform::log::Log log{platform::log::Level::Warning};
    const auto capture = std::make_shared<platform::log::CaptureSink>();
    log.AddSink(capture);
    const platform::log::Logger logger{log, "dovrance-console"};
    const shell::TDLLRes res(shell::TQvxDirectories().ResourceFile(), logger);
    ASSERT_TRUE(res.IsLoaded());
    m_context.dllRes = &res;
    for (const eGroup group : {grp_M, grp_O, grp_P, grp_L, grp_F, grp_TELCOTX, grp_TELCORX}) {
        m_view.SelectChannel(group, 1);
        ASSERT_TRUE(m_view.Strip()) << group;
        ASSERT_FALSE(m_view.Strip()->Companions().empty()) << group;
        // Renders the view with its children into a pixmap, which forces the painting without a
        // window on screen.
        m_view.grab();
    }
    // The resource object is local to this test, while the context and the view live on until the
    // fixture is destroyed, so the pointer is dropped first.
    m_context.dllRes = nullptr;
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(capture->Records().empty()) << capture->Records().front().message;
}

TEST_F(ChannelViewTest, TheSelectedNodeAgainChangesNothing) {
    m_view.SelectChannel(grp_M, 1);
    TfrmBaseChannel* strip = m_view.Strip();
    // Serves as a marker: rebinding or activating the strip would make it active again, which the
    // last expectation would notice.
    strip->Deactivate();
    m_view.SelectChannel(grp_M, 1);
    EXPECT_EQ(m_view.Strip(), strip);
    EXPECT_FALSE(strip->IsActive()) << "not rebound nor activated";
}

TEST_F(ChannelViewTest, AGroupWithoutAStripLeavesTheViewEmpty) {
    m_view.SelectChannel(grp_E, 1);
    EXPECT_EQ(m_view.Strip(), nullptr);
    // The search is recursive, so it also finds a strip or companion left behind anywhere below
    // the view.
    EXPECT_TRUE(m_view.findChildren<TfrmBaseChannel*>().isEmpty());
}

TEST_F(ChannelViewTest, ModeAndDeactivationReachTheCompanions) {
    m_view.SetMode(shell::mtMacro);
    EXPECT_EQ(m_view.Strip()->Mode(), shell::mtMacro);
    EXPECT_EQ(Companion(0)->Mode(), shell::mtMacro);
    m_view.ViewDeactivated();
    EXPECT_FALSE(m_view.Strip()->IsActive());
    EXPECT_FALSE(Companion(0)->IsActive());
    // Set before the output strip exists, and different from the mode used above, so the new strip
    // can only have it from the view.
    m_view.SetMode(shell::mtConfig);
    m_view.SelectChannel(grp_O, 2);
    EXPECT_EQ(m_view.Strip()->Mode(), shell::mtConfig) << "a new strip takes the view's mode";
}

TEST_F(ChannelViewTest, OutputCrosspointBelowAMicrophoneOpensAnOutputStripBelow) {
    TfrmMatrixChannel* below = Companion(0);
    ASSERT_TRUE(below);
    const int col = below->Adapter().ColIndex(3, grp_O);
    // Confirms that the index falls in the output columns; otherwise the selection below would
    // test another kind of partner.
    ASSERT_EQ(below->Adapter().ColGroup(col), grp_O);
    below->Grid().SelectPartner(col);
    auto* opened = dynamic_cast<TfrmOutputChannel*>(below->OpenedStrip());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Channel(), 3);
    EXPECT_EQ(opened->Role(), srDestination);
    EXPECT_FALSE(opened->Primary());
    // An opened strip gets no companions of its own, so the chain ends there.
    EXPECT_TRUE(opened->Companions().empty());
    EXPECT_EQ(opened->pos(), QPoint(below->x(), below->y() + below->height()));
    EXPECT_TRUE(opened->isVisible());
    test::SaveScreenshot(m_view, QStringLiteral("console-channel-view-mic-output-opened"));

    // Another partner replaces it; rebinding the matrix strip closes it.
    const QPointer<TfrmBaseChannel> first = opened;
    below->Grid().SelectPartner(below->Adapter().ColIndex(4, grp_O));
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(below->OpenedStrip());
    EXPECT_EQ(below->OpenedStrip()->Channel(), 4);
    const QPointer<TfrmBaseChannel> second = below->OpenedStrip();
    // The matrix strip itself survives this, as the group stays the same; only the strip it had
    // opened is destroyed.
    m_view.SelectChannel(grp_M, 2);
    EXPECT_TRUE(second.isNull());
}

TEST_F(ChannelViewTest, ProcessingCrosspointAboveAnOutputOpensASourceStripAbove) {
    ASSERT_EQ(m_sarn->get_QVXPreset(1, m_preset.ReleaseAndGetAddressOf()), S_OK);
    // Opens the transaction that TearDown rolls back.
    ASSERT_EQ(m_preset->BeginTrans(), S_OK);
    m_view.SetMode(shell::mtPreset);
    m_view.SelectChannel(grp_O, 1);
    TfrmMatrixChannel* above = Companion(0);
    ASSERT_TRUE(above);
    // Under an output the partners are sources, which are the rows of the matrix; a microphone's
    // partners are columns.
    const int row = above->Adapter().RowIndex(2, grp_P);
    ASSERT_EQ(above->Adapter().RowGroup(row), grp_P);
    above->Grid().SelectPartner(row);
    auto* opened = dynamic_cast<TfrmProcessChannel*>(above->OpenedStrip());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Channel(), 2);
    EXPECT_EQ(opened->Role(), srSource);
    EXPECT_EQ(opened->pos(), QPoint(above->x(), above->y() - opened->height()));
    // isHidden looks at the widget's own state, so the check does not depend on whether its
    // parents are on screen.
    EXPECT_FALSE(opened->IncludeInPresetBox().isHidden()) << "a source in preset mode";
    EXPECT_EQ(opened->IncludeInPresetBox().text(), "In preset");
}

TEST_F(ChannelViewTest, PartnersOfNoStripOpenNothing) {
    TfrmMatrixChannel* below = Companion(0);
    ASSERT_TRUE(below);
    const int col = below->Adapter().ColIndex(1, grp_E);
    // The grid does have a column for this group, so an absent strip is due to the group and not
    // to a missing partner.
    ASSERT_GT(col, 0);
    below->OpenPartnerStrip(cGRP_EBUSAUDIO, 1);
    EXPECT_EQ(below->OpenedStrip(), nullptr);
}

TEST(DistanceToMicTest, ListsTheDistancesInUseAndReturnsTheFirstAtOnce) {
    // Entries left zeroed have a false first field and stay out of the list. The two in use show
    // as 3 and 9, so a list row is not an index into the gains: row 1 stands for gains[3].
    TMicDistanceGains gains{};
    gains[1] = {true, 21, -3};
    gains[3] = {true, 41, 5};
    const shell::TUserInterface ui;
    {
        TfrmDistanceToMic dialog(ui);
        // The dialog is on the stack, so closing it must not delete it.
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.Fill(gains);
        ASSERT_EQ(dialog.DistanceList().count(), 2);
        EXPECT_EQ(dialog.DistanceList().itemText(0), "3");
        EXPECT_EQ(dialog.DistanceList().itemText(1), "9");
        test::SaveScreenshot(dialog, QStringLiteral("console-distance-to-mic"));
    }
    // Queued before the call because ShowMicDistance blocks until the dialog closes. The timer
    // fires inside the dialog's own event loop and presses the button there.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        }
    });
    const MicDistanceChoice choice = ShowMicDistance(gains, ui);
    EXPECT_EQ(choice.result, QDialog::Accepted);
    EXPECT_EQ(choice.CoarseGain, 21);
    EXPECT_EQ(choice.FineGain, -3);

    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            auto* dialog = static_cast<TfrmDistanceToMic*>(modal);
            dialog->DistanceList().setCurrentIndex(1);
            modal->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        }
    });
    const MicDistanceChoice cancelled = ShowMicDistance(gains, ui);
    EXPECT_EQ(cancelled.result, QDialog::Rejected);
    // The gains are filled in either way, here 41 from gains[3], so a caller has to look at the
    // result before applying them.
    EXPECT_EQ(cancelled.CoarseGain, 41) << "the selected pair also when cancelled";
}

}  // namespace
}  // namespace views
