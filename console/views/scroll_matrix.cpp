/*
 * Paints a crosspoint grid with its labels, buttons and legend in one widget, and turns mouse, key
 * and wheel input into selection, scrolling and calls on the matrix adapter. Positions come from
 * Geometry(), built anew from the members, so painting and hit tests follow the same layout.
 * Columns have two numberings: the adapter's own and the display order, which puts the fixed
 * virtual columns first; DisplayCol and MatrixCol convert between them. Row and column counts are
 * cached, so TakeCounts must run after the adapter's layout changes. Offsets and scroll bars
 * update each other through valueChanged.
 */
#include "console/views/scroll_matrix.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QWheelEvent>
#include <algorithm>

#include "console/views/crosspoint_editor.h"

namespace views {

TScrollMatrix::TScrollMatrix(controls::Prompter& prompter,
                             controls::TimerSource& timers,
                             QWidget* parent)
    : TCoreGrid(prompter, timers, parent),
      m_buttonBrush(QApplication::palette().color(QPalette::Button)),
      m_buttonFont(ArialFont(6)),
      m_hBar(Qt::Horizontal, this),
      m_vBar(Qt::Vertical, this) {
    m_cellInfo.font = ArialFont(6);
    setFont(QFont(QStringLiteral("Arial")));
    // Qt no longer clears the background for this widget, so paintEvent has to fill the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and hover labels and cursor
    // shapes would not follow the pointer.
    setMouseTracking(true);
    m_hBar.hide();
    m_vBar.hide();
    // Neither bar takes the focus, so arrow keys keep going to the grid after a bar is used.
    m_hBar.setFocusPolicy(Qt::NoFocus);
    m_vBar.setFocusPolicy(Qt::NoFocus);
    // A bar holds the distance scrolled and the offset is its negative: value 40 gives offset -40.
    // The bar that moved last also becomes the one the wheel drives.
    connect(&m_hBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_wheelBar = WheelBar::Horizontal;
        SetXOffset(-value);
    });
    connect(&m_vBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_wheelBar = WheelBar::Vertical;
        SetYOffset(-value);
    });
}

TScrollMatrix::~TScrollMatrix() = default;

// Properties

void TScrollMatrix::SetBorderSize(int size) {
    m_border = size;
    LayoutScrollBars();
}

// Both sides are held between 6 and 32 pixels, so a width of 40 becomes 32. The bars are laid out
// again because their ranges and steps depend on the cell size.
void TScrollMatrix::SetCellSize(int width, int height) {
    m_cellInfo.width = std::clamp(width, 6, 32);
    m_cellInfo.height = std::clamp(height, 6, 32);
    LayoutScrollBars();
}

void TScrollMatrix::SetCellFont(const QFont& font) {
    m_cellInfo.font = font;
    update();
}

void TScrollMatrix::SetDisableShading(int percent) {
    m_disableShading = std::clamp(percent, 1, 99);
    update();
}

void TScrollMatrix::SetIncrement(double increment) {
    m_increment = std::clamp(increment, 0.1, 2.0);
}

// The size is a lower limit for the label band, itself at least 80. The band is fitted first
// because the bar layout reads the fitted width.
void TScrollMatrix::SetLabelSize(int size) {
    m_labelSize = std::max(size, 80);
    FitLabelBand();
    LayoutScrollBars();
}

void TScrollMatrix::SetShowLegend(bool show) {
    m_showLegend = show;
    update();
}

void TScrollMatrix::SetShowToolButton(bool show) {
    m_showToolButton = show;
    update();
}

void TScrollMatrix::SetToolButtonLabel(const QString& label) {
    // A label of more than three characters is ignored and the previous one stays.
    if (label.size() <= 3) {
        m_toolButtonLabel = label;
        update();
    }
}

void TScrollMatrix::SetButtonFont(const QFont& font) {
    m_buttonFont = font;
    update();
}

// Without an adapter just the flag is stored, and Reloaded applies it later. With one, the adapter
// switches first, because the counts read afterwards depend on whether virtual columns are shown.
void TScrollMatrix::SetShowVirtualChannels(bool show) {
    m_showVirtual = show;
    if (TMatrixAdapterBase* source = MatrixAdapter()) {
        source->SetShowVirtual(show);
        m_fixedCols = show ? source->VirtualColCount() : 0;
        TakeCounts();
    }
}

// Offsets are zero or negative, and a positive one becomes 0. Moving the bar emits valueChanged,
// which calls back into this method; the comparison then finds both equal and ends the round trip.
void TScrollMatrix::SetXOffset(int offset) {
    m_xOffset = std::min(offset, 0);
    if (m_hBar.value() != -m_xOffset) {
        m_hBar.setValue(-m_xOffset);
    }
    update();
}

