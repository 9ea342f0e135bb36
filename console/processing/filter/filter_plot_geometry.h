#pragma once

#include <string>
#include <vector>

// The plot's pure geometry: the 1-2-5.. frequency grid, the mappings between Hz or dB and
// plot pixels, the axis labels and the node and handle rectangles. No Qt.
namespace processing {

// The frequency of grid index i (from 1): 1, 2, ..., 9, 10, 20, ..., 90, 100, ... Hz.
double GridFrequency(int index);

// The largest grid index whose frequency is not above max(frequency, 1).
int GridIndexOf(double frequency);

// A frequency snapped down to its grid frequency (25 gives 20, 22000 gives 20000).
int SnapToGrid(int frequency);

struct IntRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }

    bool operator==(const IntRect&) const = default;
};

// The scales of one plot area of width x height pixels. Coordinates inside the plot area: x
// from its left, heights from its bottom; bitmap y from its top.
class FilterPlotGeometry {
  public:
    FilterPlotGeometry(
        double freqMin, double freqMax, double dbMin, double dbMax, int width, int height);

    // False for an area without width or height or a collapsed scale: nothing is drawn.
    bool IsDrawable() const;

    int Width() const { return m_width; }

    int Height() const { return m_height; }

    double XOfFrequency(double frequency) const;
    double FrequencyOfX(double x) const;
    double HeightOfDb(double db) const;
    double BitmapYOfDb(double db) const;
    double DbOfHeight(double height) const;

    // A curve point in bitmap pixels; values that are not finite or far outside are first
    // clamped to a band around the area, so every point is a finite pixel.
    int CurveX(double frequency) const;
    int CurveY(double db) const;

    // The bitmap rows of the phase labels: -180 at the bottom row, 180 at the top.
    int PhaseLabelY(int degrees) const;

  private:
    double m_dbMin, m_dbMax;
    int m_width, m_height;
    double m_xScale = 0, m_xOffset = 0, m_yScale = 0;
};

struct AxisLabel {
    double value = 0;  // Hz or dB
    std::string text;
};

// The frequency labels from FreqMin's grid index to FreqMax's: a grid frequency is labelled
// when its log10 exceeds the last labelled one's by more than 0.30103 ("%d K" from 1000 Hz).
std::vector<AxisLabel> FrequencyLabels(double freqMin, double freqMax);

// max(1, (dbMax - dbMin) div 18).
int DbLabelStep(int dbMin, int dbMax);

std::vector<AxisLabel> DbLabels(int dbMin, int dbMax);

// Rounded to the nearest integer, ties to even.
int RoundPixel(double value);

// The node's hit rectangle around its centre (control coordinates) and the bandwidth handle
// directly above it.
IntRect NodeHitRect(double cx, double cy, int radius);
IntRect HandleRect(const IntRect& hit, int radius);

}  // namespace processing
