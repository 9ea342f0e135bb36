/*
 * Builds the bands of the printed reports. Each builder measures its text first, to fix the band's
 * height, and returns that height with a function that paints the band later into a given
 * rectangle. The painting functions capture their texts, fonts and columns by value, because they
 * run after the builder has returned. Measuring and painting must use the same font and the same
 * inner width, or wrapped text would not fit the height reserved for it.
 */
#include "console/diagnostics/report_bands.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace diagnostics {

namespace {

QFont ReportFont(double pixels, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(static_cast<int>(pixels));
    font.setBold(bold);
    return font;
}

// The height of 1e6 leaves the wrapping limited by the width alone. The result is never less than
// one line of the font, so an empty text still takes up a line.
double WrappedHeight(const QString& text, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text);
    return std::max(bounds.height(), metrics.height());
}

constexpr int kSmallestFontPixels = 5;
constexpr int kHeadingLines = 3;

// Whether `text` fits `width` in `font`: on one line, or word-wrapped on at most `lines`.
bool Fits(const QString& text, const QFont& font, double width, int lines) {
    const QFontMetricsF metrics(font);
    if (lines <= 1) {
        return metrics.horizontalAdvance(text) <= width;
    }
    // Word wrap breaks between words only, so a single word wider than the column would run over
    // its edge. The height test below would not notice that, hence the check word by word.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) > width) {
            return false;
        }
    }
    // The extra 0.5 keeps a text of exactly `lines` lines from failing on fractional font metrics.
    return WrappedHeight(text, font, width) <= lines * metrics.lineSpacing() + 0.5;
}

// The report font at `pixels`, made smaller (not below a legible floor) until `text` fits:
// narrow columns keep whole words instead of clipped ones.
QFont FittingFont(const QString& text, int pixels, bool bold, double width, int lines) {
    QFont font = ReportFont(pixels, bold);
    // Goes down one pixel at a time and stops at the floor without testing it. From 7, sizes 7 and
    // 6 are tried; if both fail the result is 5, whether or not the text fits, so a caller that
    // needs a strict fit must still elide.
    while (font.pixelSize() > kSmallestFontPixels && !Fits(text, font, width, lines)) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

// The box is 7 wide, 2 in from the cell's left edge and centred vertically: in a cell 12 high it
// runs from 2.5 to 9.5 below the top. The tick is two strokes that meet near the bottom of the
// box.
void PaintCheck(QPainter& painter, const QRectF& cell, bool checked) {
    const double side = 7;
    const QRectF box(cell.left() + 2, cell.center().y() - side / 2, side, side);
    painter.drawRect(box);
    if (checked) {
        painter.drawLine(QPointF(box.left() + 1.5, box.center().y()),
                         QPointF(box.center().x() - 0.5, box.bottom() - 1.5));
        painter.drawLine(QPointF(box.center().x() - 0.5, box.bottom() - 1.5),
                         QPointF(box.right() - 1, box.top() + 1));
    }
}

// A cell's text on its one line: in a smaller font when too wide, elided when still too wide.
void PaintOneLine(QPainter& painter,
                  const QRectF& cell,
                  const QString& text,
                  const QFont& font,
                  const QFontMetricsF& metrics) {
    // `metrics` must belong to `font`, which the caller has already set on the painter; text that
    // fits is drawn with no font change.
    if (metrics.horizontalAdvance(text) <= cell.width()) {
        painter.drawText(cell, Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop, text);
        return;
    }
    const QFont smaller = FittingFont(text, font.pixelSize(), font.bold(), cell.width(), 1);
    painter.setFont(smaller);
    painter.drawText(cell,
                     Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop,
                     QFontMetricsF(smaller).elidedText(text, Qt::ElideRight, cell.width()));
    // RowBand sets its font once before its cells, so the smaller one must not stay on the painter
    // for the next cell.
    painter.setFont(font);
}

}  // namespace