void TScrollMatrix::SetYOffset(int offset) {
    m_yOffset = std::min(offset, 0);
    if (m_vBar.value() != -m_yOffset) {
        m_vBar.setValue(-m_yOffset);
    }
    update();
}

// Layout

ScrollMatrixGeometry TScrollMatrix::Geometry() const {
    // The result is a snapshot: a geometry taken before an offset, size or count changes keeps
    // describing the old layout.
    ScrollMatrixLayout layout;
    layout.client = size();
    layout.border = m_border;
    // The fitted band goes in here, not the requested m_labelSize, so that long names have room.
    layout.labelSize = m_labelBand;
    layout.cellWidth = m_cellInfo.width;
    layout.cellHeight = m_cellInfo.height;
    layout.scrollWidth = m_scrollWidth;
    layout.presetMode = MatrixAdapter() && MatrixAdapter()->PresetMode();
    layout.showToolButton = m_showToolButton;
    layout.fixedCols = m_fixedCols;
    layout.cols = m_cols;
    layout.rows = m_rows;
    layout.xOffset = m_xOffset;
    layout.yOffset = m_yOffset;
    return ScrollMatrixGeometry(layout);
}

TCoreGrid::LegendLayout TScrollMatrix::Legend() const {
    return ArrangeLegend(QPoint(m_border + 5, m_border + 2),
                         QSize((m_cellInfo.height - 2) / 2, m_cellInfo.width - 5),
                         m_cellInfo.width - 5,
                         Geometry().LegendSquare());
}

// Reads the adapter without a test, so callers check for one first. The added space keeps the
// right-aligned name off the edge of its room.
controls::PaintedText TScrollMatrix::RowText(const ScrollMatrixGeometry& g, int row) const {
    return {MatrixAdapter()->RowName(row) + QLatin1Char(' '),
            g.RowLabelRect(row),
            font(),
            Qt::AlignRight | Qt::AlignVCenter,
            false};
}

controls::PaintedText TScrollMatrix::ColText(const ScrollMatrixGeometry& g, int display) const {
    // MatrixCol is not const, hence the cast; it changes no member.
    auto* self = const_cast<TScrollMatrix*>(this);
    return {QLatin1Char(' ') + MatrixAdapter()->ColName(self->MatrixCol(display)),
            g.ColLabelRect(display),
            font(),
            Qt::AlignLeft | Qt::AlignVCenter,
            true};
}

controls::PaintedText TScrollMatrix::IncludeHeaderText(const ScrollMatrixGeometry& g) const {
    return {QStringLiteral(" Use in preset"),
            g.IncludeHeaderRect(),
            font(),
            Qt::AlignLeft | Qt::AlignVCenter,
            true};
}

// Lists the labels that lie wholly inside their pane. A row scrolled halfway out is left out here,
// although PaintLabels still draws the part in sight.
std::vector<controls::PaintedText> TScrollMatrix::PaintedTexts() const {
    std::vector<controls::PaintedText> texts;
    if (!LiveAdapter()) {
        return texts;
    }
    const ScrollMatrixGeometry g = Geometry();
    const QRect area = g.ScrollArea();
    for (int row = 1; row <= m_rows; ++row) {
        if (const QRect rect = g.RowLabelRect(row);
            rect.top() >= area.top() && rect.bottom() <= area.bottom()) {
            texts.push_back(RowText(g, row));
        }
    }
    for (int display = 1; display <= m_cols; ++display) {
        // Fixed columns do not scroll, so they are measured against their own pane rather than the
        // scroll area.
        const QRect pane = display <= m_fixedCols ? g.FixedPane() : area;
        if (const QRect rect = g.ColLabelRect(display);
            rect.left() >= pane.left() && rect.right() <= pane.right()) {
            texts.push_back(ColText(g, display));
        }
    }
    if (MatrixAdapter()->PresetMode()) {
        texts.push_back(IncludeHeaderText(g));
    }
    return texts;
}

QRect TScrollMatrix::CellRect(MatrixCell cell) const {
    auto* self = const_cast<TScrollMatrix*>(this);
    return Geometry().CellRect(self->DisplayCol(cell.col), cell.row);
}

// With no live adapter both counts become 0, which makes InCounts refuse every cell and the row
// and column loops do nothing.
void TScrollMatrix::TakeCounts() {
    TMatrixAdapterBase* source = LiveAdapter();
    m_rows = source ? source->RowCount() : 0;
    m_cols = source ? source->ColCount() : 0;
    FitLabelBand();
    LayoutScrollBars();
}

