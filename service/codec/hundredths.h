#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Levels and gains are kept and sent in hundredths of a dB. x (in dB) times 100, rounded half
// away from zero (0.125 gives 13, -0.125 gives -13); limited to the type's range, NaN gives 0.
inline std::int32_t ToHundredths(double x) {
    const double scaled = std::round(x * 100.0);
    if (std::isnan(scaled)) {
        return 0;
    }
    if (scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (scaled <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(scaled);
}
