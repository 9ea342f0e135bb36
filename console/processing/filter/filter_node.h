#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "console/processing/filter/filter_plot_geometry.h"
#include "console/processing/filter/filter_response.h"
#include "platform/com/com_ptr.h"
#include "service/idl/filter_interfaces.h"

namespace processing {

class TQVX2FilterItem;

// The data of a node that changed, or that its type lets the user edit. Empty: everything.
using TQVX2NodeData = std::uint8_t;
inline constexpr TQVX2NodeData qndType = 1;
inline constexpr TQVX2NodeData qndFrequency = 2;
inline constexpr TQVX2NodeData qndGain = 4;
inline constexpr TQVX2NodeData qndSlope = 8;
inline constexpr TQVX2NodeData qndBandWidth = 16;
inline constexpr TQVX2NodeData qndBypass = 32;
inline constexpr TQVX2NodeData qndHighLow = 64;

inline constexpr int kLowPassDirection = 2;
inline constexpr int kHighPassDirection = 3;

// "PEQ" and its kin, the word after the node number in a caption; empty for type 0 and
// unknown types.
QString NodeCaptionWord(int type);

bool IsCrossover(int type);

// The values a new node of a type is given (frequency, gain or slope, bandwidth or direction).
struct FilterAddValues {
    double frequency, gainSlope, bandwidth;
};

FilterAddValues AddValuesOf(int type);

// One filter section bound to one filter object of its plot's channel. It keeps the section in
// the console's ranges, rounds and clamps what it is given, writes each accepted value through
// to its object and re-reads the object when the object reports a change (never writing back
// what it reads). GUI thread; owned by its plot's node list.
class TQVX2FilterNode {
  public:
    explicit TQVX2FilterNode(TQVX2FilterItem& plot);
    TQVX2FilterNode(const TQVX2FilterNode&) = delete;
    TQVX2FilterNode& operator=(const TQVX2FilterNode&) = delete;

    // Binds the node to its filter object (the node number is the object's Node).
    void Bind(com::ComPtr<IQVXFilter> filter);

    // Setters; a value the object refuses throws shell::ServiceError after the node has read
    // its object again.
    void SetFilterType(int type);
    void SetFrequency(double value);
    void SetGain(double value);
    void SetBandwidth(double octaves);
    void SetQ(double q);
    void SetSlope(int value);
    void SetHighLow(int value);
    void SetBypass(bool value);
    void SetGainSlope(double value);
    void SetBandwidthOrHighLow(double value);

    // Moves the node to a point of the plot area (x from the left, y from the bottom).
    void DragTo(double x, double y);

    void SetActive(bool value);
    void SetVisible(bool value);
    void SetColor(std::uint32_t rgb);

    // Reads the filter object into the node (its DataChanged).
    void ObjectDataChanged();

    // Coefficients from the current values; the plot's curve follows.
    void ComputeCoefficients();

    // Position, hit and handle rectangles from the current values and the plot's scales.
    void UpdatePosition();

    TQVX2NodeData AllData() const;

    int Type() const { return m_type; }

    double Frequency() const { return m_frequency; }

    double Gain() const { return m_gain; }

    double Bandwidth() const { return m_bandwidth; }

    double Q() const { return m_q; }

    int Slope() const { return m_slope; }

    int HighLow() const { return m_highLow; }

    bool Bypassed() const { return m_bypassed; }

    bool Active() const { return m_active; }

    bool Visible() const { return m_visible; }

    std::uint32_t Color() const { return m_color; }

    int Diameter() const { return m_diameter; }

    short NodeNumber() const { return m_nodeNumber; }

    const QString& Caption() const { return m_caption; }

    void SetCaption(const QString& caption) { m_caption = caption; }

    double FrequencyMin() const { return m_frequencyMin; }

    double FrequencyMax() const { return m_frequencyMax; }

    double GainMin() const { return m_gainMin; }

    double GainMax() const { return m_gainMax; }

    TQVX2NodeData EditableValue() const { return m_editableValue; }

    TQVX2NodeData EditableShape() const { return m_editableShape; }

    double PositionX() const { return m_positionX; }

    double PositionY() const { return m_positionY; }

    const IntRect& HitRect() const { return m_hitRect; }

    const IntRect& HandleRect() const { return m_handleRect; }

    const std::optional<FilterCoefficients>& Coefficients() const { return m_coefficients; }

    IQVXFilter* Filter() const { return m_filter.Get(); }

    TQVX2FilterItem& Plot() const { return m_plot; }

  private:
    class Suspend;

    void ApplyTypeLimits();
    void WriteTypeDefaults(int type);
    void Notify(TQVX2NodeData data, bool evenWhenInactive = false);
    void Repaint();
    void AfterChange(TQVX2NodeData data, bool position, bool coefficients);

    template <typename Call>
    void Write(Call call);

    TQVX2FilterItem& m_plot;
    com::ComPtr<IQVXFilter> m_filter;
    double m_bandwidth = 0;
    bool m_bypassed = false;
    std::uint32_t m_color;
    int m_diameter;
    int m_type = 0;
    double m_frequency = 0;
    double m_gain = 0;
    double m_q = 0;
    int m_slope = 12;
    int m_highLow = kLowPassDirection;
    std::optional<FilterCoefficients> m_coefficients;
    double m_positionX = 0, m_positionY = 0;
    IntRect m_hitRect, m_handleRect;
    bool m_active = false;
    short m_nodeNumber = 0;
    bool m_visible = true;
    double m_gainMin, m_gainMax, m_frequencyMin, m_frequencyMax;
    std::uint32_t m_allowedSlopes = 0;
    QString m_caption;
    bool m_updatesEnabled = true;
    bool m_writeThrough = true;
    TQVX2NodeData m_editableValue = 0;
    TQVX2NodeData m_editableShape = 0;
    // A type refused for the crossover limit is told once, not at every re-read.
    int m_refusedType = 0;
};

}  // namespace processing
