#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "console/processing/filter/filter_item.h"
#include "console/processing/filter/filter_plot_geometry.h"
#include "console/shell/prompter.h"

namespace processing {

// What the plot control is told: the Part's three events and a repaint request.
class FilterPlotEvents {
  public:
    virtual ~FilterPlotEvents() = default;

    virtual void NodeSelect(TQVX2FilterNode* node) = 0;

    virtual void NodeChange(TQVX2FilterNode* node, TQVX2NodeData data) = 0;

    virtual void PlotSelect(TQVX2FilterItem* plot) = 0;

    virtual void Repaint() = 0;

    // A plot whose response could not be computed (it is drawn without a curve).
    virtual void Warning(const QString& text) = 0;
};

enum class PlotCursor { Default, SizeWE, HandPoint };

// The plots of one control; the active plot is always at index 0.
class TQVX2Filters {
  public:
    int Count() const { return static_cast<int>(m_items.size()); }

    TQVX2FilterItem* Item(int index) const { return m_items[index].get(); }

    // The plot added with an object, compared by the object's IUnknown.
    TQVX2FilterItem* Find(IUnknown* object) const;

    TQVX2FilterItem* ActivePlot() const { return m_active; }

  private:
    friend class FilterPlotModel;

    std::vector<std::unique_ptr<TQVX2FilterItem>> m_items;
    TQVX2FilterItem* m_active = nullptr;
};

// The plot control without its widget: published properties, plots, the active plot, the
// mappings and the mouse gestures as points in control coordinates. QtCore only; the widget
// paints it and turns its events into signals. GUI thread.
class FilterPlotModel {
  public:
    FilterPlotModel(shell::Prompter& prompter, FilterPlotEvents& events);
    ~FilterPlotModel();

    // Control size in pixels; the plot area lies inside the margins.
    void SetSize(int width, int height);

    int Width() const { return m_width; }

    int Height() const { return m_height; }

    IntRect PlotArea() const;
    FilterPlotGeometry Geometry() const;

    // Properties; a refused value changes nothing. FreqMin and FreqMax are snapped down to the
    // frequency grid and refused when the result would leave FreqMin >= FreqMax; dBMin and dBMax
    // are refused when dBMin would not lie below dBMax.
    void SetFreqMin(int value);
    void SetFreqMax(int value);
    void SetDbMin(int value);
    void SetDbMax(int value);
    void SetDbIncrement(int value);
    void SetMaxFilters(int value);
    void SetMaxNodes(int value);
    void SetPlotRatio(int value);
    void SetMargins(int left, int right, int top, int bottom);
    void SetNodeRadius(int value);
    void SetActiveNodeColor(std::uint32_t rgb);

    void SetHideNodesWhenBypassAll(bool value) { m_hideNodesWhenBypassAll = value; }

    int FreqMin() const { return m_freqMin; }

    int FreqMax() const { return m_freqMax; }

    int DbMin() const { return m_dbMin; }

    int DbMax() const { return m_dbMax; }

    int DbIncrement() const { return m_dbIncrement; }

    int MaxFilters() const { return m_maxFilters; }

    int MaxNodes() const { return m_maxNodes; }

    int PlotRatio() const { return m_plotRatio; }

    int MarginLeft() const { return m_marginLeft; }

    int MarginRight() const { return m_marginRight; }

    int MarginTop() const { return m_marginTop; }

    int MarginBottom() const { return m_marginBottom; }

    int NodeRadius() const { return m_nodeRadius; }

    std::uint32_t ActiveNodeColor() const { return m_activeNodeColor; }

    bool HideNodesWhenBypassAll() const { return m_hideNodesWhenBypassAll; }

    int NodesRemaining() const { return m_nodesRemaining; }

    bool ShowPhase() const { return m_showPhase; }

    // The sample ratio of the current gesture: PlotRatio while the button is down, else 1.
    int SampleRatio() const { return m_buttonDown ? m_plotRatio : 1; }

    // Plots.
    TQVX2FilterItem* AddFilter(IUnknown* object, int objectType, std::uint32_t color);
    void RemoveFilter(IUnknown* object);
    void ActivateFilter(IUnknown* object);
    void SetActivePlot(TQVX2FilterItem* plot);

    TQVX2FilterItem* GetActiveFilter() const { return m_plots.ActivePlot(); }

    TQVX2FilterNode* GetActiveNode() const;
    TQVX2FilterNode* SelectNode(int type);
    void DeleteActiveNode();
    void SetBypassAll(bool value);
    bool SetShowPhase(bool value);

    const TQVX2Filters& Plots() const { return m_plots; }

    // Gestures, in control coordinates.
    void MousePress(QPoint point);
    PlotCursor MouseMove(QPoint point);
    void MouseRelease();

    bool Dragging() const { return m_draggingNode || m_draggingHandle; }

    // Raised by plots and nodes.
    void RaiseNodeSelect();
    void RaiseNodeChange(TQVX2NodeData data);
    void RaisePlotSelect();

    void RequestRepaint() { m_events.Repaint(); }

    void ShowMessage(const QString& text);
    void LogWarning(const QString& text);

  private:
    void ScalesChanged();

    shell::Prompter& m_prompter;
    FilterPlotEvents& m_events;
    int m_width = 200, m_height = 100;
    int m_freqMin = 20, m_freqMax = 20000;
    int m_dbMin = -18, m_dbMax = 18, m_dbIncrement = 1;
    int m_maxFilters = 0, m_maxNodes = 0, m_plotRatio = 4;
    int m_marginLeft = 35, m_marginRight = 35, m_marginTop = 10, m_marginBottom = 32;
    int m_nodeRadius = 5;
    std::uint32_t m_activeNodeColor = 0xFFFF00;
    bool m_hideNodesWhenBypassAll = false;
    int m_nodesRemaining = 0;
    bool m_showPhase = false;
    TQVX2Filters m_plots;
    bool m_buttonDown = false;
    bool m_draggingNode = false;
    bool m_draggingHandle = false;
    bool m_justSelected = false;
    QPoint m_pressPoint;
    double m_bandwidthAtPress = 0;
    // Forgotten at each press, so a press on the point of the last drag still drags.
    std::optional<QPoint> m_lastDragPoint;
};

}  // namespace processing
