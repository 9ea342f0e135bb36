#pragma once

#include <functional>

#include "console/views/channel_matrix_geometry.h"
#include "console/views/core_grid.h"
#include "console/views/scroll_matrix.h"

namespace views {

// One line of the matrix: the crosspoints of one bound channel with every partner at the
// other end (the rows for a destination, the columns for a source), as names, partner
// buttons and cells; arrows scroll the bands when they do not fit. A click selects a
// crosspoint, a second click routes it; a partner's button chooses that partner. GUI thread.
class TChannelMatrix : public TCoreGrid {
  public:
    TChannelMatrix(controls::Prompter& prompter, controls::TimerSource& timers, QWidget* parent);
    ~TChannelMatrix() override;

    // A partner chosen by its button.
    std::function<void(TcgChannels group, int channel)> OnSelectionChanged;

    void BindChannel(bool isDestination, TcgChannels group, int channel);
    // Validates, takes the width every partner needs and repaints.
    void Rebuild();
    // Chooses a partner (0: none, without a report).
    void SelectPartner(int index);

    int PartnerCount();
    // The matrix cell of a partner's crosspoint.
    MatrixCell CrosspointOf(int partner);
    bool PartnerSelectable(int partner);
    bool PartnerCellEnabled(int partner);
    // The bound channel's own name as the left column shows it.
    QString OwnName();

    int CurrentPartner() const { return m_current; }

    int ChosenPartner() const { return m_chosen; }

    TcgChannels BoundGroup() const { return m_group; }

    int BoundChannel() const { return m_channel; }

    int LabelSize() const { return m_labelSize; }

    // Stored as given.
    void SetLabelSize(int size);

    void SetLabelPosition(TcgLabelPosition position);

    void SetBorderSize(int size);

    void SetReverseScrollDir(bool reverse) { m_reverse = reverse; }

    int XOffset() const { return m_xOffset; }

    void SetXOffset(int offset);

    void SetIncrement(double increment) { m_increment = increment; }

    void SetShowLegend(bool show);

    bool ShowLegend() const { return m_showLegend; }

    ChannelMatrixGeometry Geometry();
    // The state legend in the square left of the names.
    LegendLayout Legend();

    bool CanEditSelected();
    void ShowCrosspointEditor();
    void CrosspointClick(int partner);

    MatrixCell SelectedCell() override { return CrosspointOf(m_current); }

    int HitTest(QPoint point) override;
    void Validate() override;
    void StyleChanged() override;
    void CellEnableChanged(int col, int row) override;
    void RepaintCells() override;
    void AdapterChanged() override;
    void CellValueChanged(int col, int row) override;
    void CellChanged(int col, int row) override;
    void LabelChanged(int index, bool isRow) override;
    void RowChanged(int row) override;
    void Reloaded() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    void UpdateSelectedCell() override { UpdatePartnerCell(m_current); }

  private:
    bool IsSource() const { return !m_isDestination; }

    int OwnIndex();
    int PartnerOf(int col, int row) const;
    void SetCurrent(int partner, bool click);
    void UpdatePartnerCell(int partner);
    void UpdateCursor(QPoint point);
    void FitSize();
    void PaintCell(QPainter& painter, const ChannelMatrixGeometry& g, int partner, bool framed);
    void PaintButtons(QPainter& painter, const ChannelMatrixGeometry& g);
    void PaintNames(QPainter& painter, const ChannelMatrixGeometry& g);
    void PaintArrow(QPainter& painter, const QRect& rect, bool left, bool active, bool pushed);

    bool m_isDestination = true;
    TcgChannels m_group = cGRP_O;
    int m_channel = 1;
    int m_current = 1;
    int m_chosen = 0;
    int m_border = 0;
    TCellInfo m_cellInfo;
    int m_disableShading = 80;
    QColor m_highlight = Qt::white;
    double m_increment = 0.5;
    TcgLabelPosition m_labelPosition = lpTop;
    int m_labelSize = 80;
    bool m_showLegend = true;
    int m_xOffset = 0;
    bool m_reverse = false;
    QBrush m_buttonBrush;
    QFont m_buttonFont;
    QPen m_buttonPen{QColor(0x80, 0x80, 0x80)};
    bool m_leftPressed = false;
    bool m_rightPressed = false;
    QPoint m_lastMouse;
};

}  // namespace views
