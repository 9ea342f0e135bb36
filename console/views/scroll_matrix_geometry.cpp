/*
 * Lays out the crosspoint grid and finds what lies under a point. The constructor derives the
 * visible right and bottom edges from the layout; the rectangle methods, scroll ranges and hit
 * test all build on those edges and a few shared origins. Drawing and mouse handling agree because
 * HitTest inverts the arithmetic that places the rectangles. Columns and rows count from 1, and 0
 * means none. Cell sizes must be above 0, since the inverse divides by them.
 */
#include "console/views/scroll_matrix_geometry.h"

#include <algorithm>

namespace views {

ScrollMatrixGeometry::ScrollMatrixGeometry(const ScrollMatrixLayout& layout) : m_l(layout) {
    // Extents are first taken unscrolled. With no border, labels of 80, cells of 16 and 40
    // columns, the cells start at 96 and end at 736, so a 400 pixel client needs the horizontal
    // bar.
    const int naturalRight = ScrollLeft() + (m_l.cols - m_l.fixedCols) * m_l.cellWidth;
    const int naturalBottom = CellsTop() + m_l.rows * m_l.cellHeight;
    m_hBar = naturalRight > m_l.client.width() - m_l.border;
    m_vBar = naturalBottom > m_l.client.height() - m_l.border;
    m_right = m_hBar ? m_l.client.width() - m_l.border - m_l.scrollWidth - 1 : naturalRight;
    m_bottom = m_vBar ? m_l.client.height() - m_l.border - m_l.scrollWidth : naturalBottom;
    // A client smaller than the headers would put the edges before the cells; clamped, the scroll
    // area has zero size instead of a negative one.
    m_right = std::max(m_right, ScrollLeft());
    m_bottom = std::max(m_bottom, CellsTop());
}

int ScrollMatrixGeometry::FixedLeft() const {
    return m_l.border + m_l.labelSize + m_l.cellWidth * (m_l.presetMode ? 2 : 1);
}

int ScrollMatrixGeometry::ScrollLeft() const {
    return FixedLeft() + m_l.fixedCols * m_l.cellWidth;
}

int ScrollMatrixGeometry::CellsTop() const {
    return m_l.border + m_l.labelSize + m_l.cellHeight;
}

QRect ScrollMatrixGeometry::ScrollArea() const {
    // QRect takes its corner points as inclusive, hence the 1 off each exclusive edge.
    return QRect(QPoint(ScrollLeft(), CellsTop()), QPoint(m_right - 1, m_bottom - 1));
}

QRect ScrollMatrixGeometry::FixedPane() const {
    return QRect(FixedLeft(), CellsTop(), m_l.fixedCols * m_l.cellWidth, m_bottom - CellsTop());
}

int ScrollMatrixGeometry::HorizontalRange() const {
    // With 40 cells of 16 and a view from 96 to 387, the travel is 640 - 291 = 349 pixels.
    return std::max(0, (m_l.cols - m_l.fixedCols) * m_l.cellWidth - (m_right - ScrollLeft()));
}

int ScrollMatrixGeometry::VerticalRange() const {
    return std::max(0, m_l.rows * m_l.cellHeight - (m_bottom - CellsTop()));
}

int ScrollMatrixGeometry::ColumnLeft(int col) const {
    // Columns of the fixed pane leave out xOffset, which keeps them in place while the rest
    // scrolls.
    if (col <= m_l.fixedCols) {
        return FixedLeft() + (col - 1) * m_l.cellWidth;
    }
    return ScrollLeft() + (col - 1 - m_l.fixedCols) * m_l.cellWidth + m_l.xOffset;
}

int ScrollMatrixGeometry::RowTop(int row) const {
    return CellsTop() + (row - 1) * m_l.cellHeight + m_l.yOffset;
}

QRect ScrollMatrixGeometry::CellRect(int col, int row) const {
    return {ColumnLeft(col), RowTop(row), m_l.cellWidth, m_l.cellHeight};
}

QRect ScrollMatrixGeometry::RowLabelRect(int row) const {
    return {m_l.border, RowTop(row), m_l.labelSize, m_l.cellHeight};
}

QRect ScrollMatrixGeometry::ColLabelRect(int col) const {
    return {ColumnLeft(col), m_l.border, m_l.cellWidth, m_l.labelSize};
}

QRect ScrollMatrixGeometry::RowButtonRect(int row) const {
    return {m_l.border + m_l.labelSize, RowTop(row), m_l.cellWidth, m_l.cellHeight};
}

QRect ScrollMatrixGeometry::ColButtonRect(int col) const {
    return {ColumnLeft(col), m_l.border + m_l.labelSize, m_l.cellWidth, m_l.cellHeight};
}

QRect ScrollMatrixGeometry::IncludeRect(int row) const {
    return {m_l.border + m_l.labelSize + m_l.cellWidth, RowTop(row), m_l.cellWidth, m_l.cellHeight};
}

QRect ScrollMatrixGeometry::IncludeHeaderRect() const {
    return {m_l.border + m_l.labelSize + m_l.cellWidth, m_l.border, m_l.cellWidth, m_l.labelSize};
}

QRect ScrollMatrixGeometry::ToolButtonRect() const {
    return {m_l.border + m_l.labelSize, m_l.border + m_l.labelSize, m_l.cellWidth, m_l.cellHeight};
}

QRect ScrollMatrixGeometry::LegendSquare() const {
    return {m_l.border, m_l.border, m_l.labelSize, m_l.labelSize};
}

int ScrollMatrixGeometry::ColumnAt(int x) const {
    if (x >= FixedLeft() && x < ScrollLeft()) {
        return (x - FixedLeft()) / m_l.cellWidth + 1;
    }
    if (x >= ScrollLeft() && x < m_right) {
        // The offset is 0 or negative, so subtracting it adds the scrolled distance. With cells
        // from 96, an offset of -32 and no fixed columns, x = 100 gives 36 / 16 + 1 = column 3.
        const int col = (x - ScrollLeft() - m_l.xOffset) / m_l.cellWidth + m_l.fixedCols + 1;
        return col <= m_l.cols ? col : 0;
    }
    return 0;
}

int ScrollMatrixGeometry::RowAt(int y) const {
    if (y < CellsTop() || y >= m_bottom) {
        return 0;
    }
    const int row = (y - CellsTop() - m_l.yOffset) / m_l.cellHeight + 1;
    return row <= m_l.rows ? row : 0;
}

MatrixHit ScrollMatrixGeometry::HitTest(QPoint p) const {
    const int col = ColumnAt(p.x());
    const int row = RowAt(p.y());
    // In the headers one of the two is 0: left of the cells there is no column, above them no row.
    // The tests below rely on that.
    if (col > 0 && row > 0) {
        return {mzCells, col, row};
    }
    const int buttonLeft = m_l.border + m_l.labelSize;
    const int buttonTop = m_l.border + m_l.labelSize;
    const bool inButtonColumn = p.x() >= buttonLeft && p.x() < buttonLeft + m_l.cellWidth;
    const bool inButtonRow = p.y() >= buttonTop && p.y() < buttonTop + m_l.cellHeight;
    if (m_l.presetMode && row > 0 && p.x() >= buttonLeft + m_l.cellWidth && p.x() < FixedLeft()) {
        return {mzInclude, 0, row};
    }
    if (row > 0 && inButtonColumn) {
        return {mzButtons, 0, row};
    }
    if (col > 0 && inButtonRow) {
        return {mzButtons, col, 0};
    }
    if (row > 0 && p.x() >= m_l.border && p.x() < buttonLeft) {
        return {mzLabels, 0, row};
    }
    if (col > 0 && p.y() >= m_l.border && p.y() < buttonTop) {
        return {mzLabels, col, 0};
    }
    if (m_l.showToolButton && inButtonColumn && inButtonRow) {
        return {mzToolButton, 0, 0};
    }
    // The legend square and the border end here, as zone mzNone.
    return {};
}

}  // namespace views
