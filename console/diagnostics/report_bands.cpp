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

double WrappedHeight(const QString& text, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text);
    return std::max(bounds.height(), metrics.height());
}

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

}  // namespace

Band TextBand(const QString& text, int pixelSize, bool bold, double width) {
    const QFont font = ReportFont(pixelSize, bold);
    const double height = WrappedHeight(text, font, width) + 2;
    return {height, [text, font](QPainter& painter, const QRectF& rect) {
                painter.setFont(font);
                painter.drawText(rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
            }};
}

Band LabelValueBand(const QString& label, const QString& value, double labelWidth) {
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
                painter.setFont(ReportFont(kReportFontPixels, true));
                double x = rect.left();
                for (const HeadingBlock& block : blocks) {
                    const QRectF cell(x, rect.top(), block.width, rect.height());
                    if (block.shaded) {
                        painter.fillRect(cell.adjusted(0.5, 0.5, -0.5, -0.5),
                                         QColor(210, 210, 210));
                    }
                    painter.drawText(cell, Qt::AlignCenter, block.caption);
                    x += block.width;
                }
            }};
}

Band ColumnHeadingsBand(const std::vector<Column>& columns) {
    return {2 * kRowHeight, [columns](QPainter& painter, const QRectF& rect) {
                painter.setFont(ReportFont(kReportFontPixels, true));
                double x = rect.left();
                for (const Column& column : columns) {
                    painter.drawText(QRectF(x + 1, rect.top(), column.width - 2, rect.height() - 2),
                                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignBottom,
                                     column.heading);
                    x += column.width;
                }
                painter.drawLine(QPointF(rect.left(), rect.bottom() - 0.5),
                                 QPointF(x, rect.bottom() - 0.5));
            }};
}

Band RowBand(const std::vector<Column>& columns, std::vector<Cell> cells, bool wrap) {
    const QFont font = ReportFont(kReportFontPixels);
    double height = kRowHeight;
    if (wrap) {
        for (std::size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
            height = std::max(height, WrappedHeight(cells[i].text, font, columns[i].width - 2) + 3);
        }
    }
    return {height,
            [columns, cells = std::move(cells), font](QPainter& painter, const QRectF& rect) {
                painter.setFont(font);
                double x = rect.left();
                for (std::size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
                    const QRectF cell(x, rect.top(), columns[i].width, rect.height());
                    x += columns[i].width;
                    if (cells[i].hidden) {
                        continue;
                    }
                    if (cells[i].isCheck) {
                        PaintCheck(painter,
                                   QRectF(cell.topLeft(), QSizeF(cell.width(), kRowHeight)),
                                   cells[i].checked);
                    } else {
                        painter.drawText(cell.adjusted(1, 1, -1, 0),
                                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                         cells[i].text);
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
    return QString::number(std::lround(value)) + QStringLiteral(" dB");
}

QString Plain(double value) {
    return QString::number(value);
}

void PaintFooter(QPainter& painter, const QRectF& rect, const QString& time, int page, int count) {
    painter.setFont(ReportFont(8));
    painter.drawLine(QPointF(rect.left(), rect.top() + 2), QPointF(rect.right(), rect.top() + 2));
    painter.drawText(rect.adjusted(0, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, time);
    painter.drawText(rect.adjusted(0, 4, 0, 0),
                     Qt::AlignRight | Qt::AlignTop,
                     QStringLiteral("Page %1 of %2").arg(page).arg(count));
}

}  // namespace diagnostics
