/*
 * Shows one channel's line of a crosspoint matrix as a row of cells, with a select button and a
 * name for each partner on the other axis. Painting and mouse handling read the adapter and a
 * freshly computed geometry each time, so the widget itself holds little more than the bound
 * channel, the scroll offset, the framed cell (m_current) and the pressed button (m_chosen). Mouse
 * and keys end in SelectPartner or SetCurrent, and the latter steps a crosspoint's status through
 * CrosspointClick. Adapter notices only schedule repaints or a new size. After BindChannel,
 * Rebuild has to run to bring the channel into range and fit the width.
 */
#include "console/views/channel_matrix.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>

namespace views {

TChannelMatrix::TChannelMatrix(controls::Prompter& prompter,
                               controls::TimerSource& timers,
                               QWidget* parent)
    : TCoreGrid(prompter, timers, parent),
      m_buttonBrush(QApplication::palette().color(QPalette::Button)),
      m_buttonFont(ArialFont(6)) {
    m_cellInfo.font = ArialFont(6);
    setFont(QFont(QStringLiteral("Arial")));
    resize(675, 150);
    // Without tracking, Qt sends move events only while a button is held, and the cursor shape
    // would not follow the pointer over the cells.
    setMouseTracking(true);
}

TChannelMatrix::~TChannelMatrix() = default;

// Only stores the values: nothing is checked, resized or repainted until Rebuild.
void TChannelMatrix::BindChannel(bool isDestination, TcgChannels group, int channel) {
    m_isDestination = isDestination;
    m_group = group;
    m_channel = channel;
}

// Changes the width only; FitSize sets the height too. With 16 partners, cells 20 wide, a border
// of 2 and a label size of 60, the width is 320 + 4 + 60 = 384.
void TChannelMatrix::Rebuild() {
    Validate();
    resize(PartnerCount() * m_cellInfo.width + 2 * m_border + m_labelSize, height());
    update();
}

// Repaints inside the present widget size. The label size is also part of the width, so the widget
// fits it only after Rebuild or FitSize; the same holds for SetBorderSize.
void TChannelMatrix::SetLabelSize(int size) {
    m_labelSize = size;
    update();
}

void TChannelMatrix::SetLabelPosition(TcgLabelPosition position) {
    m_labelPosition = position;
    update();
}

void TChannelMatrix::SetBorderSize(int size) {
    m_border = size;
    update();
}

void TChannelMatrix::SetShowLegend(bool show) {
    m_showLegend = show;
    update();
}

void TChannelMatrix::SetXOffset(int offset) {
    // The offset is 0 or negative: a step of 20 from -10 gives 0, not 10. There is no lower limit
    // here; the mouse code asks the geometry whether an arrow is active before it scrolls.
    m_xOffset = std::min(offset, 0);
    // Taken after the offset is stored, because the geometry is a snapshot of the fields.
    const ChannelMatrixGeometry g = Geometry();
    update(
        QRect(g.LeftArrow().isNull() ? g.BandsLeft() : g.LeftArrow().left(), 0, width(), height()));
}

// Built anew on each call, so a setter has no cached layout to invalidate. A caller's local copy
// does not follow later changes to the fields.
ChannelMatrixGeometry TChannelMatrix::Geometry() {
    ChannelMatrixLayout layout;
    layout.client = size();
    layout.border = m_border;
    layout.labelSize = m_labelSize;
    layout.cellWidth = m_cellInfo.width;
    layout.cellHeight = m_cellInfo.height;
    layout.partners = PartnerCount();
    layout.labelPosition = m_labelPosition;
    layout.xOffset = m_xOffset;
    layout.reverseScroll = m_reverse;
    return ChannelMatrixGeometry(layout);
}

TCoreGrid::LegendLayout TChannelMatrix::Legend() {
    const QRect square = Geometry().LegendSquare();
    return ArrangeLegend(square.topLeft() + QPoint(5, 2),
                         QSize(m_cellInfo.height / 2, m_cellInfo.width - 3),
                         m_cellInfo.width - 3,
                         square);
}

// The bound channel and its partners

int TChannelMatrix::PartnerCount() {
    // The partners of a destination are the rows, those of a source the columns. Without an
    // adapter the count is 0, which also leaves the sizes with no cell part.
    TMatrixAdapterBase* source = MatrixAdapter();
    if (!source) {
        return 0;
    }
    return m_isDestination ? source->RowCount() : source->ColCount();
}

// Needs an adapter, which callers check first. A destination is looked up among the columns and a
// source among the rows, the opposite axis to its partners.
int TChannelMatrix::OwnIndex() {
    TMatrixAdapterBase& source = *MatrixAdapter();
    const eGroup group = GroupOfChannels(m_group);
    return m_isDestination ? source.ColIndex(m_channel, group) : source.RowIndex(m_channel, group);
}

// Turns a partner index into matrix coordinates, column first: own index 3 and partner 5 give {3,
// 5} on a destination and {5, 3} on a source.
MatrixCell TChannelMatrix::CrosspointOf(int partner) {
    if (!MatrixAdapter()) {
        return {};
    }
    const int own = OwnIndex();
    return m_isDestination ? MatrixCell{own, partner} : MatrixCell{partner, own};
}

// Keeps only the partner's half of a cell position. A notice for a cell in another line of the
// matrix therefore repaints the cell with the same partner index here, which costs a repaint but
// shows nothing wrong.
int TChannelMatrix::PartnerOf(int col, int row) const {
    return m_isDestination ? row : col;
}

// Decides whether the partner's button can be pressed. Unlike PartnerCellEnabled it ignores
// IsDisabled, so a partner with a disabled crosspoint can still be selected, while partners of
// grp_E cannot.
bool TChannelMatrix::PartnerSelectable(int partner) {
    TMatrixAdapterBase* source = MatrixAdapter();
    if (!source || partner < 1 || partner > PartnerCount()) {
        return false;
    }
    const int group = m_isDestination ? source->RowGroup(partner) : source->ColGroup(partner);
    const MatrixCell cell = CrosspointOf(partner);
    return group != grp_E && source->Status(cell.col, cell.row) != MTRX_INVALID;
}

bool TChannelMatrix::PartnerCellEnabled(int partner) {
    TMatrixAdapterBase* source = MatrixAdapter();
    if (!source) {
        return false;
    }
    // Both coordinates are checked, so an own index outside the matrix is refused as well as a bad
    // partner. The range tests must stay in front: they keep IsDisabled and Status from being
    // asked about a cell that does not exist.
    const MatrixCell cell = CrosspointOf(partner);
    return cell.col >= 1 && cell.col <= source->ColCount() && cell.row >= 1 &&
           cell.row <= source->RowCount() && !source->IsDisabled(cell.col, cell.row) &&
           source->Status(cell.col, cell.row) != MTRX_INVALID;
}

QString TChannelMatrix::OwnName() {
    TMatrixAdapterBase* source = MatrixAdapter();
    if (!source) {
        return {};
    }
    const int own = OwnIndex();
    // The axis follows the label position, not m_isDestination. Since OwnIndex goes by
    // m_isDestination, top labels have to be paired with a destination and the other position with
    // a source; PaintNames relies on the same pairing.
    return QLatin1Char(' ') +
           (m_labelPosition == lpTop ? source->ColName(own) : source->RowName(own));
}

// Index 0 clears the choice without reporting it. Pressing the chosen button again does nothing,
// so it does not act as a toggle.
void TChannelMatrix::SelectPartner(int index) {
    if (index == m_chosen) {
        return;
    }
    // Stored before the callback, so a handler that selects the same partner again returns at the
    // check above.
    m_chosen = index;
    if (index != 0 && OnSelectionChanged) {
        TMatrixAdapterBase& source = *MatrixAdapter();
        const int group = m_isDestination ? source.RowGroup(index) : source.ColGroup(index);
        const int channel = m_isDestination ? source.RowChannel(index) : source.ColChannel(index);
        OnSelectionChanged(ChannelsOfGroup(group), channel);
    }
    update();
}

void TChannelMatrix::Validate() {
    TMatrixAdapterBase* source = LiveAdapter();
    if (!source) {
        return;
    }
    // An empty group is replaced before the clamp below, since std::clamp needs a lower bound that
    // is not above the upper one, and a count of 0 would break that.
    if (source->ChannelCount(GroupOfChannels(m_group)) == 0) {
        m_group = ChannelsOfGroup(source->RowGroup(1));
    }
    const eGroup group = GroupOfChannels(m_group);
    const int first = source->FirstChannel(group);
    // With a first channel of 1 and a count of 8, the range is 1 to 8 and a bound channel 12
    // becomes 8.
    m_channel = std::clamp(m_channel, first, first + source->ChannelCount(group) - 1);
    m_current = 1;
}

// Operations

bool TChannelMatrix::CanEditSelected() {
    TMatrixAdapterBase* source = MatrixAdapter();
    if (!source) {
        return false;
    }
    // In preset mode the inclusion test is on the row. That is the partner on a destination, but
    // the strip's own channel on a source, where one excluded row blocks editing of the whole
    // line. CrosspointClick follows the same rule.
    const MatrixCell cell = CrosspointOf(m_current);
    return source->Status(cell.col, cell.row) < MTRX_INVALID &&
           (!source->PresetMode() || source->RowIncluded(cell.row));
}

void TChannelMatrix::ShowCrosspointEditor() {
    if (!CanEditSelected()) {
        return;
    }
    const QRect cell = Geometry().CellRect(m_current);
    OpenLevelEditorBeside(cell);
}

void TChannelMatrix::CrosspointClick(int partner) {
    TMatrixAdapterBase* source = LiveAdapter();
    if (!source) {
        return;
    }
    const MatrixCell cell = CrosspointOf(partner);
    if (source->PresetMode() && !source->RowIncluded(cell.row)) {
        return;
    }
    StepCrosspointStatus(*source, cell.col, cell.row);
    UpdatePartnerCell(partner);
}

// Grid protocol

int TChannelMatrix::HitTest(QPoint point) {
    // Reports the zone alone; the mouse handlers ask the geometry directly because they need the
    // partner too.
    return Geometry().HitTest(point).zone;
}

void TChannelMatrix::StyleChanged() {
    update();
}

void TChannelMatrix::CellEnableChanged(int col, int row) {
    UpdatePartnerCell(PartnerOf(col, row));
}

void TChannelMatrix::CellChanged(int col, int row) {
    UpdatePartnerCell(PartnerOf(col, row));
}

void TChannelMatrix::CellValueChanged(int col, int row) {
    UpdatePartnerCell(PartnerOf(col, row));
}

void TChannelMatrix::RepaintCells() {
    update(Geometry().CellRow().adjusted(-1, -1, 1, 1));
}

// The arguments are ignored: both the partner names and the own name are repainted, whichever
// label changed.
void TChannelMatrix::LabelChanged(int, bool) {
    const ChannelMatrixGeometry g = Geometry();
    update(g.NameBand());
    update(g.OwnNameRect());
}

void TChannelMatrix::RowChanged(int) {
    update();
}

void TChannelMatrix::AdapterChanged() {
    if (MatrixAdapter()) {
        m_current = 1;
        update();
    }
    // Runs without an adapter too, and then shrinks the widget to its borders and label area.
    FitSize();
}

void TChannelMatrix::Reloaded() {
    FitSize();
    update();
}

// The height holds two borders, the label band and two rows of cell height, for cells and buttons.
// Eight partners with cells of 20 by 15, a border of 2 and a label size of 60 give 224 by 94.
void TChannelMatrix::FitSize() {
    resize(PartnerCount() * m_cellInfo.width + 2 * m_border + m_labelSize,
           2 * m_border + m_labelSize + 2 * m_cellInfo.height);
}

void TChannelMatrix::UpdatePartnerCell(int partner) {
    update(Geometry().CellRect(partner).adjusted(-1, -1, 1, 1));
}

// Painting

void TChannelMatrix::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const ChannelMatrixGeometry g = Geometry();
    if (m_showLegend) {
        PaintLegend(painter, Legend());
    }
    // Background and legend are already drawn, so they show even without a live adapter. The
    // painting below dereferences the adapter and must stay behind this check.
    if (!LiveAdapter()) {
        return;
    }
    const int partners = PartnerCount();
    for (int partner = 1; partner <= partners; ++partner) {
        PaintCell(painter, g, partner, false);
    }
    // The current cell is painted a second time, after its neighbours, so that none of them can
    // cover its frame. The range test matters when the partner count has dropped below m_current.
    if (m_current >= 1 && m_current <= partners) {
        PaintCell(painter, g, m_current, true);
    }
    PaintNames(painter, g);
    PaintButtons(painter, g);
    if (g.Narrow()) {
        PaintArrow(painter,
                   g.LeftArrow(),
                   true,
                   g.LeftArrowActive(),
                   m_leftPressed && g.LeftArrow().contains(m_lastMouse));
        PaintArrow(painter,
                   g.RightArrow(),
                   false,
                   g.RightArrowActive(),
                   m_rightPressed && g.RightArrow().contains(m_lastMouse));
    }
}

