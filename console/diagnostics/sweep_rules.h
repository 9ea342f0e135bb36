#pragma once

#include <optional>

namespace diagnostics {

// The selection switch's position (0 "Pink", 1 "White", 2 "Tone") of a generator kind
// (1 pink, 2 white, 3 tone); none for another kind.
std::optional<int> SwitchPositionFor(int sigGenType);

// The generator kind of a switch position.
int SigGenTypeFor(int position);

// An automatic frequency sweep's settings, in Hz.
struct Sweep {
    double begin = 20;
    double end = 20000;
    double increment = 10;
    bool repeat = false;
};

// The frequency a sweep switched on starts from: `frequency`, or Begin when it lies below Begin
// or at or above End.
double SweepStart(const Sweep& sweep, double frequency);

// One tick of a running sweep.
struct SweepTick {
    double frequency;
    bool finished;  // the end was reached without repeat: the sweep stops
};

SweepTick SweepStep(const Sweep& sweep, double frequency);

// A Begin above End goes back to End.
double LimitedBegin(double begin, double end);

// An End below Begin goes back to Begin.
double LimitedEnd(double begin, double end);

}  // namespace diagnostics