// Finds the label width that holds the longest text and reports whether it changed. It starts from
// m_labelSize rather than the current band, so the band can shrink again: with size 80, a text of
// 95 gives 95, and once the longest is 60 the band returns to 80.
bool TScrollMatrix::FitLabelBand() {
    int band = m_labelSize;
    if (LiveAdapter()) {
        // This geometry still has the old band, which does no harm because only the strings are
        // measured.
        const ScrollMatrixGeometry g = Geometry();
        const QFontMetrics metrics(font());
        const auto fit = [&](const controls::PaintedText& text) {
            band = std::max(band, metrics.size(Qt::TextSingleLine, text.text).width());
        };
        for (int row = 1; row <= m_rows; ++row) {
            fit(RowText(g, row));
        }
        for (int display = 1; display <= m_cols; ++display) {
            fit(ColText(g, display));
        }
        if (MatrixAdapter()->PresetMode()) {
            fit(IncludeHeaderText(g));
        }
    }
    const bool changed = band != m_labelBand;
    m_labelBand = band;
    return changed;
}

// Places both bars from one geometry and repaints. It must run after any change to sizes, counts
// or the label band, or the bars keep stale ranges.
void TScrollMatrix::LayoutScrollBars() {
    const ScrollMatrixGeometry g = Geometry();
    const QRect area = g.ScrollArea();
    const auto place = [this](QScrollBar& bar, bool needed, int range, int step, QRect where) {
        if (!needed) {
            bar.hide();
            // Going back to 0 also resets the offset through valueChanged; otherwise the grid
            // would stay shifted with no bar to bring it back.
            bar.setValue(0);
            return;
        }
        bar.setGeometry(where);
        // A range that shrinks below the current value pulls the value in, and the signal takes
        // the offset along.
        bar.setRange(0, range);
        bar.setSingleStep(step);
        // A page is one cell, the same as a single step; wheelEvent relies on this to move one
        // cell per notch.
        bar.setPageStep(step);
        // isHidden tells whether the bar itself was hidden. isVisible would also be false while
        // the window has not been shown yet.
        if (bar.isHidden()) {
            bar.show();
            if (m_wheelBar == WheelBar::None) {
                m_wheelBar = &bar == &m_hBar ? WheelBar::Horizontal : WheelBar::Vertical;
            }
        }
    };
    // The vertical bar goes first, so when both bars appear together for the first time the wheel
    // gets the vertical one.
    place(m_vBar,
          g.NeedsVerticalBar(),
          g.VerticalRange(),
          m_cellInfo.height,
          QRect(area.right() + 1, area.top(), m_scrollWidth, area.height()));
    place(m_hBar,
          g.NeedsHorizontalBar(),
          g.HorizontalRange(),
          m_cellInfo.width,
          QRect(area.left(), area.bottom() + 1, area.width(), m_scrollWidth));
    update();
}

void TScrollMatrix::resizeEvent(QResizeEvent*) {
    LayoutScrollBars();
}

void TScrollMatrix::changeEvent(QEvent* event) {
    TCoreGrid::changeEvent(event);
    // A new font changes the text widths, so the band is measured again before the bars are
    // placed.
    if (event->type() == QEvent::FontChange) {
        FitLabelBand();
        LayoutScrollBars();
    }
}

// Turns an adapter column into its place on screen. With no fixed columns the two numbers are
// equal; otherwise the mapping depends on where the first virtual column stands in the adapter.
// MatrixCol is the way back.
int TScrollMatrix::DisplayCol(int col) {
    if (m_fixedCols == 0 || !MatrixAdapter()) {
        return col;
    }
    return DisplayColumnOf(col, MatrixAdapter()->ColIndex(1, grp_V));
}

int TScrollMatrix::MatrixCol(int displayCol) {
    if (m_fixedCols == 0 || !MatrixAdapter()) {
        return displayCol;
    }
    return MatrixColumnOf(displayCol, MatrixAdapter()->ColIndex(1, grp_V));
}

// Cells count from 1, so a 0 in either part is outside.
bool TScrollMatrix::InCounts(MatrixCell cell) const {
    return cell.col >= 1 && cell.col <= m_cols && cell.row >= 1 && cell.row <= m_rows;
}

bool TScrollMatrix::CellEnabled(MatrixCell cell) {
    TMatrixAdapterBase* source = MatrixAdapter();
    // The counts are tested before the adapter is asked, so a position outside the grid does not
    // reach IsDisabled or Status.
    return source && InCounts(cell) && !source->IsDisabled(cell.col, cell.row) &&
           source->Status(cell.col, cell.row) != MTRX_INVALID;
}

// A hit carries a display column, while cells hold the adapter's column.
MatrixCell TScrollMatrix::CellAt(const MatrixHit& hit) {
    return {MatrixCol(hit.col), hit.row};
}

// Operations

bool TScrollMatrix::CanEditSelected() {
    // Refuses the level editor while virtual channels are shown, for a status of 6 or more and, in
    // preset mode, for a row that is not included.
    TMatrixAdapterBase* source = MatrixAdapter();
    return source && !m_showVirtual && source->Status(m_selected.col, m_selected.row) < 6 &&
           (!source->PresetMode() || source->RowIncluded(m_selected.row));
}

