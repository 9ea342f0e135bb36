/*
 * Designs digital filter sections and evaluates their response for drawing. ComputeCoefficients
 * turns the frequency into an angle, 2 pi f / 48000, and picks one biquad for the plain types or a
 * cascade of two for the crossovers. NodeResponse multiplies the responses of that cascade at a
 * frequency in hertz, so the log10 values from SampleLogFrequencies must be raised back to hertz
 * first. MagnitudeDb and PhaseAngle then split the complex result. Nothing here keeps state
 * between calls.
 */
#include "console/processing/filter/filter_response.h"

#include <cmath>
#include <numbers>

namespace processing {
namespace {

constexpr double kHalfSqrt2 = std::numbers::sqrt2 / 2;
// 0.99 pi: a Bessel low-pass angle beyond it would fold back over Nyquist.
constexpr double kBesselAngleLimit = 3.1101767270538954;

// Numbering starts at 1, so a default section with type 0 matches no case in ComputeCoefficients
// and yields no coefficients.
enum FilterType {
    kAllPass = 1,
    kLowPass,
    kHighPass,
    kLowShelving,
    kHighShelving,
    kParametricEq,
    kCdHorn,
    kBessel,
    kButterworth,
    kLinkwitzRiley,
    kNotch
};

constexpr int kHighPassDirection = 3;

// A second-order low or high pass at angle w whose alpha is sin w / divisor.
Biquad SecondOrder(bool highPass, double w, double divisor) {
    const double c = std::cos(w);
    const double alpha = std::sin(w) / divisor;
    // Dividing by 1 + alpha scales a0 to its default of 1. At w = pi / 2 with divisor sqrt 2, the
    // low pass gets b0 0.293, b1 0.586, a1 0 and a2 0.172, a gain of 1 at 0 Hz.
    const double d = 1 + alpha;
    Biquad s;
    if (highPass) {
        s.b0 = (1 + c) / 2 / d;
        s.b1 = -(1 + c) / d;
    } else {
        s.b0 = (1 - c) / 2 / d;
        s.b1 = (1 - c) / d;
    }
    s.b2 = s.b0;
    s.a1 = -2 * c / d;
    s.a2 = (1 - alpha) / d;
    return s;
}

Biquad SecondOrderQ(bool highPass, double w, double q) {
    return SecondOrder(highPass, w, 2 * q);
}

Biquad FirstOrder(bool highPass, double w) {
    // The bilinear transform's cot(w / 2), so w must lie strictly between 0 and pi. At w = pi / 2,
    // k is 1 and the low pass has b0 = b1 = 0.5 and a1 = 0.
    const double k = 1 / std::tan(w / 2);
    Biquad s;
    if (highPass) {
        s.b0 = k / (1 + k);
        s.b1 = -k / (1 + k);
    } else {
        s.b0 = 1 / (1 + k);
        s.b1 = 1 / (1 + k);
    }
    s.a1 = (1 - k) / (1 + k);
    return s;
}

FilterCoefficients Pair(const Biquad& first, const Biquad& second) {
    return FilterCoefficients{{first, second}, 2};
}

FilterCoefficients Single(const Biquad& section) {
    return FilterCoefficients{{section, Biquad{}}, 1};
}

// Each cascade is 3 dB down at the corner: for 18 the Q 1 section has gain 1 there and the
// first-order one 0.707; for 24 the Qs 1.307 and 0.541 multiply to 0.707. At 12 the second section
// is a default Biquad, whose response is 1.
std::optional<FilterCoefficients> Butterworth(bool hp, double w0, int slope) {
    constexpr double kOuterQ = 1.3065629649;
    switch (slope) {
        case 12:
            return Pair(SecondOrderQ(hp, w0, kHalfSqrt2), Biquad{});
        case 18:
            return Pair(SecondOrderQ(hp, w0, 1), FirstOrder(hp, w0));
        case 24:
            return Pair(SecondOrderQ(hp, w0, kOuterQ),
                        SecondOrderQ(hp, w0, std::numbers::sqrt2 / (2 * kOuterQ)));
        default:
            return std::nullopt;
    }
}

// Two identical sections, each 3 dB down at the corner, together give 6 dB. A slope of 18 has no
// such split and returns nullopt.
std::optional<FilterCoefficients> LinkwitzRiley(bool hp, double w0, int slope) {
    switch (slope) {
        case 12:
            return Pair(FirstOrder(hp, w0), FirstOrder(hp, w0));
        case 24:
            return Pair(SecondOrderQ(hp, w0, kHalfSqrt2), SecondOrderQ(hp, w0, kHalfSqrt2));
        default:
            return std::nullopt;
    }
}

double BesselAngle(bool hp, double w0, double factor) {
    return hp ? w0 / factor : BesselLowPassAngle(w0, factor);
}

// The divisor is already 2Q (1.1547 means Q 0.577), so it goes to SecondOrder; SecondOrderQ would
// double it again.
Biquad BesselSection(bool hp, double w0, double factor, double divisor) {
    return SecondOrder(hp, BesselAngle(hp, w0, factor), divisor);
}

std::optional<FilterCoefficients> Bessel(bool hp, double w0, int slope) {
    switch (slope) {
        case 12:
            return Pair(BesselSection(hp, w0, 1.274, 1.1547344110854503), Biquad{});
        case 18:
            return Pair(BesselSection(hp, w0, 1.454, 1.38217000691085),
                        FirstOrder(hp, BesselAngle(hp, w0, 1.328)));
        case 24:
            return Pair(BesselSection(hp, w0, 1.436, 1.0438413361169103),
                        BesselSection(hp, w0, 1.61, 1.6116035455278002));
        default:
            return std::nullopt;
    }
}

// A CD horn is a peak fixed at 23 kHz; its own frequency setting acts through the gain in
// ComputePeakingTerms instead.
double CenterFrequency(const FilterSectionValues& v) {
    return v.type == kCdHorn ? 23000.0 : v.frequency;
}

double SectionQ(const FilterSectionValues& v) {
    return v.type == kParametricEq || v.type == kNotch ? OctavesToQ(v.bandwidth) : kHalfSqrt2;
}

Biquad Peaking(const FilterSectionValues& v, double c) {
    const PeakingTerms p = ComputePeakingTerms(v);
    const double d = 1 + p.b;
    return Biquad{
        (1 + p.g * p.b) / d, -2 * c / d, (1 - p.g * p.b) / d, 1, -2 * c / d, (1 - p.b) / d};
}

Biquad Shelving(bool high, double gainDb, double c, double s) {
    const double a = std::sqrt(std::pow(10.0, gainDb / 20));
    // The root reduces to sqrt(2a). Since a is the square root of the linear gain, +12 dB gives a
    // = 1.995 and a shelf gain of a * a = 3.98.
    const double beta = s * std::sqrt((a * a + 1) - (a - 1) * (a - 1));
    if (high) {
        const double d = (a + 1) - (a - 1) * c + beta;
        return Biquad{a * ((a + 1) + (a - 1) * c + beta) / d,
                      -2 * a * ((a - 1) + (a + 1) * c) / d,
                      a * ((a + 1) + (a - 1) * c - beta) / d,
                      1,
                      2 * ((a - 1) - (a + 1) * c) / d,
                      ((a + 1) - (a - 1) * c - beta) / d};
    }
    const double d = (a + 1) + (a - 1) * c + beta;
    return Biquad{a * ((a + 1) - (a - 1) * c + beta) / d,
                  2 * a * ((a - 1) - (a + 1) * c) / d,
                  a * ((a + 1) - (a - 1) * c - beta) / d,
                  1,
                  -2 * ((a - 1) + (a + 1) * c) / d,
                  ((a + 1) + (a - 1) * c - beta) / d};
}

}  // namespace

// One octave gives Q 1.414. The bandwidth must not be 0, which would make Q infinite; QToOctaves
// is the exact inverse.
double OctavesToQ(double octaves) {
    return 1 / (2 * std::sinh(octaves * std::numbers::ln2 / 2));
}

double QToOctaves(double q) {
    return 2 / std::numbers::ln2 * std::asinh(1 / (2 * q));
}

double BesselLowPassAngle(double w, double factor) {
    const double angle = w * factor;
    return angle > kBesselAngleLimit ? kBesselAngleLimit : angle;
}

PeakingTerms ComputePeakingTerms(const FilterSectionValues& v) {
    const double f = CenterFrequency(v);
    const double q = SectionQ(v);
    const double gainDb = v.type == kCdHorn ? 84.535 - 19.827 * std::log10(v.frequency) : v.gain;
    PeakingTerms p;
    p.g = std::pow(10.0, gainDb / 20);
    const double g2 = p.g * p.g;
    // The band-edge gain gb must lie between 1 and g, or the root for p.b below turns negative. A
    // peak of g = 4 takes its edge 3 dB lower, at 2.83; a weaker g = 1.5 takes the RMS of g and 1,
    // 1.27.
    if (p.g > 1) {
        p.gb = p.g >= 2 ? std::sqrt(g2 / 2) : std::sqrt((g2 + 1) / 2);
    } else {
        p.gb = p.g >= 0.5 ? std::sqrt((g2 + 1) / 2) : std::sqrt(2 * g2);
    }
    const double ratio = f / (q * kFilterSampleRate);
    p.t = ratio <= 0.1
              ? std::tan(std::numbers::pi * ratio)
              : 1.5 / (2 * q) * std::sin(0.7 * 2 * std::numbers::pi * f / kFilterSampleRate);
    const double gb2 = p.gb * p.gb;
    // At 0 dB both g and gb are 1 and the quotient would be 0 / 0, so B is set to 0, which makes
    // Peaking's numerator equal its denominator.
    p.b = gainDb == 0 ? 0 : p.t * std::sqrt((gb2 - 1) / (g2 - gb2));
    return p;
}

std::optional<FilterCoefficients> ComputeCoefficients(const FilterSectionValues& v) {
    const double w0 = 2 * std::numbers::pi * CenterFrequency(v) / kFilterSampleRate;
    const double c = std::cos(w0);
    const double s = std::sin(w0);
    const double alpha = s / (2 * SectionQ(v));
    const double d = 1 + alpha;
    const bool hp = v.highLow == kHighPassDirection;
    switch (v.type) {
        case kAllPass:
            // The numerator is the denominator reversed, which keeps the magnitude at 1 and
            // changes just the phase.
            return Single(Biquad{(1 - alpha) / d, -2 * c / d, 1, 1, -2 * c / d, (1 - alpha) / d});
        case kLowPass:
            return Single(SecondOrderQ(false, w0, kHalfSqrt2));
        case kHighPass:
            return Single(SecondOrderQ(true, w0, kHalfSqrt2));
        case kLowShelving:
            return Single(Shelving(false, v.gain, c, s));
        case kHighShelving:
            return Single(Shelving(true, v.gain, c, s));
        case kParametricEq:
        case kCdHorn:
            return Single(Peaking(v, c));
        case kBessel:
            return Bessel(hp, w0, v.slope);
        case kButterworth:
            return Butterworth(hp, w0, v.slope);
        case kLinkwitzRiley:
            return LinkwitzRiley(hp, w0, v.slope);
        case kNotch:
            return Single(Biquad{1 / d, -2 * c / d, 1 / d, 1, -2 * c / d, (1 - alpha) / d});
        default:
            return std::nullopt;
    }
}

// Sums powers of e^(+jw) and takes a0 as 1. The result is the conjugate of the usual z^-1 form:
// magnitudes agree, but a lag appears as a positive angle, which the minus sign in PhaseAsDb turns
// back.
std::complex<double> SectionResponse(const Biquad& s, double w) {
    const double c1 = std::cos(w);
    const double c2 = std::cos(2 * w);
    const double s1 = std::sin(w);
    const double s2 = std::sin(2 * w);
    const std::complex<double> n(s.b0 + s.b1 * c1 + s.b2 * c2, s.b1 * s1 + s.b2 * s2);
    const std::complex<double> d(1 + s.a1 * c1 + s.a2 * c2, s.a1 * s1 + s.a2 * s2);
    if (d.real() == 0 && d.imag() == 0) {
        throw ComplexDivisionByZero();
    }
    return n / d;
}

std::complex<double> NodeResponse(const FilterCoefficients& coefficients, double frequency) {
    const double w = 2 * std::numbers::pi * frequency / kFilterSampleRate;
    std::complex<double> h = SectionResponse(coefficients.sections[0], w);
    if (coefficients.sectionCount > 1) {
        h *= SectionResponse(coefficients.sections[1], w);
    }
    return h;
}

std::vector<double> SampleLogFrequencies(double freqMin, double freqMax, int width, int ratio) {
    std::vector<double> samples;
    // The negated comparisons also reject not-a-number limits, for which the loop below would
    // never reach its break.
    if (width <= 0 || ratio <= 0 || !(freqMin > 0) || !(freqMax > freqMin)) {
        return samples;
    }
    const double l0 = std::log10(freqMin);
    const double l1 = std::log10(freqMax);
    const double d = (l1 - l0) / width * ratio;
    // A sample that lands on the limit but for rounding still belongs to the curve.
    const double limit = l1 + ratio * d + d * 1e-9;
    for (int i = 0;; ++i) {
        // Multiplying by i keeps rounding errors from adding up. For 20 to 20000 Hz, width 130 and
        // ratio 4, d is 0.0923 and 37 samples result, the last few past the right edge.
        const double value = l0 + i * d;
        if (value > limit) {
            break;
        }
        samples.push_back(value);
    }
    return samples;
}

double MagnitudeDb(std::complex<double> h) {
    return 20 * std::log10(std::abs(h));
}

double PhaseAngle(std::complex<double> h) {
    // atan2 would return -pi for a negative real part with a -0.0 imaginary part; this branch
    // gives +pi for either zero.
    if (h.imag() == 0 && !std::isnan(h.real())) {
        return h.real() < 0 ? std::numbers::pi : 0.0;
    }
    return std::atan2(h.imag(), h.real());
}

double PhaseAsDb(double phase, double dbMax) {
    return -dbMax * phase / std::numbers::pi;
}

}  // namespace processing
