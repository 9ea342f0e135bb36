#pragma once

#include <QString>
#include <Qt>
#include <vector>

#include "console/diagnostics/band_renderer.h"

namespace diagnostics {

// The pieces the report layouts are built of: texts, shaded heading blocks, column headings and
// table rows, all in points.

struct Cell {
    QString text;
    bool isCheck = false;  // a check box, ticked when `checked`
    bool checked = false;
    bool hidden = false;  // not printed
};

struct Column {
    QString heading;
    double width = 0;
};

// A heading block over some columns; shaded ones are grey.
struct HeadingBlock {
    QString caption;
    double width = 0;
    bool shaded = true;
};

inline constexpr double kRowHeight = 12;
inline constexpr double kReportFontPixels = 7;

// One text, wrapped to the band's width; its height grows with the text.
Band TextBand(const QString& text, int pixelSize, bool bold, double width);
// A label and its value on one line.
Band LabelValueBand(const QString& label, const QString& value, double labelWidth);
Band HeadingBlocksBand(const std::vector<HeadingBlock>& blocks);
Band ColumnHeadingsBand(const std::vector<Column>& columns);
// A row of cells in the columns' widths; with `wrap` a text cell grows downward.
Band RowBand(const std::vector<Column>& columns, std::vector<Cell> cells, bool wrap = false);

// "0.0", "0.00", "0 dB" and a number as read.
QString OneDecimal(double value);
QString TwoDecimals(double value);
QString Decibels(double value);
QString Plain(double value);

// The footer of every report: the print time at the left, "Page n of m" at the right.
void PaintFooter(QPainter& painter, const QRectF& rect, const QString& time, int page, int count);

}  // namespace diagnostics