void TScrollMatrix::ShowCrosspointEditor() {
    if (!CanEditSelected()) {
        return;
    }
    const QRect cell = CellRect(m_selected);
    OpenLevelEditorBeside(cell);
}

void TScrollMatrix::CrosspointClick(MatrixCell cell) {
    TMatrixAdapterBase* source = LiveAdapter();
    // Everything is checked again because the click arrives through the event queue, and the
    // adapter or its counts may have changed since the mouse was released.
    if (!source || !InCounts(cell) || (source->PresetMode() && !source->RowIncluded(cell.row))) {
        return;
    }
    // While virtual channels are shown only virtual columns change status; a click on another
    // column just repaints its cell.
    if (!(m_showVirtual && source->ColGroup(cell.col) != grp_V)) {
        StepCrosspointStatus(*source, cell.col, cell.row);
    }
    UpdateCell(cell);
}

// Grid protocol

int TScrollMatrix::HitTest(QPoint point) {
    return Geometry().HitTest(point).zone;
}

void TScrollMatrix::StyleChanged() {
    update();
}

void TScrollMatrix::RepaintCells() {
    update();
}

void TScrollMatrix::CellEnableChanged(int col, int row) {
    CellValueChanged(col, row);
}

void TScrollMatrix::CellValueChanged(int col, int row) {
    if (LiveAdapter() && InCounts({col, row})) {
        UpdateCell({col, row});
    }
}

void TScrollMatrix::CellChanged(int col, int row) {
    if (InCounts({col, row})) {
        UpdateCell({col, row});
    }
}

void TScrollMatrix::LabelChanged(int index, bool isRow) {
    // A new band width moves the whole grid, so the layout is redone, which repaints everything.
    // Otherwise the one label is enough.
    if (FitLabelBand()) {
        LayoutScrollBars();
        return;
    }
    const ScrollMatrixGeometry g = Geometry();
    // The index counts from 0 and the geometry from 1: index 4 is row 5. A column also needs its
    // display place.
    update(isRow ? g.RowLabelRect(index + 1) : g.ColLabelRect(DisplayCol(index + 1)));
}

void TScrollMatrix::RowChanged(int row) {
    UpdateRow(row);
}

// The adapter brings its layout up to date first, because TakeCounts reads the counts from it.
void TScrollMatrix::AdapterChanged() {
    if (MatrixAdapter()) {
        MatrixAdapter()->LayoutChanged();
    }
    TakeCounts();
}

void TScrollMatrix::Reloaded() {
    AdapterChanged();
    // The flag may have been set before this adapter arrived, so it is applied again, and the
    // counts are taken once more with the virtual columns in or out.
    SetShowVirtualChannels(m_showVirtual);
    if (!CellEnabled(m_selected)) {
        // A selection that no longer fits moves to the first row of the leftmost displayed column,
        // which is a virtual one if the fixed pane is shown.
        m_selected = {MatrixCol(1), 1};
    }
    update();
}

void TScrollMatrix::UpdateCell(MatrixCell cell) {
    update(CellRect(cell).adjusted(-1, -1, 1, 1));
}

void TScrollMatrix::UpdateRow(int row) {
    const ScrollMatrixGeometry g = Geometry();
    // The strip spans the whole widget width, so the label, button, include box and cells of the
    // row are repainted together.
    update(QRect(0, g.RowButtonRect(row).top(), width(), m_cellInfo.height));
}

// Painting

void TScrollMatrix::paintEvent(QPaintEvent*) {
    // Paints in layers: background, legend, cells, the selected cell, labels, buttons and last the
    // line beside the fixed pane.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const ScrollMatrixGeometry g = Geometry();
    if (m_showLegend) {
        PaintLegend(painter, Legend());
    }
    // The legend needs no adapter, but the painting helpers below read it without a test, so the
    // method has to stop here when there is none.
    if (!LiveAdapter()) {
        return;
    }
    for (int row = 1; row <= m_rows; ++row) {
        for (int col = 1; col <= m_cols; ++col) {
            PaintCell(painter, {col, row}, false);
        }
    }
    // The selected cell is painted a second time, after its neighbours, so that they cannot cover
    // its frame.
    if (InCounts(m_selected)) {
        PaintCell(painter, m_selected, true);
    }
    PaintLabels(painter);
    PaintButtons(painter);
    if (m_fixedCols > 0) {
        const QRect pane = g.FixedPane();
        painter.setPen(Qt::black);
        painter.drawLine(pane.right(), m_border, pane.right(), pane.bottom());
    }
}

