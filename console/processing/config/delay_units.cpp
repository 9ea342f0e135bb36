/*
 * Converts delays between time and distance, with milliseconds as the common step: ConvertDelay
 * turns a value into time and that time into the target unit. Both directions use the same speed
 * of sound, so a value survives the round trip up to rounding.
 */
#include "console/processing/config/delay_units.h"

#include <cmath>

namespace processing {

namespace {

constexpr double kMetresPerFoot = 0.3048;
constexpr double kInchesPerFoot = 12;

// Metres in one `unit` (milliseconds have none).
double MetresPer(DelayUnit unit) {
    switch (unit) {
        case DelayUnit::Feet:
            return kMetresPerFoot;
        case DelayUnit::Inches:
            return kMetresPerFoot / kInchesPerFoot;
        // Metres end here. Milliseconds would too, but both converters return before asking.
        default:
            return 1;
    }
}

}  // namespace

// A linear approximation: 20 C gives 344 m/s.
double SpeedOfSound(double celsius) {
    return 332 + 0.6 * celsius;
}

double FahrenheitToCelsius(double fahrenheit) {
    return (fahrenheit - 32) * 5 / 9;
}

double CelsiusToFahrenheit(double celsius) {
    return celsius * 1.8 + 32;
}

double ToMilliseconds(double value, DelayUnit unit, double celsius) {
    if (unit == DelayUnit::Milliseconds) {
        return value;
    }
    // Length over speed is in seconds, hence the 1000: 1 m at 20 C takes about 2.91 ms.
    return value * MetresPer(unit) / SpeedOfSound(celsius) * 1000;
}

double FromMilliseconds(double ms, DelayUnit unit, double celsius) {
    if (unit == DelayUnit::Milliseconds) {
        return ms;
    }
    return ms / 1000 * SpeedOfSound(celsius) / MetresPer(unit);
}

double ConvertDelay(double value, DelayUnit from, DelayUnit to, double celsius) {
    return FromMilliseconds(ToMilliseconds(value, from, celsius), to, celsius);
}

int DelayDecimals(DelayUnit unit) {
    return unit == DelayUnit::Feet || unit == DelayUnit::Metres ? 3 : 2;
}

const char* DelayUnitText(DelayUnit unit) {
    switch (unit) {
        case DelayUnit::Feet:
            return " ft";
        case DelayUnit::Inches:
            return " in";
        case DelayUnit::Metres:
            return " m";
        default:
            return " ms";
    }
}

bool SameValue(double a, double b, int decimals) {
    // The slack keeps a difference of exactly one last decimal the same despite binary
    // fractions (1.01 - 1.0 is a little above 0.01).
    constexpr double kSlack = 1e-9;
    // With 2 decimals 1.00 and 1.01 are the same, 1.00 and 1.02 are not.
    return std::abs(a - b) <= std::pow(10.0, -decimals) + kSlack;
}

}  // namespace processing
