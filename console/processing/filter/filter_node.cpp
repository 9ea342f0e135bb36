/*
 * Keeps one filter section in step with the filter object behind it. A console change is limited
 * to the range of the current type, stored, written to the object and then turned into a screen
 * position, coefficients and a notification. A change in the object comes the other way: its
 * values are read and passed through the same setters with writing switched off. Two flags, for
 * updates and for write-through, steer both paths. The type has to be set before the other values,
 * because it decides which setters act and within what limits.
 */
#include "console/processing/filter/filter_node.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "console/processing/filter/filter_item.h"
#include "console/processing/filter/filter_plot_model.h"
#include "console/shell/service_error.h"

namespace processing {
namespace {

constexpr double kMinBandwidth = 0.05;
constexpr double kMaxBandwidth = 5.0;
constexpr double kDefaultBandwidth = 0.33;

// What a type lets the user set, its ranges and the values written when a node is changed to
// it (the frequency is always the node's own).
struct FilterTypeRow {
    const char* caption;
    double frequencyMin, frequencyMax;  // 0: the plot's range
    double gainLimit;                   // +-, 0 for a type without gain
    std::uint32_t slopes;               // bit s - 8 per allowed slope
    TQVX2NodeData editableValue, editableShape;
    // Read only through AddValuesOf; WriteTypeDefaults works out its own values.
    FilterAddValues add;
};

// The slope must be 8 to 39 to stay within the 32 bits: 12 gives bit 4, 24 gives bit 16.
constexpr std::uint32_t SlopeBit(int slope) {
    return 1u << (slope - 8);
}

constexpr std::uint32_t kCrossoverSlopes = SlopeBit(12) | SlopeBit(18) | SlopeBit(24);

// Indexed by type number, so the row order is fixed. HasGain, HasBandwidth and IsCrossover repeat
// these numbers and must change together with the rows.
constexpr std::array<FilterTypeRow, 12> kTypes{{
    {"", 0, 0, 0, 0, 0, 0, {0, 0, 0}},
    {"All Pass", 0, 0, 0, 0, 0, 0, {1000, 0, 0}},
    {"Low Pass", 0, 0, 0, 0, 0, 0, {1000, 0, 0}},
    {"High Pass", 0, 0, 0, 0, 0, 0, {1000, 0, 0}},
    {"Low Shelving", 0, 0, 15, 0, qndGain, 0, {2000, 0, 0}},
    {"High Shelving", 0, 0, 15, 0, qndGain, 0, {2000, 0, 0}},
    {"PEQ", 0, 0, 15, 0, qndGain, qndBandWidth, {1000, 0, 0.33}},
    {"CD Horn", 500, 5000, 0, 0, 0, 0, {2000, 0, 0}},
    {"Bessel", 0, 0, 0, kCrossoverSlopes, qndSlope, qndHighLow, {1000, 12, 2}},
    {"Butterworth", 0, 0, 0, kCrossoverSlopes, qndSlope, qndHighLow, {1000, 12, 2}},
    {"LinkwitzRiley", 0, 0, 0, SlopeBit(12) | SlopeBit(24), qndSlope, qndHighLow, {1000, 12, 2}},
    {"Notch", 0, 0, 0, 0, 0, qndBandWidth, {1000, 0, 0.33}},
}};

bool HasGain(int type) {
    return type == 4 || type == 5 || type == 6;
}

bool HasBandwidth(int type) {
    return type == 6 || type == 11;
}

// In the default rounding mode a tie goes to the even neighbour: 0.125 becomes 12.5, then 12, then
// 0.12.
double RoundToHundredth(double value) {
    return std::nearbyint(value * 100) / 100;
}

}  // namespace

QString NodeCaptionWord(int type) {
    return type >= 0 && type < static_cast<int>(kTypes.size()) ? kTypes[type].caption : "";
}

bool IsCrossover(int type) {
    return type >= 8 && type <= 10;
}

FilterAddValues AddValuesOf(int type) {
    return type >= 0 && type < static_cast<int>(kTypes.size()) ? kTypes[type].add
                                                               : FilterAddValues{};
}

// Switches updates and write-through off for a scope, as the node's re-reads and defaults do.
class TQVX2FilterNode::Suspend {
  public:
    // With `writes` true the write flag stays as it is and is not switched on, so a scope nested
    // in a non-writing one does not write either.
    Suspend(TQVX2FilterNode& node, bool writes)
        : m_node(node), m_updates(node.m_updatesEnabled), m_writes(node.m_writeThrough) {
        node.m_updatesEnabled = false;
        if (!writes) {
            node.m_writeThrough = false;
        }
    }