void TScrollMatrix::PaintCell(QPainter& painter, MatrixCell cell, bool framed) {
    TMatrixAdapterBase& source = *MatrixAdapter();
    const ScrollMatrixGeometry g = Geometry();
    const int displayCol = DisplayCol(cell.col);
    painter.save();
    // Each cell is clipped to its own pane; without this, scrolled cells would run over the labels
    // and the fixed columns.
    painter.setClipRect(displayCol <= m_fixedCols ? g.FixedPane() : g.ScrollArea());
    const int status = source.Status(cell.col, cell.row);
    QBrush brush = StateBrush(StateBrushOfStatus(status));
    const bool presetMode = source.PresetMode();
    const bool included = source.RowIncluded(cell.row);
    // Two cases are greyed: a row left out of the preset, and a non-virtual column while virtual
    // channels are shown.
    const bool greyed =
        (presetMode && !included) || (m_showVirtual && source.ColGroup(cell.col) != grp_V);
    bool whitened = false;
    if (greyed) {
        QColor base = brush.color();
        // Only a row left out of the preset can turn white, and then only for a valid status while
        // ShowDisabledStatus is off. White hides the status color, and the flag below keeps the
        // level number away too. A column greyed because of virtual channels keeps its color in an
        // included row.
        if (!(m_showVirtual && (included || !presetMode)) && status != MTRX_INVALID &&
            !ShowDisabledStatus()) {
            base = Qt::white;
            whitened = true;
        }
        // A row left out of the preset is shaded by the adjustable percentage, and the other
        // greyed cells by a fixed 80.
        const int percent = included || !presetMode ? 80 : m_disableShading;
        brush = QBrush(ShadedColor(base, percent));
    }
    const QRect rect = g.CellRect(displayCol, cell.row);
    painter.setPen(framed ? QPen(Qt::black) : Qt::NoPen);
    painter.setBrush(brush);
    // An outline reaches one pixel past the rectangle at the right and bottom, so the framed one
    // is made smaller: 20 wide becomes 19 and the frame stays inside the cell.
    painter.drawRect(framed ? rect.adjusted(0, 0, -1, -1) : rect);
    // The range test relies on the order of the status constants. The level is written without
    // decimals, so -2.6 shows as -3.
    if (!whitened && status >= MTRX_ENABLED && status <= MTRX_PREAEC &&
        source.ColGroup(cell.col) != grp_V) {
        painter.setFont(m_cellInfo.font);
        painter.setPen(Qt::black);
        painter.drawText(rect,
                         Qt::AlignCenter | Qt::TextSingleLine,
                         QString::number(source.Level(cell.col, cell.row), 'f', 0));
    }
    painter.restore();
}

void TScrollMatrix::PaintLabels(QPainter& painter) {
    const ScrollMatrixGeometry g = Geometry();
    const QColor back = palette().color(QPalette::Window);
    painter.save();
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect rowBand(m_border, g.CellsTop(), m_labelBand, g.ScrollArea().height());
    // Row labels are cut off at the scroll area's height, so a row scrolled halfway out does not
    // run into the column labels.
    painter.setClipRect(rowBand);
    for (int row = 1; row <= m_rows; ++row) {
        const controls::PaintedText text = RowText(g, row);
        painter.fillRect(text.room, row == m_hovered.row ? m_highlight : back);
        controls::PaintText(painter, text);
    }
    for (int display = 1; display <= m_cols; ++display) {
        painter.setClipRect(
            display <= m_fixedCols
                ? QRect(g.FixedLeft(), m_border, g.FixedPane().width(), m_labelBand)
                : QRect(g.ScrollLeft(), m_border, g.ScrollArea().width(), m_labelBand));
        const controls::PaintedText text = ColText(g, display);
        // m_hovered holds the adapter's column, so the display number is converted before the two
        // are compared.
        painter.fillRect(text.room, MatrixCol(display) == m_hovered.col ? m_highlight : back);
        controls::PaintText(painter, text);
    }
    // The include header belongs to neither pane, so the clip of the last column has to go first.
    painter.setClipping(false);
    if (MatrixAdapter()->PresetMode()) {
        controls::PaintText(painter, IncludeHeaderText(g));
    }
    painter.restore();
}

