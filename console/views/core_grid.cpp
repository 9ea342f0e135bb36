/*
 * Common base of the matrix grids: it holds the link to a matrix adapter, the state brushes, the
 * legend and the opening of the level editor. Derived grids supply the selected cell and react to
 * changes through virtual hooks, while copy, paste and level steps pass from here to the adapter.
 * Grid and adapter refer to each other, so attaching, detaching and destruction have to be
 * reported on both sides.
 */
#include "console/views/core_grid.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <vector>

#include "console/shell/service_error.h"
#include "console/views/crosspoint_editor.h"
#include "console/views/grid_rules.h"

namespace views {

namespace {

constexpr int kEditorWidth = 75;
constexpr int kEditorHeight = 319;

}  // namespace

// A status without a case of its own gets the invalid brush, so an unexpected code still has a
// colour.
TStateBrush StateBrushOfStatus(int status) {
    switch (status) {
        case MTRX_DISABLED:
            return sbDisabled;
        case MTRX_ENABLED:
            return sbEnabled;
        case MTRX_TOGGLE:
            return sbToggle;
        case MTRX_NONGATED:
            return sbNonGated;
        case MTRX_GATED:
            return sbGated;
        case MTRX_PREAEC:
            return sbPreProcess;
        default:
            return sbInvalid;
    }
}

// Puts the editor diagonally off the cell's corner, below and to the right if it fits. On a 1024
// by 768 screen a 16 pixel cell at (100, 200) gives (116, 216). At top 600 the bottom would be 616
// + 319 = 935, so the editor goes above, at 281; at left 1000 it goes to the left, at 925.
QPoint CrosspointEditorPlacement(const QRect& cell, QSize screen) {
    const int left = cell.left();
    // QRect's right() and bottom() are the last pixels inside, so one is added to get the edge.
    const int right = cell.right() + 1;
    const int top = cell.top();
    const int bottom = cell.bottom() + 1;
    const bool fitsBelow = bottom + kEditorHeight < screen.height();
    const bool fitsRight = left + kEditorWidth < screen.width();
    if (fitsBelow) {
        return {fitsRight ? right : left - kEditorWidth, bottom};
    }
    return {fitsRight ? right : left - kEditorWidth, top - kEditorHeight};
}

// The brushes are indexed by TStateBrush, so this list must keep the order of that enum.
TCoreGrid::TCoreGrid(controls::Prompter& prompter, controls::TimerSource& timers, QWidget* parent)
    : QWidget(parent),
      m_prompter(prompter),
      m_timers(timers),
      m_editorColor(QApplication::palette().color(QPalette::Button)),
      m_stateBrushes{QBrush(Qt::white),
                     QBrush(QColor(0, 255, 0)),
                     QBrush(QColor(255, 0, 255)),
                     QBrush(QColor(255, 255, 0)),
                     QBrush(QColor(0, 255, 255)),
                     QBrush(QColor(204, 123, 65)),
                     QBrush(Qt::black)} {
    setFocusPolicy(Qt::StrongFocus);
}

TCoreGrid::~TCoreGrid() {
    if (m_adapter) {
        m_adapter->DetachGrid(*this);
    }
}

// Setting the same adapter again does not attach twice but still runs AdapterChanged; null only
// detaches. The member is updated before the hook, so that an override already sees the new
// adapter.
void TCoreGrid::SetMatrixAdapter(TMatrixAdapterBase* adapter) {
    if (adapter != m_adapter) {
        if (m_adapter) {
            m_adapter->DetachGrid(*this);
        }
        if (adapter) {
            adapter->AttachGrid(*this);
        }
    }
    m_adapter = adapter;
    AdapterChanged();
}

// Clears the pointer so that neither the destructor nor a later SetMatrixAdapter calls DetachGrid
// on an adapter that is gone.
void TCoreGrid::AdapterDestroyed() {
    m_adapter = nullptr;
}

void TCoreGrid::SetShowDisabledStatus(bool show) {
    if (show != m_showDisabledStatus) {
        m_showDisabledStatus = show;
        update();
    }
}

void TCoreGrid::SetStateBrush(TStateBrush index, const QBrush& brush) {
    m_stateBrushes[index] = brush;
    StyleChanged();
}

bool TCoreGrid::CopySelected() {
    return m_adapter && m_adapter->CopyCell(SelectedCell());
}

bool TCoreGrid::PasteSelected() {
    // Stays false when there is no adapter or PasteCell throws before returning.
    bool pasted = false;
    Guarded([&] { pasted = m_adapter && m_adapter->PasteCell(SelectedCell()); });
    UpdateSelectedCell();
    return pasted;
}

bool TCoreGrid::CanPasteSelected() {
    return m_adapter && m_adapter->CanPaste(SelectedCell());
}

double TCoreGrid::GetSelectedLevel() {
    const MatrixCell cell = SelectedCell();
    return m_adapter ? m_adapter->Level(cell.col, cell.row) : 0.0;
}

// Does not go through Guarded, so an exception from the adapter reaches the caller, and the cell
// is not updated here; StepSelectedLevel does both itself.
void TCoreGrid::SetSelectedLevel(double value) {
    if (m_adapter) {
        const MatrixCell cell = SelectedCell();
        m_adapter->SetLevel(cell.col, cell.row, value);
    }
}

// An adapter must be set before this is called. A status outside the range from MTRX_ENABLED to
// MTRX_PREAEC leaves the level alone, so the check relies on the numeric order of those codes.
void TCoreGrid::StepSelectedLevel(double increment, bool up) {
    const MatrixCell cell = SelectedCell();
    const int status = m_adapter->Status(cell.col, cell.row);
    if (status < MTRX_ENABLED || status > MTRX_PREAEC) {
        return;
    }
    const double level = SteppedLevel(m_adapter->Level(cell.col, cell.row), increment, up);
    Guarded([&] { m_adapter->SetLevel(cell.col, cell.row, level); });
    UpdateSelectedCell();
}

// Refusing the focus change makes Qt deliver Tab and Shift+Tab to keyPressEvent instead of leaving
// the grid.
bool TCoreGrid::focusNextPrevChild(bool) {
    return false;
}

// An adapter whose model is 0 counts as absent here.
TMatrixAdapterBase* TCoreGrid::LiveAdapter() const {
    return m_adapter && m_adapter->Model() != 0 ? m_adapter : nullptr;
}

void TCoreGrid::Guarded(const std::function<void()>& action) const {
    shell::Guarded(m_prompter, action);
}

// Works on the adapter passed in, which need not be the grid's own. The next status depends on the
// current one, on whether the row belongs to grp_M and on the model; if it is unchanged, nothing
// is written.
void TCoreGrid::StepCrosspointStatus(TMatrixAdapterBase& source, int col, int row) const {
    const int status = source.Status(col, row);
    const int next = NextCrosspointStatus(status, source.RowGroup(row) == grp_M, source.Model());
    if (next != status) {
        Guarded([&] { source.SetStatus(col, row, next); });
    }
}

namespace {

struct LegendKey {
    TStateBrush brush;
    const char* text;
};

// Gives four keys, or three for model 6. ArrangeLegend sizes the box by this count and PaintLegend
// draws the same list, so the model must not change between the two calls.
std::vector<LegendKey> LegendKeys(int model) {
    std::vector<LegendKey> keys{{sbGated, "Gated"}, {sbNonGated, "Non Gated"}};
    if (model != 6) {
        keys.push_back({sbPreProcess, "Pre AEC"});
    }
    keys.push_back({sbEnabled, "Crosspoint"});
    return keys;
}

constexpr int kLegendGap = 2;
constexpr int kSmallestLegendPixels = 6;

}  // namespace

TCoreGrid::LegendLayout TCoreGrid::ArrangeLegend(QPoint at,
                                                 QSize sample,
                                                 int rowHeight,
                                                 const QRect& room) const {
    const int model = m_adapter ? m_adapter->Model() : 0;
    const int count = static_cast<int>(LegendKeys(model).size());
    const int pen = std::max(1, m_keyPen.width());
    LegendLayout legend{at, sample, rowHeight, font(), {}};
    const auto boxFor = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        // The width is measured on one label only, so a wider key text would have to be measured
        // here as well.
        const int width = 2 + pen + sample.width() + kLegendGap +
                          metrics.horizontalAdvance(QStringLiteral("Crosspoint")) + 4;
        // With four keys, rows of 16 and a pen of 1 this is 3 + 64 + 6 + 3 = 76. The font plays no
        // part, so shrinking it only helps the width and the text height.
        const int height = 2 + pen + count * rowHeight + (count - 1) * kLegendGap + 2 + pen;
        return QRect(at, QSize(width, height));
    };
    const auto fits = [&](const QFont& font) {
        return room.contains(boxFor(font)) && QFontMetrics(font).height() <= rowHeight + kLegendGap;
    };
    // A font in points is first taken to pixels, so that it can be drawn a pixel smaller.
    if (!fits(legend.font)) {
        legend.font.setPixelSize(QFontInfo(legend.font).pixelSize());
        // Stops at the smallest size even if the legend still does not fit, so the box can extend
        // beyond the room.
        while (!fits(legend.font) && legend.font.pixelSize() > kSmallestLegendPixels) {
            legend.font.setPixelSize(legend.font.pixelSize() - 1);
        }
    }
    legend.box = boxFor(legend.font);
    return legend;
}

