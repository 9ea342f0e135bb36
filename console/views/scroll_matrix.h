#pragma once

#include <QScrollBar>
#include <functional>

#include "console/shell/controls/painted_texts.h"
#include "console/views/core_grid.h"
#include "console/views/grid_rules.h"
#include "console/views/scroll_matrix_geometry.h"

namespace views {

// The cell size of a grid, clamped to 6..32 pixels, and the font of the cell values.
struct TCellInfo {
    int width = 16;
    int height = 16;
    QFont font;
};

// The full crosspoint grid of one unit: every matrix row and column, their names and channel
// buttons, the legend, and in preset mode a column that includes rows in the preset. The
// user selects a cell with mouse or keys, routes it by clicking it again, steps its level
// with the numeric pad or the level editor. Virtual-column mode shows the virtual references
// first, fixed while the rest scrolls, and only they are editable. Reads everything through
// its data source. GUI thread.
class TScrollMatrix : public TCoreGrid, public controls::PaintsTexts {
  public:
    TScrollMatrix(controls::Prompter& prompter, controls::TimerSource& timers, QWidget* parent);
    ~TScrollMatrix() override;

    std::function<void(const QString& source, const QString& destination)> OnCellMoveOver;
    std::function<void(int col, int channel, int group)> OnColLabelClick;
    std::function<void(int row, int channel, int group)> OnRowLabelClick;
    std::function<void(int row, int col)> OnSelectionChange;
    std::function<void()> OnToolButtonClick;
    std::function<void(int x, int y)> OnfMatrixMouseDown;
    // The grid's popup menu at a screen point, after a right click selected its cell.
    std::function<void(QPoint globalPos)> OnPopupMenu;

    int BorderSize() const { return m_border; }

    void SetBorderSize(int size);

    const TCellInfo& CellInfo() const { return m_cellInfo; }

    void SetCellSize(int width, int height);
    void SetCellFont(const QFont& font);

    int DisableShading() const { return m_disableShading; }

    void SetDisableShading(int percent);

    void SetHighlightColor(const QColor& color) { m_highlight = color; }

    double Increment() const { return m_increment; }

    void SetIncrement(double increment);

    TChannelTypeSet LabelChannels() const { return m_labelChannels; }

    void SetLabelChannels(TChannelTypeSet types) { m_labelChannels = types; }

    // The least room of the names: the row names' width and the column names' height. The
    // names' band is as large as the longest name needs under the grid's font.
    int LabelSize() const { return m_labelSize; }

    void SetLabelSize(int size);

    int LabelBand() const { return m_labelBand; }

    bool ShowLegend() const { return m_showLegend; }

    void SetShowLegend(bool show);

    bool ShowToolButton() const { return m_showToolButton; }

    void SetShowToolButton(bool show);

    QString ToolButtonLabel() const { return m_toolButtonLabel; }

    // A label of more than 3 characters is ignored.
    void SetToolButtonLabel(const QString& label);

    void SetToolButtonFontColor(const QColor& color) { m_toolButtonColor = color; }

    bool ShowVirtualChannels() const { return m_showVirtual; }

    void SetShowVirtualChannels(bool show);

    void SetButtonFont(const QFont& font);

    int XOffset() const { return m_xOffset; }

    int YOffset() const { return m_yOffset; }

    // Scroll positions are never above 0.
    void SetXOffset(int offset);
    void SetYOffset(int offset);

    // The selected cell and the hovered one, as matrix (Col, Row).
    MatrixCell Selected() const { return m_selected; }

    MatrixCell Hovered() const { return m_hovered; }

    QScrollBar& HorizontalBar() { return m_hBar; }

    QScrollBar& VerticalBar() { return m_vBar; }

    // The screen grid as laid out now, and a matrix cell's rectangle on it.
    ScrollMatrixGeometry Geometry() const;
    QRect CellRect(MatrixCell cell) const;
    // The state legend in the square above the row labels.
    LegendLayout Legend() const;
    // The rows' and columns' names in sight, and the include column's header in preset mode.
    std::vector<controls::PaintedText> PaintedTexts() const override;

    bool CanEditSelected();
    void ShowCrosspointEditor();

    // The crosspoint click on a cell: its status moves on.
    void CrosspointClick(MatrixCell cell);

    MatrixCell SelectedCell() override { return m_selected; }

    int HitTest(QPoint point) override;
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
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    void UpdateSelectedCell() override { UpdateCell(m_selected); }

  private:
    enum class WheelBar { None, Horizontal, Vertical };

    void TakeCounts();
    // The names' band for the names of this moment; true when it changed.
    bool FitLabelBand();
    void LayoutScrollBars();
    // Display column of a matrix column, and back (they differ only in virtual-column mode).
    int DisplayCol(int col);
    int MatrixCol(int displayCol);
    bool CellEnabled(MatrixCell cell);
    bool InCounts(MatrixCell cell) const;
    MatrixCell CellAt(const MatrixHit& hit);
    void Select(MatrixCell cell);
    void LeftButtonUp(QPoint point);
    void LabelClicked(const MatrixHit& hit);
    void Hover(MatrixCell cell);
    void UpdateCursor(QPoint point);
    void MoveSelection(int dx, int dy);
    void UpdateCell(MatrixCell cell);
    void UpdateRow(int row);

    controls::PaintedText RowText(const ScrollMatrixGeometry& g, int row) const;
    controls::PaintedText ColText(const ScrollMatrixGeometry& g, int display) const;
    controls::PaintedText IncludeHeaderText(const ScrollMatrixGeometry& g) const;

    void PaintCell(QPainter& painter, MatrixCell cell, bool framed);
    void PaintLabels(QPainter& painter);
    void PaintButtons(QPainter& painter);
    void PaintButton(QPainter& painter, const QRect& rect, const QString& text);

    int m_border = 0;
    TCellInfo m_cellInfo;
    int m_disableShading = 60;
    QColor m_highlight = Qt::white;
    double m_increment = 0.5;
    TChannelTypeSet m_labelChannels = kAllChannelTypes;
    int m_labelSize = 80;
    int m_labelBand = 80;
    int m_scrollWidth = 12;
    bool m_showLegend = true;
    bool m_showToolButton = false;
    QString m_toolButtonLabel;
    QColor m_toolButtonColor = Qt::red;
    int m_toolButtonFontSize = 8;
    bool m_showVirtual = false;
    QBrush m_buttonBrush;
    QFont m_buttonFont;
    QPen m_buttonPen{QColor(0x80, 0x80, 0x80)};
    int m_xOffset = 0;
    int m_yOffset = 0;

    MatrixCell m_selected{1, 1};
    MatrixCell m_hovered;
    int m_rows = 0;
    int m_cols = 0;
    int m_fixedCols = 0;
    bool m_toolButtonPressed = false;
    WheelBar m_wheelBar = WheelBar::None;
    // The wheel's turn towards the next cell, less than a notch.
    int m_wheelDelta = 0;
    QScrollBar m_hBar;
    QScrollBar m_vBar;
};

}  // namespace views
