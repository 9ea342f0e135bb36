/*
 * Paints the filter plot in layers and hands Qt input to the model, which holds the ranges, plots
 * and nodes. A paint fills the background, writes the axis labels, draws the curves on a copy of
 * the cached grid image and puts the nodes on top. A null m_grid marks the grid as out of date:
 * resizes, grid colour changes and the model's repaint requests reset it, and the next paint
 * rebuilds it. Labels and nodes use control coordinates, while grid, curves and coefficients use
 * those of the plot bitmap.
 */
#include "console/processing/filter/filter_plot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtDebug>
#include <algorithm>
#include <cmath>

namespace processing {
namespace {

// QColor::fromRgb ignores the alpha byte, so a value with zero in its top byte still gives an
// opaque colour.
QColor FromRgb(std::uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

Qt::CursorShape CursorShape(PlotCursor cursor) {
    switch (cursor) {
        case PlotCursor::SizeWE:
            return Qt::SizeHorCursor;
        case PlotCursor::HandPoint:
            return Qt::PointingHandCursor;
        case PlotCursor::Default:
            break;
    }
    return Qt::ArrowCursor;
}

// The margins (left, right, top, bottom) the plot was drawn with.
constexpr int kDrawnMargins[] = {35, 35, 10, 32};

// QRect's two-point constructor includes both corners, as IntRect::Contains does, so the drawn
// shape matches the area that reacts to the mouse.
QRect ToQRect(const IntRect& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

}  // namespace

TQVX2Filter::TQVX2Filter(shell::Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_model(prompter, *this) {
    resize(200, 100);
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change when hovering over a node or handle.
    setMouseTracking(true);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    FitMarginsToLabels();
}

void TQVX2Filter::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FitMarginsToLabels();
    }
}

void TQVX2Filter::FitMarginsToLabels() {
    const QFontMetrics metrics(font());
    const int r = m_model.NodeRadius();
    int widestDb = 0;
    for (const AxisLabel& label : DbLabels(m_model.DbMin(), m_model.DbMax())) {
        widestDb =
            std::max(widestDb, metrics.horizontalAdvance(QString::fromStdString(label.text)));
    }
    int widestPhase = 0;
    // Starts at the same 20 as in DrawLabels; both must arrive at the same width, or "deg." would
    // be drawn where the margin has no room for it.
    int narrowestPhase = 20;
    for (int p = -180; p <= 180; p += 20) {
        const int width = metrics.horizontalAdvance(QString::number(p));
        widestPhase = std::max(widestPhase, width);
        narrowestPhase = std::min(narrowestPhase, width);
    }
    // As DrawLabels places them: the dB labels, then "dB" left of the widest; the phase labels,
    // then "deg." beyond the narrowest; the frequency labels and "Hz" under the plot.
    const int left = r + 1 + widestDb + 2 + metrics.horizontalAdvance(QStringLiteral("dB")) + 2;
    // The caption starts after the narrowest phase label, not the widest, so the margin has to
    // hold whichever of the two reaches further right.
    const int right =
        std::max(r + 1 + widestPhase,
                 r + 3 + narrowestPhase + metrics.horizontalAdvance(QStringLiteral("deg."))) +
        2;
    const int bottom = r + 1 + 2 * metrics.height();
    // With a radius of 5, a widest dB label of 20 pixels and a "dB" of 14, left is 5 + 1 + 20 + 2
    // + 14 + 2 = 44 and replaces the drawn 35; a font that needs only 30 keeps 35.
    m_model.SetMargins(std::max(kDrawnMargins[0], left),
                       std::max(kDrawnMargins[1], right),
                       kDrawnMargins[2],
                       std::max(kDrawnMargins[3], bottom));
}

TQVX2Filter::~TQVX2Filter() = default;

// Each paint fills this colour in afresh, so the cached grid can stay, unlike in the two grid
// colour setters.
void TQVX2Filter::SetBackGroundColor(QColor color) {
    m_backGroundColor = color;
    update();
}

void TQVX2Filter::SetGridBkColor(QColor color) {
    m_gridBkColor = color;
    m_grid = QImage();
    update();
}

void TQVX2Filter::SetGridColor(QColor color) {
    m_gridColor = color;
    m_grid = QImage();
    update();
}

void TQVX2Filter::SetBypassColor(QColor color) {
    m_bypassColor = color;
    update();
}

void TQVX2Filter::SetMatrixVisible(bool value) {
    m_matrixVisible = value;
    update();
}

void TQVX2Filter::NodeSelect(TQVX2FilterNode* node) {
    emit OnNodeSelect(node);
}

void TQVX2Filter::NodeChange(TQVX2FilterNode* node, TQVX2NodeData data) {
    emit OnNodeChange(node, data);
}

void TQVX2Filter::PlotSelect(TQVX2FilterItem* plot) {
    emit OnPlotSelect(plot);
}

// The call does not say what changed, and it may be the scale or increment behind the grid lines,
// so the cached grid is dropped too.
void TQVX2Filter::Repaint() {
    m_grid = QImage();
    update();
}

// The text is passed as an argument and not as the format, so a percent sign in it is printed as
// it stands.
void TQVX2Filter::Warning(const QString& text) {
    qWarning("Filter plot: %s", qPrintable(text));
}

// The model needs the new size before the next paint, because grid, labels and curves take their
// scale from it. Qt repaints a widget after a resize, so there is no update() here.
void TQVX2Filter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_model.SetSize(width(), height());
    m_grid = QImage();
}

void TQVX2Filter::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    m_model.MousePress(event->position().toPoint());
}