void TCoreGrid::PaintLegend(QPainter& painter, const LegendLayout& legend) const {
    const int pen = std::max(1, m_keyPen.width());
    painter.save();
    painter.setFont(legend.font);
    painter.setBrush(m_keyBrush);
    painter.setPen(m_keyPen);
    painter.drawRect(legend.box);
    int top = legend.at.y() + 2 + pen;
    for (const LegendKey& key : LegendKeys(m_adapter ? m_adapter->Model() : 0)) {
        // The sample is centred in its row: a height of 10 in a row of 16 starts 3 pixels down.
        const QRect square(legend.at.x() + 2 + pen,
                           top + (legend.rowHeight - legend.sample.height()) / 2,
                           legend.sample.width(),
                           legend.sample.height());
        painter.setBrush(m_stateBrushes[key.brush]);
        painter.setPen(Qt::black);
        painter.drawRect(square);
        painter.setPen(palette().color(QPalette::WindowText));
        // As right() is the sample's last pixel, the extra 1 leaves exactly the gap between sample
        // and text; the text area then ends at the box's right edge.
        painter.drawText(QRect(square.right() + kLegendGap + 1,
                               top,
                               legend.box.right() - square.right() - kLegendGap,
                               legend.rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromLatin1(key.text));
        top += legend.rowHeight + kLegendGap;
    }
    painter.restore();
}

void TCoreGrid::OpenLevelEditorBeside(const QRect& cell) {
    // The placement works in screen coordinates, so the cell is mapped from the widget first.
    const QRect onScreen(mapToGlobal(cell.topLeft()), cell.size());
    const QSize screenSize = screen() ? screen()->geometry().size() : QSize(1024, 768);
    OpenLevelEditor(CrosspointEditorPlacement(onScreen, screenSize));
}

void TCoreGrid::OpenLevelEditor(QPoint screenPoint) {
    auto* editor = new TfrmCrosspointEditor(*this, m_prompter, m_timers);
    editor->SetColor(m_editorColor);
    editor->move(screenPoint);
    m_lastEditor = editor;
    editor->show();
}

}  // namespace views
