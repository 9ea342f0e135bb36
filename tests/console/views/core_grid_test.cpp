// The grids' common base offscreen: state brushes, binding a data source, the level editor
// (exact opening level, 0.5 steps from the first change, field limits) and where it opens.

#include "console/views/core_grid.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include "console/views/crosspoint_editor.h"
#include "console/views/table_matrix_source.h"
#include "tests/console/support/console_fixture.h"
#include "tests/support/screenshot.h"

namespace views {
namespace {

// Edge of a cell in pixels. The painting, the grid's size and the cell rectangle of the placement
// test all derive from it, so sampled points stay inside painted cells.
constexpr int kCell = 12;

// The smallest grid that paints: one square per cell in its state's brush; the selected
// level is a plain value.
class PaintingGrid final : public TCoreGrid {
  public:
    using TCoreGrid::TCoreGrid;

    // Columns and rows count from 1: cell (3, 1) starts at x = 24, y = 0 and covers pixels 24 to
    // 35.
    QRect CellRect(int col, int row) const {
        return {(col - 1) * kCell, (row - 1) * kCell, kCell, kCell};
    }

    MatrixCell SelectedCell() override { return {1, 1}; }

    void UpdateSelectedCell() override { update(); }

    double GetSelectedLevel() override { return level; }

    int HitTest(QPoint) override { return 0; }

    // Keeps every write in order besides the current level, so a test can tell one write from
    // several and from none.
    void SetSelectedLevel(double value) override {
        level = value;
        written.push_back(value);
    }

    void StyleChanged() override { update(); }

    void RepaintCells() override { update(); }

    void AdapterChanged() override { ++adapterChanges; }

    void CellEnableChanged(int, int) override {}

    void CellValueChanged(int, int) override {}

    void CellChanged(int, int) override {}

    void LabelChanged(int, bool) override {}

    void RowChanged(int) override {}

    // One source reload calls this once per attachment, which makes the count a measure of how
    // often the grid is attached.
    void Reloaded() override { ++reloads; }

    double level = 0;
    std::vector<double> written;
    int adapterChanges = 0;
    int reloads = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        TMatrixAdapterBase* source = MatrixAdapter();
        // Without a source, or with one whose model is 0, no cell is painted.
        if (!source || source->Model() == 0) {
            return;
        }
        for (int row = 1; row <= source->RowCount(); ++row) {
            for (int col = 1; col <= source->ColCount(); ++col) {
                painter.fillRect(CellRect(col, row),
                                 StateBrush(StateBrushOfStatus(source->Status(col, row))));
            }
        }
    }
};

class CoreGridTest : public test::ConsoleFixture {
  protected:
    // One row with a gated status, a non-gated one and 9, which lies outside the known range. The
    // grid is 36 by 12 pixels, just enough for the three cells.
    CoreGridTest() {
        m_source.SetCell(1, 1, MTRX_GATED);
        m_source.SetCell(2, 1, MTRX_NONGATED);
        m_source.SetCell(3, 1, 9);
        m_grid.resize(3 * kCell, kCell);
    }

    // grab() renders the widget through paintEvent without showing it. The sample is the cell's
    // centre, (5, 5) for cell (1, 1).
    QColor PixelOf(int col, int row) {
        return m_grid.grab().toImage().pixelColor(m_grid.CellRect(col, row).center());
    }

    // Declared before the grid, so the grid is destroyed first, while a source still bound to it
    // exists.
    TableMatrixSource m_source{
        {{1, grp_M, "Mic 1"}}, {{1, grp_O, "Out 1"}, {2, grp_O, "Out 2"}, {3, grp_O, "Out 3"}}, 1};
    PaintingGrid m_grid{m_prompter, m_timers, nullptr};
};

TEST_F(CoreGridTest, GatedBrushPaintsOnlyGatedCrosspoints) {
    m_grid.SetMatrixAdapter(&m_source);
    EXPECT_EQ(PixelOf(1, 1), QColor(255, 255, 0));
    EXPECT_EQ(PixelOf(2, 1), QColor(0, 255, 255));
    EXPECT_EQ(PixelOf(3, 1), QColor(Qt::black)) << "a status outside 0..6 paints as invalid";
    m_grid.SetStateBrush(sbGated, QBrush(Qt::blue));
    EXPECT_EQ(PixelOf(1, 1), QColor(Qt::blue));
    EXPECT_EQ(PixelOf(2, 1), QColor(0, 255, 255));
}

TEST_F(CoreGridTest, BindingTheSameSourceAgainLaysOutWithoutAttachingTwice) {
    m_grid.SetMatrixAdapter(&m_source);
    m_grid.SetMatrixAdapter(&m_source);
    EXPECT_EQ(m_grid.adapterChanges, 2);
    // A count of 2 after this single reload would mean that the second binding had registered the
    // grid again.
    m_source.Reload();
    EXPECT_EQ(m_grid.reloads, 1) << "attached once";

    TableMatrixSource other({}, {}, 2);
    m_grid.SetMatrixAdapter(&other);
    m_source.Reload();
    EXPECT_EQ(m_grid.reloads, 1) << "detached from the first";
    m_grid.SetMatrixAdapter(nullptr);
    other.Reload();
    EXPECT_EQ(m_grid.reloads, 1);

    {
        // The source dies while bound. The grid has to drop its pointer by itself, or the next
        // paint would read a destroyed object.
        TableMatrixSource shortLived({}, {}, 3);
        m_grid.SetMatrixAdapter(&shortLived);
    }
    EXPECT_EQ(m_grid.MatrixAdapter(), nullptr);
}

class CrosspointEditorTest : public CoreGridTest {
  protected:
    // Sets the level directly rather than through SetSelectedLevel, so `written` holds only what
    // the editor writes. The reference is valid until the editor closes.
    TfrmCrosspointEditor& Open(double level) {
        m_grid.level = level;
        m_grid.OpenLevelEditor(QPoint(40, 40));
        EXPECT_TRUE(m_grid.LastEditor());
        return *m_grid.LastEditor();
    }

