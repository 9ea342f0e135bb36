// The one-channel grid offscreen over a table of its own: partners of a destination and of a
// source, clicks, partner buttons, arrows and the level keys.

#include "console/views/channel_matrix.h"

#include <gtest/gtest.h>

#include <QTest>

#include "console/views/table_matrix_source.h"
#include "tests/console/support/console_fixture.h"
#include "tests/support/screenshot.h"

namespace views {
namespace {

// Drives a one-channel routing grid with simulated mouse and key events and reads the effects from
// the table source behind it. Bound to a destination, the grid lists the sources as partners;
// bound to a source, it lists destinations. Tests call Bind first and then click at points that
// the helpers take from the grid's current geometry. Routing changes land in the table, while
// partner choices arrive through a callback and are collected in m_chosen.
class ChannelMatrixTest : public test::ConsoleFixture {
  protected:
    // Tests address sources by their position in the first list, not by channel number: "CD" is
    // channel 9 but partner 3, and "Bus 6" is partner 4.
    ChannelMatrixTest()
        : m_source(
              {{1, grp_M, "Lectern"}, {2, grp_M, "Choir"}, {9, grp_L, "CD"}, {6, grp_E, "Bus 6"}},
              {{1, grp_O, "Hall"},
               {2, grp_O, "Stage"},
               {3, grp_O, "Foyer"},
               {1, grp_V, "Ref 1"},
               {2, grp_V, "Ref 2"},
               {3, grp_V, "Ref 3"},
               {4, grp_V, "Ref 4"}},
              2,
              4) {
        m_grid.OnSelectionChanged = [this](TcgChannels group, int channel) {
            m_chosen.push_back({group, channel});
        };
    }

    void Bind(bool destination, TcgChannels group, int channel) {
        m_grid.BindChannel(destination, group, channel);
        m_grid.SetLabelPosition(destination ? lpTop : lpBottom);
        m_grid.SetMatrixAdapter(&m_source);
        // Rebuild follows once channel, label position and adapter are set, since it needs all
        // three.
        m_grid.Rebuild();
        m_grid.show();
    }

    void ClickCell(int partner) {
        QTest::mouseClick(
            &m_grid, Qt::LeftButton, {}, m_grid.Geometry().CellRect(partner).center());
    }

    void ClickButton(int partner) {
        QTest::mouseClick(
            &m_grid, Qt::LeftButton, {}, m_grid.Geometry().ButtonRect(partner).center());
    }

