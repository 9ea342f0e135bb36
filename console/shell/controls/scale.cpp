/*
 * Maps linearly between values and pixels, each direction guarding only its own divisor.
 */
#include "console/shell/controls/scale.h"

#include <cmath>

namespace controls {

int ScalePixel(int start, int end, double value, double min, double max) {
    if (max == min) {
        return start;
    }
    // For pixels 0 to 100 and values 0 to 8, value 1 gives 12.5, pixel 12.
    return start +
           static_cast<int>(std::nearbyint((end - start) * std::fabs((value - min) / (max - min))));
}

double ScaleValue(int start, int end, int pixel, double min, double max) {
    if (end == start) {
        return min;
    }
    return min + (max - min) * (pixel - start) / (end - start);
}

}  // namespace controls
