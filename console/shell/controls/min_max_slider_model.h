#pragma once

#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

namespace controls {

enum TvPointerStyle { vpsLed = 0, vpsPointer = 1, vpsBar = 2, vpsLightBar = 3 };

enum TvTrackStyle { vtsBox = 0, vtsLine = 1, vtsBevelLowered = 2, vtsBevelRasied = 3 };

enum TvMinMaxTrackStyle { vmmtsNone = 0, vmmtsBox = 1, vmmts3DBox = 2, vmmtsLine = 3 };

enum TvMinMaxPointerStyle { vmmpsTriangle = 0, vmmpsBar = 1 };

enum TvOrientation { vorHorizontal = 0, vorVertical = 1 };

enum TvOrientationTicks { votBottomRight = 0, votTopLeft = 1 };

enum TvMouseControlStyle { vmcsSlideOnly = 0, vmcsSlidePage = 1, vmcsGoto = 2 };

enum TvMinorTickAlignment { vmtaInside = 0, vmtaCenter = 1, vmtaOutside = 2 };

// The slider's elements, which the keyboard selects and moves.
enum class SliderElement { Main, Min, Max };

// step × the nearest integer to v / step, a half to the even one; v itself for a zero step.
double SliderSnap(double step, double v);

// What the geometry is worked out from: the sizes and styles of the slider's parts.
struct SliderLook {
    TvOrientation orientation = vorVertical;
    TvOrientationTicks tickSide = votBottomRight;
    bool reverseScale = false;
    TvPointerStyle pointerStyle = vpsLightBar;
    int pointerHeight = 1;
    int pointerWidth = 5;
    TvTrackStyle trackStyle = vtsBevelLowered;
    bool fitTrackToPointer = false;
    int endsMargin = 2;
    bool showMinMax = true;
    TvMinMaxTrackStyle minMaxTrackStyle = vmmts3DBox;
    int minMaxPointerHeight = 3;
    int minMaxPointerWidth = 3;
    int minMaxMargin = 1;
    int majorTickCount = 2;
    int minorTickCount = 16;
    int majorTickLength = 6;
    int minorTickLength = 4;
    TvMinorTickAlignment minorTickAlignment = vmtaInside;
    int tickMargin = 2;
    int labelMargin = 1;
    int labelPrecision = 0;
};

// The travel: the pixel of PositionMin at `start`, of PositionMax at `end`.
struct SliderTravel {
    int start = 0;
    int end = 0;
    double positionMin = 0;
    double positionMax = 0;

    int pixelForValue(double value) const;
    double valueForPixel(int pixel) const;
};

struct SliderTick {
    QLine line;
    double value = 0;
    // Where its label's near edge sits, centred across the tick.
    QPoint labelAnchor;
};

// Every rectangle of the slider in client coordinates.
struct SliderGeometry {
    SliderTravel travel;
    QRect pointer;
    QRect track;
    QRect strip;
    QRect minBox;
    QRect maxBox;
    QRect fill;
    std::vector<SliderTick> majorTicks;
    std::vector<QLine> minorTicks;
};

// The geometry of a slider of `client` size with the given values.
SliderGeometry ArrangeSlider(const SliderLook& look,
                             QSize client,
                             double positionMin,
                             double positionMax,
                             double position,
                             double minMaxMin,
                             double minMaxMax);

// Where a label of `size` stands for a major tick whose anchor is `anchor`, kept inside a
// slider of `client` size along its length (the end ticks' numbers read whole).
QRect SliderLabelRect(const SliderLook& look, QPoint anchor, QSize size, QSize client);

// The text of a range pointer's hint: its label and its value with one decimal.
QString SliderHintText(const QString& label, double value);

// The values, range, steps, range pointers, selection and look of the min-max slider, without
// a widget. Every rejected assignment is ignored silently. GUI thread only.
class MinMaxSliderModel {
  public:
    // After every Position assignment that is not ignored, even when snapping gives the old
    // value back.
    std::function<void()> OnPositionChange;
    // After every range-pointer assignment that is not ignored: the min and max pointers.
    std::function<void(double, double)> OnMinMaxPositionChange;
    // Something the geometry depends on changed.
    std::function<void()> OnChanged;

    double Position() const { return m_position; }

    void SetPosition(double x);

    double PositionMin() const { return m_positionMin; }

    void SetPositionMin(double x);

    double PositionMax() const { return m_positionMax; }

    void SetPositionMax(double x);

    double Increment() const { return m_increment; }

    void SetIncrement(double increment);

    double MinMaxIncrement() const { return m_minMaxIncrement; }

    void SetMinMaxIncrement(double increment);

    double MinMaxMinPosition() const { return m_minMaxMin; }

    double MinMaxMaxPosition() const { return m_minMaxMax; }

    void SetMinMaxMinPosition(double x);
    void SetMinMaxMaxPosition(double x);
    void SetMinMax(double minPos, double maxPos);

    double Clamp(double v) const;

    const SliderLook& Look() const { return m_look; }

    // Exchanges the pointer sizes and selects the first element of the new tab order; the
    // widget exchanges its own width and height.
    void SetOrientation(TvOrientation orientation);
    void SetReverseScale(bool reverse);
    void SetShowMinMax(bool show);
    void SetPointerWidth(int width);
    void SetPointerHeight(int height);
    void SetMinMaxPointerWidth(int width);
    void SetMinMaxPointerHeight(int height);
    void SetMajorTickCount(int count);
    void SetMinorTickCount(int count);
    // Every other part of the look, unchecked.
    void SetLook(const SliderLook& look);

    SliderElement Selected() const { return m_selected; }

    // Only the main pointer while the range pointers are hidden.
    void Select(SliderElement element);
    // The keyboard step of the selected element.
    double KeyStep() const;
    // Moves the selected element by `direction` keyboard steps.
    void StepSelected(int direction);
    // Tab (forward) or Shift+Tab: true while the selection moved within the control, false when
    // the focus leaves it.
    bool TabSelect(bool forward);

  private:
    std::vector<SliderElement> TabOrder() const;
    void Changed();

    double m_position = 0;
    double m_positionMin = -65;
    double m_positionMax = 20;
    double m_increment = 0.5;
    double m_minMaxIncrement = 0.5;
    double m_minMaxMin = -65;
    double m_minMaxMax = 20;
    SliderLook m_look;
    SliderElement m_selected = SliderElement::Main;
};

}  // namespace controls
