/*
 * Checks the mathematics behind the filter plot, with no service or window involved. Section
 * values become biquad coefficients, these give a complex response at a frequency, and from that
 * come level and phase. The geometry tests then cover the step from frequencies, levels and angles
 * to pixels and back, together with the grid and the axis labels. Expected numbers come from a
 * reference file or from closed formulas, at a sample rate of 48000.
 */
#include "console/processing/filter/filter_response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "console/processing/filter/filter_plot_geometry.h"

namespace processing {
namespace {

// Dereferences the coefficients without a check, so it may be called only with a type and slope
// that ComputeCoefficients accepts.
double DbAt(const FilterSectionValues& values, double frequency) {
    return MagnitudeDb(NodeResponse(*ComputeCoefficients(values), frequency));
}

// Every row of the reference file computed apart from this code (its script is beside it).
TEST(FilterResponse, ReferenceFile_EveryRowWithinAMicro) {
    std::ifstream file(TESSARYN_FILTER_REFERENCE);
    ASSERT_TRUE(file) << TESSARYN_FILTER_REFERENCE;
    std::string line;
    int rows = 0;
    while (std::getline(file, line)) {
        // Skips blank lines, comments and a line that begins with t; a data row begins with the
        // number of its type.
        if (line.empty() || line[0] == '#' || line[0] == 't') {
            continue;
        }
        // Commas become spaces so that the stream operators can read the nine fields one after
        // another.
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream in(line);
        FilterSectionValues v;
        double at = 0, db = 0, phase = 0;
        in >> v.type >> v.frequency >> v.gain >> v.bandwidth >> v.slope >> v.highLow >> at >> db >>
            phase;
        ASSERT_TRUE(in) << line;
        SCOPED_TRACE(line);
        const std::complex<double> h = NodeResponse(*ComputeCoefficients(v), at);
        EXPECT_NEAR(MagnitudeDb(h), db, 1e-6);
        // Angles are compared modulo a full turn: pi against -pi differs by 2 pi, which the
        // remainder brings to 0.
        const double difference = std::remainder(PhaseAngle(h) - phase, 2 * std::numbers::pi);
        EXPECT_NEAR(difference, 0, 1e-6);
        ++rows;
    }
    // Guards against a shortened file, which would otherwise pass with fewer rows or none.
    EXPECT_EQ(rows, 160);
}

TEST(FilterResponse, LowPassCrossovers_AtTheirFrequency_KnownLevels) {
    struct Case {
        int type, slope;
        double db;
    };

    // Type 9 is at half power at its own frequency, 10 log10(1/2) = -3.0103 dB, for each slope.
    // Type 10 is at half amplitude, 20 log10(1/2) = -6.0206 dB.
    const Case cases[] = {
        {9, 12, -3.0103},
        {9, 18, -3.0103},
        {9, 24, -3.0103},
        {10, 12, -6.0206},
        {10, 24, -6.0206},
        {8, 12, -2.9954},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.slope);
        EXPECT_NEAR(DbAt({c.type, 1000, 0, 0, c.slope, 2}, 1000), c.db, 5e-4);
    }
}

TEST(FilterResponse, Peq_OneOctaveSixDb_TermsAndPeak) {
    const FilterSectionValues peq{6, 1000, 6, 1, 12, 2};
    const PeakingTerms t = ComputePeakingTerms(peq);
    // g is 10^(6/20). The square of gb, 2.4905, lies midway between 1 and g squared, 3.9811, which
    // is why b equals t here. t is tan(w / (2Q)) with w = 2 pi 1000 / 48000 and Q = 1.41421.
    EXPECT_NEAR(t.g, 1.99526, 1e-5);
    EXPECT_NEAR(t.gb, 1.57814, 1e-5);
    EXPECT_NEAR(t.t, 0.046313, 1e-6);
    EXPECT_NEAR(t.b, t.t, 1e-12);
    EXPECT_NEAR(DbAt(peq, 1000), 6.0, 5e-4);
}

TEST(FilterResponse, PeqWithoutGainAndNeutralSections_ExactlyOne) {
    for (double f : {20.0, 1000.0, 19999.0}) {
        EXPECT_NEAR(
            std::abs(NodeResponse(*ComputeCoefficients({6, 1000, 0, 1, 12, 2}), f)), 1.0, 1e-15);
    }
    // Without gain, g and gb are both 1 and their squares differ by 0, so a ratio built on that
    // difference would be 0/0. b has to be exactly 0 for the section to pass the signal unchanged.
    EXPECT_EQ(ComputePeakingTerms({6, 1000, 0, 1, 12, 2}).b, 0.0);
    EXPECT_EQ(SectionResponse(Biquad{}, 1.0), std::complex<double>(1.0, 0.0));
}

TEST(FilterResponse, CdHornAt500Hz_ShelfAbove) {
    const FilterSectionValues horn{7, 500, 0, 0, 12, 2};
    EXPECT_NEAR(DbAt(horn, 23000), 31.02, 0.01);
    EXPECT_NEAR(DbAt(horn, 10000), 26.23, 0.01);
}

TEST(FilterResponse, PeqAt5kHzQHalf_UsesTheSineForm) {
    const FilterSectionValues peq{6, 5000, 6, QToOctaves(0.5), 12, 2};
    // For this wide section at a high frequency, t follows a sine and not the tangent used at 1000
    // Hz: 1.5 sin(0.7 w) is about 0.663, where tan(w) would be about 0.767.
    const double expected = 1.5 / (2 * 0.5) * std::sin(0.7 * 2 * std::numbers::pi * 5000 / 48000);
    EXPECT_NEAR(ComputePeakingTerms(peq).t, expected, 1e-12);
}

TEST(FilterResponse, BesselLowPassAngle_LimitedToNinetyNinePercentOfPi) {
    const double w15 = 2 * std::numbers::pi * 15000 / 48000;
    const double w19 = 2 * std::numbers::pi * 19000 / 48000;
    // At 15 kHz the product 1.9635 * 1.274 = 2.50 is below the limit and passes through. At 19 kHz
    // it would be 3.17, more than pi, and is held at 0.99 pi.
    EXPECT_NEAR(BesselLowPassAngle(w15, 1.274), 2.50, 0.005);
    EXPECT_EQ(BesselLowPassAngle(w19, 1.274), 3.1101767270538954);
}

TEST(FilterResponse, ButterworthLowPassPhase_DrawnAtMinusNineOfEighteen) {
    const std::complex<double> h = NodeResponse(*ComputeCoefficients({9, 1000, 0, 0, 12, 2}), 1000);
    EXPECT_NEAR(PhaseAngle(h), std::numbers::pi / 2, 1e-9);
    // Half a turn spans the full 18 dB with the sign reversed, so pi/2 is drawn at -(1/2) * 18 =
    // -9.
    EXPECT_NEAR(PhaseAsDb(PhaseAngle(h), 18), -9, 1e-6);
}

TEST(FilterResponse, PhaseAngle_SignedZerosAndAxes) {
    EXPECT_EQ(PhaseAngle({1.0, -0.0}), 0.0);
    // std::atan2 would return -pi for this pair of negative zeros and for the case below. Here
    // zero maps to 0 and the negative real axis to +pi, whatever the sign of the zero.
    EXPECT_EQ(PhaseAngle({-0.0, -0.0}), 0.0);
    EXPECT_EQ(PhaseAngle({-1.0, -0.0}), std::numbers::pi);
    EXPECT_EQ(PhaseAngle({0.0, 1.0}), std::numbers::pi / 2);
    EXPECT_EQ(PhaseAngle({0.0, -1.0}), -std::numbers::pi / 2);
}

TEST(FilterResponse, InvalidSlopeOrType_NoCoefficients) {
    // Type 10 has no 18 slope, type 9 has no 30, and types 0 and 12 have no section at all. The
    // result is empty in each case, so callers must test it before use.
    EXPECT_FALSE(ComputeCoefficients({10, 1000, 0, 0, 18, 2}));
    EXPECT_FALSE(ComputeCoefficients({9, 1000, 0, 0, 30, 2}));
    EXPECT_FALSE(ComputeCoefficients({0, 1000, 0, 0, 12, 2}));
    EXPECT_FALSE(ComputeCoefficients({12, 1000, 0, 0, 12, 2}));
}

TEST(FilterResponse, ZeroDenominator_ComplexDivisionByZero) {
    Biquad s;
    // At angle 0 the denominator is 1 + a1 + a2 = 1 - 2 + 1 = 0, exactly. The division throws
    // instead of passing an infinity on to the drawing.
    s.a1 = -2;
    s.a2 = 1;
    EXPECT_THROW(SectionResponse(s, 0.0), ComplexDivisionByZero);
}

TEST(FilterResponse, OctavesAndQ_RoundTrip) {
    EXPECT_NEAR(OctavesToQ(1), 1.41421, 1e-5);
    EXPECT_NEAR(QToOctaves(OctavesToQ(0.33)), 0.33, 1e-12);
}

TEST(FilterResponse, Samples_ForSixHundredPixels) {
    // About one sample per pixel plus the ends; a ratio of 4 leaves roughly a quarter. No width or
    // no frequency span gives an empty list.
    EXPECT_NEAR(SampleLogFrequencies(20, 20000, 600, 1).size(), 602, 1);
    EXPECT_NEAR(SampleLogFrequencies(20, 20000, 600, 4).size(), 155, 1);
    EXPECT_TRUE(SampleLogFrequencies(20, 20000, 0, 1).empty());
    EXPECT_TRUE(SampleLogFrequencies(20, 20, 600, 1).empty());
    const auto samples = SampleLogFrequencies(20, 20000, 600, 1);
    // Exact equality asks for start + index * step; adding the step 300 times would gather
    // rounding errors.
    EXPECT_EQ(samples[300],
              std::log10(20.0) + 300 * ((std::log10(20000.0) - std::log10(20.0)) / 600));
}

TEST(FilterPlotGeometry, Grid_SnapsDown) {
    EXPECT_EQ(SnapToGrid(25), 20);
    EXPECT_EQ(SnapToGrid(22000), 20000);
    EXPECT_EQ(SnapToGrid(20000), 20000);
    // Positions run nine to a decade: 10 is 10 Hz, 19 is 100, 28 is 1000, and so 29 is 2000.
    EXPECT_EQ(GridFrequency(1), 1);
    EXPECT_EQ(GridFrequency(10), 10);
    EXPECT_EQ(GridFrequency(29), 2000);
}

TEST(FilterPlotGeometry, Labels_TwentyHzToTwentyK) {
    std::vector<std::string> texts;
    for (const AxisLabel& l : FrequencyLabels(20, 20000)) {
        texts.push_back(l.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"20", "50", "200", "500", "2 K", "5 K", "20 K"}));
    EXPECT_EQ(DbLabelStep(-18, 18), 2);
    // 36 dB in steps of 2 makes 18 intervals and 19 labels, with both ends included; 10 dB in
    // steps of 1 makes 11.
    EXPECT_EQ(DbLabels(-18, 18).size(), 19u);
    EXPECT_EQ(DbLabelStep(-5, 5), 1);
    EXPECT_EQ(DbLabels(-5, 5).size(), 11u);
}

