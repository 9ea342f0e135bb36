/*
 * Keeps one plot's filter nodes in step with the filter objects of a channel and computes the
 * curve they give together. LoadNodes watches every filter object and makes nodes for those in
 * use; from then on a change event reaches FilterObjectChanged, which adds, updates or drops a
 * node. Edits made here are written to the object and announced, so they can come back as the same
 * events. The curve is built in two parts, the product of the other nodes and the active node's
 * own response, which Combine multiplies.
 */
#include "console/processing/filter/filter_item.h"

#include <algorithm>

#include "console/processing/filter/filter_plot_model.h"
#include "console/shell/service_error.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/mixer_interfaces.h"

namespace processing {
namespace {

// How many filter objects each kind of channel has; they are numbered from 1.
constexpr int kProcessingFilters = 15;
constexpr int kMicrophoneFilters = 4;

void Announce(IQVXFilter& filter, ePropertyOrd ordinal) {
    shell::Check(filter.FireDataChanged(ordinal));
}

}  // namespace

// The plot's receiver of one filter object's events.
class TQVX2FilterItem::FilterWatch : public shell::BaseObjEventHandler {
  public:
    // The events are built from m_filter, since the parameter has been moved from. m_filter must
    // stay declared before m_events, so that it is set first and released last.
    FilterWatch(TQVX2FilterItem& plot, com::ComPtr<IQVXFilter> filter)
        : m_plot(plot), m_filter(std::move(filter)), m_events(*m_filter, *this) {}

    // The ordinal is not needed: the plot reads the filter's type again and decides from that.
    void DataChanged(ePropertyOrd /*propertyOrd*/) override {
        m_plot.FilterObjectChanged(*m_filter);
    }

    void DirtyChanged(bool /*dirty*/) override { m_plot.FilterObjectDirty(); }

