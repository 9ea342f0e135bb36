/*
 * Checks a level meter from its arithmetic up to its painted pixels. The free functions are tried
 * first with plain numbers: the colour of a line, how many lines a level lights, and where a line
 * falls on the screen. The fixture then drives a real meter through its setters, grabs it so that
 * it paints, and reads its image and model back. Time comes from the fixture's timers, which a
 * test advances by hand, so the fall of the peak is exact to the millisecond. The last tests
 * attach tick marks and a position label and check that they follow the meter.
 */
#include "console/shell/controls/meter.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QWidget>
#include <cmath>
#include <memory>

#include "console/shell/controls/meter_attachments.h"
#include "console/shell/controls/meter_model.h"
#include "tests/console/support/console_fixture.h"
#include "tests/console/support/scale_check.h"

namespace controls {
namespace {

TEST(MeterLineColourTest, ThreeSectionsAndBothMidpoints) {
    // Length 100 with the defaults: P1 0, M1 20, P2 80, M2 100, P3 100; the averages are
    // (128, 192, 0) of green and yellow and (255, 128, 0) of yellow and red.
    const MeterColours colours;

    const struct {
        int line;
        QRgb colour;
    } cases[] = {
        {0, qRgb(0, 128, 0)},
        {10, qRgb(64, 160, 0)},
        {20, qRgb(128, 192, 0)},
        {50, qRgb(192, 224, 0)},
        {79, qRgb(253, 254, 0)},
        {80, qRgb(255, 255, 0)},
        {90, qRgb(255, 192, 0)},
        {99, qRgb(255, 134, 0)},
        {100, qRgb(255, 0, 0)},
        {150, qRgb(255, 0, 0)},
    };

    for (const auto& c : cases) {
        const QRgb got = MeterLineColour(colours, 100, c.line);
        EXPECT_EQ(got, c.colour) << "line " << c.line << ": " << qRed(got) << "," << qGreen(got)
                                 << "," << qBlue(got);
    }
}

TEST(MeterLineColourTest, BelowTheFirstSectionIsTheLowColour) {
    MeterColours colours;
    colours.colorPos1 = 50;
    EXPECT_EQ(MeterLineColour(colours, 100, 49), colours.sectionColor1);
    EXPECT_EQ(MeterLineColour(colours, 100, 50), colours.sectionColor1);
}

// The arguments are level, minimum, maximum, length and reverse. A level of -5 is 25 of 50 units
// up the range, so it lights 50 of 100 lines. A reversed bar grows from the maximum, so the
// minimum fills it. When both ends are equal there is no span to divide by, and the answer is 0 in
// both directions.
TEST(MeterLitLinesTest, NormalReverseAndEmptyRange) {
    EXPECT_EQ(MeterLitLines(20, -30, 20, 100, false), 100);
    EXPECT_EQ(MeterLitLines(-30, -30, 20, 100, false), 0);
    EXPECT_EQ(MeterLitLines(-5, -30, 20, 100, false), 50);
    EXPECT_EQ(MeterLitLines(-30, -30, 20, 100, true), 100);
    EXPECT_EQ(MeterLitLines(7, 7, 7, 100, false), 0);
    EXPECT_EQ(MeterLitLines(7, 7, 7, 100, true), 0);
}

TEST(MeterLineCoordinateTest, EachOrientationBothWays) {
    const struct {
        TmeterOrientation orientation;
        int normal;
        int reverse;
    } cases[] = {{morUp, 97, 3}, {morDown, 3, 97}, {morRight, 3, 97}, {morLeft, 97, 3}};

    for (const auto& c : cases) {
        EXPECT_EQ(MeterLineCoordinate(c.orientation, false, 100, 3), c.normal);
        EXPECT_EQ(MeterLineCoordinate(c.orientation, true, 100, 3), c.reverse);
    }
}

class MeterTest : public test::ConsoleFixture {
  protected:
    // The range is set before the peak callback is installed, so nothing from the set-up is
    // counted. The meter keeps its default size of 10 by 100, on which the pixel positions in the
    // tests rest: line n of the upright bar is at y = 100 - n.
    MeterTest() {
        m_parent.resize(200, 200);
        m_meter->move(50, 40);
        m_meter->SetRange(-30, 20);
        m_meter->OnPeakChange = [this] { ++m_peakChanges; };
        m_parent.show();
    }

    // The image is brought up to date by painting, so the grab has to come before the pixel is
    // read.
    QRgb Pixel(int x, int y) {
        m_meter->grab();
        return m_meter->Image().pixel(x, y);
    }

