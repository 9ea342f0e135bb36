/*
 * Checks a slider that has a main pointer and a pair of range pointers, in three layers. The model
 * tests set values and count callbacks, without any widget. The geometry tests hand a look, a size
 * and values to ArrangeSlider and compare the rectangles and tick lines it returns. The widget
 * tests send mouse, key and wheel events to a slider in a window, aiming by the slider's own
 * geometry, and then read the model, the hint or the painted pixels. Time for the hint moves only
 * when a test advances the fixture's timers.
 */
#include "console/shell/controls/min_max_slider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "console/shell/controls/min_max_slider_model.h"
#include "tests/console/support/console_fixture.h"

namespace controls {
namespace {

// Both callbacks only record, so a test can tell a change that was announced from one made
// silently. The defaults matter to the numbers below: a range of -65 to 20, a position of 0, a
// step of 0.5 and range pointers resting on the two ends.
class SliderModelTest : public testing::Test {
  protected:
    SliderModelTest() {
        m_model.OnPositionChange = [this] { ++m_positionChanges; };
        m_model.OnMinMaxPositionChange = [this](double minPos, double maxPos) {
            m_minMaxChanges.emplace_back(minPos, maxPos);
        };
    }

    MinMaxSliderModel m_model;
    int m_positionChanges = 0;
    std::vector<std::pair<double, double>> m_minMaxChanges;
};

// A value halfway between two steps goes to the even one: 0.75 is 1.5 steps and becomes 2, so 1.0,
// while 1.25 is 2.5 steps and also becomes 2. Values beyond the ends are limited to them, so 25
// gives 20.
TEST_F(SliderModelTest, Position_SnappedToTheEvenHalfAndClamped) {
    const struct {
        double set;
        double stored;
    } cases[] = {{0.2, 0}, {0.75, 1.0}, {25, 20}, {-70, -65}, {-0.25, 0}, {1.25, 1.0}};

    // The event depends on the value asked for and not on the one stored. Setting 0.2 while the
    // position is 0 snaps back to 0 and still fires, because 0.2 differs from 0.
    int expectedEvents = 0;
    for (const auto& c : cases) {
        const double before = m_model.Position();
        m_model.SetPosition(c.set);
        EXPECT_EQ(m_model.Position(), c.stored) << c.set;
        expectedEvents += c.set != before ? 1 : 0;
        EXPECT_EQ(m_positionChanges, expectedEvents) << "an event even when snapping gives the "
                                                        "old value back";
    }
}

// The second call asks for the very value that is held, so it is no change and the count stays at
// 1.
TEST_F(SliderModelTest, PositionItHolds_NoEvent) {
    m_model.SetPosition(3);
    m_model.SetPosition(3);
    EXPECT_EQ(m_positionChanges, 1);
}

// Lowering the maximum drags the position down from 15 to 10 silently, so code that listens for
// position changes does not hear of it. The counter is cleared first because SetPosition(15)
// fired. The max pointer rested on the old end of 20 and follows it to 10, also without an event.
TEST_F(SliderModelTest, PositionMaxBelowPosition_DropsItWithoutAnEvent) {
    m_model.SetPosition(15);
    m_positionChanges = 0;
    m_model.SetPositionMax(10);
    EXPECT_EQ(m_model.Position(), 10);
    EXPECT_EQ(m_positionChanges, 0);
    EXPECT_EQ(m_model.MinMaxMaxPosition(), 10) << "the max pointer sat on the old maximum";
    EXPECT_TRUE(m_minMaxChanges.empty());
}

// Only a pointer resting on the old end follows the new one. At 12 it was off the end of 20, so it
// stays there even though the range now stops at 10.
TEST_F(SliderModelTest, PositionMax_PointerOffTheOldEndStays) {
    m_model.SetMinMaxMaxPosition(12);
    m_model.SetPositionMax(10);
    EXPECT_EQ(m_model.MinMaxMaxPosition(), 12);
}

// A minimum of 30 is above the maximum and is ignored, but a maximum equal to the minimum is
// accepted and leaves an empty range. The geometry then has no span to divide by and puts every
// value, the pointer and the major ticks at the start of the travel.
TEST_F(SliderModelTest, RangeEnds_AboveMaxIgnoredEqualAccepted) {
    m_model.SetPositionMin(30);
    EXPECT_EQ(m_model.PositionMin(), -65);
    m_model.SetPositionMax(-65);
    EXPECT_EQ(m_model.PositionMax(), -65);
    const SliderGeometry g = ArrangeSlider(m_model.Look(),
                                           QSize(75, 200),
                                           m_model.PositionMin(),
                                           m_model.PositionMax(),
                                           m_model.Position(),
                                           m_model.MinMaxMinPosition(),
                                           m_model.MinMaxMaxPosition());
    EXPECT_EQ(g.travel.pixelForValue(-65), g.travel.start);
    EXPECT_EQ(g.travel.pixelForValue(0), g.travel.start);
    EXPECT_EQ(g.pointer.center().y(), g.travel.start);
    for (const SliderTick& tick : g.majorTicks) {
        EXPECT_EQ(tick.line.y1(), g.travel.start);
    }
}

// One call moves two pointers and fires once for each, and the last event carries both final
// values. With crossed arguments the pointers may not pass each other, so they meet, and the
// maximum decides where: (10, 0) leaves both at 0.
TEST_F(SliderModelTest, SetMinMax_TwoEventsAndCrossedArgumentsMeet) {
    m_model.SetMinMax(-20, 6);
    ASSERT_EQ(m_minMaxChanges.size(), 2u);
    EXPECT_EQ(m_minMaxChanges.back(), std::make_pair(-20.0, 6.0));
    m_model.SetMinMax(10, 0);
    EXPECT_EQ(m_model.MinMaxMinPosition(), 0);
    EXPECT_EQ(m_model.MinMaxMaxPosition(), 0);
}

// Values under the limit are ignored and not raised to the nearest allowed one, so each property
// still has its default. A range pointer width of 1 leaves 3, for instance.
TEST_F(SliderModelTest, OutOfLimitLook_Ignored) {
    m_model.SetMajorTickCount(1);
    m_model.SetMinorTickCount(0);
    m_model.SetMinMaxPointerWidth(1);
    m_model.SetIncrement(0);
    m_model.SetPointerWidth(0);
    EXPECT_EQ(m_model.Look().majorTickCount, 2);
    EXPECT_EQ(m_model.Look().minorTickCount, 16);
    EXPECT_EQ(m_model.Look().minMaxPointerWidth, 3);
    EXPECT_EQ(m_model.Increment(), 0.5);
    EXPECT_EQ(m_model.Look().pointerWidth, 5);
}

// TabSelect moves the selection among the pointers and returns false when there is none left in
// that direction. A vertical slider goes from Main to Max to Min. In a horizontal one Min is the
// first, so going back from it returns false. Hiding the range pointers returns the selection to
// Main, which is then the only stop.
TEST_F(SliderModelTest, TabOrder_VerticalAndHorizontal) {
    EXPECT_EQ(m_model.Selected(), SliderElement::Main);
    EXPECT_TRUE(m_model.TabSelect(true));
    EXPECT_EQ(m_model.Selected(), SliderElement::Max);
    EXPECT_TRUE(m_model.TabSelect(true));
    EXPECT_EQ(m_model.Selected(), SliderElement::Min);
    EXPECT_FALSE(m_model.TabSelect(true));
    m_model.SetOrientation(vorHorizontal);
    EXPECT_EQ(m_model.Selected(), SliderElement::Min);
    EXPECT_EQ(m_model.Look().pointerWidth, 1) << "pointer sizes exchanged";
    EXPECT_FALSE(m_model.TabSelect(false));
    m_model.SetShowMinMax(false);
    EXPECT_EQ(m_model.Selected(), SliderElement::Main);
    EXPECT_FALSE(m_model.TabSelect(true));
}

// The travel of 191 to 8 is 183 pixels for 85 units, with the minimum at the bottom. Value 0 falls
// at 191 - 183 * 65 / 85, about 51, which puts the top of the 7 high pointer at 48.
TEST(SliderGeometryTest, DefaultVerticalSlider) {
    const SliderLook look;
    const SliderGeometry g = ArrangeSlider(look, QSize(75, 200), -65, 20, 0, -65, 20);
    // Light-bar pointer 15 wide and 7 high; the travel 3 + 2 + 3 inside each end.
    EXPECT_EQ(g.travel.start, 191);
    // The range boxes are 7 high and centred on the ends of the travel: the lower one starts at
    // 191 - 3 = 188 and the upper one at 8 - 3 = 5.
    EXPECT_EQ(g.travel.end, 8);
    EXPECT_EQ(g.travel.pixelForValue(-65), 191);
    EXPECT_EQ(g.travel.pixelForValue(20), 8);
    EXPECT_EQ(g.travel.valueForPixel(191), -65);
    EXPECT_EQ(g.travel.valueForPixel(8), 20);
    EXPECT_EQ(g.pointer, QRect(3, g.travel.pixelForValue(0) - 3, 15, 7));
    EXPECT_EQ(g.track, QRect(8, 7, 5, 186)) << "5 thick, centred on 10, a pixel past each end";
    EXPECT_EQ(g.strip, QRect(20, 7, 7, 186));
    EXPECT_EQ(g.minBox, QRect(20, 188, 7, 7));
    EXPECT_EQ(g.maxBox, QRect(20, 5, 7, 7));
    ASSERT_EQ(g.majorTicks.size(), 2u);
    EXPECT_EQ(g.majorTicks[0].line, QLine(30, 191, 35, 191));
    EXPECT_EQ(g.majorTicks[0].labelAnchor, QPoint(37, 191));
    EXPECT_EQ(g.minorTicks.size(), 16u);
}

// Two separate mirrors are combined. The reversed scale swaps the ends along the slider, so the
// minimum is at 8. The tick side mirrors across it, where x becomes 74 - x in a width of 75: the
// tick from 30 to 35 is now drawn from 44 to 39.
TEST(SliderGeometryTest, ReverseAndTopLeftMirror) {
    SliderLook look;
    look.reverseScale = true;
    look.tickSide = votTopLeft;
    const SliderGeometry g = ArrangeSlider(look, QSize(75, 200), -65, 20, 0, -65, 20);
    EXPECT_EQ(g.travel.pixelForValue(-65), 8);
    EXPECT_EQ(g.travel.pixelForValue(20), 191);
    EXPECT_EQ(g.pointer.right(), 71) << "against the right edge, 3 inside";
    EXPECT_EQ(g.majorTicks[0].line, QLine(44, 8, 39, 8));
}

// A label is centred on its anchor and then pushed inside the slider. At 24 wide, an anchor of 140
// gives 128. An anchor of 4 would start at -8 and is moved to 0, and one of 276 would start at 264
// and is moved back to 280 - 24 = 256. The vertical slider does the same with the label's height.
TEST(SliderGeometryTest, EndLabels_StayInsideTheSlider) {
    SliderLook horizontal;
    horizontal.orientation = vorHorizontal;
    const QSize label(24, 13);
    const QSize client(280, 40);

    // Each anchor with where the label's near edge lands along the slider.
    const struct {
        QPoint anchor;
        int start;
    } cases[] = {{{4, 20}, 0}, {{140, 20}, 128}, {{276, 20}, 256}};

    for (const auto& c : cases) {
        EXPECT_EQ(SliderLabelRect(horizontal, c.anchor, label, client).left(), c.start)
            << c.anchor.x();
    }
    const SliderLook vertical;
    EXPECT_EQ(SliderLabelRect(vertical, {30, 2}, label, QSize(75, 200)).top(), 0);
    EXPECT_EQ(SliderLabelRect(vertical, {30, 198}, label, QSize(75, 200)).bottom(), 199);
}

// The slider sits between two line edits so that focus leaving it by Tab or Backtab has a definite
// place to go.
class SliderTest : public test::ConsoleFixture {
  protected:
    // The fixed size keeps the layout from stretching the slider and matches the 75 by 200 of the
    // geometry tests, so the same pixel figures hold here.
    SliderTest() {
        auto* layout = new QVBoxLayout(&m_window);
        layout->addWidget(m_before);
        layout->addWidget(m_slider);
        layout->addWidget(m_after);
        m_slider->setFixedSize(75, 200);
        m_window.show();
        m_slider->OnMinMaxPositionChange = [this](double, double) { ++m_minMaxChanges; };
    }

