/*
 * Computes a slider's geometry from its look and size, and keeps the slider's values consistent.
 * ArrangeSlider works outward from one edge: track and pointer, then the optional range strip,
 * then ticks and label anchors, each band starting where the previous one ended. Frame hides
 * orientation and tick side from that arithmetic, and SliderTravel turns values into pixels and
 * back. The model's setters snap, clamp and store a value, then call Changed before any more
 * specific callback, so handlers see the new state.
 */
#include "console/shell/controls/min_max_slider_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "console/shell/controls/scale.h"

namespace controls {

namespace {

constexpr int kBorderMargin = 3;

int Half(int v) {
    return v / 2;
}

// Places a band of the slider: `along` from a to b (either order), `across` from c to
// c + thickness, measured from the edge opposite the tick side.
class Frame {
  public:
    // Keeps a reference to the look, so the look must outlive the frame.
    Frame(const SliderLook& look, QSize client) : m_look(look), m_client(client) {}

    bool Vertical() const { return m_look.orientation == vorVertical; }

    int AlongLength() const { return Vertical() ? m_client.height() : m_client.width(); }

    // Both a and b are inside the band, hence the + 1 in the length. On the other tick side the
    // band is mirrored: with an extent of 40, c = 3 and thickness 5 give c0 = 32, so pixels 32 to
    // 36 instead of 3 to 7.
    QRect Band(int a, int b, int c, int thickness) const {
        const int lo = std::min(a, b);
        const int length = std::abs(b - a) + 1;
        const int acrossExtent = Vertical() ? m_client.width() : m_client.height();
        const int c0 = m_look.tickSide == votBottomRight ? c : acrossExtent - c - thickness;
        return Vertical() ? QRect(c0, lo, thickness, length) : QRect(lo, c0, length, thickness);
    }

    // A single pixel has no thickness to subtract, so mirroring uses extent - 1 - across; this
    // matches what Band does for a thickness of 1.
    QPoint Point(int along, int across) const {
        const int acrossExtent = Vertical() ? m_client.width() : m_client.height();
        const int c = m_look.tickSide == votBottomRight ? across : acrossExtent - 1 - across;
        return Vertical() ? QPoint(c, along) : QPoint(along, c);
    }

    // The end is exclusive, so a tick from 20 to 28 covers 8 pixels, 20 to 27.
    QLine Line(int along, int from, int to) const {
        return {Point(along, from), Point(along, to - 1)};
    }