    // The peak falls during a paint and not when the clock moves. Reading the model without the
    // grab would show the peak as the last paint left it.
    double PaintedPeak() {
        m_meter->grab();
        return m_meter->Model().PeakMarkerLevel();
    }

    QWidget m_parent;
    // The parent owns the meter, so m_parent has to be declared first. A test that deletes the
    // meter itself is fine, as a destroyed widget removes itself from its parent.
    TvnMeter* m_meter = new TvnMeter(m_timers, &m_parent);
    int m_peakChanges = 0;
};

TEST_F(MeterTest, LevelAboveTheRange_FullBarAndPeakInTheClipColour) {
    m_meter->SetPeakClipColor(qRgb(255, 0, 255));
    m_meter->SetLevel(25);
    EXPECT_EQ(m_meter->Model().Level(), 20);
    EXPECT_EQ(m_meter->Model().PeakMarkerLevel(), 20);
    EXPECT_EQ(Pixel(5, 0), qRgb(255, 0, 255)) << "the top line is the peak";
    EXPECT_EQ(Pixel(5, 1), MeterLineColour(m_meter->Colours(), 100, 99));
    EXPECT_EQ(Pixel(0, 99), MeterLineColour(m_meter->Colours(), 100, 1));
}

TEST_F(MeterTest, PeakBelowTheTop_DrawnInThePeakColour) {
    m_meter->SetLevel(-5);
    EXPECT_EQ(Pixel(5, 50), m_meter->PeakMarkerColor());
    EXPECT_EQ(Pixel(5, 49), m_meter->BackGroundColor());
    EXPECT_EQ(Pixel(5, 51), MeterLineColour(m_meter->Colours(), 100, 49));
}

// The peak stays at -10 until 2000 ms have passed. The checks at 1999 and 2000 pin the limit from
// both sides, and the paints made in between must not restart the delay.
TEST_F(MeterTest, PeakFall_WaitsForTheDelayOnTheClock) {
    m_meter->SetLevel(-10);
    EXPECT_EQ(PaintedPeak(), -10);
    m_meter->SetLevel(-20);
    EXPECT_EQ(PaintedPeak(), -10);
    m_timers.Advance(1999);
    EXPECT_EQ(PaintedPeak(), -10);
    m_timers.Advance(1);
    EXPECT_EQ(PaintedPeak(), -20);
}

// Ten seconds is five times the normal delay, so only the hold can explain a peak still at -10.
TEST_F(MeterTest, PeakHold_KeepsTheHighest) {
    m_meter->Model().SetPeakHold(true);
    m_meter->SetLevel(-10);
    m_meter->SetLevel(-20);
    m_timers.Advance(10'000);
    EXPECT_EQ(PaintedPeak(), -10);
}

// PeakFallDue takes the time to judge as an argument, so both sides of the 2000 ms limit can be
// asked about without moving the clock. With the marker switched off the model still keeps its
// peak, which the next paint brings down to the current level.
TEST_F(MeterTest, DecayTimer_AsksForAPaintOnlyWhenAFallIsDue) {
    EXPECT_FALSE(m_meter->Model().PeakFallDue(m_timers.Clock().Now() + 1999));
    EXPECT_TRUE(m_meter->Model().PeakFallDue(m_timers.Clock().Now() + 2000));
    m_meter->SetPeakMarkerEnabled(false);
    m_meter->SetLevel(-10);
    m_meter->SetLevel(-20);
    m_timers.Advance(5000);
    EXPECT_EQ(PaintedPeak(), -20) << "the fall still happens at the paint";
}

// The two setters treat equal ends differently: a minimum equal to the maximum is refused, while a
// maximum equal to the minimum is taken and leaves an empty range. From then on a level of 5 is
// limited to -30, and the image has to be plain background with neither bar nor peak. The last
// grab has no check after it; painting with the empty range just has to finish.
TEST_F(MeterTest, RangeEnds_MinAtMaxIgnoredMaxAtMinAccepted) {
    auto* ticks = new TvnTickMarks(&m_parent);
    auto* label = new TvnPositionLabel(&m_parent);
    ticks->SetMeter(m_meter);
    label->SetMeter(m_meter);
    m_meter->SetLevelMin(20);
    EXPECT_EQ(m_meter->Model().LevelMin(), -30);
    m_meter->SetLevelMax(-30);
    EXPECT_EQ(m_meter->Model().LevelMax(), -30);
    m_meter->SetLevel(5);
    EXPECT_EQ(m_meter->Model().Level(), -30);
    m_meter->grab();
    for (int y = 0; y < 100; ++y) {
        EXPECT_EQ(m_meter->Image().pixel(5, y), m_meter->BackGroundColor()) << y;
    }
    // The empty range maps every value to the scale's start.
    EXPECT_EQ(ticks->Pixel(-30), ticks->height() - ticks->BorderMargin());
    // 12 lies outside the range of -30 to -30, yet it maps to the same pixel as -30.
    EXPECT_EQ(ticks->Pixel(12), ticks->height() - ticks->BorderMargin());
    m_parent.grab();
}

// The positions push each other to keep their order, with a gap of one: 90 moves the second from
// 80 to 91, and a third position of 50 pulls it down to 49. A value outside the accepted range is
// ignored rather than limited, so 99 leaves 90 in place.
TEST_F(MeterTest, ColorPos1AboveColorPos2_MovesColorPos2) {
    m_meter->SetColorPos1(90);
    EXPECT_EQ(m_meter->Colours().colorPos1, 90);
    EXPECT_EQ(m_meter->Colours().colorPos2, 91);
    m_meter->SetColorPos1(99);
    EXPECT_EQ(m_meter->Colours().colorPos1, 90) << "accepted 0 to 98";
    m_meter->SetColorPos3(50);
    EXPECT_EQ(m_meter->Colours().colorPos2, 49);
}

// A reversed bar is empty at its maximum, so that is where a reset has to put both the level and
// the peak.
TEST_F(MeterTest, ResetOfAReverseMeter_GoesToLevelMax) {
    m_meter->SetReverseScale(true);
    m_meter->SetLevel(0);
    m_meter->Reset();
    EXPECT_EQ(m_meter->Model().Level(), 20);
    EXPECT_EQ(m_meter->Model().PeakMarkerLevel(), 20);
}

// SetLevel(10) raises the peak and may fire the callback, so the count is taken after it. SetRange
// refuses equal ends, unlike SetLevelMax, which accepts them.
TEST_F(MeterTest, SetRange_PutsThePeakOnMinWithoutAnEvent) {
    m_meter->SetLevel(10);
    const int before = m_peakChanges;
    m_meter->SetRange(-60, 0);
    EXPECT_EQ(m_meter->Model().PeakMarkerLevel(), -60);
    EXPECT_EQ(m_peakChanges, before);
    m_meter->SetRange(5, 5);
    EXPECT_EQ(m_meter->Model().LevelMin(), -60) << "ignored unless max is above min";
}

// The size is exchanged only when the axis changes. Going from right to left keeps 100 by 10, and
// going down turns it back to 10 by 100.
TEST_F(MeterTest, Orientation_ExchangesWidthAndHeight) {
    m_meter->SetOrientation(morRight);
    EXPECT_EQ(m_meter->size(), QSize(100, 10));
    m_meter->SetOrientation(morLeft);
    EXPECT_EQ(m_meter->size(), QSize(100, 10));
    m_meter->SetOrientation(morDown);
    EXPECT_EQ(m_meter->size(), QSize(10, 100));
}

// The scale overhangs the meter by its margin at both ends: 107 + 2 * 5 = 117 high, starting 5
// above the meter. The ends of the range then fall at 5 and 117 - 5 = 112, level with the ends of
// the bar. A later change of the meter's maximum reaches the attached scale by itself.
TEST_F(MeterTest, TickMarks_FittedToTheMeterWithTheirMargin) {
    m_meter->resize(10, 107);
    auto* ticks = new TvnTickMarks(&m_parent);
    ticks->SetBorderMargin(5);
    ticks->SetMeter(m_meter);
    EXPECT_EQ(ticks->height(), 117);
    EXPECT_EQ(ticks->y(), m_meter->y() - 5);
    EXPECT_EQ(ticks->parentWidget(), m_meter->parentWidget());
    EXPECT_EQ(ticks->LevelMin(), -30);
    EXPECT_EQ(ticks->LevelMax(), 20);
    EXPECT_EQ(ticks->Pixel(20), 5);
    EXPECT_EQ(ticks->Pixel(-30), 112);
    m_meter->SetLevelMax(10);
    EXPECT_EQ(ticks->LevelMax(), 10);
}

// The units text has to clear the width of the maximum's number, here "20", on the side away from
// the meter. With the scale turned to the left, the same arrangement is mirrored from the right
// edge of its 60 pixels.
TEST_F(MeterTest, TickMarksUnitsText_BesideTheMaximumsLabelAwayFromTheMeter) {
    auto* ticks = new TvnTickMarks(&m_parent);
    ticks->resize(60, 10);
    ticks->SetUnitsText(QStringLiteral("dBu"));
    ticks->SetMeter(m_meter);
    const QRect right = ticks->UnitsTextRect();
    EXPECT_NEAR(right.center().y(), ticks->Pixel(20), 1);
    EXPECT_GT(right.left(),
              10 + QFontMetrics(ticks->font()).horizontalAdvance(QStringLiteral("20")));
    ticks->SetOrientation(toVerticalLeft);
    EXPECT_LT(ticks->UnitsTextRect().right(), 60 - 10 - 10);
}

// Each kind of scale the forms show, by its range and direction: every major tick carries its
// number, drawn whole at the tick's height; a reversed scale has its minimum at the top.
TEST_F(MeterTest, ScaleOfEachMeterKind_NumbersDrawnAtTheirTicks) {
    const struct {
        const char* kind;
        double levelMin;
        double levelMax;
        bool reversed;
        QStringList numbers;
    } cases[] = {
        {"pre gain", -85, -35, false, {"-85", "-60", "-35"}},
        {"post gain, gate, process, telephone, echo loss", -30, 20, false, {"-30", "-5", "20"}},
        {"active gain, automatic gain", -18, 18, false, {"-18", "0", "18"}},
        {"total echo reduction", -50, 50, false, {"-50", "0", "50"}},
        {"talker echo return", -50, 0, false, {"-50", "-25", "0"}},
        {"compression", -40, 0, true, {"-40", "-20", "0"}},
    };

    // With the meter 110 high and margins of 8, the scale is 126 high and its ends are at 118 and
    // 8. The middle tick, such as -60 between -85 and -35, falls at 63.
    m_meter->resize(10, 110);
    for (const auto& c : cases) {
        // Each scale is destroyed at the end of its round, so the search for hidden numbers in the
        // parent meets just the current one.
        auto ticks = std::make_unique<TvnTickMarks>(&m_parent);
        ticks->setGeometry(m_meter->geometry().right() + 2, 0, 40, 10);
        ticks->SetBorderMargin(8);
        ticks->SetReverseScale(c.reversed);
        ticks->SetMeter(m_meter);
        // The range is set on the meter after the scale is attached, so the numbers also prove
        // that the scale was told of it.
        m_meter->SetRange(c.levelMin, c.levelMax);
        ticks->show();
        // A wrong count ends the test here, since the loop below uses the tick's index to read the
        // expected numbers.
        ASSERT_EQ(ticks->MajorTickCount(), c.numbers.size()) << c.kind;
        for (int i = 0; i < ticks->MajorTickCount(); ++i) {
            EXPECT_EQ(ticks->MajorTickLabel(i), c.numbers[i]) << c.kind;
            EXPECT_NEAR(ticks->MajorTickLabelRect(i).center().y(),
                        ticks->Pixel(ticks->MajorTickValue(i)),
                        1)
                << c.kind << " " << c.numbers[i].toStdString();
        }
        // Tick 0 is the minimum. A smaller top is higher on the screen, so the comparison holds
        // just for the reversed scale.
        EXPECT_EQ(ticks->MajorTickLabelRect(0).top() < ticks->MajorTickLabelRect(2).top(),
                  c.reversed)
            << c.kind;
        EXPECT_EQ(test::HiddenScaleNumbers(m_parent), std::vector<std::string>()) << c.kind;
    }
}

// The label follows the peak and is blank while the peak rests on the minimum, both at the start
// and after a reset.
TEST_F(MeterTest, PositionLabel_ShowsThePeakBesideItAndNothingAtTheMinimum) {
    auto* label = new TvnPositionLabel(&m_parent);
    label->SetMeter(m_meter);
    EXPECT_EQ(label->ShownText(), QString());
    m_meter->SetLevel(-12);
    EXPECT_EQ(label->Level(), -12);
    EXPECT_EQ(label->ShownText(), QStringLiteral("-12"));
    // Height 120 with margins of 10: -12 lies 18 of 50 up the 100-pixel scale.
    EXPECT_NEAR(label->TextRect().center().y(), 110 - 36, 1);
    m_meter->Reset();
    EXPECT_EQ(label->ShownText(), QString());
}

// The scale outlives the meter here, so its pointer to the meter has to be cleared when the meter
// goes. The fixture's own pointer is cleared as well, as it would otherwise dangle.
TEST_F(MeterTest, DestroyedMeter_LeavesItsAttachmentsDetached) {
    auto ticks = std::make_unique<TvnTickMarks>(&m_parent);
    ticks->SetMeter(m_meter);
    delete m_meter;
    m_meter = nullptr;
    EXPECT_EQ(ticks->Meter(), nullptr);
}

}  // namespace
}  // namespace controls