// Changes the painter's brush and pen and leaves them so; PaintButtons saves and restores the
// painter around its calls.
void TScrollMatrix::PaintButton(QPainter& painter, const QRect& rect, const QString& text) {
    painter.setBrush(m_buttonBrush);
    painter.setPen(m_buttonPen);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void TScrollMatrix::PaintButtons(QPainter& painter) {
    TMatrixAdapterBase& source = *MatrixAdapter();
    const ScrollMatrixGeometry g = Geometry();
    painter.save();
    painter.setFont(m_buttonFont);
    const QRect rowBand(m_border + m_labelBand, g.CellsTop(), width(), g.ScrollArea().height());
    for (int row = 1; row <= m_rows; ++row) {
        painter.setClipRect(rowBand);
        PaintButton(painter,
                    g.RowButtonRect(row),
                    ChannelButtonText(source.RowGroup(row), source.RowChannel(row)));
        if (source.PresetMode()) {
            QStyleOptionButton box;
            box.rect = g.IncludeRect(row).adjusted(2, 2, -2, -2);
            // The box is display only: the style draws it from these flags, and LeftButtonUp
            // handles the click on it.
            box.state = QStyle::State_Enabled |
                        (source.RowIncluded(row) ? QStyle::State_On : QStyle::State_Off);
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
        }
    }
    for (int display = 1; display <= m_cols; ++display) {
        const int col = MatrixCol(display);
        // The clip runs the full height but keeps the pane's width, so buttons of scrolled columns
        // do not slide over the fixed pane.
        painter.setClipRect(display <= m_fixedCols
                                ? QRect(g.FixedLeft(), 0, g.FixedPane().width(), height())
                                : QRect(g.ScrollLeft(), 0, g.ScrollArea().width(), height()));
        PaintButton(painter,
                    g.ColButtonRect(display),
                    ChannelButtonText(source.ColGroup(col), source.ColChannel(col)));
    }
    painter.setClipping(false);
    if (m_showToolButton) {
        QFont font = m_buttonFont;
        font.setPointSize(m_toolButtonFontSize);
        painter.setFont(font);
        const QRect rect = g.ToolButtonRect();
        painter.setBrush(m_buttonBrush);
        painter.setPen(m_toolButtonPressed ? Qt::black : m_buttonPen.color());
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.setPen(m_toolButtonColor);
        painter.drawText(rect, Qt::AlignCenter, m_toolButtonLabel);
    }
    painter.restore();
}

// Mouse and keys

void TScrollMatrix::mouseDoubleClickEvent(QMouseEvent* event) {
    // Two quick clicks are two clicks.
    mousePressEvent(event);
}

// A press reports its position and arms the tool button; selection and status changes wait for the
// release in LeftButtonUp.
void TScrollMatrix::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (OnfMatrixMouseDown) {
        OnfMatrixMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
    }
    if (m_showToolButton && HitTest(event->position().toPoint()) == mzToolButton) {
        m_toolButtonPressed = true;
        update(Geometry().ToolButtonRect());
    }
}

void TScrollMatrix::mouseReleaseEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        LeftButtonUp(point);
    }
}

void TScrollMatrix::contextMenuEvent(QContextMenuEvent* event) {
    setFocus(Qt::MouseFocusReason);
    // A right click first selects the enabled cell under the pointer, so the menu opens with that
    // cell selected. A menu opened from the keyboard keeps the current selection.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const MatrixHit hit = Geometry().HitTest(event->pos());
        const MatrixCell cell = CellAt(hit);
        if (hit.zone == mzCells && CellEnabled(cell) && !(cell == m_selected)) {
            Select(cell);
        }
    }
    if (OnPopupMenu) {
        OnPopupMenu(event->globalPos());
    }
}

// Handles a left release from the mouse, and also the space key, which passes in the selected
// cell's corner. Include boxes and labels are dealt with first and return; what is left is the
// tool button and the cells.
void TScrollMatrix::LeftButtonUp(QPoint point) {
    TMatrixAdapterBase* source = MatrixAdapter();
    if (!source) {
        return;
    }
    const MatrixHit hit = Geometry().HitTest(point);
    if (source->PresetMode() && hit.zone == mzInclude) {
        if (hit.row >= 1 && hit.row <= m_rows) {
            // The click flips the row's inclusion, and the whole row is repainted because its
            // shading depends on it.
            Guarded([&] { source->SetRowIncluded(hit.row, !source->RowIncluded(hit.row)); });
            UpdateRow(hit.row);
        }
        return;
    }
    if (hit.zone == mzLabels) {
        LabelClicked(hit);
        return;
    }
    if (m_toolButtonPressed) {
        m_toolButtonPressed = false;
        update(Geometry().ToolButtonRect());
        // The click counts if the release is still on the button; dragging off it and letting go
        // over a cell cancels it.
        if (hit.zone == mzToolButton && OnToolButtonClick) {
            OnToolButtonClick();
        }
    }
    const MatrixCell cell = CellAt(hit);
    if (hit.zone != mzCells || !InCounts(cell)) {
        return;
    }
    // The first click on a cell selects it and a click on the selected cell steps its status, so a
    // fresh cell takes two clicks to change.
    if (cell == m_selected) {
        // The second click is handled once the current event is done.
        QMetaObject::invokeMethod(
            this, [this, cell] { CrosspointClick(cell); }, Qt::QueuedConnection);
    } else if (CellEnabled(cell)) {
        Select(cell);
    }
}

