#pragma once

#include <QBrush>
#include <QPen>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "console/shell/controls/prompter.h"
#include "console/shell/controls/timer_source.h"
#include "console/views/crosspoint_editor.h"
#include "console/views/matrix_adapter.h"
#include "console/views/matrix_grid_protocol.h"

class QPainter;

namespace views {

// The seven state brushes of a grid. The gated brush (3) paints status 4 and the non-gated
// brush (4) status 3.
enum TStateBrush : int {
    sbDisabled = 0,
    sbEnabled = 1,
    sbToggle = 2,
    sbGated = 3,
    sbNonGated = 4,
    sbPreProcess = 5,
    sbInvalid = 6,
};

// The brush that paints a crosspoint status; any value outside 0..6 paints as invalid.
TStateBrush StateBrushOfStatus(int status);

// Where a level editor opens beside a cell: its top-left corner from the cell's rectangle on
// the screen and the screen's size (the editor taken as 75 x 319 pixels).
QPoint CrosspointEditorPlacement(const QRect& cellOnScreen, QSize screen);

// The base of the crosspoint grids: the state brushes, the legend's brush and pen, the bound
// data source and the grid protocol through which the data source tells it what changed and
// the level editor reads and writes the selected crosspoint. Paints nothing itself.
class TCoreGrid : public QWidget, public MatrixGridProtocol {
  public:
    TCoreGrid(controls::Prompter& prompter, controls::TimerSource& timers, QWidget* parent);
    ~TCoreGrid() override;

    TMatrixAdapterBase* MatrixAdapter() const { return m_adapter; }

    // Detaches from the old data source and attaches to a new one; `AdapterChanged` runs also
    // when the value is the one already bound.
    void SetMatrixAdapter(TMatrixAdapterBase* adapter);

    bool ShowDisabledStatus() const { return m_showDisabledStatus; }

    void SetShowDisabledStatus(bool show);

    QColor CrosspointEditorColor() const { return m_editorColor; }

    void SetCrosspointEditorColor(const QColor& color) { m_editorColor = color; }

    const QBrush& StateBrush(TStateBrush index) const { return m_stateBrushes[index]; }

    // Copies the brush's settings into the grid's own brush and restyles the grid.
    void SetStateBrush(TStateBrush index, const QBrush& brush);

    const QBrush& KeyBrush() const { return m_keyBrush; }

    void SetKeyBrush(const QBrush& brush) { m_keyBrush = brush; }

    const QPen& KeyPen() const { return m_keyPen; }

    void SetKeyPen(const QPen& pen) { m_keyPen = pen; }

    // The state legend in a key box from `at`: "Gated", "Non Gated", "Pre AEC" (not on model
    // 6) and "Crosspoint", each a sample square and its text in a row `rowHeight` high. Its
    // texts take the grid's font, drawn smaller where the box would not fit in `room` (the
    // grid's pixels stay while larger fonts are asked for).
    struct LegendLayout {
        QPoint at;
        QSize sample;
        int rowHeight = 0;
        QFont font;
        QRect box;
    };

    LegendLayout ArrangeLegend(QPoint at, QSize sample, int rowHeight, const QRect& room) const;

    // Opens a level editor with its top-left corner at `screenPoint`; it frees itself.
    void OpenLevelEditor(QPoint screenPoint);

    // Opens a level editor where it fits beside a cell given in the grid's coordinates.
    void OpenLevelEditorBeside(const QRect& cell);

    // The editor opened last, while it is open.
    TfrmCrosspointEditor* LastEditor() const { return m_lastEditor; }

    // The crosspoint the grid has selected, as a matrix cell.
    virtual MatrixCell SelectedCell() = 0;

    bool CopySelected();
    bool PasteSelected();
    bool CanPasteSelected();

    // The grid protocol; the level operations act on the selected crosspoint.
    virtual double GetSelectedLevel();
    virtual int HitTest(QPoint point) = 0;

    virtual void Validate() {}

    virtual void SetSelectedLevel(double value);
    virtual void StyleChanged() = 0;
    virtual void RepaintCells() = 0;

    virtual void AdapterChanged() {}

    void Repaint() override { update(); }

    void AdapterDestroyed() override;

  protected:
    controls::Prompter& GridPrompter() const { return m_prompter; }

    virtual void UpdateSelectedCell() = 0;
    // A routed crosspoint's level one keyboard step up or down.
    void StepSelectedLevel(double increment, bool up);
    // The arrow keys and Tab belong to the grid.
    bool focusNextPrevChild(bool next) override;

    // The data source when it knows its model (the grids are inert before).
    TMatrixAdapterBase* LiveAdapter() const;

    // Draws the legend `ArrangeLegend` laid out.
    void PaintLegend(QPainter& painter, const LegendLayout& legend) const;

    // Runs a user action on the data source; a service error is shown and ends it.
    void Guarded(const std::function<void()>& action) const;

    // A click on crosspoint (`col`, `row`) of `source`: its status moves to the next one of its
    // cycle, and the source is told only when that differs.
    void StepCrosspointStatus(TMatrixAdapterBase& source, int col, int row) const;

  private:
    controls::Prompter& m_prompter;
    controls::TimerSource& m_timers;
    TMatrixAdapterBase* m_adapter = nullptr;
    bool m_showDisabledStatus = false;
    QColor m_editorColor;
    std::array<QBrush, 7> m_stateBrushes;
    QBrush m_keyBrush;
    QPen m_keyPen;
    QPointer<TfrmCrosspointEditor> m_lastEditor;
};

}  // namespace views
