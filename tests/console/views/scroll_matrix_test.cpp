// The full crosspoint grid offscreen over a table of its own: the screen grid's zones, clicks
// through the states, keys, preset inclusion, labels and virtual-column mode.

#include "console/views/scroll_matrix.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "console/views/table_matrix_source.h"
#include "tests/console/support/console_fixture.h"
#include "tests/console/support/wheel_notch.h"

namespace views {
namespace {

std::vector<MatrixLine> Rows() {
    return {{1, grp_M, "Lectern"}, {2, grp_M, "Choir"}, {9, grp_L, "CD"}, {6, grp_E, "Bus 6"}};
}

// Three outputs come before four virtual references, so the first virtual column has matrix index
// 4. The second name is long enough to need shortening.
std::vector<MatrixLine> Columns() {
    return {{1, grp_O, "Hall"},
            {2, grp_O, "A very long name of a room upstairs"},
            {3, grp_O, "Foyer"},
            {1, grp_V, "Ref 1"},
            {2, grp_V, "Ref 2"},
            {3, grp_V, "Ref 3"},
            {4, grp_V, "Ref 4"}};
}

// Drives a real grid widget with mouse and key events over a small table of crosspoints, then
// reads the outcome from the table or from the grid's callbacks. The model number decides which
// states a crosspoint can take.
class ScrollMatrixTest : public test::ConsoleFixture {
  protected:
    explicit ScrollMatrixTest(int model = 2) : m_source(Rows(), Columns(), model, 4) {
        m_grid.resize(400, 300);
        m_grid.show();
        m_grid.SetMatrixAdapter(&m_source);
        // The grid reports row before column while MatrixCell is built column first, so the two
        // are swapped here.
        m_grid.OnSelectionChange = [this](int row, int col) { m_selections.push_back({col, row}); };
    }

    // Pending events are run after the click, so callers can check the outcome at once.
    void Click(MatrixCell cell, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(&m_grid, button, {}, m_grid.CellRect(cell).center());
        QCoreApplication::processEvents();
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&m_grid, static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents();
    }

    // The statuses a cell runs through under repeated clicks, the selecting click first.
    std::vector<int> Statuses(MatrixCell cell, int clicks) {
        // The starting status is noted before the selecting click, and that click adds no entry of
        // its own. The list thus has one entry more than the number of clicks: four clicks give
        // five statuses.
        std::vector<int> seen{m_source.Status(cell.col, cell.row)};
        Click(cell);
        for (int i = 0; i < clicks; ++i) {
            Click(cell);
            seen.push_back(m_source.Status(cell.col, cell.row));
        }
        return seen;
    }