  private:
    const SliderLook& m_look;
    QSize m_client;
};

}  // namespace

// Rounds to the nearest multiple of step, counted from zero and not from the range's minimum: step
// 0.5 turns 1.3 into 1.5. A step of 0 means no grid and also avoids the division. Under the
// default rounding mode ties go to the even multiple, so 2.5 with step 1 gives 2.
double SliderSnap(double step, double v) {
    return step == 0 ? v : step * std::nearbyint(v / step);
}

// The pixel for positionMin is start, which may be larger than end; the pair itself carries the
// direction of the scale.
int SliderTravel::pixelForValue(double value) const {
    return ScalePixel(start, end, value, positionMin, positionMax);
}

double SliderTravel::valueForPixel(int pixel) const {
    return ScaleValue(start, end, pixel, positionMin, positionMax);
}

SliderGeometry ArrangeSlider(const SliderLook& look,
                             QSize client,
                             double positionMin,
                             double positionMax,
                             double position,
                             double minMaxMin,
                             double minMaxMax) {
    const Frame frame(look, client);
    const bool vertical = frame.Vertical();
    // Full pointer size on screen, built from half sizes. Each sum is odd, so the pointer has an
    // exact middle pixel and Half centres it on its value.
    int hp = 0;
    int wp = 0;
    switch (look.pointerStyle) {
        case vpsLed:
            hp = 2 * look.pointerHeight + 7;
            wp = 2 * look.pointerWidth + 7;
            break;
        case vpsPointer:
        case vpsBar:
            hp = 2 * look.pointerHeight + (vertical ? 1 : 3);
            wp = 2 * look.pointerWidth + (vertical ? 3 : 1);
            break;
        case vpsLightBar:
            hp = 2 * look.pointerHeight + 5;
            wp = 2 * look.pointerWidth + 5;
            break;
    }
    // From here on pa is the pointer's extent along the travel and pc its extent across it,
    // whatever the orientation.
    const int pa = vertical ? hp : wp;
    const int pc = vertical ? wp : hp;
    const bool fitBox = look.trackStyle == vtsBox && look.fitTrackToPointer;

    // Inset of the travel from both ends, so that the pointer still fits at the limits. A fitted
    // box needs 2 more pixels for its rim; a plain box reaches 2 pixels past the travel, hence the
    // minimum of 2.
    int d = kBorderMargin + look.endsMargin + Half(pa);
    if (look.trackStyle == vtsBox) {
        d = fitBox ? kBorderMargin + look.endsMargin + 2 + Half(pa)
                   : kBorderMargin + look.endsMargin + std::max(2, Half(pa));
    }
    const int length = frame.AlongLength();
    SliderGeometry g;
    g.travel.positionMin = positionMin;
    g.travel.positionMax = positionMax;
    // Screen y grows downward, so a vertical slider puts its minimum at the bottom. Reversing the
    // scale just swaps the two ends.
    g.travel.start = vertical ? length - 1 - d : d;
    g.travel.end = vertical ? d : length - 1 - d;
    if (look.reverseScale) {
        std::swap(g.travel.start, g.travel.end);
    }
    const int s = g.travel.start;
    const int e = g.travel.end;
    // Direction from start to end, used to widen bands outward at both ends even when start is the
    // larger pixel.
    const int toward = e >= s ? 1 : -1;

    int centre = kBorderMargin + Half(pc);
    switch (look.trackStyle) {
        case vtsBevelLowered:
        case vtsBevelRasied:
            g.track = frame.Band(s - toward, e + toward, centre - 2, 5);
            break;
        case vtsLine:
            g.track = frame.Band(s, e, centre, 1);
            break;
        case vtsBox:
            if (fitBox) {
                const int first = kBorderMargin + look.endsMargin;
                g.track = frame.Band(first, length - 1 - first, kBorderMargin, pc + 4);
                // The box is 4 pixels thicker than the pointer, so the centre moves by 2. With pc
                // = 13 the box covers 3 to 19 and the pointer 5 to 17.
                centre = kBorderMargin + Half(pc + 4);
            } else {
                // Leaves 4 pixels of pointer showing on each side of the track, but keeps the
                // track at least 5 thick.
                const int thickness = std::max(pc - 8, 5);
                g.track =
                    frame.Band(s - 2 * toward, e + 2 * toward, centre - Half(thickness), thickness);
            }
            break;
    }
    const int pointerPixel = g.travel.pixelForValue(position);
    const int pointerNear = centre - Half(pc);
    g.pointer =
        frame.Band(pointerPixel - Half(pa), pointerPixel - Half(pa) + pa - 1, pointerNear, pc);
    // First free position past the pointer, or past the box when the box encloses it.
    const int beyondPointer = fitBox ? kBorderMargin + pc + 4 : pointerNear + pc;

    // With the range strip hidden, the ticks move up to take its place.
    int beyondStrip = beyondPointer;
    if (look.showMinMax) {
        const int mh = 2 * look.minMaxPointerHeight + 1;
        const int mw = 2 * look.minMaxPointerWidth + 1;
        const int ma = vertical ? mh : mw;
        const int mc = vertical ? mw : mh;
        const int stripNear = beyondPointer + look.minMaxMargin + 1;
        const int stripCentre = stripNear + Half(mc);
        if (look.minMaxTrackStyle == vmmtsLine) {
            g.strip = frame.Band(g.travel.pixelForValue(positionMin),
                                 g.travel.pixelForValue(positionMax),
                                 stripCentre,
                                 1);
        } else {
            g.strip = frame.Band(s - toward, e + toward, stripNear, mc);
        }
        const int minPixel = g.travel.pixelForValue(minMaxMin);
        const int maxPixel = g.travel.pixelForValue(minMaxMax);
        g.minBox = frame.Band(
            minPixel - Half(ma), minPixel - Half(ma) + ma - 1, stripCentre - Half(mc), mc);
        g.maxBox = frame.Band(
            maxPixel - Half(ma), maxPixel - Half(ma) + ma - 1, stripCentre - Half(mc), mc);
        // The fill lies one pixel inside the strip's edges and spans the two range pointers'
        // pixels.
        g.fill = frame.Band(minPixel, maxPixel, stripNear + 1, std::max(mc - 2, 1));
        beyondStrip = stripNear + mc;
    }

    const int tickStart = beyondStrip + look.tickMargin + 1;
    // At least two ticks, because the spacing divides by majorCount - 1 and SetLook stores a count
    // unchecked.
    const int majorCount = std::max(2, look.majorTickCount);
    for (int i = 0; i < majorCount; ++i) {
        // Evenly spaced from limit to limit: 0 to 10 with 5 ticks gives 0, 2.5, 5, 7.5 and 10. The
        // last value is capped so that rounding cannot carry it above positionMax.
        double value = positionMin + i * (positionMax - positionMin) / (majorCount - 1);
        if (i == majorCount - 1) {
            value = std::min(value, positionMax);
        }
        const int pixel = g.travel.pixelForValue(value);
        g.majorTicks.push_back(
            {frame.Line(pixel, tickStart, tickStart + look.majorTickLength),
             value,
             frame.Point(pixel, tickStart + look.majorTickLength + look.labelMargin)});
    }
    // Shift of the shorter ticks against the major ones: with lengths 8 and 4 it is 0 for inside,
    // 2 for centre and 4 otherwise, which lines up the far ends.
    const int offset = look.minorTickAlignment == vmtaInside ? 0
                       : look.minorTickAlignment == vmtaCenter
                           ? Half(look.majorTickLength - look.minorTickLength)
                           : look.majorTickLength - look.minorTickLength;
    for (std::size_t i = 0; i + 1 < g.majorTicks.size(); ++i) {
        const double v = g.majorTicks[i].value;
        const double w = g.majorTicks[i + 1].value;
        for (int k = 1; k <= look.minorTickCount; ++k) {
            // Splits each major interval into minorTickCount + 1 equal parts, so 4 minor ticks
            // between 0 and 10 fall on 2, 4, 6 and 8.
            const int pixel = g.travel.pixelForValue(v + (w - v) * k / (look.minorTickCount + 1));
            g.minorTicks.push_back(
                frame.Line(pixel, tickStart + offset, tickStart + offset + look.minorTickLength));
        }
    }
    return g;
}

// The anchor is the label's edge nearest the ticks, and the text grows away from them. On the
// opposite side the + 1 keeps the anchor pixel inside the label: anchor 20 and height 10 give rows
// 11 to 20.
QRect SliderLabelRect(const SliderLook& look, QPoint anchor, QSize size, QSize client) {
    const bool nearSideFirst = look.tickSide == votBottomRight;
    // Shifts a label along the scale to stay within the control: start 95, length 12 and room 100
    // give 88. A label longer than the room starts at 0. The across direction is not limited.
    const auto inside = [](int start, int length, int room) {
        return std::max(0, std::min(start, room - length));
    };
    if (look.orientation == vorHorizontal) {
        const int top = nearSideFirst ? anchor.y() : anchor.y() - size.height() + 1;
        const int left = inside(anchor.x() - size.width() / 2, size.width(), client.width());
        return {left, top, size.width(), size.height()};
    }
    const int left = nearSideFirst ? anchor.x() : anchor.x() - size.width() + 1;
    const int top = inside(anchor.y() - size.height() / 2, size.height(), client.height());
    return {left, top, size.width(), size.height()};
}

QString SliderHintText(const QString& label, double value) {
    return label + QString::number(value, 'f', 1);
}

// std::clamp requires the minimum not to exceed the maximum; SetPositionMin and SetPositionMax
// keep that by refusing values that would cross.
double MinMaxSliderModel::Clamp(double v) const {
    return std::clamp(v, m_positionMin, m_positionMax);
}

// Calling an empty std::function throws, so the callback is tested first.
void MinMaxSliderModel::Changed() {
    if (OnChanged) {
        OnChanged();
    }
}

void MinMaxSliderModel::SetPosition(double x) {
    // Compares the request before snapping, so a handler that writes the current position back
    // does not recurse.
    if (x == m_position) {
        return;
    }
    // Snapping comes before clamping, so a limit off the grid can still be reached: increment 3,
    // range 0 to 10 and a request of 11 snap to 12, then clamp to 10.
    m_position = Clamp(SliderSnap(m_increment, x));
    Changed();
    if (OnPositionChange) {
        OnPositionChange();
    }
}

void MinMaxSliderModel::SetPositionMax(double x) {
    if (x == m_positionMax || x < m_positionMin) {
        return;
    }
    // A range pointer resting on the old limit follows the new one, so this test must run before
    // m_positionMax is overwritten.
    if (m_minMaxMax == m_positionMax) {
        m_minMaxMax = x;
    }
    m_positionMax = x;
    // Pulling the main value inside the new range is reported through OnChanged alone, not
    // OnPositionChange.
    m_position = std::min(m_position, x);
    Changed();
}

void MinMaxSliderModel::SetPositionMin(double x) {
    if (x == m_positionMin || x > m_positionMax) {
        return;
    }
    if (m_minMaxMin == m_positionMin) {
        m_minMaxMin = x;
    }
    m_positionMin = x;
    m_position = std::max(m_position, x);
    Changed();
}

void MinMaxSliderModel::SetIncrement(double increment) {
    // Zero and negative increments are ignored. The stored position is not snapped again until it
    // is next set.
    if (increment > 0) {
        m_increment = increment;
    }
}

void MinMaxSliderModel::SetMinMaxIncrement(double increment) {
    if (increment > 0) {
        m_minMaxIncrement = increment;
    }
}

void MinMaxSliderModel::SetMinMaxMaxPosition(double x) {
    if (x == m_minMaxMax) {
        return;
    }
    m_minMaxMax = Clamp(SliderSnap(m_minMaxIncrement, x));
    // The pointer being moved pushes the other one along, which keeps min <= max: with 4 and 6,
    // setting the maximum to 2 leaves both at 2.
    if (m_minMaxMax < m_minMaxMin) {
        m_minMaxMin = m_minMaxMax;
    }
    Changed();
    if (OnMinMaxPositionChange) {
        OnMinMaxPositionChange(m_minMaxMin, m_minMaxMax);
    }
}

void MinMaxSliderModel::SetMinMaxMinPosition(double x) {
    if (x == m_minMaxMin) {
        return;
    }
    m_minMaxMin = Clamp(SliderSnap(m_minMaxIncrement, x));
    if (m_minMaxMin > m_minMaxMax) {
        m_minMaxMax = m_minMaxMin;
    }
    Changed();
    if (OnMinMaxPositionChange) {
        OnMinMaxPositionChange(m_minMaxMin, m_minMaxMax);
    }
}

void MinMaxSliderModel::SetMinMax(double minPos, double maxPos) {
    minPos = SliderSnap(m_minMaxIncrement, minPos);
    maxPos = SliderSnap(m_minMaxIncrement, maxPos);
    // The order decides what an inverted pair does: (8, 2) sets the minimum to 8, then the maximum
    // to 2 drags it down, leaving both at 2. Each step may report separately, so going from 6 and
    // 8 to 2 and 4 reports (4, 4) before (2, 4).
    if (minPos <= maxPos) {
        SetMinMaxMaxPosition(maxPos);
        SetMinMaxMinPosition(minPos);
    } else {
        SetMinMaxMinPosition(minPos);
        SetMinMaxMaxPosition(maxPos);
    }
}

void MinMaxSliderModel::SetOrientation(TvOrientation orientation) {
    // Must return early here, since swapping the sizes again without a turn would distort the
    // pointers.
    if (orientation == m_look.orientation) {
        return;
    }
    m_look.orientation = orientation;
    // Sizes are stored by screen axis, so a turned pointer needs width and height exchanged to
    // keep its shape along the track.
    std::swap(m_look.pointerWidth, m_look.pointerHeight);
    std::swap(m_look.minMaxPointerWidth, m_look.minMaxPointerHeight);
    // TabOrder reads the orientation, so this has to follow the assignment above.
    Select(TabOrder().front());
    Changed();
}

void MinMaxSliderModel::SetReverseScale(bool reverse) {
    m_look.reverseScale = reverse;
    Changed();
}

void MinMaxSliderModel::SetShowMinMax(bool show) {
    m_look.showMinMax = show;
    // Keyboard steps act on the selected element, so a hidden range pointer must not stay
    // selected.
    if (!show) {
        m_selected = SliderElement::Main;
    }
    Changed();
}

void MinMaxSliderModel::SetPointerWidth(int width) {
    if (width > 0) {
        m_look.pointerWidth = width;
        Changed();
    }
}

void MinMaxSliderModel::SetPointerHeight(int height) {
    if (height > 0) {
        m_look.pointerHeight = height;
        Changed();
    }
}

void MinMaxSliderModel::SetMinMaxPointerWidth(int width) {
    // The stored value is a half size: 2 is the smallest accepted and draws a box 5 pixels wide.
    if (width >= 2) {
        m_look.minMaxPointerWidth = width;
        Changed();
    }
}

void MinMaxSliderModel::SetMinMaxPointerHeight(int height) {
    if (height >= 2) {
        m_look.minMaxPointerHeight = height;
        Changed();
    }
}

void MinMaxSliderModel::SetMajorTickCount(int count) {
    if (count >= 2) {
        m_look.majorTickCount = count;
        Changed();
    }
}

void MinMaxSliderModel::SetMinorTickCount(int count) {
    if (count > 0) {
        m_look.minorTickCount = count;
        Changed();
    }
}

// Replaces the look as a whole, without the range checks of the single setters and without
// exchanging pointer sizes when the orientation differs.
void MinMaxSliderModel::SetLook(const SliderLook& look) {
    m_look = look;
    Changed();
}

void MinMaxSliderModel::Select(SliderElement element) {
    m_selected = m_look.showMinMax ? element : SliderElement::Main;
    Changed();
}

double MinMaxSliderModel::KeyStep() const {
    return m_selected == SliderElement::Main ? m_increment : m_minMaxIncrement;
}

// The setters snap and clamp the result, so a step from an off-grid limit lands on the grid:
// position 10 with increment 3, stepped by -1, asks for 7 and gets 6.
void MinMaxSliderModel::StepSelected(int direction) {
    const double step = direction * KeyStep();
    switch (m_selected) {
        case SliderElement::Main:
            SetPosition(m_position + step);
            break;
        case SliderElement::Min:
            SetMinMaxMinPosition(m_minMaxMin + step);
            break;
        case SliderElement::Max:
            SetMinMaxMaxPosition(m_minMaxMax + step);
            break;
    }
}

// The first entry is also what SetOrientation selects after a turn.
std::vector<SliderElement> MinMaxSliderModel::TabOrder() const {
    if (!m_look.showMinMax) {
        return {SliderElement::Main};
    }
    if (m_look.orientation == vorHorizontal) {
        return {SliderElement::Min, SliderElement::Max, SliderElement::Main};
    }
    return {SliderElement::Main, SliderElement::Max, SliderElement::Min};
}

bool MinMaxSliderModel::TabSelect(bool forward) {
    if (!m_look.showMinMax) {
        return false;
    }
    const std::vector<SliderElement> order = TabOrder();
    const auto at = std::find(order.begin(), order.end(), m_selected);
    // Signed, so that stepping back from the first element gives -1 and is caught below. There is
    // no wrap-around: false tells the caller that no element is left in that direction and the
    // selection is unchanged.
    const auto index = static_cast<int>(at - order.begin()) + (forward ? 1 : -1);
    if (index < 0 || index >= static_cast<int>(order.size())) {
        return false;
    }
    Select(order[static_cast<std::size_t>(index)]);
    return true;
}

}  // namespace controls
