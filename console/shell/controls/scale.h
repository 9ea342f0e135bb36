#pragma once

namespace controls {

// The pixel of `value` on a scale from `start` (value `min`) to `end` (value `max`), to the
// nearest pixel, a half to the even one. An empty range maps every value to the start.
int ScalePixel(int start, int end, double value, double min, double max);

// The value at `pixel` on the same scale; `min` when the scale has no length.
double ScaleValue(int start, int end, int pixel, double min, double max);

}  // namespace controls
