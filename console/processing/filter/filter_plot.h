#pragma once

#include <QImage>
#include <QWidget>

#include "console/processing/filter/filter_plot_model.h"

namespace processing {

// The filter plot control: paints its model (grid cached in an image, curves, nodes and
// labels), forwards the mouse and raises the model's events as signals. GUI thread.
class TQVX2Filter : public QWidget, private FilterPlotEvents {
    Q_OBJECT

  public:
    TQVX2Filter(shell::Prompter& prompter, QWidget* parent = nullptr);
    ~TQVX2Filter() override;

    FilterPlotModel& Model() { return m_model; }

    void SetBackGroundColor(QColor color);
    void SetGridBkColor(QColor color);
    void SetGridColor(QColor color);
    void SetBypassColor(QColor color);
    void SetMatrixVisible(bool value);

  signals:
    void OnNodeSelect(processing::TQVX2FilterNode* node);
    void OnNodeChange(processing::TQVX2FilterNode* node, int nodeData);
    void OnPlotSelect(processing::TQVX2FilterItem* plot);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void NodeSelect(TQVX2FilterNode* node) override;
    void NodeChange(TQVX2FilterNode* node, TQVX2NodeData data) override;
    void PlotSelect(TQVX2FilterItem* plot) override;
    void Repaint() override;
    void Warning(const QString& text) override;

    // Margins wide enough for the axis labels and captions in the control's font, never
    // narrower than the ones the plot was drawn with.
    void FitMarginsToLabels();
    void DrawGrid();
    void DrawLabels(QPainter& painter);
    void DrawCurves(QPainter& painter);
    void DrawCoefficients(QPainter& painter);
    void DrawNodes(QPainter& painter);

    FilterPlotModel m_model;
    QImage m_grid;
    QColor m_backGroundColor = Qt::black;
    QColor m_gridBkColor = Qt::white;
    QColor m_gridColor = QColor(0xC0, 0xC0, 0xC0);
    QColor m_bypassColor = Qt::gray;
    bool m_matrixVisible = false;
};

}  // namespace processing