    // Declared before the grid, which is given a pointer to it, so the source outlives the grid.
    TableMatrixSource m_source;
    TChannelMatrix m_grid{m_prompter, m_timers, nullptr};
    std::vector<std::pair<TcgChannels, int>> m_chosen;
};

TEST_F(ChannelMatrixTest, OutputListsEveryRowAndRoutesOnTheSecondClick) {
    Bind(true, cGRP_O, 3);
    EXPECT_EQ(m_grid.PartnerCount(), 4);
    // A crosspoint is written destination first, source second; microphone 2 against output 1 in
    // the next test gives {1, 2}.
    EXPECT_EQ(m_grid.CrosspointOf(3), (MatrixCell{3, 3}));
    ClickCell(3);
    EXPECT_EQ(m_grid.CurrentPartner(), 3);
    EXPECT_EQ(m_source.Status(3, 3), MTRX_DISABLED) << "the first click frames it";
    ClickCell(3);
    EXPECT_EQ(m_source.Status(3, 3), MTRX_ENABLED);
    ClickCell(2);
    ClickCell(2);
    EXPECT_EQ(m_source.Status(3, 2), MTRX_GATED) << "a microphone is routed gated";
    EXPECT_EQ(m_grid.OwnName(), " Foyer");
}

TEST_F(ChannelMatrixTest, MicrophoneListsTheVisibleColumnsAndItsOwnName) {
    Bind(false, cGRP_M, 2);
    // Of the seven destinations only the three outputs count; the four of grp_V are left out.
    EXPECT_EQ(m_grid.PartnerCount(), 3) << "virtual references hidden";
    EXPECT_EQ(m_grid.CrosspointOf(1), (MatrixCell{1, 2}));
    EXPECT_EQ(m_grid.OwnName(), " Choir");
    EXPECT_EQ(m_grid.Geometry().OwnNameRect().top(), m_grid.Geometry().CellRow().top());
}

TEST_F(ChannelMatrixTest, PartnerButtonsReportSelectablePartnersOnce) {
    m_source.SetCell(3, 3, MTRX_INVALID);
    Bind(true, cGRP_O, 3);
    const QPoint bus = m_grid.Geometry().ButtonRect(4).center();
    QTest::mouseMove(&m_grid, bus);
    EXPECT_EQ(m_grid.cursor().shape(), Qt::ForbiddenCursor);
    ClickButton(4);
    ClickButton(3);
    EXPECT_TRUE(m_chosen.empty()) << "an expansion-bus partner and an invalid crosspoint";
    ClickButton(2);
    // The second click on the partner already chosen must not report again, so m_chosen keeps one
    // entry.
    ClickButton(2);
    EXPECT_EQ(m_chosen, (std::vector<std::pair<TcgChannels, int>>{{cGRP_M, 2}}));
    EXPECT_EQ(m_grid.ChosenPartner(), 2);
    // A selection made from code, here clearing it with 0, changes the state without calling the
    // callback.
    m_grid.SelectPartner(0);
    EXPECT_EQ(m_grid.ChosenPartner(), 0);
    EXPECT_EQ(m_chosen.size(), 1u);
}

TEST_F(ChannelMatrixTest, NarrowGridScrollsByOneCellWithItsArrows) {
    Bind(true, cGRP_O, 1);
    // At 80 + 3 * 16 = 128 pixels the grid is narrow and has room for one partner, so the arrows
    // come into use.
    m_grid.resize(80 + 3 * 16, m_grid.height());
    // This is a copy from before the scrolling: it still serves to find the arrows, but the
    // changed arrow state has to be read from a fresh Geometry().
    const ChannelMatrixGeometry g = m_grid.Geometry();
    ASSERT_TRUE(g.Narrow());
    EXPECT_EQ(g.VisiblePartners(), 1);
    EXPECT_FALSE(g.LeftArrowActive());
    EXPECT_TRUE(g.RightArrowActive());
    QTest::mouseClick(&m_grid, Qt::LeftButton, {}, g.RightArrow().center());
    EXPECT_EQ(m_grid.XOffset(), -16);
    EXPECT_TRUE(m_grid.Geometry().LeftArrowActive());
    QTest::mouseClick(&m_grid, Qt::LeftButton, {}, g.LeftArrow().center());
    EXPECT_EQ(m_grid.XOffset(), 0);
    test::SaveScreenshot(m_grid, "console-channel-matrix-narrow");

    m_grid.SetLabelSize(40);
    EXPECT_EQ(m_grid.LabelSize(), 40);
}

TEST_F(ChannelMatrixTest, NumericPadStepsTheFramedCrosspoint) {
    Bind(true, cGRP_O, 1);
    // One step up from 11.8 must land exactly on 12, and only in the framed crosspoint: source 1
    // stays at 0.
    m_source.SetCell(1, 3, MTRX_ENABLED, 11.8);
    ClickCell(3);
    QTest::keyClick(&m_grid, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(m_source.Level(1, 3), 12);
    EXPECT_EQ(m_source.Level(1, 1), 0);
    QTest::keyClick(&m_grid, Qt::Key_Left);
    EXPECT_EQ(m_grid.CurrentPartner(), 2);
    // Space routes the framed crosspoint at once. Left has moved the frame to partner 2, a
    // microphone, hence the gated status.
    QTest::keyClick(&m_grid, Qt::Key_Space);
    EXPECT_EQ(m_source.Status(1, 2), MTRX_GATED);
}

TEST(ChannelGroups, TableBothWaysAndUnknownGroups) {
    // The loop walks the enumerators as integers, so a value added between these two needs a group
    // as well.
    for (int channels = cGRP_L; channels <= cGRP_TELCORX; ++channels) {
        const auto value = static_cast<TcgChannels>(channels);
        EXPECT_EQ(ChannelsOfGroup(GroupOfChannels(value)), value);
    }
    try {
        // Only the exception matters here; its message carries the number of the refused group.
        ChannelsOfGroup(grp_V);
        ADD_FAILURE() << "no channels value for group 20";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Invalid group type: 20");
    }
}

}  // namespace
}  // namespace views
