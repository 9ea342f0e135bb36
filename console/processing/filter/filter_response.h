#pragma once

#include <array>
#include <complex>
#include <optional>
#include <stdexcept>
#include <vector>

// The frequency response of one filter section (one or two digital biquads at 48 kHz) and of
// the product of several, sampled on a logarithmic frequency axis. Plain double arithmetic; no
// floating-point trap is switched on, so overflow gives infinities and not-a-number values.
namespace processing {

inline constexpr double kFilterSampleRate = 48000.0;

// The values of a section that its coefficients depend on (the node's own ranges).
struct FilterSectionValues {
    int type = 0;             // eFilterType, 0 to 11
    double frequency = 1000;  // Hz
    double gain = 0;          // dB (shelves, PEQ)
    double bandwidth = 0.33;  // octaves (PEQ, notch)
    int slope = 12;           // dB per octave (crossovers)
    int highLow = 2;          // 2 low pass, 3 high pass (crossovers)
};

// b0, b1, b2 over 1, a1, a2.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
};

// Two sections; the second is used by the crossovers only.
struct FilterCoefficients {
    std::array<Biquad, 2> sections{};
    int sectionCount = 1;
};

// A zero denominator at a sampled frequency.
class ComplexDivisionByZero : public std::runtime_error {
  public:
    ComplexDivisionByZero() : std::runtime_error("Complex Division by Zero") {}
};

double OctavesToQ(double octaves);
double QToOctaves(double q);

// The coefficients of a section; none for type 0 or a type outside 1 to 11, and for a crossover
// whose slope it does not have (the caller keeps the old ones and says "Invalid Slope").
std::optional<FilterCoefficients> ComputeCoefficients(const FilterSectionValues& values);

// The angle of a Bessel low-pass section: w times the factor, at most 0.99 pi.
double BesselLowPassAngle(double w, double factor);

// The band-edge gain, width term and B of a PEQ or CD horn (exposed for their checks).
struct PeakingTerms {
    double g = 1, gb = 1, t = 0, b = 0;
};

PeakingTerms ComputePeakingTerms(const FilterSectionValues& values);

// H(w) with the sine terms added; throws ComplexDivisionByZero on a zero denominator.
std::complex<double> SectionResponse(const Biquad& section, double w);

// The product of the used sections at f Hz.
std::complex<double> NodeResponse(const FilterCoefficients& coefficients, double frequency);

// log10 of the sample frequencies for a plot area of width pixels, every ratio-th column:
// L0 + i d while not above L1 + ratio d, with d = (L1 - L0) / width * ratio. Empty for a width
// or a range without length.
std::vector<double> SampleLogFrequencies(double freqMin, double freqMax, int width, int ratio);

double MagnitudeDb(std::complex<double> h);

// The angle of H in [0, 2 pi) less 2 pi above pi; signed zeros count as zero.
double PhaseAngle(std::complex<double> h);

// The dB value at which a phase is drawn: -dBMax * p / pi.
double PhaseAsDb(double phase, double dbMax);

}  // namespace processing