    // Declared before the grid, which is handed a pointer to it: members are destroyed in reverse
    // order, so the table outlives the grid.
    TableMatrixSource m_source;
    TScrollMatrix m_grid{m_prompter, m_timers, nullptr};
    std::vector<MatrixCell> m_selections;
};

// The same grid and table for model 6 instead of 2, for the rules that depend on the model.
class KasdreMatrixTest : public ScrollMatrixTest {
  protected:
    KasdreMatrixTest() : ScrollMatrixTest(6) {}
};

TEST_F(ScrollMatrixTest, FirstClickSelectsFurtherClicksRunThroughTheStates) {
    const MatrixCell mic{2, 1};
    Click(mic);
    EXPECT_EQ(m_selections, std::vector<MatrixCell>{mic});
    EXPECT_EQ(m_source.Status(2, 1), MTRX_DISABLED) << "the first click only selects";
    m_selections.clear();
    // Further clicks on the cell that is already selected change its state but must not report a
    // selection again.
    for (int i = 0; i < 4; ++i) {
        Click(mic);
    }
    EXPECT_TRUE(m_selections.empty());
    // Row 2 is a microphone and passes through three routed states, 4, 3 and 5, before it returns
    // to 0. Row 3 is a line input and just switches between 0 and 1.
    EXPECT_EQ(Statuses({3, 2}, 4), (std::vector<int>{0, 4, 3, 5, 0}));
    EXPECT_EQ(Statuses({1, 3}, 2), (std::vector<int>{0, 1, 0}));

    // Space on the selected cell is a second click.
    Key(Qt::Key_Space);
    EXPECT_EQ(m_source.Status(1, 3), MTRX_ENABLED);
}

TEST_F(KasdreMatrixTest, MicrophoneRowsHaveNoPreEchoState) {
    // On model 6 state 5 is left out, so the third click is already back at 0.
    EXPECT_EQ(Statuses({2, 1}, 3), (std::vector<int>{0, 4, 3, 0}));
}

TEST_F(ScrollMatrixTest, InvalidCellsAreSkippedByTheArrowsAndNeverSelected) {
    // Column 2 becomes invalid in every row, and the cell in the top left corner as well, so each
    // move below has something to jump over or to stop at.
    for (int row = 1; row <= 4; ++row) {
        m_source.SetCell(2, row, MTRX_INVALID);
    }
    m_source.SetCell(1, 1, MTRX_INVALID);
    m_source.Reload();
    Click({2, 2});
    EXPECT_TRUE(m_selections.empty()) << "an invalid cell is not selected";
    Click({1, 2});
    Key(Qt::Key_Right);
    EXPECT_EQ(m_grid.Selected(), (MatrixCell{3, 2})) << "jumps over the invalid column";
    Key(Qt::Key_Left);
    // The first Left goes back from column 3 to column 1; this second one has nowhere to go.
    Key(Qt::Key_Left);
    EXPECT_EQ(m_grid.Selected(), (MatrixCell{1, 2})) << "at the edge nothing moves";
    Key(Qt::Key_Up);
    EXPECT_EQ(m_grid.Selected(), (MatrixCell{1, 2})) << "nothing valid above";
    // With the keypad modifier the digits move diagonally. From (1, 2) the first step down-right
    // lands on the invalid (2, 3), so the move goes on along the same diagonal.
    Key(Qt::Key_3, Qt::KeypadModifier);
    EXPECT_EQ(m_grid.Selected(), (MatrixCell{3, 4})) << "down-right skips (2, 3) to (3, 4)";
    Key(Qt::Key_7, Qt::KeypadModifier);
    EXPECT_EQ(m_grid.Selected(), (MatrixCell{1, 2})) << "up-left, again over the invalid column";
}

TEST_F(ScrollMatrixTest, NumericPadStepsTheLevelWithinItsLimits) {
    struct Case {
        double level;
        int key;
        double result;
    };

    // One key press steps the level by 0.5, as 3 to 3.5 shows, and the result is held within -60
    // to 12: 11.8 would become 12.3 and stops at 12, and -59.8 would become -60.3 and stops at
    // -60.
    const Case cases[] = {
        {11.8, Qt::Key_Plus, 12}, {-59.8, Qt::Key_Minus, -60}, {3, Qt::Key_Plus, 3.5}};
    m_source.SetCell(1, 3, MTRX_ENABLED, 0);
    // The level keys act on the selected cell, so it is selected once before the cases run.
    Click({1, 3});
    for (const Case& c : cases) {
        m_source.SetCell(1, 3, MTRX_ENABLED, c.level);
        Key(c.key, Qt::KeypadModifier);
        EXPECT_DOUBLE_EQ(m_source.Level(1, 3), c.result) << c.level;
    }
    m_source.SetCell(1, 3, MTRX_DISABLED, 5);
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(m_source.Level(1, 3), 5) << "a crosspoint not routed keeps its level";
}

TEST_F(ScrollMatrixTest, RowOutsideThePresetIsWhitenedAndIncludedByItsBox) {
    m_source.SetCell(1, 3, MTRX_ENABLED, -6);
    m_source.SetCell(2, 3, MTRX_INVALID);
    // No row has been included yet, so in preset mode row 3 counts as outside the preset.
    m_source.SetPresetMode(true);
    m_source.ReloadAndRepaint();
    const QImage image = m_grid.grab().toImage();
    const QRect cell = m_grid.CellRect({1, 3});
    EXPECT_EQ(image.pixelColor(cell.topLeft() + QPoint(1, 1)), ShadedColor(Qt::white, 60));
    EXPECT_EQ(image.pixelColor(cell.center()), ShadedColor(Qt::white, 60)) << "no value text";
    // The black of an invalid crosspoint takes precedence over the whitening of its row.
    EXPECT_EQ(image.pixelColor(m_grid.CellRect({2, 3}).center()), QColor(Qt::black))
        << "an invalid crosspoint stays black";

    // Two clicks are needed for the check to mean something: normally the first only selects, and
    // the second changes the state.
    Click({1, 3});
    Click({1, 3});
    EXPECT_EQ(m_source.Status(1, 3), MTRX_ENABLED) << "clicks are ignored";
    // The geometry is fetched after preset mode was switched on, because the include boxes take up
    // a zone of their own in that layout.
    const QRect box = m_grid.Geometry().IncludeRect(3);
    QTest::mouseClick(&m_grid, Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(m_source.RowIncluded(3));
    // With the row included, the same two clicks now work: the line crosspoint goes from enabled
    // to disabled.
    Click({1, 3});
    Click({1, 3});
    EXPECT_EQ(m_source.Status(1, 3), MTRX_DISABLED);
}

TEST_F(ScrollMatrixTest, PropertiesKeepTheirLimits) {
    // A size under the minimum is raised to 80 instead of being refused.
    m_grid.SetLabelSize(40);
    EXPECT_EQ(m_grid.LabelSize(), 80);
    m_grid.SetToolButtonLabel("C");
    // The tool button takes a single character; a longer text is ignored and the earlier label
    // stays.
    m_grid.SetToolButtonLabel("Clear");
    EXPECT_EQ(m_grid.ToolButtonLabel(), "C");
    // Width and height are limited separately: 2 is raised to 6, and 40 is cut to 32.
    m_grid.SetCellSize(2, 40);
    EXPECT_EQ(m_grid.CellInfo().width, 6);
    EXPECT_EQ(m_grid.CellInfo().height, 32);
    // Offsets are zero or negative, since scrolling moves the cells to the left, so a positive one
    // falls back to 0.
    m_grid.SetXOffset(25);
    EXPECT_EQ(m_grid.XOffset(), 0);
    const QFontMetrics metrics(m_grid.font());
    // The limit is the text's advance in pixels, with the three dots counted in. A name that
    // already fits comes back unchanged.
    const QString name = ShortenToHeight(Columns()[1].name, metrics, 80);
    EXPECT_TRUE(name.endsWith("...")) << name.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(name), 80);
    EXPECT_EQ(ShortenToHeight("Hall", metrics, 80), "Hall");
}

TEST_F(ScrollMatrixTest, LabelsAnswerOnlyForTheirChannelTypes) {
    std::vector<std::pair<int, int>> rowClicks;
    m_grid.OnRowLabelClick = [&](int row, int channel, int) {
        rowClicks.push_back({row, channel});
    };
    // Labels of every channel type but the bus react to the mouse. Row 4 is the bus row, so its
    // label must keep the plain arrow cursor and report no click.
    m_grid.SetLabelChannels(kAllChannelTypes & ~ChannelTypeBit(ctExpBus));
    const ScrollMatrixGeometry g = m_grid.Geometry();
    const QPoint bus = g.RowLabelRect(4).center();
    QTest::mouseMove(&m_grid, bus);
    EXPECT_EQ(m_grid.cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(&m_grid, Qt::LeftButton, {}, bus);
    EXPECT_TRUE(rowClicks.empty());
    const QPoint line = g.RowLabelRect(3).center();
    QTest::mouseMove(&m_grid, line);
    EXPECT_EQ(m_grid.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&m_grid, Qt::LeftButton, {}, line);
    EXPECT_EQ(rowClicks, (std::vector<std::pair<int, int>>{{3, 9}}));
}

TEST_F(ScrollMatrixTest, VirtualColumnsComeFirstAndAloneAreEditable) {
    m_grid.SetShowVirtualChannels(true);
    const int v = m_source.ColIndex(1, grp_V);
    ASSERT_EQ(v, 4);

    struct Case {
        int matrix;
        int display;
    };

    // Virtual columns 4 to 7 are displayed at 1 to 4: column 7 goes to 7 - 4 + 1 = 4. The outputs
    // follow them, so column 1 goes to 1 + 4 = 5. Both directions are checked, since painting and
    // hit testing must agree.
    for (const Case& c : {Case{4, 1}, Case{7, 4}, Case{1, 5}, Case{3, 7}}) {
        EXPECT_EQ(DisplayColumnOf(c.matrix, v), c.display) << c.matrix;
        EXPECT_EQ(MatrixColumnOf(c.display, v), c.matrix) << c.display;
    }
    const ScrollMatrixGeometry g = m_grid.Geometry();
    // CellRect expects the matrix column, not the displayed one, so column 4 is the one found at
    // the left edge.
    EXPECT_EQ(m_grid.CellRect({4, 1}).left(), g.FixedLeft()) << "virtual reference 1 leads";
    EXPECT_TRUE(m_source.IsDisabled(1, 1));
    EXPECT_FALSE(m_source.IsDisabled(4, 1));
    EXPECT_EQ(Statuses({5, 3}, 1), (std::vector<int>{0, 1}));
    Click({1, 3});
    EXPECT_NE(m_grid.Selected(), (MatrixCell{1, 3})) << "an output column is not editable";
}

// The wheel over the grid on a page that scrolls: it moves the grid's own bar while the grid
// has one to move, and otherwise scrolls the page; never nothing. A fine wheel or a touchpad
// turns it by parts of a notch, which add up.
TEST_F(ScrollMatrixTest, TheWheelScrollsTheGridOrThePageThatHoldsIt) {
    // Each case prepares the grid's scroll state and says who should answer one notch downwards,
    // the grid's rows or the page around it.
    const struct {
        const char* name;
        QSize size;
        std::function<void(TScrollMatrix&)> before;
        bool gridScrolls;
        // The notch's angle; a notch's worth of the wheel turns in all.
        int notch = -QWheelEvent::DefaultDeltasPerStep;
    } cases[] = {
        {"the grid whole in sight", {400, 300}, [](TScrollMatrix&) {}, false},
        {"rows beyond the grid's room", {400, 140}, [](TScrollMatrix&) {}, true},
        {"the column bar moved, then hidden",
         {200, 140},
         [](TScrollMatrix& grid) {
             // The grid starts too narrow for its columns, so that the column bar can be moved,
             // and then becomes wide enough to hide it. The rows must still answer the wheel
             // afterwards. The two assertions make sure the case really sets up that situation.
             ASSERT_FALSE(grid.HorizontalBar().isHidden());
             grid.HorizontalBar().setValue(grid.HorizontalBar().maximum());
             grid.resize(400, 140);
             ASSERT_TRUE(grid.HorizontalBar().isHidden());
         },
         true},
        {"the rows scrolled to their end",
         {400, 140},
         [](TScrollMatrix& grid) { grid.VerticalBar().setValue(grid.VerticalBar().maximum()); },
         false},
        {"a touchpad's small steps, rows beyond the grid's room",
         {400, 140},
         [](TScrollMatrix&) {},
         true,
         -40},
        {"a fine wheel's small steps, the rows scrolled to their end",
         {400, 140},
         [](TScrollMatrix& grid) { grid.VerticalBar().setValue(grid.VerticalBar().maximum()); },
         false,
         -30},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QScrollArea area;
        area.resize(450, 300);
        // The scroll area takes ownership of the page, and the page is the grid's parent, so both
        // are deleted with the area at the end of each case. The page is much taller than the
        // area, so it always has room to scroll.
        auto* page = new QWidget;
        page->setFixedSize(420, 1000);
        auto* grid = new TScrollMatrix(m_prompter, m_timers, page);
        grid->SetMatrixAdapter(&m_source);
        grid->setGeometry(QRect(QPoint(10, 10), c.size));
        area.setWidget(page);
        area.show();
        c.before(*grid);
        // Taken after the preparation, because some cases have scrolled the rows already and only
        // the change counts.
        const int rows = grid->YOffset();
        // Small steps are sent until a full notch of 120 is reached: three of 40 or four of 30.
        // Only the first comes after a rest; the others follow quickly, so that they belong to one
        // turn and add up.
        test::Notch when = test::Notch::AfterARest;
        for (int turned = 0; turned > -QWheelEvent::DefaultDeltasPerStep; turned += c.notch) {
            test::TurnWheel(*grid, grid->CellRect({1, 1}).center(), c.notch, when);
            when = test::Notch::Quickly;
        }
        // The offset falls as the rows scroll down. Together with the next check this requires
        // exactly one of the two to move.
        EXPECT_EQ(grid->YOffset() < rows, c.gridScrolls) << "the grid's rows scroll";
        EXPECT_EQ(area.verticalScrollBar()->value() > 0, !c.gridScrolls) << "the page scrolls";
    }
}

TEST(ScrollMatrixGeometry, ZonesInTheirOrder) {
    ScrollMatrixLayout layout;
    layout.client = QSize(300, 200);
    layout.border = 10;
    layout.presetMode = true;
    layout.showToolButton = true;
    layout.cols = 5;
    layout.rows = 3;
    const ScrollMatrixGeometry g(layout);

    // Row labels 10..89, buttons 90..105, include 106..121, cells from 122; rows from 106.
    struct Case {
        QPoint point;
        MatrixHit hit;
    };

    // A hit is a zone with column and row, 0 where the zone has no such axis. Cells are 16 pixels
    // wide and high: x = 140 lies in column (140 - 122) / 16 + 1 = 2. The second point, (201,
    // 153), is the last pixel of the last cell, and x = 250 is already past the fifth column.
    const Case cases[] = {
        {{125, 110}, {mzCells, 1, 1}},
        {{122 + 5 * 16 - 1, 106 + 3 * 16 - 1}, {mzCells, 5, 3}},
        {{110, 130}, {mzInclude, 0, 2}},
        {{95, 125}, {mzButtons, 0, 2}},
        {{140, 95}, {mzButtons, 2, 0}},
        {{50, 110}, {mzLabels, 0, 1}},
        {{125, 50}, {mzLabels, 1, 0}},
        {{95, 95}, {mzToolButton, 0, 0}},
        {{50, 50}, {mzNone, 0, 0}},
        {{250, 110}, {mzNone, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.HitTest(c.point), c.hit) << c.point.x() << "," << c.point.y();
    }
    EXPECT_FALSE(g.NeedsHorizontalBar());
    layout.cols = 30;
    // Thirty columns need 480 pixels, more than the client has. The offset of -32 moves the cells
    // by two columns, so the point that hit column 1 now hits column 3.
    layout.xOffset = -32;
    const ScrollMatrixGeometry scrolled(layout);
    EXPECT_TRUE(scrolled.NeedsHorizontalBar());
    EXPECT_EQ(scrolled.HitTest({125, 110}), (MatrixHit{mzCells, 3, 1}));
}

TEST(GridRules, ButtonTextsAndStatuses) {
    struct Text {
        int group;
        int channel;
        const char* text;
    };

    for (const Text& t : {Text{grp_M, 1, "1"},
                          Text{grp_O, 9, "9"},
                          Text{grp_L, 10, "10"},
                          Text{grp_L, 13, "13"},
                          Text{grp_P, 2, "B"},
                          Text{grp_E, 3, "Q"},
                          Text{grp_TELCOTX, 1, "T"},
                          Text{grp_TELCORX, 1, "R"},
                          Text{grp_X, 1, "*"}}) {
        EXPECT_EQ(ChannelButtonText(t.group, t.channel), t.text) << t.group << " " << t.channel;
    }
    // A status outside the cycle that applies is handed back as it is, so a click cannot turn it
    // into something else.
    EXPECT_EQ(NextCrosspointStatus(MTRX_ENABLED, true, 2), MTRX_ENABLED);
    EXPECT_EQ(NextCrosspointStatus(MTRX_TOGGLE, false, 2), MTRX_TOGGLE);
    EXPECT_EQ(NextCrosspointStatus(MTRX_INVALID, true, 2), MTRX_INVALID);
    // The second argument is a percentage applied to each colour component, with fractions
    // dropped: 204 * 0.8 = 163.2 becomes 163, and 123 * 0.8 = 98.4 becomes 98.
    EXPECT_EQ(ShadedColor(QColor(204, 123, 65), 80), QColor(163, 98, 52));
}

}  // namespace
}  // namespace views