    // Frees an editor that a test left open. One closed by a key has already reset LastEditor, so
    // it is not deleted twice.
    void TearDown() override {
        if (m_grid.LastEditor()) {
            delete m_grid.LastEditor();
        }
    }
};

TEST_F(CrosspointEditorTest, OpensOnTheExactLevelAndStepsByHalvesFromTheFirstChange) {
    TfrmCrosspointEditor& editor = Open(3.2);
    // 3.2 is no multiple of 0.5: the opening level is shown unrounded, and rounding starts with
    // the first change.
    EXPECT_EQ(editor.Field().Value(), 3.2);
    EXPECT_EQ(editor.Slider().Position(), 3.2);
    EXPECT_TRUE(m_grid.written.empty()) << "opening writes nothing";
    EXPECT_EQ(editor.width(), 75);

    struct Move {
        double slider;
        double level;
    };

    // Ties go to the even number of half steps: 1.25 is 2.5 steps and becomes 2 (1.0), 1.75 is 3.5
    // steps and becomes 4 (2.0). -7.3 is -14.6 steps and becomes -15 (-7.5).
    for (const Move& move : {Move{1.25, 1.0}, Move{1.75, 2.0}, Move{-7.3, -7.5}}) {
        m_grid.written.clear();
        editor.Slider().SetPosition(move.slider);
        EXPECT_EQ(editor.Slider().Position(), move.level) << move.slider;
        EXPECT_EQ(editor.Field().Value(), move.level) << move.slider;
        // Exactly one write per move: the slider also updates the field, and that update must not
        // write the level a second time.
        EXPECT_EQ(m_grid.written, std::vector<double>{move.level}) << move.slider;
    }

    m_grid.written.clear();
    // 20 is above the field's limit, so both controls settle on 12 and only the limited value is
    // written.
    editor.Field().SetText(QStringLiteral("20"));
    EXPECT_EQ(editor.Field().Value(), 12);
    EXPECT_EQ(editor.Slider().Position(), 12);
    EXPECT_EQ(m_grid.written, std::vector<double>{12});
}

TEST_F(CrosspointEditorTest, EnterOrEscapeClosesAndFreesTheEditor) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        for (const bool onField : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << key << (onField ? " on the field" : " on the slider"));
            TfrmCrosspointEditor& editor = Open(-6);
            QWidget& to = onField ? static_cast<QWidget&>(editor.Field())
                                  : static_cast<QWidget&>(editor.Slider());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(&to, &press);
            // Deferred deletion normally waits for the event loop, which does not run here, so
            // those events are delivered by hand. `editor` and `to` dangle afterwards.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(m_grid.LastEditor(), nullptr);
        }
    }
    EXPECT_TRUE(m_grid.written.empty()) << "the level stays as written last";
}

// A tool window that says what it edits, with a close button only: nothing to minimise or
// maximise on a window of fixed size.
TEST_F(CrosspointEditorTest, TitledWithACloseButtonOnly) {
    TfrmCrosspointEditor& editor = Open(0);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Level"));
    const Qt::WindowFlags flags = editor.windowFlags();
    // Qt::Tool shares bits with other window types, so the whole type field is compared instead of
    // testing a flag.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(CrosspointEditorTest, BesideACellUnderXvfb) {
    QWidget window;
    window.resize(200, 120);
    m_grid.setParent(&window);
    m_grid.SetMatrixAdapter(&m_source);
    window.show();
    const QRect cell(m_grid.mapToGlobal(m_grid.CellRect(1, 1).topLeft()), QSize(kCell, kCell));
    m_grid.level = -4.5;
    m_grid.OpenLevelEditor(CrosspointEditorPlacement(cell, QSize(1920, 1080)));
    ASSERT_TRUE(m_grid.LastEditor());
    // QRect::bottomRight() is the last pixel inside the cell, so one more in each direction is the
    // first point diagonally outside it.
    EXPECT_EQ(m_grid.LastEditor()->pos(), cell.bottomRight() + QPoint(1, 1));
    test::SaveScreenshot(*m_grid.LastEditor(), "console-crosspoint-editor");
    // The window is a local that deletes its children, while the grid is a member of the fixture,
    // so it must be detached before the window goes.
    m_grid.setParent(nullptr);
}

TEST(CrosspointEditorPlacement, OpensWhereItFitsOnTheScreen) {
    const QSize screen(1920, 1080);

    struct Case {
        QRect cell;
        QPoint place;
    };

    // The expected places imply an editor of 75 by 319. At x = 1880 the right side would end at
    // 1900 + 75 = 1975, past 1920, so it moves left to 1880 - 75 = 1805. At y = 900 the bottom
    // would be 910 + 319 = 1229, past 1080, so it opens above.
    const Case cases[] = {
        {{100, 100, 20, 10}, {120, 110}},                 // below, to the right
        {{1880, 100, 20, 10}, {1805, 110}},               // below, to the left
        {{100, 900, 20, 10}, {120, 900 - 319}},           // above, to the right
        {{1880, 1060, 20, 10}, {1880 - 75, 1060 - 319}},  // near the corner: above, to the left
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CrosspointEditorPlacement(c.cell, screen), c.place)
            << c.cell.x() << "," << c.cell.y();
    }
}

}  // namespace
}  // namespace views
