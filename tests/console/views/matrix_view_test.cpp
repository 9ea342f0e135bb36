// The matrix view on real units of the service: its menu by mode, the legend by model,
// clearing, dropped matrix files and the unit's row reports.

#include "console/views/matrix_view.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "console/shell/drag_objects.h"
#include "service/idl/listener_interfaces.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/views/legend_check.h"
#include "tests/support/screenshot.h"

namespace views {
namespace {

// Drives the matrix view over units added to a service site and compares what the view shows with
// what the unit's matrix holds. Set-up adds one unit, keeps its matrix interface and activates the
// view on it, so a test starts with a filled grid. Tests write cells through the view's adapter
// and read them back through it, through the matrix interface or through a second adapter. An
// answer to a prompt must be queued before the click or call that raises it.
class MatrixViewTest : public test::ServiceSiteFixture {
  protected:
    // A fatal failure in set-up makes the test framework skip the test body, so the tests use
    // m_jyr and m_matrix without checking them again.
    void SetUp() override {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_jyr = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_jyr);
        ASSERT_EQ(m_jyr->get_QVXMatrix(m_matrix.ReleaseAndGetAddressOf()), S_OK);
        m_view.resize(900, 700);
        m_view.Activate(m_jyr.Get(), nullptr);
    }

    // The first line-input cell of the grid.
    MatrixCell LineCell() {
        // Rows and columns count from 1, so the loop includes RowCount() itself. Only column 1 is
        // tried, and cells marked MTRX_INVALID are passed over. With no match the result is a
        // default MatrixCell, which callers must rule out before they use it.
        TMatrixAdapterCom& source = m_view.Adapter();
        for (int row = 1; row <= source.RowCount(); ++row) {
            if (source.RowGroup(row) == grp_L && source.Status(1, row) != MTRX_INVALID) {
                return {1, row};
            }
        }
        return {};
    }