// One model call both carries on a drag and tests what lies under the mouse, so it has to run for
// moves without a button as well.
void TQVX2Filter::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    setCursor(CursorShape(m_model.MouseMove(event->position().toPoint())));
}

void TQVX2Filter::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    m_model.MouseRelease();
}

void TQVX2Filter::DrawGrid() {
    const FilterPlotGeometry g = m_model.Geometry();
    // At least one pixel each way: a QImage of zero size is null, and paintEvent would take it for
    // a missing grid and rebuild it on every paint.
    m_grid = QImage(std::max(g.Width(), 1), std::max(g.Height(), 1), QImage::Format_RGB32);
    m_grid.fill(m_gridBkColor);
    if (!g.IsDrawable()) {
        return;
    }
    QPainter painter(&m_grid);
    painter.setPen(QPen(m_gridColor, 1));
    const int w = g.Width();
    const int h = g.Height();
    for (int i = GridIndexOf(m_model.FreqMin()); i <= GridIndexOf(m_model.FreqMax()); ++i) {
        const int x = RoundPixel(g.XOfFrequency(GridFrequency(i)));
        painter.drawLine(x, 0, x, h);
    }
    // The maximum frequency maps to x = w, one column past the end of the bitmap, so the right
    // edge gets its own line at w - 1.
    painter.drawLine(w - 1, 0, w - 1, h);
    for (int v = m_model.DbMin(); v < m_model.DbMax(); v += m_model.DbIncrement()) {
        const int y = RoundPixel(g.HeightOfDb(v));
        painter.drawLine(0, y, w, y);
    }
    painter.drawLine(0, h - 1, w, h - 1);
    painter.setPen(QPen(Qt::black, 1));
    // Drawn last so that the black line covers a grid line in the same row. If 0 dB is outside the
    // range, the row falls off the image and is clipped.
    const int zero = RoundPixel(g.BitmapYOfDb(0));
    painter.drawLine(0, zero, w, zero);
}

