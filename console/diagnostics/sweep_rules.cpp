/*
 * Stateless arithmetic for the generator's switch and its frequency sweep: SweepStart picks the
 * first frequency, then each SweepStep takes the value the previous one returned.
 */
#include "console/diagnostics/sweep_rules.h"

namespace diagnostics {

std::optional<int> SwitchPositionFor(int sigGenType) {
    if (sigGenType >= 1 && sigGenType <= 3) {
        return sigGenType - 1;
    }
    return std::nullopt;
}

int SigGenTypeFor(int position) {
    return position + 1;
}

double SweepStart(const Sweep& sweep, double frequency) {
    if (frequency < sweep.begin || frequency >= sweep.end) {
        return sweep.begin;
    }
    return frequency;
}

SweepTick SweepStep(const Sweep& sweep, double frequency) {
    const double next = frequency + sweep.increment;
    if (sweep.repeat) {
        // With repeat, End itself is still played: by default 19990 gives 20000, and the tick
        // after it, 20010, wraps to 20. Without repeat, reaching 20000 finishes the sweep.
        return {next > sweep.end ? sweep.begin : next, false};
    }
    if (next >= sweep.end) {
        return {sweep.end, true};
    }
    return {next, false};
}

double LimitedBegin(double begin, double end) {
    return begin > end ? end : begin;
}

double LimitedEnd(double begin, double end) {
    return end < begin ? begin : end;
}

}  // namespace diagnostics