    // PrepareMenu() runs before the items are read, so a mode or entry point changed since the
    // last call shows in the result. Captions keep the menu's order, which the expected lists
    // compare as well.
    std::vector<QString> Visible() {
        m_view.PrepareMenu();
        std::vector<QString> captions;
        for (QAction* item : m_view.Menu().actions()) {
            if (item->isVisible() && !item->isSeparator()) {
                captions.push_back(item->text());
            }
        }
        return captions;
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_jyr;
    com::ComPtr<IQVXMatrix> m_matrix;
    shell::TUserInterface m_ui;
    // Declared last because it is built on m_ui: members are constructed in this order and
    // destroyed in reverse, so m_ui and the unit outlive the view.
    TfrmMatrixView m_view{m_context, m_ui};
};

TEST_F(MatrixViewTest, MenuFollowsTheMode) {
    // The handlers can be empty because the test triggers no item; what counts is that they are
    // set.
    m_context.entryPoints.ShowEBusLabels = [](IQVXUnitObj&) {};
    m_context.entryPoints.ShowExportChannel = [](IDispatch&, int) {};
    EXPECT_EQ(Visible(),
              (std::vector<QString>{"Cross Point",
                                    "Copy Cell",
                                    "Paste Cell",
                                    "Copy Matrix",
                                    "Paste Matrix",
                                    "Clear Matrix",
                                    "Export as object"}));
    EXPECT_FALSE(m_view.ClearButton().isHidden());
    // Preset mode drops the items that act on the whole matrix, hides the clear button with them
    // and brings in "EBus Labels".
    m_view.SetMode(shell::mtPreset);
    EXPECT_EQ(Visible(),
              (std::vector<QString>{"Cross Point", "Copy Cell", "Paste Cell", "EBus Labels"}));
    EXPECT_TRUE(m_view.ClearButton().isHidden());
    m_view.SetMode(shell::mtConfig);
    // The export item stood last in this mode, so once its handler is gone the last caption must
    // be "Clear Matrix".
    m_context.entryPoints.ShowExportChannel = nullptr;
    EXPECT_EQ(Visible().back(), "Clear Matrix") << "no export without its dialog";
}

TEST_F(MatrixViewTest, LegendIsHiddenOnlyOnAPlux) {
    EXPECT_TRUE(m_view.Grid().ShowLegend());
    const auto plux = AddUnit(*m_site, ID_QVXPluxUnit, 0);
    m_view.Activate(plux.Get(), nullptr);
    EXPECT_FALSE(m_view.Grid().ShowLegend());
    // Going back to the first unit shows that the legend follows each activation and does not stay
    // off after one unit without it.
    m_view.Activate(m_jyr.Get(), nullptr);
    EXPECT_TRUE(m_view.Grid().ShowLegend());
}

TEST_F(MatrixViewTest, ClearAsksFirst) {
    const MatrixCell cell = LineCell();
    ASSERT_NE(cell, MatrixCell{});
    // The cell is enabled first, so that a refused clear and a completed one leave different
    // states behind.
    m_view.Adapter().SetStatus(cell.col, cell.row, MTRX_ENABLED);
    m_prompter.QueueAnswer(shell::kIdNo);
    m_view.ClearButton().click();
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, "Clear Matrix?");
    EXPECT_EQ(m_view.Adapter().Status(cell.col, cell.row), MTRX_ENABLED);
    m_prompter.QueueAnswer(shell::kIdYes);
    m_view.ClearMatrix();
    EXPECT_EQ(m_view.Adapter().Status(cell.col, cell.row), MTRX_DISABLED);
    // Starts as the wrong answer, so a call that writes nothing cannot pass. The matrix takes the
    // input channel and group before the output's, while the adapter takes column then row, hence
    // the translation through RowChannel() and ColChannel().
    eMatrixStatus live = MTRX_ENABLED;
    ASSERT_EQ(m_matrix->get_Status(m_view.Adapter().RowChannel(cell.row),
                                   grp_L,
                                   m_view.Adapter().ColChannel(cell.col),
                                   grp_O,
                                   &live),
              S_OK);
    EXPECT_EQ(live, MTRX_DISABLED);
}

TEST_F(MatrixViewTest, DroppedMatrixFileOfTheUnitsModelReplacesTheMatrix) {
    const MatrixCell cell = LineCell();
    ASSERT_NE(cell, MatrixCell{});
    const std::filesystem::path objects = m_context.directories.ObjectsDir();
    std::filesystem::create_directories(objects);
    m_view.Adapter().SetStatus(cell.col, cell.row, MTRX_ENABLED);
    ASSERT_EQ(
        m_matrix->SaveDocument((objects / "routing.dvm").u16string(), VARIANT_TRUE, VARIANT_FALSE),
        S_OK);
    // The file was saved with the cell enabled. Disabling it now means that only the import can
    // bring MTRX_ENABLED back.
    m_view.Adapter().SetStatus(cell.col, cell.row, MTRX_DISABLED);

    // A second data source of the site follows the import.
    TMatrixAdapterCom other(m_prompter);
    other.SetQvxUnit(m_jyr.Get());
    ASSERT_EQ(other.Status(cell.col, cell.row), MTRX_DISABLED);

    // The file name is the good one; only the unit type differs from that of the active unit.
    const auto otherModel = shell::ChannelObjectDragData({3, false, "routing.dvm", ID_QVXPluxUnit});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, otherModel.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&m_view, &refused);
    EXPECT_FALSE(refused.isAccepted());
    // Here the unit type matches, so the leading "../" alone must cause the refusal.
    const auto escaping = shell::ChannelObjectDragData({3, false, "../routing.dvm", ID_QVXQarUnit});
    QDragEnterEvent outside(QPoint(5, 5), Qt::CopyAction, escaping.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&m_view, &outside);
    EXPECT_FALSE(outside.isAccepted()) << "a name outside the objects folder";