  private:
    TQVX2FilterItem& m_plot;
    com::ComPtr<IQVXFilter> m_filter;
    shell::BaseObjEvents m_events;
};

// A maximum of 0 means no limit. At the limit it returns null, which callers must handle.
TQVX2FilterNode* TQVX2FilterNodes::AddItem() {
    const int maxNodes = m_plot.Model().MaxNodes();
    if (maxNodes != 0 && Count() >= maxNodes) {
        return nullptr;
    }
    m_nodes.push_back(std::make_unique<TQVX2FilterNode>(m_plot));
    return m_nodes.back().get();
}

// Compares object pointers; null means that no node shows this filter.
TQVX2FilterNode* TQVX2FilterNodes::FindByFilter(const IQVXFilter* filter) const {
    for (const auto& node : m_nodes) {
        if (node->Filter() == filter) {
            return node.get();
        }
    }
    return nullptr;
}

// Hands ownership to the caller and closes the gap. The node must be in the list, as the search
// result is used unchecked.
std::unique_ptr<TQVX2FilterNode> TQVX2FilterNodes::Take(TQVX2FilterNode* node) {
    const auto it = std::find_if(
        m_nodes.begin(), m_nodes.end(), [node](const auto& n) { return n.get() == node; });
    std::unique_ptr<TQVX2FilterNode> taken = std::move(*it);
    m_nodes.erase(it);
    return taken;
}

void TQVX2FilterNodes::MoveToFront(TQVX2FilterNode* node) {
    const auto it = std::find_if(
        m_nodes.begin(), m_nodes.end(), [node](const auto& n) { return n.get() == node; });
    // The others keep their order: moving C in [A, B, C] gives [C, A, B]. The list thus holds
    // recently active nodes first, and if C is then deleted, A is next.
    std::rotate(m_nodes.begin(), it, it + 1);
}

TQVX2FilterNode* TQVX2FilterNodes::AddNode(int type) {
    FilterPlotModel& model = m_plot.Model();
    if (IsCrossover(type) && m_plot.CrossoverCount() >= 4) {
        model.ShowMessage("Only 4 Crossovers allowed!");
        return nullptr;
    }
    // The first object of type FT_NONE is free to use. If there is none, or the list is full, the
    // same message appears and nothing is written.
    com::ComPtr<IQVXFilter> free;
    for (int n = 1; n <= m_plot.FilterObjectCount() && !free; ++n) {
        com::ComPtr<IQVXFilter> filter = m_plot.GetFilterObject(n);
        eFilterType filterType = FT_NONE;
        shell::Check(filter->get_Type(&filterType));
        if (filterType == FT_NONE) {
            free = filter;
        }
    }
    TQVX2FilterNode* node = free ? AddItem() : nullptr;
    if (!node) {
        model.ShowMessage("Maximum filters reached");
        return nullptr;
    }
    try {
        // Bound before the object is written and announced: an event for a filter in use that has
        // no node would make FilterObjectChanged add a second one.
        node->Bind(free);
        const FilterAddValues add = AddValuesOf(type);
        shell::Check(free->SetAll(
            static_cast<eFilterType>(type), add.frequency, add.gainSlope, add.bandwidth));
        // A filter added while all are bypassed starts bypassed too.
        shell::Check(free->put_Filtsel(static_cast<eOnOffToggle>(m_bypassAll ? 0 : 1)));
        Announce(*free, PRP_ALL);
        Announce(*free, PRP_QVXFILTER);
    } catch (const shell::ServiceError&) {
        // A failed write must not leave a node for a filter that was not set up; the caller still
        // gets the error.
        DropNode(node);
        throw;
    }
    return node;
}

// For an object that already has a type: its values are shown and not written.
TQVX2FilterNode* TQVX2FilterNodes::AddBoundNode(com::ComPtr<IQVXFilter> filter) {
    TQVX2FilterNode* node = AddItem();
    if (!node) {
        m_plot.Model().ShowMessage("Maximum filters reached");
        return nullptr;
    }
    node->Bind(filter);
    Announce(*filter, PRP_ALL);
    m_plot.Model().RequestRepaint();
    Announce(*filter, PRP_QVXFILTER);
    return node;
}

void TQVX2FilterNodes::DeleteNode(TQVX2FilterNode* node) {
    if (!node) {
        return;
    }
    FilterPlotModel& model = m_plot.Model();
    const bool wasActive = node == m_active;
    const bool only = wasActive && Count() == 1;
    // Deactivated while still in the list. Passing null raises no selection events; those follow
    // below, once the node is gone.
    if (only) {
        SetActiveNode(nullptr);
    }
    // Out of the list before the object is freed, so its echo finds no node to drop.
    std::unique_ptr<TQVX2FilterNode> taken = Take(node);
    // Cleared by hand, because m_active would otherwise point to a destroyed node after
    // taken.reset().
    if (wasActive) {
        m_active = nullptr;
    }
    com::ComPtr<IQVXFilter> filter(taken->Filter());
    // The active node's object is fully zeroed; any other only loses its type, which is what marks
    // it free.
    if (wasActive) {
        shell::Check(filter->SetAll(FT_NONE, 0, 0, 0));
    } else {
        shell::Check(filter->put_Type(FT_NONE));
    }
    Announce(*filter, PRP_QVXFILTER);
    taken.reset();
    m_plot.RecountNodes();
    if (only) {
        model.RaiseNodeSelect();
        model.RaiseNodeChange(0);
    } else if (wasActive && Count() > 0) {
        SetActiveNode(GetNode(0));
    }
    m_plot.UpdateResponses();
    model.RequestRepaint();
}

// For a node whose object is already free or failed to set up: unlike DeleteNode, it writes
// nothing to the filter. The check for the active node comes first, since `node` is invalid after
// the reset.
void TQVX2FilterNodes::DropNode(TQVX2FilterNode* node) {
    const bool wasActive = node == m_active;
    if (wasActive) {
        m_active = nullptr;
    }
    Take(node).reset();
    m_plot.RecountNodes();
    if (wasActive && Count() > 0) {
        // The first remaining node takes over, and SetActiveNode raises the events itself. With
        // none left they are raised here, for the active plot only.
        SetActiveNode(GetNode(0));
    } else if (wasActive && m_plot.IsActivePlot()) {
        m_plot.Model().RaiseNodeSelect();
        m_plot.Model().RaiseNodeChange(0);
    }
    m_plot.UpdateResponses();
    m_plot.Model().RequestRepaint();
}

void TQVX2FilterNodes::SetActiveNode(TQVX2FilterNode* node) {
    if (node == m_active) {
        return;
    }
    // Switched before either node is told, so whatever asks for the active node during those calls
    // gets the new one.
    TQVX2FilterNode* previous = std::exchange(m_active, node);
    if (previous) {
        previous->SetActive(false);
    }
    if (node) {
        node->SetActive(true);
        MoveToFront(node);
        if (m_plot.IsActivePlot()) {
            m_plot.Model().RaiseNodeSelect();
            m_plot.Model().RaiseNodeChange(node->AllData());
        }
    }
    // The active node is left out of m_others, so a change of active node alters both parts of the
    // curve.
    m_plot.UpdateResponses();
    m_plot.Model().RequestRepaint();
}

TQVX2FilterItem::TQVX2FilterItem(FilterPlotModel& model,
                                 IUnknown* channel,
                                 int objectType,
                                 std::uint32_t color)
    : m_model(model), m_nodes(*this), m_color(color), m_objectType(objectType) {
    // The interface stored here must match m_objectType, because GetFilterObject casts by it. Any
    // other type leaves m_channel empty, and the plot then has no filter objects.
    if (objectType == kProcessingObjectType) {
        m_channel = com::ComPtr<IUnknown>(channel).As<IQVXProcBlock>();
    } else if (objectType == kMicrophoneObjectType) {
        m_channel = com::ComPtr<IUnknown>(channel).As<IQVXMIC>();
    }
    // COM gives the same IUnknown pointer for every interface of one object, which makes it fit
    // for comparing identity.
    m_identity = com::ComPtr<IUnknown>(channel).As<IUnknown>();
}

// Defined here, where FilterWatch is a complete type, as deleting the watches requires.
TQVX2FilterItem::~TQVX2FilterItem() = default;

int TQVX2FilterItem::FilterObjectCount() const {
    if (!m_channel) {
        return 0;
    }
    return m_objectType == kProcessingObjectType ? kProcessingFilters : kMicrophoneFilters;
}

// Needs a channel and a number from 1 to FilterObjectCount().
com::ComPtr<IQVXFilter> TQVX2FilterItem::GetFilterObject(int node) const {
    com::ComPtr<IQVXFilter> filter;
    if (m_objectType == kProcessingObjectType) {
        shell::Check(static_cast<IQVXProcBlock*>(m_channel.Get())
                         ->get_GetFilter(node, filter.ReleaseAndGetAddressOf()));
    } else {
        shell::Check(static_cast<IQVXMIC*>(m_channel.Get())
                         ->get_GetFilter(node, filter.ReleaseAndGetAddressOf()));
    }
    return filter;
}

// Free objects are watched too, so a filter put to use elsewhere gets its node. Each call adds
// another full set of watches.
void TQVX2FilterItem::Watch() {
    for (int n = 1; n <= FilterObjectCount(); ++n) {
        m_watches.push_back(std::make_unique<FilterWatch>(*this, GetFilterObject(n)));
    }
}

void TQVX2FilterItem::LoadNodes() {
    Watch();
    for (int n = 1; n <= FilterObjectCount(); ++n) {
        com::ComPtr<IQVXFilter> filter = GetFilterObject(n);
        eFilterType type = FT_NONE;
        shell::Check(filter->get_Type(&type));
        if (type != FT_NONE) {
            m_nodes.AddBoundNode(filter);
        }
    }
    if (m_nodes.Count() > 0) {
        m_nodes.SetActiveNode(m_nodes.GetNode(0));
    }
    // Needed also without any nodes, when SetActiveNode has not run.
    UpdateResponses();
}

bool TQVX2FilterItem::IsActivePlot() const {
    return m_model.GetActiveFilter() == this;
}

void TQVX2FilterItem::Activate() {
    m_model.SetActivePlot(this);
}

void TQVX2FilterItem::RecountNodes() {
    // Counted afresh each time, with the type as index. Type 0 is counted but gets no caption.
    m_counts.fill(0);
    for (int i = 0; i < m_nodes.Count(); ++i) {
        TQVX2FilterNode* node = m_nodes.GetNode(i);
        ++m_counts[node->Type()];
        if (node->Type() != 0) {
            node->SetCaption(
                QString("%1 %2").arg(node->NodeNumber()).arg(NodeCaptionWord(node->Type())));
        }
    }
}

// Adds the tallies of types 8 to 10 as of the last RecountNodes(), which must therefore follow
// changes to the list.
int TQVX2FilterItem::CrossoverCount() const {
    return m_counts[8] + m_counts[9] + m_counts[10];
}

// The type and the node lookup decide: free with a node drops it, in use with a node updates it,
// in use without one adds it, and free without one needs nothing. The echo of a deletion ends in
// that last case.
void TQVX2FilterItem::FilterObjectChanged(IQVXFilter& filter) {
    eFilterType type = FT_NONE;
    shell::Check(filter.get_Type(&type));
    if (TQVX2FilterNode* node = m_nodes.FindByFilter(&filter)) {
        if (type == FT_NONE) {
            m_nodes.DropNode(node);
        } else {
            node->ObjectDataChanged();
        }
    } else if (type != FT_NONE) {
        m_nodes.AddBoundNode(com::ComPtr<IQVXFilter>(&filter));
    }
}

void TQVX2FilterItem::FilterObjectDirty() {
    if (m_channel) {
        shell::Check(m_channel->FireDirtyState());
    }
}

// The order matters: the curve multiplies by the samples taken first. UpdateCurve() alone reuses
// them, which is enough while only the active node's response changes.
void TQVX2FilterItem::UpdateResponses() {
    ResampleOthers();
    UpdateCurve();
}

void TQVX2FilterItem::ResampleOthers() {
    const FilterPlotGeometry geometry = m_model.Geometry();
    m_samples = SampleLogFrequencies(
        m_model.FreqMin(), m_model.FreqMax(), geometry.Width(), m_model.SampleRatio());
    // Responses multiply, so 1 is the neutral start, and a plot with no other nodes keeps it.
    m_others.assign(m_samples.size(), 1.0);
    TQVX2FilterNode* active = m_nodes.ActiveNode();
    try {
        for (int i = 0; i < m_nodes.Count(); ++i) {
            const TQVX2FilterNode* node = m_nodes.GetNode(i);
            if (node == active || node->Bypassed() || node->Type() == 0 || !node->Coefficients()) {
                continue;
            }
            for (std::size_t s = 0; s < m_samples.size(); ++s) {
                // Samples are base 10 logarithms: 3 stands for a frequency of 1000.
                m_others[s] *= NodeResponse(*node->Coefficients(), std::pow(10.0, m_samples[s]));
            }
        }
    } catch (const ComplexDivisionByZero& e) {
        m_model.LogWarning(e.what());
        // Both are emptied together: their sizes still match, and the curve comes out empty
        // instead of half computed.
        m_samples.clear();
        m_others.clear();
    }
}

bool TQVX2FilterItem::ComputeActive() {
    const TQVX2FilterNode* active = m_nodes.ActiveNode();
    // No active node means no curve. Combine() indexes both lists with one counter, so their sizes
    // must agree.
    if (!active || m_samples.size() != m_others.size()) {
        return false;
    }
    m_activeResponse.assign(m_samples.size(), 1.0);
    // A bypassed active node counts as 1, so the curve still shows the other nodes.
    if (active->Bypassed() || !active->Coefficients()) {
        return true;
    }
    try {
        for (std::size_t s = 0; s < m_samples.size(); ++s) {
            m_activeResponse[s] =
                NodeResponse(*active->Coefficients(), std::pow(10.0, m_samples[s]));
        }
    } catch (const ComplexDivisionByZero& e) {
        m_model.LogWarning(e.what());
        return false;
    }
    return true;
}

void TQVX2FilterItem::UpdateCurve() {
    // Cleared first, so a failure leaves an empty curve and not the previous one; the repaint is
    // requested either way.
    m_curve.clear();
    m_phase.clear();
    if (ComputeActive()) {
        Combine();
    }
    m_model.RequestRepaint();
}

void TQVX2FilterItem::Combine() {
    const FilterPlotGeometry geometry = m_model.Geometry();
    if (!geometry.IsDrawable()) {
        return;
    }
    // Phase is added only for the active plot, however many plots the model has.
    const bool phase = m_model.ShowPhase() && IsActivePlot();
    m_curve.reserve(m_samples.size());
    for (std::size_t s = 0; s < m_samples.size(); ++s) {
        const std::complex<double> h = m_others[s] * m_activeResponse[s];
        const double frequency = std::pow(10.0, m_samples[s]);
        const int x = geometry.CurveX(frequency);
        m_curve.emplace_back(x, geometry.CurveY(MagnitudeDb(h)));
        if (phase) {
            // The phase angle is converted to the dB scale so that it can share CurveY() with the
            // magnitude.
            m_phase.emplace_back(x, geometry.CurveY(PhaseAsDb(PhaseAngle(h), m_model.DbMax())));
        }
    }
}

}  // namespace processing