void TQVX2Filter::DrawLabels(QPainter& painter) {
    const FilterPlotGeometry g = m_model.Geometry();
    const IntRect area = m_model.PlotArea();
    const int r = m_model.NodeRadius();
    const QFontMetrics metrics(font());
    const int textHeight = metrics.height();
    painter.setPen(palette().color(QPalette::WindowText));
    if (!g.IsDrawable()) {
        return;
    }
    for (const AxisLabel& label : FrequencyLabels(m_model.FreqMin(), m_model.FreqMax())) {
        const QString text = QString::fromStdString(label.text);
        const int x = RoundPixel(g.XOfFrequency(label.value)) + area.left;
        // The box is 80 wide and starts 40 left of x, which centres the text on its grid line. The
        // gap of r + 1 leaves room for a node on the plot's edge, which reaches r pixels beyond
        // it.
        painter.drawText(
            QRect(x - 40, area.bottom + r + 1, 80, textHeight), Qt::AlignHCenter, text);
    }
    painter.drawText(QRect(area.right / 2 - 20, area.bottom + r + 1 + textHeight, 40, textHeight),
                     Qt::AlignHCenter,
                     "Hz");
    int widest = 0;
    for (const AxisLabel& label : DbLabels(m_model.DbMin(), m_model.DbMax())) {
        const QString text = QString::fromStdString(label.text);
        widest = std::max(widest, metrics.horizontalAdvance(text));
        const int y = area.top + RoundPixel(g.BitmapYOfDb(label.value));
        painter.drawText(QRect(0, y - textHeight / 2, area.left - r - 1, textHeight),
                         Qt::AlignRight | Qt::AlignVCenter,
                         text);
    }
    // Mirrors the sum in FitMarginsToLabels: with a left margin of 44, a radius of 5 and a widest
    // label of 20, the caption ends at 44 - 5 - 1 - 20 - 2 = 16.
    const int dbRight = area.left - r - 1 - widest - 2;
    painter.drawText(QRect(0, area.top, std::max(dbRight, 0), area.bottom - area.top),
                     Qt::AlignRight | Qt::AlignVCenter,
                     "dB");
    int narrowest = 20;
    for (int p = -180; p <= 180; p += 20) {
        const QString text = QString::number(p);
        narrowest = std::min(narrowest, metrics.horizontalAdvance(text));
        const int y = area.top + g.PhaseLabelY(p);
        painter.drawText(QRect(area.right + r + 1, y - textHeight / 2, 60, textHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         text);
    }
    painter.drawText(QRect(area.right + r + 3 + narrowest, area.top, 60, area.bottom - area.top),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     "deg.");
}

void TQVX2Filter::DrawCurves(QPainter& painter) {
    const TQVX2Filters& plots = m_model.Plots();
    int penWidth = 1;
    // Runs backwards so that item 0 is painted last and lies on top; SetActivePlot moves the
    // active plot to that place.
    for (int i = plots.Count() - 1; i >= 0; --i) {
        const TQVX2FilterItem* plot = plots.Item(i);
        penWidth = plot->Active() ? 2 : 1;
        painter.setPen(QPen(FromRgb(plot->Color()), penWidth));
        const auto& points = plot->CurvePoints();
        if (!points.empty()) {
            painter.drawPolyline(points.data(), static_cast<int>(points.size()));
        }
    }
    const TQVX2FilterItem* active = m_model.GetActiveFilter();
    if (m_model.ShowPhase() && active && !active->PhasePoints().empty()) {
        // penWidth still has the value from item 0, the active plot, so the phase curve is as
        // thick as the active curve.
        painter.setPen(QPen(Qt::gray, penWidth));
        painter.drawPolyline(active->PhasePoints().data(),
                             static_cast<int>(active->PhasePoints().size()));
    }
}

void TQVX2Filter::DrawCoefficients(QPainter& painter) {
    const TQVX2FilterNode* node = m_model.GetActiveNode();
    if (!m_matrixVisible || !node || !node->Coefficients()) {
        return;
    }
    painter.setPen(Qt::black);
    const FilterCoefficients& c = *node->Coefficients();
    // The baselines are 150, 165 and 180 for the first section and 210, 225 and 240 for the
    // second, with b on the left and a on the right.
    for (int section = 0; section < 2; ++section) {
        const Biquad& s = c.sections[section];
        const double taps[3][2] = {{s.b0, s.a0}, {s.b1, s.a1}, {s.b2, s.a2}};
        for (int k = 0; k < 3; ++k) {
            painter.drawText(20,
                             150 + section * 60 + k * 15,
                             QString::asprintf("%.7f    %.7f", taps[k][0], taps[k][1]));
        }
    }
}

// Paints on the control and not on the plot image, so a node at the edge of the plot is not cut
// off.
void TQVX2Filter::DrawNodes(QPainter& painter) {
    const TQVX2FilterItem* plot = m_model.GetActiveFilter();
    if (!plot) {
        return;
    }
    const TQVX2FilterNodes& nodes = plot->Nodes();
    // Painted backwards, so where nodes overlap the lowest index is on top, and that is the one
    // MousePress finds first.
    for (int i = nodes.Count() - 1; i >= 0; --i) {
        const TQVX2FilterNode* node = nodes.GetNode(i);
        if (!node->Visible()) {
            continue;
        }
        const IntRect& hit = node->HitRect();
        const QRect circle(hit.left, hit.top, node->Diameter() + 1, node->Diameter() + 1);
        if (node->Active()) {
            painter.setPen(Qt::black);
            painter.setBrush(node->Bypassed() ? m_bypassColor : FromRgb(m_model.ActiveNodeColor()));
        } else if (node->Bypassed()) {
            painter.setPen(m_bypassColor);
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.setPen(FromRgb(node->Color()));
            painter.setBrush(FromRgb(node->Color()));
        }
        painter.drawEllipse(circle);
        // MousePress and MouseMove make the same test on the type before they look at the handle;
        // the three must agree, or a handle would show that cannot be dragged.
        if (node->Active() && (node->Type() == 6 || node->Type() == 11)) {
            const QColor handle = node->Bypassed() ? m_bypassColor : Qt::black;
            painter.setPen(QPen(handle, 1));
            painter.setBrush(handle);
            painter.drawEllipse(ToQRect(node->HandleRect()));
        }
    }
}

void TQVX2Filter::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), m_backGroundColor);
    DrawLabels(painter);
    if (m_grid.isNull()) {
        DrawGrid();
    }
    // The copy shares its pixels until a painter opens on it; then it detaches, and the cached
    // grid stays free of curves.
    QImage plot = m_grid;
    {
        // The inner scope ends this painter before the image is drawn on the control.
        QPainter plotPainter(&plot);
        DrawCurves(plotPainter);
        DrawCoefficients(plotPainter);
    }
    painter.drawImage(m_model.MarginLeft(), m_model.MarginTop(), plot);
    DrawNodes(painter);
}

}  // namespace processing