void TChannelMatrix::PaintCell(QPainter& painter,
                               const ChannelMatrixGeometry& g,
                               int partner,
                               bool framed) {
    TMatrixAdapterBase& source = *MatrixAdapter();
    const MatrixCell cell = CrosspointOf(partner);
    const int status = source.Status(cell.col, cell.row);
    const bool presetMode = source.PresetMode();
    const bool included = source.RowIncluded(cell.row);
    QBrush brush = StateBrush(StateBrushOfStatus(status));
    // Shades invalid crosspoints and, in preset mode, rows left out of the preset. An excluded row
    // with a valid status keeps its own colour only if ShowDisabledStatus is on; otherwise it is
    // shaded from white and its level is hidden further down.
    if (status == MTRX_INVALID || (presetMode && !included)) {
        const bool ownColour = ShowDisabledStatus() || !presetMode || status == MTRX_INVALID;
        brush =
            QBrush(ShadedColor(ownColour ? brush.color() : QColor(Qt::white), m_disableShading));
    }
    painter.save();
    // Scrolled cells can lie partly outside the row; the clip keeps them off the neighbouring
    // areas until restore drops it.
    painter.setClipRect(g.CellRow());
    const QRect rect = g.CellRect(partner);
    painter.setPen(framed ? QPen(Qt::black) : Qt::NoPen);
    painter.setBrush(brush);
    // A one-pixel pen makes drawRect cover one pixel more to the right and below. The framed
    // rectangle is reduced by one to fill the same area as an unframed cell.
    painter.drawRect(framed ? rect.adjusted(0, 0, -1, -1) : rect);
    if ((!presetMode || ShowDisabledStatus() || included) && status >= MTRX_ENABLED &&
        status <= MTRX_PREAEC) {
        painter.setFont(m_cellInfo.font);
        painter.setPen(Qt::black);
        // Shown without decimals: a level of -12.4 reads "-12".
        painter.drawText(rect,
                         Qt::AlignCenter | Qt::TextSingleLine,
                         QString::number(source.Level(cell.col, cell.row), 'f', 0));
    }
    painter.restore();
}