    // One data object serves both events and must outlive them, as Qt's drag events hold only a
    // pointer to it.
    const auto sameModel = shell::ChannelObjectDragData({3, false, "routing.dvm", ID_QVXQarUnit});
    QDragEnterEvent accepted(QPoint(5, 5), Qt::CopyAction, sameModel.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&m_view, &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, sameModel.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&m_view, &drop);
    EXPECT_TRUE(m_prompter.Prompts().empty());
    // The new state may arrive after the drop call has returned, so events are processed until
    // both adapters show it.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return m_view.Adapter().Status(cell.col, cell.row) == MTRX_ENABLED &&
               other.Status(cell.col, cell.row) == MTRX_ENABLED;
    }));
}

// Runs again with fonts a quarter larger: the grid keeps its pixels, so the legend and the
// "Clear Matrix" button must keep to the legend's square.
using MatrixLegendTest = MatrixViewTest;

TEST_F(MatrixLegendTest, LegendAndClearButtonKeepToTheLegendSquare) {
    m_view.show();
    QCoreApplication::processEvents();
    const TScrollMatrix& grid = m_view.Grid();
    ASSERT_TRUE(grid.ShowLegend());
    const ScrollMatrixGeometry geometry = grid.Geometry();
    const QRect square = geometry.LegendSquare();
    ExpectLegendKeepsTo(grid, square);
    const TCoreGrid::LegendLayout legend = grid.Legend();

    const QPushButton& clear = m_view.ClearButton();
    ASSERT_TRUE(clear.isVisible());
    // The button's position is in the view's coordinates and the legend square is in the grid's,
    // so it is mapped before the two are compared.
    const QRect button(grid.mapFrom(&m_view, clear.pos()), clear.size());
    EXPECT_GE(button.left(), square.left());
    EXPECT_LE(button.right(), square.right());
    EXPECT_FALSE(button.intersects(legend.box));
    EXPECT_FALSE(button.intersects(geometry.ToolButtonRect()));
    EXPECT_FALSE(button.intersects(geometry.RowLabelRect(1)));
    // Its caption whole inside the style's frame.
    QStyleOptionButton option;
    // initFrom() copies the widget's rectangle, state and font metrics but not its caption, so the
    // text is set separately.
    option.initFrom(&clear);
    option.text = clear.text();
    const QRect room =
        clear.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &clear);
    EXPECT_LE(clear.fontMetrics().horizontalAdvance(clear.text()), room.width());
    // The ascent is enough, since no letter of "Clear Matrix" reaches below the base line.
    EXPECT_LE(clear.fontMetrics().ascent(), room.height());
}

TEST_F(MatrixViewTest, LargestUnitInConfigurationAndPresetMode) {
    const auto sarn = AddUnit(*m_site, ID_DovranceSarnUnit, 0);
    m_view.resize(1100, 900);
    m_view.Activate(sarn.Get(), nullptr);
    EXPECT_EQ(m_view.Adapter().RowCount(), 37);
    // ColCount() does not include the virtual columns, so both counts are needed for the full
    // width.
    EXPECT_EQ(m_view.Adapter().ColCount() + m_view.Adapter().VirtualColCount(), 42);
    m_view.Grid().CrosspointClick({1, 1});
    m_view.show();
    const MatrixCell hovered{5, 7};
    // The pointer goes to the middle of the cell's rectangle, so the grid has to turn pixels back
    // into column 5, row 7.
    QTest::mouseMove(&m_view.Grid(), m_view.Grid().CellRect(hovered).center());
    EXPECT_EQ(m_view.Grid().Hovered().col, hovered.col);
    EXPECT_EQ(m_view.Grid().Hovered().row, hovered.row);
    test::SaveScreenshot(m_view, "console-matrix-view-config");
    m_view.SetMode(shell::mtPreset);
    test::SaveScreenshot(m_view, "console-matrix-view-preset");
    m_view.SetMode(shell::mtConfig);
}

}  // namespace
}  // namespace views
