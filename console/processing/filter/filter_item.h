#pragma once

#include <QPoint>
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/processing/filter/filter_node.h"
#include "console/shell/object_events.h"
#include "platform/com/com_ptr.h"
#include "service/idl/filter_interfaces.h"

namespace processing {

class FilterPlotModel;
class TQVX2FilterItem;

inline constexpr int kProcessingObjectType = 7;
inline constexpr int kMicrophoneObjectType = 16;

// The nodes of one plot; the active node is always at index 0. GUI thread.
class TQVX2FilterNodes {
  public:
    explicit TQVX2FilterNodes(TQVX2FilterItem& plot) : m_plot(plot) {}

    // A node of a type on the first free filter object of the channel; null when refused
    // (with the message saying why).
    TQVX2FilterNode* AddNode(int type);

    // A node for a filter object in use; null when refused.
    TQVX2FilterNode* AddBoundNode(com::ComPtr<IQVXFilter> filter);

    // Frees the node's filter object and the node.
    void DeleteNode(TQVX2FilterNode* node);

    void SetActiveNode(TQVX2FilterNode* node);

    // The node of a filter object whose Type has become 0 elsewhere goes without writing.
    void DropNode(TQVX2FilterNode* node);

    TQVX2FilterNode* GetNode(int index) const { return m_nodes[index].get(); }

    int Count() const { return static_cast<int>(m_nodes.size()); }

    TQVX2FilterNode* ActiveNode() const { return m_active; }

    TQVX2FilterNode* FindByFilter(const IQVXFilter* filter) const;

    bool BypassAll() const { return m_bypassAll; }

    void SetBypassAllFlag(bool value) { m_bypassAll = value; }

  private:
    TQVX2FilterNode* AddItem();
    std::unique_ptr<TQVX2FilterNode> Take(TQVX2FilterNode* node);
    void MoveToFront(TQVX2FilterNode* node);

    TQVX2FilterItem& m_plot;
    std::vector<std::unique_ptr<TQVX2FilterNode>> m_nodes;
    TQVX2FilterNode* m_active = nullptr;
    bool m_bypassAll = false;
};

// One channel shown on the plot control: its nodes, its sampled responses and its curve. It
// watches every filter object of its channel, so sections put to use or freed elsewhere gain
// or lose their node. GUI thread; owned by the control's plot list.
class TQVX2FilterItem {
  public:
    // `channel` is an IQVXProcBlock (object type 7) or an IQVXMIC (16); any other type gives a
    // plot without connection and nodes.
    TQVX2FilterItem(FilterPlotModel& model, IUnknown* channel, int objectType, std::uint32_t color);
    ~TQVX2FilterItem();
    TQVX2FilterItem(const TQVX2FilterItem&) = delete;
    TQVX2FilterItem& operator=(const TQVX2FilterItem&) = delete;

    // Adds a node for every filter object in use; makes the first one active.
    void LoadNodes();

    FilterPlotModel& Model() const { return m_model; }

    TQVX2FilterNodes& Nodes() { return m_nodes; }

    const TQVX2FilterNodes& Nodes() const { return m_nodes; }

    const IUnknown* Identity() const { return m_identity.Get(); }

    int ObjectType() const { return m_objectType; }

    // 15 on a processing channel, 4 on a microphone, 0 otherwise.
    int FilterObjectCount() const;

    com::ComPtr<IQVXFilter> GetFilterObject(int node) const;

    // The channel as its base object (null without one).
    IQVXBaseObj* Channel() const { return m_channel.Get(); }

    bool Active() const { return m_active; }

    void SetActiveFlag(bool value) { m_active = value; }

    bool IsActivePlot() const;

    void Activate();

    std::uint32_t Color() const { return m_color; }

    bool Visible() const { return m_visible; }

    void RecountNodes();

    int CountOf(int type) const { return m_counts[type]; }

    int CrossoverCount() const;

    // The others' response, the active response and the curve, or only the last two.
    void UpdateResponses();
    void UpdateCurve();

    const std::vector<QPoint>& CurvePoints() const { return m_curve; }

    const std::vector<QPoint>& PhasePoints() const { return m_phase; }

    std::size_t SampleCount() const { return m_samples.size(); }

    // A filter object of the channel reported a change / its dirty state.
    void FilterObjectChanged(IQVXFilter& filter);
    void FilterObjectDirty();

  private:
    class FilterWatch;

    void Watch();
    void ResampleOthers();
    bool ComputeActive();
    void Combine();

    FilterPlotModel& m_model;
    TQVX2FilterNodes m_nodes;
    bool m_active = false;
    std::vector<QPoint> m_curve;
    std::vector<std::complex<double>> m_others;
    std::vector<std::complex<double>> m_activeResponse;
    std::vector<QPoint> m_phase;
    std::uint32_t m_color;
    bool m_visible = true;
    int m_objectType;
    com::ComPtr<IQVXBaseObj> m_channel;
    com::ComPtr<IUnknown> m_identity;
    std::array<int, 12> m_counts{};
    std::vector<double> m_samples;
    std::vector<std::unique_ptr<FilterWatch>> m_watches;
};

}  // namespace processing