    // A move has no button that caused it, so the first button argument is NoButton. The second
    // says that the left one is held, and that is what makes this a drag.
    void MoveWithLeftButton(QPoint at) {
        QMouseEvent move(QEvent::MouseMove,
                         at,
                         m_slider->mapToGlobal(at),
                         Qt::NoButton,
                         Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(m_slider, &move);
    }

    // No button is held here, which makes the same event a hover and not a drag.
    void Hover(QPoint at) {
        QMouseEvent move(QEvent::MouseMove,
                         at,
                         m_slider->mapToGlobal(at),
                         Qt::NoButton,
                         Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(m_slider, &move);
    }

    // Gives the point in the middle of the box's width at the height of the value. It fits a
    // vertical slider only, as the travel is used for y, and it reads the geometry anew at each
    // call.
    QPoint AtValue(const QRect& box, double value) const {
        return {box.center().x(), m_slider->Geometry().travel.pixelForValue(value)};
    }

    QWidget m_window;
    // Qt's default tab order is the order in which widgets are created, so these three members
    // have to stay in this order, after the window that owns them.
    QLineEdit* m_before = new QLineEdit(&m_window);
    TvnMinMaxSlider* m_slider = new TvnMinMaxSlider(m_timers, &m_window);
    QLineEdit* m_after = new QLineEdit(&m_window);
    int m_minMaxChanges = 0;
};

// The min pointer is pulled from -40 to 10, past the max pointer at 0. The range may not turn
// inside out, so the max pointer is taken along and both end at 10. The release is at the point of
// the last move, so it adds no movement of its own.
TEST_F(SliderTest, DraggingMinAboveMax_CarriesTheMaxPointer) {
    m_slider->SetMinMax(-40, 0);
    const SliderGeometry g = m_slider->Geometry();
    QTest::mousePress(m_slider, Qt::LeftButton, Qt::NoModifier, g.minBox.center());
    MoveWithLeftButton(AtValue(g.minBox, 10));
    QTest::mouseRelease(m_slider, Qt::LeftButton, Qt::NoModifier, AtValue(g.minBox, 10));
    EXPECT_EQ(m_slider->Model().MinMaxMinPosition(), 10);
    EXPECT_EQ(m_slider->Model().MinMaxMaxPosition(), 10);
    EXPECT_EQ(m_slider->Hint(), nullptr) << "the hint goes with the drag";
}

// A pixel is worth 85 / 183, about 0.46 units, so a whole pixel can miss its value by up to 0.23.
// That is under half a step of 0.5, so the value snaps back to exactly -30. The press and the
// release together give one event.
TEST_F(SliderTest, PressOnTheTrack_GoesToTheValue) {
    int changes = 0;
    m_slider->OnPositionChange = [&] { ++changes; };
    const SliderGeometry g = m_slider->Geometry();
    QTest::mouseClick(m_slider, Qt::LeftButton, Qt::NoModifier, AtValue(g.track, -30));
    EXPECT_EQ(m_slider->Position(), -30);
    EXPECT_EQ(changes, 1);
}

// The same click that moves the pointer to -30 in the default style has to leave it at 0 here.
TEST_F(SliderTest, SlideOnlyStyle_MouseMovesNothing) {
    m_slider->SetMouseControlStyle(vmcsSlideOnly);
    const SliderGeometry g = m_slider->Geometry();
    QTest::mouseClick(m_slider, Qt::LeftButton, Qt::NoModifier, AtValue(g.track, -30));
    EXPECT_EQ(m_slider->Position(), 0);
}

// The arrow keys follow the screen and not the value. With the minimum at the top, Up goes towards
// it and gives -0.5. On the normal scale Up and Right both add a step, from -0.5 to 0 and then to
// 0.5.
TEST_F(SliderTest, ReverseScale_UpArrowLowersTheValue) {
    m_slider->Model().SetReverseScale(true);
    QTest::keyClick(m_slider, Qt::Key_Up);
    EXPECT_EQ(m_slider->Position(), -0.5);
    m_slider->Model().SetReverseScale(false);
    QTest::keyClick(m_slider, Qt::Key_Up);
    QTest::keyClick(m_slider, Qt::Key_Right);
    EXPECT_EQ(m_slider->Position(), 0.5);
}

// The slider keeps the first two tabs for itself, moving from Main to Max to Min, and lets the
// third go on to the next widget. The window's focusWidget is asked because it is known even when
// the window is not the active one.
TEST_F(SliderTest, VerticalWithRangePointers_LeavesAfterThreeTabs) {
    m_slider->setFocus();
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(m_slider, Qt::Key_Tab);
        EXPECT_EQ(m_window.focusWidget(), m_slider) << i;
    }
    EXPECT_EQ(m_slider->Model().Selected(), SliderElement::Min);
    QTest::keyClick(m_slider, Qt::Key_Tab);
    EXPECT_EQ(m_window.focusWidget(), m_after);
}

// With one pointer there is nothing to step through, so a single Tab leaves forwards and a single
// Backtab leaves backwards.
TEST_F(SliderTest, WithoutRangePointers_LeavesAfterOneTab) {
    m_slider->Model().SetShowMinMax(false);
    m_slider->setFocus();
    QTest::keyClick(m_slider, Qt::Key_Tab);
    EXPECT_EQ(m_window.focusWidget(), m_after);
    m_slider->setFocus();
    QTest::keyClick(m_slider, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(m_window.focusWidget(), m_before);
}

// The hint has two ways to end. One shown by hovering goes as soon as the mouse is off the
// pointer; x = 70 is well clear of the range boxes at 20 to 26. One shown by a key stays for 1000
// ms, checked at 999 and 1000, and already has the stepped value: 6 less 0.5 is 5.5.
TEST_F(SliderTest, Hint_ShowsTheRangePointerAndHidesASecondAfterTheKey) {
    m_slider->SetMinMax(-12.5, 6);
    Hover(m_slider->Geometry().minBox.center());
    ASSERT_NE(m_slider->Hint(), nullptr);
    EXPECT_EQ(m_slider->Hint()->Text(), QStringLiteral("Min: -12.5"));
    Hover(QPoint(70, 100));
    EXPECT_EQ(m_slider->Hint(), nullptr);

    m_slider->Model().Select(SliderElement::Max);
    QTest::keyClick(m_slider, Qt::Key_Down);
    ASSERT_NE(m_slider->Hint(), nullptr);
    EXPECT_EQ(m_slider->Hint()->Text(), QStringLiteral("Max: 5.5"));
    m_timers.Advance(999);
    EXPECT_NE(m_slider->Hint(), nullptr);
    m_timers.Advance(1);
    EXPECT_EQ(m_slider->Hint(), nullptr);
}

// The three steps are for arrow, page and wheel, in that order. Starting from 0, Up gives 1,
// PageDown takes off 10 and gives -9, and the wheel adds two steps of 1 to give -7.
TEST_F(SliderTest, OwnKeySteps_ArrowPageAndWheel) {
    m_slider->Model().SetShowMinMax(false);
    m_slider->SetPositionMin(-60);
    m_slider->SetPositionMax(12);
    m_slider->SetKeySteps(1, 10, 1);
    QTest::keyClick(m_slider, Qt::Key_Up);
    EXPECT_EQ(m_slider->Position(), 1);
    QTest::keyClick(m_slider, Qt::Key_PageDown);
    EXPECT_EQ(m_slider->Position(), -9);
    // The wheel steps a value control only while the user has given it the focus.
    m_slider->setFocus();
    // The angle delta is for two notches of the wheel, so the test also shows that one event can
    // carry more than one step.
    QWheelEvent wheel(QPointF(10, 10),
                      m_slider->mapToGlobal(QPointF(10, 10)),
                      QPoint(),
                      QPoint(0, 2 * QWheelEvent::DefaultDeltasPerStep),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(m_slider, &wheel);
    EXPECT_EQ(m_slider->Position(), -7);
}

// Each sample point is chosen where just one part is painted. The geometry is used for aiming even
// at what is switched off, since it still lists the major ticks when the paint leaves them out.
TEST_F(SliderTest, Paint_DrawsEachPartInItsOwnColourAndLeavesOutWhatIsSwitchedOff) {
    m_slider->SetMinMax(-40, 0);
    SliderLook look = m_slider->Model().Look();
    look.pointerStyle = vpsLed;
    m_slider->Model().SetLook(look);
    SliderPaint paint;
    paint.pointerInactive = Qt::blue;
    paint.track = Qt::magenta;
    paint.minMaxSolidFill = false;
    paint.showMajorTicks = false;
    m_slider->SetPaint(paint);
    const SliderGeometry g = m_slider->Geometry();
    const QImage image = m_slider->grab().toImage();
    const auto at = [&](QPoint p) { return image.pixelColor(p); };
    EXPECT_EQ(at(g.pointer.center()), QColor(Qt::blue)) << "an idle LED in the inactive colour";
    // Near the lower end of the track, well away from the pointer, which stands at 0 and would
    // cover the track there.
    const QPoint trackLow(g.track.center().x(), g.track.bottom() - 4);
    EXPECT_EQ(at(trackLow), QColor(Qt::magenta));
    // -20 is between the range pointers at -40 and 0, where a solid fill would cover the strip's
    // own colour.
    const int between = g.travel.pixelForValue(-20);
    EXPECT_EQ(at(QPoint(g.strip.center().x(), between)), QColor(Qt::red)) << "no solid fill";
    ASSERT_FALSE(g.majorTicks.empty());
    EXPECT_EQ(at(g.majorTicks.front().line.center()), m_slider->BackGroundColor())
        << "major ticks switched off";
}

// The bar and the light bar have the indicator at their centre, in the idle colour. The third
// style shows the plain button face there.
TEST_F(SliderTest, PointerStyles_EachKeepsTheIndicatorInItsColour) {
    struct Case {
        TvPointerStyle style;
        QColor centre;
    };

    SliderPaint paint;
    paint.pointerInactive = Qt::darkGreen;
    m_slider->SetPaint(paint);
    for (const Case c : {Case{vpsBar, Qt::darkGreen},
                         Case{vpsLightBar, Qt::darkGreen},
                         Case{vpsPointer, m_slider->palette().color(QPalette::Button)}}) {
        SliderLook look = m_slider->Model().Look();
        look.pointerStyle = c.style;
        m_slider->Model().SetLook(look);
        // Read after the look is set, because the pointer's box depends on its style.
        const QRect box = m_slider->Geometry().pointer;
        const QImage image = m_slider->grab().toImage();
        EXPECT_EQ(image.pixelColor(box.center()), c.centre) << "style " << c.style;
    }
}

// A second slider is used because the fixture's one has a fixed size and could not be turned from
// 75 by 200 to 200 by 75.
TEST_F(SliderTest, Orientation_ExchangesTheControlsSize) {
    auto* free = new TvnMinMaxSlider(m_timers, &m_window);
    free->SetOrientation(vorHorizontal);
    EXPECT_EQ(free->size(), QSize(200, 75));
}

}  // namespace
}  // namespace controls
