/*
 * Holds the plot's ranges, margins, filter plots and drag state, and turns mouse input into node
 * changes without painting anything itself. Changes to the scale go through ScalesChanged, which
 * brings node positions and curves in line before a repaint is requested. A drag runs from
 * MousePress through MouseMove to MouseRelease, which share the drag flags and the values kept at
 * the press. The active plot is held at the front of the list, and most editing calls do nothing
 * without one. Selections and changes are reported through FilterPlotEvents once the state is
 * complete.
 */
#include "console/processing/filter/filter_plot_model.h"

#include <algorithm>

#include "console/processing/filter/filter_item.h"

namespace processing {
namespace {

constexpr double kBandwidthPixelsPerOctave = 20;

}  // namespace

TQVX2FilterItem* TQVX2Filters::Find(IUnknown* object) const {
    // COM promises a stable pointer per object only for IUnknown, so the argument is converted
    // before comparing; two other interface pointers to one object may differ. A null object finds
    // nothing.
    const com::ComPtr<IUnknown> identity = com::ComPtr<IUnknown>(object).As<IUnknown>();
    for (const auto& item : m_items) {
        if (identity && item->Identity() == identity.Get()) {
            return item.get();
        }
    }
    return nullptr;
}

FilterPlotModel::FilterPlotModel(shell::Prompter& prompter, FilterPlotEvents& events)
    : m_prompter(prompter), m_events(events) {}

FilterPlotModel::~FilterPlotModel() {
    // Nodes reach the model while they go; the plots go first.
    m_plots.m_active = nullptr;
    m_plots.m_items.clear();
}

// A 200 x 100 control with margins 35, 35, 10 and 32 gives 35, 10, 165, 68, a plot of 130 x 58. A
// control smaller than its margins gives a negative size, which the geometry reports as not
// drawable.
IntRect FilterPlotModel::PlotArea() const {
    return {m_marginLeft, m_marginTop, m_width - m_marginRight, m_height - m_marginBottom};
}

FilterPlotGeometry FilterPlotModel::Geometry() const {
    const IntRect area = PlotArea();
    return FilterPlotGeometry(
        m_freqMin, m_freqMax, m_dbMin, m_dbMax, area.right - area.left, area.bottom - area.top);
}

void FilterPlotModel::SetSize(int width, int height) {
    if (width != m_width || height != m_height) {
        m_width = width;
        m_height = height;
        ScalesChanged();
    }
}

// Nodes keep their pixel rectangles and plots their curve points, so a change to range, size,
// margins or radius has to end here, or the drawing and the hit tests would still use the old
// scale.
void FilterPlotModel::ScalesChanged() {
    for (const auto& plot : m_plots.m_items) {
        for (int i = 0; i < plot->Nodes().Count(); ++i) {
            plot->Nodes().GetNode(i)->UpdatePosition();
        }
        plot->UpdateResponses();
    }
    RequestRepaint();
}

// A value outside the current range is ignored, so the order matters when both ends move: to go
// from 20..200 to 1000..20000, set the maximum first.
void FilterPlotModel::SetFreqMin(int value) {
    if (value == m_freqMin || value <= 0 || value >= m_freqMax) {
        return;
    }
    const int snapped = SnapToGrid(value);
    // Snapping can land on the current value: with a minimum of 20, a request for 25 snaps to 20
    // and changes nothing.
    if (snapped != m_freqMin && snapped < m_freqMax) {
        m_freqMin = snapped;
        ScalesChanged();
    }
}

void FilterPlotModel::SetFreqMax(int value) {
    if (value == m_freqMax || value <= m_freqMin) {
        return;
    }
    const int snapped = SnapToGrid(value);
    // Tested again because snapping down can reach the minimum: with a minimum of 20, a maximum of
    // 25 becomes 20 and is refused.
    if (snapped != m_freqMax && snapped > m_freqMin) {
        m_freqMax = snapped;
        ScalesChanged();
    }
}

void FilterPlotModel::SetDbMin(int value) {
    if (value != m_dbMin && value < m_dbMax) {
        m_dbMin = value;
        ScalesChanged();
    }
}

void FilterPlotModel::SetDbMax(int value) {
    if (value != m_dbMax && value > m_dbMin) {
        m_dbMax = value;
        ScalesChanged();
    }
}

void FilterPlotModel::SetDbIncrement(int value) {
    // The increment must stay positive, because DrawGrid steps its loop by it. No position depends
    // on it, so a repaint is enough.
    if (value != m_dbIncrement && value > 0) {
        m_dbIncrement = value;
        RequestRepaint();
    }
}

void FilterPlotModel::SetMaxFilters(int value) {
    m_maxFilters = std::max(value, 0);
}

void FilterPlotModel::SetMaxNodes(int value) {
    m_maxNodes = std::max(value, 0);
}

void FilterPlotModel::SetPlotRatio(int value) {
    if (value != m_plotRatio && value >= 1 && value <= 20) {
        m_plotRatio = value;
    }
}

void FilterPlotModel::SetMargins(int left, int right, int top, int bottom) {
    m_marginLeft = left;
    m_marginRight = right;
    m_marginTop = top;
    m_marginBottom = bottom;
    ScalesChanged();
}

void FilterPlotModel::SetNodeRadius(int value) {
    if (value != m_nodeRadius) {
        m_nodeRadius = value;
        ScalesChanged();
    }
}

void FilterPlotModel::SetActiveNodeColor(std::uint32_t rgb) {
    if (rgb != m_activeNodeColor) {
        m_activeNodeColor = rgb;
        for (const auto& plot : m_plots.m_items) {
            if (TQVX2FilterNode* node = plot->Nodes().ActiveNode()) {
                node->SetColor(rgb);
            }
        }
    }
    RequestRepaint();
}

// A limit of 0 means no limit; once a limit is reached the result is null. The new plot goes to
// the end of the list and is not made active.
TQVX2FilterItem* FilterPlotModel::AddFilter(IUnknown* object, int objectType, std::uint32_t color) {
    if (m_maxFilters != 0 && m_plots.Count() >= m_maxFilters) {
        return nullptr;
    }
    m_plots.m_items.push_back(std::make_unique<TQVX2FilterItem>(*this, object, objectType, color));
    TQVX2FilterItem* plot = m_plots.m_items.back().get();
    try {
        plot->LoadNodes();
    } catch (...) {
        // Takes the half-loaded plot out again, so a failed load leaves the list as it was before
        // the exception goes on to the caller.
        m_plots.m_items.pop_back();
        throw;
    }
    RequestRepaint();
    return plot;
}

void FilterPlotModel::RemoveFilter(IUnknown* object) {
    TQVX2FilterItem* plot = m_plots.Find(object);
    if (!plot) {
        return;
    }
    if (plot == m_plots.m_active) {
        // Deactivating comes before erasing, so m_active never points to a destroyed plot and the
        // event handlers run while the item still exists. No other plot is made active in its
        // place.
        SetActivePlot(nullptr);
    }
    std::erase_if(m_plots.m_items, [plot](const auto& item) { return item.get() == plot; });
    RequestRepaint();
}

void FilterPlotModel::ActivateFilter(IUnknown* object) {
    if (TQVX2FilterItem* plot = m_plots.Find(object)) {
        SetActivePlot(plot);
    }
}

// The plot must be null or in the list. Flags, order and curve are settled before the three events
// go out, so handlers see the new state.
void FilterPlotModel::SetActivePlot(TQVX2FilterItem* plot) {
    if (plot == m_plots.m_active) {
        return;
    }
    if (m_plots.m_active) {
        m_plots.m_active->SetActiveFlag(false);
    }
    m_plots.m_active = plot;
    if (plot) {
        plot->SetActiveFlag(true);
        auto& items = m_plots.m_items;
        const auto it = std::find_if(
            items.begin(), items.end(), [plot](const auto& item) { return item.get() == plot; });
        // Moves the plot to the front and keeps the order of the rest: activating C in A, B, C
        // gives C, A, B. Only the owning pointers move, so raw pointers to items stay valid.
        std::rotate(items.begin(), it, it + 1);
        plot->UpdateCurve();
    }
    RaisePlotSelect();
    RaiseNodeSelect();
    RaiseNodeChange(0);
}

TQVX2FilterNode* FilterPlotModel::GetActiveNode() const {
    const TQVX2FilterItem* plot = m_plots.ActivePlot();
    return plot ? plot->Nodes().ActiveNode() : nullptr;
}

TQVX2FilterNode* FilterPlotModel::SelectNode(int type) {
    TQVX2FilterItem* plot = m_plots.ActivePlot();
    if (!plot) {
        return nullptr;
    }
    TQVX2FilterNode* node = plot->Nodes().AddNode(type);
    if (node) {
        plot->Nodes().SetActiveNode(node);
    }
    return node;
}

void FilterPlotModel::DeleteActiveNode() {
    if (TQVX2FilterItem* plot = m_plots.ActivePlot()) {
        plot->Nodes().DeleteNode(plot->Nodes().ActiveNode());
    }
}

void FilterPlotModel::SetBypassAll(bool value) {
    TQVX2FilterItem* plot = m_plots.ActivePlot();
    if (!plot) {
        return;
    }
    TQVX2FilterNodes& nodes = plot->Nodes();
    nodes.SetBypassAllFlag(value);
    for (int i = 0; i < nodes.Count(); ++i) {
        // Nodes are hidden only if bypass goes on and the hide option is set; switching bypass off
        // shows all of them again.
        nodes.GetNode(i)->SetVisible(!(value && m_hideNodesWhenBypassAll));
        nodes.GetNode(i)->SetBypass(value);
    }
    plot->UpdateResponses();
    RequestRepaint();
}

// Returns true only when the phase curve has just been switched on; no active plot, no change and
// switching off give false.
bool FilterPlotModel::SetShowPhase(bool value) {
    TQVX2FilterItem* plot = m_plots.ActivePlot();
    if (!plot || value == m_showPhase) {
        return false;
    }
    m_showPhase = value;
    plot->UpdateCurve();
    return value;
}

void FilterPlotModel::MousePress(QPoint point) {
    TQVX2FilterItem* plot = m_plots.ActivePlot();
    if (!plot) {
        return;
    }
    m_buttonDown = true;
    m_pressPoint = point;
    m_lastDragPoint.reset();
    plot->UpdateResponses();
    TQVX2FilterNode* active = plot->Nodes().ActiveNode();
    // The handle is tested before the nodes because it shares a pixel row with its own node and
    // can lie over others.
    if (active && (active->Type() == 6 || active->Type() == 11) &&
        active->HandleRect().Contains(point.x(), point.y())) {
        m_draggingHandle = true;
        m_bandwidthAtPress = active->Bandwidth();
        return;
    }
    TQVX2FilterNodes& nodes = plot->Nodes();
    for (int i = 0; i < nodes.Count(); ++i) {
        TQVX2FilterNode* node = nodes.GetNode(i);
        if (node->HitRect().Contains(point.x(), point.y())) {
            nodes.SetActiveNode(node);
            m_draggingNode = true;
            // Makes the next move skip its drag step, so a click that only selects does not shift
            // the node.
            m_justSelected = true;
            RequestRepaint();
            return;
        }
    }
}

PlotCursor FilterPlotModel::MouseMove(QPoint point) {
    PlotCursor cursor = PlotCursor::Default;
    TQVX2FilterItem* plot = m_plots.ActivePlot();
    TQVX2FilterNode* active = GetActiveNode();
    if (active && (active->Type() == 6 || active->Type() == 11) &&
        active->HandleRect().Contains(point.x(), point.y())) {
        cursor = PlotCursor::SizeWE;
    } else if (plot) {
        for (int i = 0; i < plot->Nodes().Count(); ++i) {
            if (plot->Nodes().GetNode(i)->HitRect().Contains(point.x(), point.y())) {
                cursor = PlotCursor::HandPoint;
                break;
            }
        }
    }
    // An empty m_lastDragPoint differs from any point, so the first drag step after a press
    // passes; later moves to the same point are skipped.
    if (m_draggingNode && active && !m_justSelected && m_lastDragPoint != point) {
        m_lastDragPoint = point;
        const IntRect area = PlotArea();
        const int x = std::clamp(point.x(), area.left, area.right);
        const int y = std::clamp(point.y(), area.top, area.bottom);
        // DragTo gets x from the plot's left and a height from its bottom. With a plot area of 35,
        // 10, 165, 68, the point 100, 30 gives 65 and 38; a mouse outside the area is held at its
        // edge.
        active->DragTo(x - m_marginLeft, area.bottom - y);
    } else if (m_draggingHandle && active) {
        // Measured from the press and not from the last move, so rounding does not add up. From a
        // bandwidth of 1, ten pixels to the right give (10 + 20) / 20 = 1.5; the limits are 0.05
        // and 5.
        const double v = std::clamp(
            point.x() - m_pressPoint.x() + kBandwidthPixelsPerOctave * m_bandwidthAtPress,
            1.0,
            100.0);
        active->SetBandwidth(v / kBandwidthPixelsPerOctave);
    }
    m_justSelected = false;
    return cursor;
}

// The flags are cleared whether or not a plot is active, so a drag also ends if its plot has been
// removed meanwhile.
void FilterPlotModel::MouseRelease() {
    m_buttonDown = false;
    m_draggingNode = false;
    m_draggingHandle = false;
    if (TQVX2FilterItem* plot = m_plots.ActivePlot()) {
        plot->UpdateResponses();
        RequestRepaint();
    }
}

void FilterPlotModel::RaiseNodeSelect() {
    const TQVX2FilterItem* plot = m_plots.ActivePlot();
    // Updated before the event, so a handler that asks for the remaining nodes gets the current
    // count: a limit of 10 with 4 nodes leaves 6.
    m_nodesRemaining = plot ? m_maxNodes - plot->Nodes().Count() : 0;
    m_events.NodeSelect(GetActiveNode());
    RequestRepaint();
}

void FilterPlotModel::RaiseNodeChange(TQVX2NodeData data) {
    m_events.NodeChange(GetActiveNode(), data);
    RequestRepaint();
}

void FilterPlotModel::RaisePlotSelect() {
    m_events.PlotSelect(m_plots.ActivePlot());
    RequestRepaint();
}

void FilterPlotModel::ShowMessage(const QString& text) {
    m_prompter.MessageForm(text, QString(), shell::kMbOk, true);
}

void FilterPlotModel::LogWarning(const QString& text) {
    m_events.Warning(text);
}

}  // namespace processing
