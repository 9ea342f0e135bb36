#pragma once

namespace processing {

// The units a delay is given in, as the processing channel stores them.
enum class DelayUnit { Feet = 0, Inches = 1, Metres = 2, Milliseconds = 3 };

// The speed of sound in air, metres per second, at `celsius`.
double SpeedOfSound(double celsius);

double FahrenheitToCelsius(double fahrenheit);
double CelsiusToFahrenheit(double celsius);

// A length in `unit` as milliseconds of sound travel at `celsius`, and back.
double ToMilliseconds(double value, DelayUnit unit, double celsius);
double FromMilliseconds(double ms, DelayUnit unit, double celsius);

// A value in `from` expressed in `to`, at `celsius`.
double ConvertDelay(double value, DelayUnit from, DelayUnit to, double celsius);

// Decimals shown for a unit: 3 for feet and metres, 2 for inches and milliseconds.
int DelayDecimals(DelayUnit unit);
const char* DelayUnitText(DelayUnit unit);

// Two values that differ by no more than 10^-decimals count as the same.
bool SameValue(double a, double b, int decimals);

}  // namespace processing