TEST(FilterPlotGeometry, PhaseZero_OnTheZeroDbLine) {
    const FilterPlotGeometry g(20, 20000, -18, 18, 530, 258);
    EXPECT_NEAR(g.PhaseLabelY(0), g.BitmapYOfDb(0), 1.0);
    EXPECT_EQ(g.PhaseLabelY(-180), 257);
    EXPECT_EQ(g.PhaseLabelY(180), 0);
}

TEST(FilterPlotGeometry, NonFiniteValues_FinitePixels) {
    const FilterPlotGeometry g(20, 20000, -18, 18, 530, 258);
    // Converting a NaN or a huge double to int is undefined in C++, so CurveY has to bound the
    // value first. The result may lie up to two heights outside the bitmap, from -516 to 774.
    for (double v : {-HUGE_VAL, HUGE_VAL, std::nan(""), 1e300}) {
        const int y = g.CurveY(v);
        EXPECT_GE(y, -2 * 258);
        EXPECT_LE(y, 3 * 258);
    }
    EXPECT_FALSE(FilterPlotGeometry(20, 20000, -18, 18, 0, 258).IsDrawable());
    EXPECT_FALSE(FilterPlotGeometry(20, 20, -18, 18, 530, 258).IsDrawable());
}

TEST(FilterPlotGeometry, Mappings_RoundTrip) {
    const FilterPlotGeometry g(20, 20000, -18, 18, 600, 360);
    EXPECT_NEAR(g.XOfFrequency(20), 0, 1e-9);
    EXPECT_NEAR(g.XOfFrequency(20000), 600, 1e-9);
    EXPECT_NEAR(g.FrequencyOfX(g.XOfFrequency(1234)), 1234, 1e-9);
    // Heights are measured from the bottom, so 0 dB, the middle of -18 to 18, is at 180 of 360.
    EXPECT_NEAR(g.HeightOfDb(0), 180, 1e-12);
    EXPECT_NEAR(g.DbOfHeight(g.HeightOfDb(6)), 6, 1e-12);
    EXPECT_EQ(HandleRect(NodeHitRect(100, 100, 5), 5), (IntRect{97, 90, 103, 95}));
}

}  // namespace
}  // namespace processing