    // Puts back the saved values rather than true, which lets scopes nest and also restores the
    // flags when a setter throws.
    ~Suspend() {
        m_node.m_updatesEnabled = m_updates;
        m_node.m_writeThrough = m_writes;
    }

    Suspend(const Suspend&) = delete;
    Suspend& operator=(const Suspend&) = delete;

  private:
    TQVX2FilterNode& m_node;
    bool m_updates, m_writes;
};

TQVX2FilterNode::TQVX2FilterNode(TQVX2FilterItem& plot)
    : m_plot(plot),
      m_color(plot.Color()),
      m_diameter(2 * plot.Model().NodeRadius()),
      m_gainMin(plot.Model().DbMin()),
      m_gainMax(plot.Model().DbMax()),
      m_frequencyMin(plot.Model().FreqMin()),
      m_frequencyMax(plot.Model().FreqMax()) {}

// Reads only the node number; the section's values arrive with ObjectDataChanged.
void TQVX2FilterNode::Bind(com::ComPtr<IQVXFilter> filter) {
    m_filter = std::move(filter);
    short node = 0;
    shell::Check(m_filter->get_Node(&node));
    m_nodeNumber = node;
}

// Passes one change to the filter object, or does nothing while write-through is off or no object
// is bound. Setters store their value before calling this, so the re-read after a refusal replaces
// it.
template <typename Call>
void TQVX2FilterNode::Write(Call call) {
    if (!m_writeThrough || !m_filter) {
        return;
    }
    // The re-read runs its setters with write-through off, so it does not come back here.
    try {
        shell::Check(call(*m_filter));
    } catch (const shell::ServiceError&) {
        // The object kept its value: show that, not the one it refused.
        ObjectDataChanged();
        throw;
    }
}

void TQVX2FilterNode::Notify(TQVX2NodeData data, bool evenWhenInactive) {
    if (m_updatesEnabled && (evenWhenInactive || m_plot.IsActivePlot())) {
        m_plot.Model().RaiseNodeChange(data);
    }
}

void TQVX2FilterNode::Repaint() {
    m_plot.Model().RequestRepaint();
}

// Position and coefficients come before the notification, so a listener that reads the node finds
// them up to date.
void TQVX2FilterNode::AfterChange(TQVX2NodeData data, bool position, bool coefficients) {
    if (position) {
        UpdatePosition();
    }
    if (coefficients) {
        ComputeCoefficients();
    }
    Notify(data);
}

void TQVX2FilterNode::SetFrequency(double value) {
    // Rounding comes before the comparison, so at 1000 Hz a request for 1000.004 changes and
    // writes nothing.
    const double v = std::clamp(RoundToHundredth(value), m_frequencyMin, m_frequencyMax);
    if (v == m_frequency) {
        return;
    }
    m_frequency = v;
    Write([v](IQVXFilter& f) { return f.put_Frequency(v); });
    if (m_updatesEnabled) {
        AfterChange(qndFrequency | qndBandWidth, true, true);
    }
}

void TQVX2FilterNode::SetGain(double value) {
    if (!HasGain(m_type)) {
        return;
    }
    const double v = std::clamp(RoundToHundredth(value), m_gainMin, m_gainMax);
    if (v == m_gain) {
        return;
    }
    m_gain = v;
    Write([v](IQVXFilter& f) { return f.put_GainSlope(v); });
    if (m_updatesEnabled) {
        AfterChange(qndGain, true, true);
    }
}

void TQVX2FilterNode::SetSlope(int value) {
    if (!IsCrossover(m_type)) {
        return;
    }
    // The range test keeps the shift in SlopeBit valid. A slope the type lacks becomes 12: type 10
    // allows 12 and 24, so 18 ends as 12.
    const bool allowed = value >= 8 && value <= 39 && (m_allowedSlopes & SlopeBit(value)) != 0;
    m_slope = allowed ? value : 12;
    // A crossover has no gain, and the node's height is taken from m_gain, so it belongs at 0 dB.
    m_gain = 0;
    const double v = m_slope;
    // The object holds gain and slope in one property; the type tells which one is meant.
    Write([v](IQVXFilter& f) { return f.put_GainSlope(v); });
    if (m_updatesEnabled) {
        AfterChange(qndSlope, false, true);
    }
}

void TQVX2FilterNode::SetBandwidth(double octaves) {
    if (!HasBandwidth(m_type)) {
        return;
    }
    const double v = std::clamp(octaves, kMinBandwidth, kMaxBandwidth);
    if (v == m_bandwidth) {
        return;
    }
    m_bandwidth = v;
    m_q = OctavesToQ(v);
    Write([v](IQVXFilter& f) { return f.put_Bandwidth(v); });
    if (m_updatesEnabled) {
        // A bypassed node skips the calculation, since SetBypass computes the coefficients anew
        // when it is switched back.
        AfterChange(qndBandWidth, false, !m_bypassed);
    }
}

void TQVX2FilterNode::SetQ(double q) {
    if (!HasBandwidth(m_type)) {
        return;
    }
    // The limits are in octaves, and a narrow band means a high Q, so the smallest bandwidth sets
    // the largest Q.
    if (QToOctaves(q) < kMinBandwidth) {
        q = OctavesToQ(kMinBandwidth);
    } else if (QToOctaves(q) > kMaxBandwidth) {
        q = OctavesToQ(kMaxBandwidth);
    }
    if (q == m_q) {
        return;
    }
    m_q = q;
    {
        // SetBandwidth still writes the octaves to the object, but its own update is held back so
        // that listeners hear of the change once.
        Suspend suspend(*this, true);
        SetBandwidth(QToOctaves(q));
    }
    if (m_updatesEnabled) {
        AfterChange(qndBandWidth, false, true);
    }
}

void TQVX2FilterNode::SetHighLow(int value) {
    if (!IsCrossover(m_type)) {
        return;
    }
    const int v = std::clamp(value, kLowPassDirection, kHighPassDirection);
    if (v == m_highLow) {
        return;
    }
    m_highLow = v;
    // For a crossover the object's bandwidth property carries the direction, 2 or 3.
    Write([v](IQVXFilter& f) { return f.put_Bandwidth(v); });
    if (m_updatesEnabled) {
        AfterChange(qndHighLow, false, true);
    }
}

void TQVX2FilterNode::SetBypass(bool value) {
    // While the whole plot is bypassed, a single node cannot be switched back on, neither by a
    // setter call nor by a re-read.
    if (!value && m_plot.Nodes().BypassAll()) {
        return;
    }
    m_bypassed = value;
    // The object's switch is the inverse of the bypass flag: bypassed is 0, in use is 1.
    const eOnOffToggle state = value ? static_cast<eOnOffToggle>(0) : static_cast<eOnOffToggle>(1);
    Write([state](IQVXFilter& f) { return f.put_Filtsel(state); });
    if (m_updatesEnabled) {
        ComputeCoefficients();
        Notify(qndBypass, true);
    }
}

void TQVX2FilterNode::SetGainSlope(double value) {
    if (HasGain(m_type)) {
        SetGain(value);
    } else if (IsCrossover(m_type)) {
        SetSlope(static_cast<int>(std::nearbyint(value)));
    }
}

void TQVX2FilterNode::SetBandwidthOrHighLow(double value) {
    if (IsCrossover(m_type)) {
        SetHighLow(static_cast<int>(std::nearbyint(value)));
    } else if (HasBandwidth(m_type)) {
        SetBandwidth(value);
    }
}

// Loads the limits of m_type, which must be 0 to 11, and passes the current values through the
// setters to fit them. A node at 200 Hz that becomes type 7 moves to 500 Hz. Values that change
// here are written to the object if the caller left write-through on.
void TQVX2FilterNode::ApplyTypeLimits() {
    const FilterTypeRow& row = kTypes[m_type];
    const FilterPlotModel& model = m_plot.Model();
    if (m_type == 0) {
        m_gainMin = model.DbMin();
        m_gainMax = model.DbMax();
    } else {
        m_gainMin = -row.gainLimit;
        m_gainMax = row.gainLimit;
    }
    m_frequencyMin = row.frequencyMin != 0 ? row.frequencyMin : model.FreqMin();
    m_frequencyMax = row.frequencyMax != 0 ? row.frequencyMax : model.FreqMax();
    m_allowedSlopes = row.slopes;
    m_editableValue = row.editableValue;
    m_editableShape = row.editableShape;
    Suspend suspend(*this, true);
    SetFrequency(m_frequency);
    if (HasGain(m_type)) {
        SetGain(m_gain);
    } else if (IsCrossover(m_type)) {
        SetSlope(m_slope);
    } else {
        // SetGain ignores these types, so the field is set directly: 0 dB for types 1 to 11, the
        // bottom of the plot's range for type 0.
        m_gain = m_gainMin;
    }
    if (HasBandwidth(m_type)) {
        SetBandwidth(m_bandwidth);
    }
}

// Prepares the node locally without writing, then sends one SetAll, so the object gets the new
// type and its values together. Frequency and gain carry over within the new limits: PEQ at 1000
// Hz and 6 dB turned into type 4 sends 4, 1000, 6, 0, and turned into type 9 sends 9, 1000, 12, 2.
void TQVX2FilterNode::WriteTypeDefaults(int type) {
    {
        Suspend suspend(*this, false);
        // The setters below check m_type, so it has to change first.
        m_type = type;
        ApplyTypeLimits();
        SetFrequency(m_frequency);
        if (IsCrossover(type)) {
            SetSlope(12);
            SetHighLow(kLowPassDirection);
        } else if (!HasGain(type)) {
            SetGain(0);
        }
        if (HasBandwidth(type)) {
            SetBandwidth(kDefaultBandwidth);
        }
    }
    double gainSlope = HasGain(type) ? m_gain : 0;
    double bandwidth = HasBandwidth(type) ? kDefaultBandwidth : 0;
    if (IsCrossover(type)) {
        gainSlope = 12;
        bandwidth = kLowPassDirection;
    }
    const double frequency = m_frequency;
    Write([=](IQVXFilter& f) {
        return f.SetAll(static_cast<eFilterType>(type), frequency, gainSlope, bandwidth);
    });
}

void TQVX2FilterNode::SetFilterType(int type) {
    if (type == m_type) {
        return;
    }
    if (IsCrossover(type) && m_plot.CrossoverCount() >= 4) {
        // Raised directly and not through Notify, so it goes out even while updates are suspended.
        m_plot.Model().RaiseNodeChange(qndType);
        // A change made with write-through on shows the message each time; a re-read shows it only
        // when the refused type differs from the last one.
        if (std::exchange(m_refusedType, type) != type || m_writeThrough) {
            m_plot.Model().ShowMessage("Only 4 Crossovers allowed!");
        }
        return;
    }
    m_refusedType = 0;
    if (m_writeThrough) {
        WriteTypeDefaults(type);
    } else {
        // On a re-read only the type is taken over; ObjectDataChanged supplies limits and values
        // itself.
        m_type = type;
    }
    if (!m_updatesEnabled) {
        return;
    }
    m_plot.RecountNodes();
    ApplyTypeLimits();
    UpdatePosition();
    ComputeCoefficients();
    if (m_plot.IsActivePlot()) {
        m_plot.Model().RaiseNodeSelect();
    }
    Notify(AllData());
}

void TQVX2FilterNode::DragTo(double x, double y) {
    const FilterPlotGeometry geometry = m_plot.Model().Geometry();
    {
        // Both setters write to the object but hold back their updates, so one drag step causes
        // one position update and one notification. For a type without gain the vertical part has
        // no effect.
        Suspend suspend(*this, true);
        SetFrequency(geometry.FrequencyOfX(x));
        SetGain(geometry.DbOfHeight(y));
    }
    UpdatePosition();
    if (!m_bypassed) {
        ComputeCoefficients();
    }
    Notify(m_editableValue | qndFrequency);
}

void TQVX2FilterNode::SetActive(bool value) {
    if (value == m_active) {
        return;
    }
    // Set before the list is told, so a SetActive(true) coming back from it would return at once.
    m_active = value;
    if (value) {
        m_plot.Nodes().SetActiveNode(this);
    }
    Repaint();
}

void TQVX2FilterNode::SetVisible(bool value) {
    if (value != m_visible) {
        m_visible = value;
        Repaint();
    }
}

void TQVX2FilterNode::SetColor(std::uint32_t rgb) {
    if (rgb != m_color) {
        m_color = rgb;
        Repaint();
    }
}

void TQVX2FilterNode::ObjectDataChanged() {
    if (!m_filter) {
        return;
    }
    eFilterType type = FT_NONE;
    double frequency = 0, gainSlope = 0, bandwidth = 0;
    eOnOffToggle filtsel{};
    // Everything is read before the node is touched, so a failed read throws and leaves the old
    // values in place.
    shell::Check(m_filter->get_Type(&type));
    shell::Check(m_filter->get_Frequency(&frequency));
    shell::Check(m_filter->get_GainSlope(&gainSlope));
    shell::Check(m_filter->get_Bandwidth(&bandwidth));
    shell::Check(m_filter->get_Filtsel(&filtsel));
    {
        Suspend suspend(*this, false);
        // Type and limits go first, because the setters after them interpret and clamp by type. A
        // type outside 1 to 11 counts as 0.
        SetFilterType(type >= 1 && type <= 11 ? type : 0);
        ApplyTypeLimits();
        SetFrequency(frequency);
        SetGainSlope(gainSlope);
        SetBandwidthOrHighLow(bandwidth);
        SetBypass(filtsel != 1);
        m_plot.RecountNodes();
        ApplyTypeLimits();
        UpdatePosition();
    }
    // Runs after the scope has ended, once the values belong together, so the curve is not drawn
    // from a half-read section.
    ComputeCoefficients();
    m_plot.UpdateResponses();
    Repaint();
    if (m_active) {
        Notify(AllData());
    }
}

// When the calculation gives no result, or the type is 0, the previous coefficients stay; the
// curve is refreshed in either case.
void TQVX2FilterNode::ComputeCoefficients() {
    FilterSectionValues values{m_type, m_frequency, m_gain, m_bandwidth, m_slope, m_highLow};
    if (m_type >= 1 && m_type <= 11) {
        if (auto coefficients = processing::ComputeCoefficients(values)) {
            m_coefficients = coefficients;
        } else {
            m_plot.Model().ShowMessage("Invalid Slope");
        }
    }
    m_plot.UpdateCurve();
    Repaint();
}

void TQVX2FilterNode::UpdatePosition() {
    const FilterPlotModel& model = m_plot.Model();
    const FilterPlotGeometry geometry = model.Geometry();
    const IntRect area = model.PlotArea();
    // Keeps far off-plot positions bounded before they become rectangles: an 800 by 300 area
    // limits both coordinates to 1601 either way.
    const double band = 2.0 * std::max(area.right - area.left, area.bottom - area.top) + 1;
    m_positionX = std::clamp(geometry.XOfFrequency(m_frequency), -band, band);
    m_positionY = std::clamp(geometry.HeightOfDb(m_gain), -band, band);
    // std::clamp lets NaN through, so it is caught separately.
    if (std::isnan(m_positionX) || std::isnan(m_positionY)) {
        m_positionX = 0;
        m_positionY = 0;
    }
    const int r = model.NodeRadius();
    // The position counts up from the bottom left of the plot area, while the rectangle is in
    // control coordinates, hence the margin and the flipped height.
    m_hitRect = NodeHitRect(m_positionX + model.MarginLeft(), area.bottom - m_positionY, r);
    m_handleRect = processing::HandleRect(m_hitRect, r);
}

// For PEQ this is 4 + 16 + 1 + 2 + 32 = 55.
TQVX2NodeData TQVX2FilterNode::AllData() const {
    return m_editableValue | m_editableShape | qndType | qndFrequency | qndBypass;
}

}  // namespace processing