// A hit with a valid column is a column label, otherwise the row is tried. The handler is called
// when one is set and m_labelChannels has the bit of the channel's type; it gets the adapter's
// column, not the display one.
void TScrollMatrix::LabelClicked(const MatrixHit& hit) {
    TMatrixAdapterBase& source = *MatrixAdapter();
    Guarded([&] {
        if (hit.col >= 1 && hit.col <= m_cols) {
            const int col = MatrixCol(hit.col);
            const int group = source.ColGroup(col);
            if (OnColLabelClick && (m_labelChannels & ChannelTypeBit(ChannelTypeOfGroup(group)))) {
                OnColLabelClick(col, source.ColChannel(col), group);
            }
        } else if (hit.row >= 1 && hit.row <= m_rows) {
            const int group = source.RowGroup(hit.row);
            if (OnRowLabelClick && (m_labelChannels & ChannelTypeBit(ChannelTypeOfGroup(group)))) {
                OnRowLabelClick(hit.row, source.RowChannel(hit.row), group);
            }
        }
    });
}

// Does not test the cell, so callers check first that it is enabled. The new selection is stored
// before the handler runs, so a handler that reads it sees the new cell; the old cell is repainted
// to lose its frame.
void TScrollMatrix::Select(MatrixCell cell) {
    const MatrixCell old = m_selected;
    m_selected = cell;
    UpdateCell(old);
    if (OnSelectionChange) {
        // The handler takes the row first, then the column, the reverse of the order in
        // MatrixCell.
        OnSelectionChange(cell.row, cell.col);
    }
    UpdateCell(cell);
}

void TScrollMatrix::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (LiveAdapter()) {
        const MatrixHit hit = Geometry().HitTest(point);
        const MatrixCell cell = CellAt(hit);
        // The names are reported when the pointer enters another cell, not on each move within the
        // same one.
        if (hit.zone == mzCells && InCounts(cell) && !(cell == m_hovered)) {
            Hover(cell);
            if (OnCellMoveOver) {
                OnCellMoveOver(MatrixAdapter()->RowName(cell.row),
                               MatrixAdapter()->ColName(cell.col));
            }
        }
    }
    UpdateCursor(point);
}

void TScrollMatrix::Hover(MatrixCell cell) {
    const ScrollMatrixGeometry g = Geometry();
    // The labels of both the old and the new cell are repainted, so m_hovered may be replaced only
    // after this loop.
    for (const MatrixCell& labels : {m_hovered, cell}) {
        update(g.RowLabelRect(labels.row));
        update(g.ColLabelRect(DisplayCol(labels.col)));
    }
    m_hovered = cell;
}

void TScrollMatrix::leaveEvent(QEvent*) {
    // With the pointer gone, the highlight returns to the labels of the selected cell.
    Hover(m_selected);
}

void TScrollMatrix::UpdateCursor(QPoint point) {
    const MatrixHit hit = Geometry().HitTest(point);
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (hit.zone) {
        case mzCells:
            shape = CellEnabled(CellAt(hit)) ? Qt::PointingHandCursor : Qt::ForbiddenCursor;
            break;
        case mzLabels: {
            TMatrixAdapterBase* source = LiveAdapter();
            // A group of -1 stands for no live adapter and gives the plain arrow. A hit column
            // above 0 means a column label, anything else a row label.
            const int group = !source       ? -1
                              : hit.col > 0 ? source->ColGroup(MatrixCol(hit.col))
                                            : source->RowGroup(hit.row);
            // The hand appears under the same conditions on which LabelClicked calls a handler:
            // the channel type's bit is set and a handler exists.
            const bool answers = group >= 0 &&
                                 (m_labelChannels & ChannelTypeBit(ChannelTypeOfGroup(group))) &&
                                 (hit.col > 0 ? static_cast<bool>(OnColLabelClick)
                                              : static_cast<bool>(OnRowLabelClick));
            shape = answers ? Qt::PointingHandCursor : Qt::ArrowCursor;
            break;
        }
        case mzInclude:
        case mzToolButton:
            shape = Qt::PointingHandCursor;
            break;
        default:
            break;
    }
    setCursor(shape);
}

