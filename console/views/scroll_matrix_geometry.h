#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace views {

// What a point of the full grid lies on, in the order the grid tests them.
enum TMatrixZone : int {
    mzNone = 0,
    mzLabels = 1,
    mzCells = 2,
    mzInclude = 3,
    mzButtons = 4,
    mzToolButton = 5,
};

// The sizes, counts and scroll position the full grid lays itself out from. Columns are
// display columns: in virtual-column mode the fixed pane's columns come first.
struct ScrollMatrixLayout {
    QSize client;
    int border = 0;
    int labelSize = 80;
    int cellWidth = 16;
    int cellHeight = 16;
    int scrollWidth = 12;
    bool presetMode = false;
    bool showToolButton = false;
    int fixedCols = 0;
    int cols = 0;
    int rows = 0;
    int xOffset = 0;
    int yOffset = 0;
};

// A point's zone and the display column and row it falls on (0 where it names none).
struct MatrixHit {
    TMatrixZone zone = mzNone;
    int col = 0;
    int row = 0;
    friend bool operator==(const MatrixHit&, const MatrixHit&) = default;
};

// The screen grid of the full crosspoint grid: row labels, row buttons, the include column
// in preset mode, the fixed pane and the scrolling cells across; column labels, column
// buttons and the cell rows down. Pure geometry: rectangles include their scroll offsets.
class ScrollMatrixGeometry {
  public:
    explicit ScrollMatrixGeometry(const ScrollMatrixLayout& layout);

    // Where the fixed pane starts, where the scrolling columns start (unscrolled), where the
    // cell rows start.
    int FixedLeft() const;
    int ScrollLeft() const;
    int CellsTop() const;

    // The visible extent of the scrolling cells, of the fixed pane, and of the rows.
    QRect ScrollArea() const;
    QRect FixedPane() const;

    bool NeedsHorizontalBar() const { return m_hBar; }

    bool NeedsVerticalBar() const { return m_vBar; }

    // The travel of each bar: what the cells need beyond what the area shows.
    int HorizontalRange() const;
    int VerticalRange() const;

    QRect CellRect(int col, int row) const;
    QRect RowLabelRect(int row) const;
    QRect ColLabelRect(int col) const;
    QRect RowButtonRect(int row) const;
    QRect ColButtonRect(int col) const;
    QRect IncludeRect(int row) const;
    QRect IncludeHeaderRect() const;
    QRect ToolButtonRect() const;
    QRect LegendSquare() const;

    MatrixHit HitTest(QPoint point) const;

  private:
    int ColumnLeft(int col) const;
    int RowTop(int row) const;
    // The display column under x within the columns' extent, else 0.
    int ColumnAt(int x) const;
    int RowAt(int y) const;

    ScrollMatrixLayout m_l;
    bool m_hBar = false;
    bool m_vBar = false;
    int m_right = 0;
    int m_bottom = 0;
};

}  // namespace views
