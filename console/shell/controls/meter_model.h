#pragma once

#include <QRgb>
#include <functional>

#include "platform/sync/clock.h"

namespace controls {

// Direction in which the meter's bar grows.
enum TmeterOrientation { morUp = 0, morDown = 1, morRight = 2, morLeft = 3 };

// The colours of a meter's three sections and where they lie along its length (per cent).
struct MeterColours {
    QRgb sectionColor1 = qRgb(0, 128, 0);
    QRgb sectionColor2 = qRgb(255, 255, 0);
    QRgb sectionColor3 = qRgb(255, 0, 0);
    int colorPos1 = 0;
    int colorPos2 = 80;
    int colorPos3 = 100;
    int colorMidPos1 = 25;
    int colorMidPos2 = 99;
};

// The colour of line i of a meter `length` lines long: the low section, shaded to the middle
// one through the average of the two at the first midpoint, shaded to the high one, the high
// one.
QRgb MeterLineColour(const MeterColours& colours, int length, int i);

// How many lines of a meter `length` long a value lights (lines 0 to the result are drawn);
// 0 for an empty range.
int MeterLitLines(double value, double levelMin, double levelMax, int length, bool reverseScale);

// The coordinate along the meter of line i.
int MeterLineCoordinate(TmeterOrientation orientation, bool reverseScale, int length, int i);

// The level, peak marker and range of a meter, without a widget. GUI thread only.
class MeterModel {
  public:
    // Told of every accepted change, in this order within one change; the widget passes them to
    // its attachments.
    class Listener {
      public:
        virtual ~Listener() = default;
        virtual void LevelChanged() = 0;
        virtual void PeakChanged(double peak) = 0;
        virtual void RangeChanged(double levelMin, double levelMax) = 0;
        virtual void LevelMaxChanged(double levelMax) = 0;
        virtual void LevelMinChanged(double levelMin) = 0;
    };

    explicit MeterModel(Listener& listener) : m_listener(listener) {}

    double Level() const { return m_level; }

    // Limited to the range; moves the peak marker up to it (down with ReverseScale).
    void SetLevel(double x);

    double LevelMin() const { return m_levelMin; }

    // Ignored unless below LevelMax.
    void SetLevelMin(double x);

    double LevelMax() const { return m_levelMax; }

    // Ignored when below LevelMin; equal is accepted (an empty range).
    void SetLevelMax(double x);
    // Both ends at once, only when max is above min; the peak goes to min without an event.
    void SetRange(double levelMin, double levelMax);

    double PeakMarkerLevel() const { return m_peak; }

    // Accepted only within the range.
    void SetPeakMarkerLevel(double x);

    bool ReverseScale() const { return m_reverseScale; }

    void SetReverseScale(bool reverse) { m_reverseScale = reverse; }

    bool PeakHold() const { return m_peakHold; }

    void SetPeakHold(bool hold) { m_peakHold = hold; }

    platform::sync::Tick PeakMarkerDelay() const { return m_peakMarkerDelay; }

    void SetPeakMarkerDelay(platform::sync::Tick delayMs) { m_peakMarkerDelay = delayMs; }

    // Whether a peak fall is due at `now`.
    bool PeakFallDue(platform::sync::Tick now) const;
    // At each paint: once a delay has passed since the last fall, the peak falls to the level.
    void PeakFallCheck(platform::sync::Tick now);

    // To the bottom of the scale (LevelMax with ReverseScale), peak with it.
    void Reset();

    // Whether the peak is drawn in the clip colour: at the top of the scale.
    bool PeakClipped() const;

  private:
    Listener& m_listener;
    double m_level = 0;
    double m_levelMin = 0;
    double m_levelMax = 0;
    double m_peak = 0;
    bool m_reverseScale = false;
    bool m_peakHold = false;
    platform::sync::Tick m_peakMarkerDelay = 2000;
    platform::sync::Tick m_lastFall = 0;
};

}  // namespace controls