void TChannelMatrix::PaintButtons(QPainter& painter, const ChannelMatrixGeometry& g) {
    TMatrixAdapterBase& source = *MatrixAdapter();
    painter.save();
    painter.setClipRect(g.ButtonRow());
    painter.setFont(m_buttonFont);
    for (int partner = 1; partner <= PartnerCount(); ++partner) {
        const QRect rect = g.ButtonRect(partner);
        const int group = m_isDestination ? source.RowGroup(partner) : source.ColGroup(partner);
        const int channel =
            m_isDestination ? source.RowChannel(partner) : source.ColChannel(partner);
        if (PartnerSelectable(partner)) {
            QStyleOptionButton face;
            face.rect = rect;
            face.state = QStyle::State_Enabled |
                         (partner == m_chosen ? QStyle::State_Sunken : QStyle::State_Raised);
            style()->drawControl(QStyle::CE_PushButtonBevel, &face, &painter, this);
        } else {
            painter.setBrush(m_buttonBrush);
            painter.setPen(m_buttonPen);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
        painter.setPen(Qt::black);
        painter.drawText(
            rect, Qt::AlignCenter | Qt::TextSingleLine, ChannelButtonText(group, channel));
    }
    painter.restore();
}

void TChannelMatrix::PaintNames(QPainter& painter, const ChannelMatrixGeometry& g) {
    TMatrixAdapterBase& source = *MatrixAdapter();
    const QColor back = palette().color(QPalette::Window);
    painter.save();
    const QRect own = g.OwnNameRect();
    painter.fillRect(own, back);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(own,
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(OwnName(), Qt::ElideRight, own.width()));
    // Set only after the own name is drawn, which would otherwise be cut to the partners' band.
    painter.setClipRect(g.NameBand());
    const bool top = m_labelPosition == lpTop;
    for (int partner = 1; partner <= PartnerCount(); ++partner) {
        const QRect rect = g.NameRect(partner);
        painter.fillRect(rect, partner == m_chosen ? m_highlight : back);
        const QString name =
            QLatin1Char(' ') + (top ? source.RowName(partner) : source.ColName(partner));
        // The inner save and restore undo the rotation for each name but keep the clip of the
        // band.
        painter.save();
        if (top) {
            // Top names start at the bottom edge and read upwards; the others start at the top
            // edge and read downwards.
            painter.translate(rect.left() + rect.width() / 2, rect.bottom());
            painter.rotate(-90);
        } else {
            painter.translate(rect.left() + rect.width() / 2, rect.top());
            painter.rotate(90);
        }
        const QString text = ShortenToHeight(name, painter.fontMetrics(), rect.height());
        // In rotated coordinates width and height change places, and the negative top centres the
        // text on the axis: a name area 20 wide and 60 high becomes QRect(0, -10, 60, 20).
        painter.drawText(QRect(0, -rect.width() / 2, rect.height(), rect.width()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text);
        painter.restore();
    }
    painter.restore();
}

void TChannelMatrix::PaintArrow(
    QPainter& painter, const QRect& rect, bool left, bool active, bool pushed) {
    QStyleOptionButton face;
    face.rect = rect;
    face.state = (active ? QStyle::State_Enabled : QStyle::State_None) |
                 (pushed ? QStyle::State_Sunken : QStyle::State_Raised);
    style()->drawControl(QStyle::CE_PushButtonBevel, &face, &painter, this);
    // Despite its name this is a third of the width: at 15 it is 5, so the tip lies 5 pixels to
    // one side of the centre and the base 5 to the other.
    const int half = rect.width() / 3;
    const QPoint c = rect.center();
    const int tip = left ? -half : half;
    const QPolygon triangle({QPoint(c.x() + tip, c.y()),
                             QPoint(c.x() - tip, c.y() - half),
                             QPoint(c.x() - tip, c.y() + half)});
    painter.save();
    const QColor colour = active ? QColor(Qt::black) : QColor(134, 134, 134);
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.drawPolygon(triangle);
    painter.restore();
}

// Mouse and keys

void TChannelMatrix::mousePressEvent(QMouseEvent* event) {
    // Comes before the button test, so a press of any button gives the grid the keyboard.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const ChannelMatrixGeometry g = Geometry();
    const QPoint point = event->position().toPoint();
    // A press only marks an active arrow as held. Selecting, stepping and scrolling all wait for
    // the release.
    if (g.Narrow() && g.LeftArrow().contains(point) && g.LeftArrowActive()) {
        m_leftPressed = true;
        update(g.LeftArrow());
    } else if (g.Narrow() && g.RightArrow().contains(point) && g.RightArrowActive()) {
        m_rightPressed = true;
        update(g.RightArrow());
    }
}

void TChannelMatrix::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_leftPressed = false;
    m_rightPressed = false;
    const QPoint point = event->position().toPoint();
    if (MatrixAdapter()) {
        const ChannelMatrixGeometry g = Geometry();
        const ChannelHit hit = g.HitTest(point);
        if (hit.zone == czButtons && PartnerSelectable(hit.partner)) {
            Guarded([&] { SelectPartner(hit.partner); });
        } else if (hit.zone == czCells && PartnerCellEnabled(hit.partner)) {
            SetCurrent(hit.partner, true);
        } else if (g.Narrow() && g.LeftArrow().contains(point) && g.LeftArrowActive()) {
            // Moves by one cell width. Normally the left arrow brings the offset nearer to 0, from
            // -40 to -20 with cells 20 wide; with m_reverse it goes to -60 instead, and the right
            // arrow mirrors both.
            SetXOffset(m_xOffset + (m_reverse ? -m_cellInfo.width : m_cellInfo.width));
        } else if (g.Narrow() && g.RightArrow().contains(point) && g.RightArrowActive()) {
            SetXOffset(m_xOffset + (m_reverse ? m_cellInfo.width : -m_cellInfo.width));
        }
    }
    UpdateCursor(point);
}

// The first click on a cell only frames it; a click on the cell already framed steps its status.
// The comparison therefore has to come before m_current is changed.
void TChannelMatrix::SetCurrent(int partner, bool click) {
    // Qt paints later, from the event loop, so the old cell can be scheduled before m_current
    // changes and is still drawn without its frame.
    UpdatePartnerCell(m_current);
    if (click && partner == m_current) {
        CrosspointClick(partner);
    }
    m_current = partner;
    UpdatePartnerCell(partner);
}

void TChannelMatrix::contextMenuEvent(QContextMenuEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const ChannelHit hit = Geometry().HitTest(event->pos());
    if (hit.zone == czCells && PartnerCellEnabled(hit.partner)) {
        // Moves the frame to the cell under the pointer without stepping its status, so that
        // whatever the menu does to the current cell concerns the one clicked.
        SetCurrent(hit.partner, false);
    }
    // The QWidget default ignores the event, which passes it on to the parent widget.
    QWidget::contextMenuEvent(event);
}

void TChannelMatrix::mouseMoveEvent(QMouseEvent* event) {
    m_lastMouse = event->position().toPoint();
    UpdateCursor(m_lastMouse);
    // A held arrow is repainted on each move because its pushed look depends on m_lastMouse.
    if (m_leftPressed || m_rightPressed) {
        const ChannelMatrixGeometry g = Geometry();
        update(m_leftPressed ? g.LeftArrow() : g.RightArrow());
    }
}

void TChannelMatrix::UpdateCursor(QPoint point) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (LiveAdapter()) {
        const ChannelMatrixGeometry g = Geometry();
        const ChannelHit hit = g.HitTest(point);
        if (hit.zone == czCells) {
            shape = PartnerCellEnabled(hit.partner) ? Qt::PointingHandCursor : Qt::ForbiddenCursor;
        } else if (hit.zone == czButtons) {
            shape = PartnerSelectable(hit.partner) ? Qt::PointingHandCursor : Qt::ForbiddenCursor;
        } else if (g.Narrow() && ((g.LeftArrow().contains(point) && g.LeftArrowActive()) ||
                                  (g.RightArrow().contains(point) && g.RightArrowActive()))) {
            shape = Qt::PointingHandCursor;
        }
    }
    setCursor(shape);
}