void TScrollMatrix::keyPressEvent(QKeyEvent* event) {
    if (!LiveAdapter()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool pad = event->modifiers() & Qt::KeypadModifier;

    struct Step {
        int key;
        bool padOnly;
        int dx;
        int dy;
    };

    // Arrow keys work anywhere, digits only on the keypad, so a 4 from the main row is passed on.
    // Home, End and the page keys are what the keypad's corners send with Num Lock off; they move
    // diagonally like 7, 1, 9 and 3.
    static constexpr Step kSteps[] = {
        {Qt::Key_Left, false, -1, 0},
        {Qt::Key_Up, false, 0, -1},
        {Qt::Key_Right, false, 1, 0},
        {Qt::Key_Down, false, 0, 1},
        {Qt::Key_4, true, -1, 0},
        {Qt::Key_8, true, 0, -1},
        {Qt::Key_6, true, 1, 0},
        {Qt::Key_2, true, 0, 1},
        {Qt::Key_7, true, -1, -1},
        {Qt::Key_9, true, 1, -1},
        {Qt::Key_1, true, -1, 1},
        {Qt::Key_3, true, 1, 1},
        {Qt::Key_Home, true, -1, -1},
        {Qt::Key_PageUp, true, 1, -1},
        {Qt::Key_End, true, -1, 1},
        {Qt::Key_PageDown, true, 1, 1},
    };
    for (const Step& step : kSteps) {
        if (event->key() == step.key && (pad || !step.padOnly)) {
            MoveSelection(step.dx, step.dy);
            return;
        }
    }
    if (event->key() == Qt::Key_Space) {
        // Space acts as a left release on the selected cell; since that cell is already selected,
        // it steps the status as a second click does.
        LeftButtonUp(CellRect(m_selected).topLeft());
    } else if (pad && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus)) {
        // Levels stay as they are while virtual channels are shown, but the key still counts as
        // handled.
        if (!m_showVirtual) {
            StepSelectedLevel(m_increment, event->key() == Qt::Key_Plus);
        }
    } else {
        QWidget::keyPressEvent(event);
    }
}

void TScrollMatrix::MoveSelection(int dx, int dy) {
    // Steps run in display order, so that the fixed pane comes first.
    const QPoint from(DisplayCol(m_selected.col), m_selected.row);
    // The search works in display columns, so each candidate is converted back before CellEnabled
    // sees it.
    const QPoint to = NextEnabledCell(from, dx, dy, m_cols, m_rows, [this](int col, int row) {
        return CellEnabled({MatrixCol(col), row});
    });
    // A null point is (0, 0), which cannot be a cell because both numbers start at 1; the
    // selection then stays.
    if (to.isNull()) {
        return;
    }
    const MatrixCell cell{MatrixCol(to.x()), to.y()};
    // Scroll the new cell fully into view.
    const ScrollMatrixGeometry g = Geometry();
    const QRect rect = g.CellRect(to.x(), to.y());
    const QRect area = g.ScrollArea();
    // The offset moves by just the part out of sight. With the area's top at 100, the cell's top
    // at 80 and an offset of -60, the new offset is -40.
    if (rect.top() < area.top()) {
        SetYOffset(m_yOffset + area.top() - rect.top());
    } else if (rect.bottom() > area.bottom()) {
        SetYOffset(m_yOffset - (rect.bottom() - area.bottom()));
    }
    // Fixed columns do not move sideways, and while virtual channels are shown the keys do not
    // scroll sideways at all.
    if (!m_showVirtual && to.x() > m_fixedCols) {
        if (rect.left() < area.left()) {
            SetXOffset(m_xOffset + area.left() - rect.left());
        } else if (rect.right() > area.right()) {
            SetXOffset(m_xOffset - (rect.right() - area.right()));
        }
    }
    Select(cell);
    // The label highlight follows the keyboard as it follows the mouse.
    Hover(cell);
}

void TScrollMatrix::wheelEvent(QWheelEvent* event) {
    // The wheel's bar, or the other one while that one is hidden (a bar that hides moves back
    // to 0 and so becomes the wheel's bar). Where the bar cannot move the wheel's way, the grid
    // is in sight as far as the wheel goes and the wheel goes on to the view that holds it.
    QScrollBar* bar = m_wheelBar == WheelBar::Horizontal ? &m_hBar : &m_vBar;
    if (bar->isHidden()) {
        bar = bar == &m_hBar ? &m_vBar : &m_hBar;
    }
    const int delta = event->angleDelta().y();
    // Turning the wheel toward the user gives a negative delta and raises the bar's value, so each
    // direction is tested against its own end.
    const bool moves = !bar->isHidden() && ((delta < 0 && bar->value() < bar->maximum()) ||
                                            (delta > 0 && bar->value() > bar->minimum()));
    if (!moves) {
        m_wheelDelta = 0;
        // Ignoring the event lets Qt offer it to the parent widget. The collected part turn is
        // dropped so that it cannot add to a later one.
        event->ignore();
        return;
    }
    // A fine wheel or a touchpad turns by parts of a notch: they add up to a cell.
    if ((m_wheelDelta < 0) != (delta < 0)) {
        // A change of direction discards the remainder, so turning back takes effect without first
        // working off the old part.
        m_wheelDelta = 0;
    }
    m_wheelDelta += delta;
    // A step is 120 units. Three deltas of 50 add up to 150, which gives one turn and leaves 30
    // for the next event. The division cuts toward zero, so it works alike for negative sums.
    const int turns = m_wheelDelta / QWheelEvent::DefaultDeltasPerStep;
    m_wheelDelta -= turns * QWheelEvent::DefaultDeltasPerStep;
    // The bar keeps the value within its range, so a fast turn stops at the end, and valueChanged
    // then moves the grid.
    bar->setValue(bar->value() - turns * bar->pageStep());
    event->accept();
}

}  // namespace views