Band TextBand(const QString& text, int pixelSize, bool bold, double width) {
    const QFont font = ReportFont(pixelSize, bold);
    // The height holds only for the `width` given here; painted into a narrower rectangle, the
    // text could wrap onto more lines than were measured.
    const double height = WrappedHeight(text, font, width) + 2;
    return {height, [text, font](QPainter& painter, const QRectF& rect) {
                painter.setFont(font);
                painter.drawText(rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
            }};
}

Band LabelValueBand(const QString& label, const QString& value, double labelWidth) {
    // The height is fixed at 14 and nothing is measured, so label and value are each expected to
    // fit on one line.
    return {
        kRowHeight + 2, [label, value, labelWidth](QPainter& painter, const QRectF& rect) {
            painter.setFont(ReportFont(8, true));
            painter.drawText(QRectF(rect.left(), rect.top(), labelWidth, rect.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             label);
            painter.setFont(ReportFont(8));
            painter.drawText(
                QRectF(
                    rect.left() + labelWidth, rect.top(), rect.width() - labelWidth, rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                value);
        }};
}

Band HeadingBlocksBand(const std::vector<HeadingBlock>& blocks) {
    return {kRowHeight, [blocks](QPainter& painter, const QRectF& rect) {
                double x = rect.left();
                for (const HeadingBlock& block : blocks) {
                    const QRectF cell(x, rect.top(), block.width, rect.height());
                    // The inset of half a unit on every side leaves a gap of one unit between
                    // neighbouring shaded blocks.
                    if (block.shaded) {
                        painter.fillRect(cell.adjusted(0.5, 0.5, -0.5, -0.5),
                                         QColor(210, 210, 210));
                    }
                    painter.setFont(
                        FittingFont(block.caption, kReportFontPixels, true, block.width - 2, 1));
                    painter.drawText(cell, Qt::AlignCenter, block.caption);
                    x += block.width;
                }
            }};
}

Band ColumnHeadingsBand(const std::vector<Column>& columns) {
    // Each heading wraps on at most three lines, in a smaller font where a word is too wide.
    std::vector<QFont> fonts;
    // Starts at two rows, 24, and grows to the tallest heading, so short headings still get the
    // same minimum band. `fonts` gets one entry per column in the same order, and the painting
    // below indexes both with `i`.
    double height = 2 * kRowHeight;
    for (const Column& column : columns) {
        fonts.push_back(
            FittingFont(column.heading, kReportFontPixels, true, column.width - 2, kHeadingLines));
        height =
            std::max(height, WrappedHeight(column.heading, fonts.back(), column.width - 2) + 2);
    }
    return {height, [columns, fonts](QPainter& painter, const QRectF& rect) {
                double x = rect.left();
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    painter.setFont(fonts[i]);
                    // The width less 2 is the one the heading was measured with. Bottom alignment
                    // makes one-line and three-line headings end together just above the rule.
                    painter.drawText(
                        QRectF(x + 1, rect.top(), columns[i].width - 2, rect.height() - 2),
                        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignBottom,
                        columns[i].heading);
                    x += columns[i].width;
                }
                // `x` has passed the last column here, so the rule is as long as the columns
                // together, not as wide as the band.
                painter.drawLine(QPointF(rect.left(), rect.bottom() - 0.5),
                                 QPointF(x, rect.bottom() - 0.5));
            }};
}

Band RowBand(const std::vector<Column>& columns, std::vector<Cell> cells, bool wrap) {
    const QFont font = ReportFont(kReportFontPixels);
    double height = kRowHeight;
    if (wrap) {
        // Cells and columns are paired by index; where one list is longer, its surplus is ignored,
        // here and in the painting.
        for (std::size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
            // The width less 2 matches the inset of one unit on each side when the cell is
            // painted; the 3 covers the inset at the top and leaves 2 below the text.
            height = std::max(height, WrappedHeight(cells[i].text, font, columns[i].width - 2) + 3);
        }
    }
    return {height,
            [columns, cells = std::move(cells), font, wrap](QPainter& painter, const QRectF& rect) {
                painter.setFont(font);
                const QFontMetricsF metrics(font);
                double x = rect.left();
                for (std::size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
                    const QRectF cell(x, rect.top(), columns[i].width, rect.height());
                    // Advances before the hidden test, so that a skipped cell still keeps its
                    // column's space and the later cells stay under their headings.
                    x += columns[i].width;
                    if (cells[i].hidden) {
                        continue;
                    }
                    if (cells[i].isCheck) {
                        // The check gets only the top 12 units of the cell, so in a row made
                        // taller by wrapping it stays level with the first line of text.
                        PaintCheck(painter,
                                   QRectF(cell.topLeft(), QSizeF(cell.width(), kRowHeight)),
                                   cells[i].checked);
                    } else if (wrap) {
                        painter.drawText(cell.adjusted(1, 1, -1, 0),
                                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                         cells[i].text);
                    } else {
                        PaintOneLine(
                            painter, cell.adjusted(1, 1, -1, 0), cells[i].text, font, metrics);
                    }
                }
            }};
}

QString OneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

QString TwoDecimals(double value) {
    return QString::number(value, 'f', 2);
}

QString Decibels(double value) {
    // Rounds to whole decibels with halves away from zero: 2.5 gives "3 dB" and -2.5 gives "-3
    // dB".
    return QString::number(std::lround(value)) + QStringLiteral(" dB");
}

QString Plain(double value) {
    // Qt's default format keeps at most six significant digits and drops trailing zeros: 0.50
    // gives "0.5".
    return QString::number(value);
}

// The rule lies 2 below the top and both texts start 4 below it. They share one rectangle and are
// kept apart only by their alignment.
void PaintFooter(QPainter& painter, const QRectF& rect, const QString& time, int page, int count) {
    painter.setFont(ReportFont(8));
    painter.drawLine(QPointF(rect.left(), rect.top() + 2), QPointF(rect.right(), rect.top() + 2));
    painter.drawText(rect.adjusted(0, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, time);
    painter.drawText(rect.adjusted(0, 4, 0, 0),
                     Qt::AlignRight | Qt::AlignTop,
                     QStringLiteral("Page %1 of %2").arg(page).arg(count));
}

}  // namespace diagnostics