void TChannelMatrix::keyPressEvent(QKeyEvent* event) {
    if (!LiveAdapter()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The digits 4 and 6 and the plus and minus keys count only on the keypad; from the main
    // keyboard they go on to QWidget.
    const bool pad = event->modifiers() & Qt::KeypadModifier;
    const int key = event->key();
    int step = 0;
    if (key == Qt::Key_Left || (pad && key == Qt::Key_4)) {
        step = -1;
    } else if (key == Qt::Key_Right || (pad && key == Qt::Key_6)) {
        step = 1;
    }
    if (step != 0) {
        // Skips cells that cannot be used: from 3, with 4 and 5 disabled, the right key lands on
        // 6. If no usable cell follows, the frame stays where it is.
        for (int partner = m_current + step; partner >= 1 && partner <= PartnerCount();
             partner += step) {
            if (PartnerCellEnabled(partner)) {
                SetCurrent(partner, false);
                break;
            }
        }
    } else if (key == Qt::Key_Space) {
        // Passing the current cell as a click makes SetCurrent step its status at once, like a
        // click on the framed cell.
        SetCurrent(m_current, true);
    } else if (pad && (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
        StepSelectedLevel(m_increment, key == Qt::Key_Plus);
    } else {
        QWidget::keyPressEvent(event);
    }
}

}  // namespace views
