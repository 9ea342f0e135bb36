/*
 * Builds a window by hand holding the console's controls, each in a typical state, then shows it,
 * saves a picture of it and checks the size of a second grab. AddMeter makes each meter together
 * with its scale and label and joins them before any level arrives. The window lives on the stack
 * and is the parent of every control, so it deletes them when the test ends.
 */
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include "console/shell/controls/ip_address_edit.h"
#include "console/shell/controls/led_switch.h"
#include "console/shell/controls/meter.h"
#include "console/shell/controls/meter_attachments.h"
#include "console/shell/controls/min_max_slider.h"
#include "console/shell/controls/multi_position_switch.h"
#include "console/shell/controls/numeric_display.h"
#include "console/shell/controls/spin_edit.h"
#include "tests/console/support/console_fixture.h"
#include "tests/support/screenshot.h"

namespace controls {
namespace {

using ControlsWindowTest = test::ConsoleFixture;

// A meter with its tick marks and position label, placed by hand beside it.
TvnMeter* AddMeter(QWidget& window,
                   test::ManualTimerSource& timers,
                   TmeterOrientation orientation,
                   QPoint at) {
    auto* meter = new TvnMeter(timers, &window);
    meter->SetOrientation(orientation);
    meter->move(at);
    if (orientation == morUp || orientation == morDown) {
        meter->resize(12, 150);
    } else {
        meter->resize(150, 12);
    }
    meter->SetRange(-30, 20);
    // The meters that run down or left get the reversed scale; the ticks and the label copy the
    // setting from the meter's model below, so the three cannot disagree.
    meter->SetReverseScale(orientation == morDown || orientation == morLeft);
    const bool vertical = orientation == morUp || orientation == morDown;
    auto* ticks = new TvnTickMarks(&window);
    ticks->SetOrientation(vertical ? toVerticalRight : toHorizontalBottom);
    ticks->SetReverseScale(meter->Model().ReverseScale());
    ticks->SetMajorTickCount(6);
    ticks->SetMinorTickCount(1);
    ticks->SetUnitsText(QStringLiteral("dBu"));
    if (vertical) {
        ticks->resize(60, 10);
        // The meter is 12 wide, so starting 14 from its left edge leaves a gap of 2.
        ticks->move(at.x() + 14, 0);
    } else {
        ticks->SetBorderMargin(12);
        ticks->resize(10, 30);
        ticks->move(0, at.y() + 14);
    }
    ticks->SetMeter(meter);
    auto* label = new TvnPositionLabel(&window);
    label->SetOrientation(vertical ? ploVertical : ploHorizontal);
    label->SetReverseScale(meter->Model().ReverseScale());
    if (vertical) {
        label->resize(30, 10);
        // 30 wide and 32 to the left, the label ends 2 short of the meter.
        label->move(at.x() - 32, 0);
    } else {
        label->resize(10, 18);
        label->move(0, at.y() - 20);
    }
    label->SetMeter(meter);
    meter->Reset();
    // Both levels lie within the range of -30 to 20, and the second is lower, so the picture is
    // taken after a fall from -4 to -12.
    meter->SetLevel(-4);
    meter->SetLevel(-12);
    return meter;
}

TEST_F(ControlsWindowTest, EveryControlInOneWindow) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Controls"));
    window.resize(760, 420);

    auto* spin = new TvnSpinEdit(m_prompter, m_timers, &window);
    spin->Configure(1, 0.5, -65, 20, -3);
    spin->Model().SetUnitText(QStringLiteral(" dB"));
    spin->move(10, 10);
    auto* empty = new TvnSpinEdit(m_prompter, m_timers, &window);
    // Made nullable before Configure, whose last argument, -1, lies outside the 0 and 100 before
    // it.
    empty->Model().SetNullable(true);
    empty->Configure(0, 1, 0, 100, -1);
    empty->move(10, 40);

    auto* vertical = new TvnMinMaxSlider(m_timers, &window);
    vertical->move(10, 80);
    vertical->SetMinMax(-40, 6);
    vertical->SetPosition(-12.5);
    vertical->SetMinMaxLabels(QStringLiteral("Min: "), QStringLiteral("Max: "));
    auto* horizontal = new TvnMinMaxSlider(m_timers, &window);
    horizontal->SetOrientation(vorHorizontal);
    horizontal->move(100, 10);
    horizontal->SetMinMax(-20, 10);
    horizontal->SetPosition(0);

    // With its label and ticks a vertical meter takes x from 32 left of its place to 74 right of
    // it: 328 to 434 here and 438 to 544 for the next, so they do not overlap.
    AddMeter(window, m_timers, morUp, QPoint(360, 110));
    AddMeter(window, m_timers, morDown, QPoint(470, 110));
    AddMeter(window, m_timers, morRight, QPoint(100, 130));
    AddMeter(window, m_timers, morLeft, QPoint(100, 220));

    auto* led = new TLedSwitch(&window);
    led->setText(QStringLiteral("Mute"));
    led->SetActiveColor(Qt::red);
    led->setChecked(true);
    led->setGeometry(560, 100, 60, 36);
    auto* nom = new TLedSwitch(&window);
    nom->setText(QStringLiteral("NOM"));
    nom->setGeometry(630, 100, 60, 36);
    auto* coarse = new TMultiPositionSwitch(&window);
    coarse->SetLabels({"0", "7", "14", "21", "28", "35", "41", "50", "56"});
    // Positions count from 0, so 2 is the label 14.
    coarse->SetPosition(2);
    coarse->setGeometry(100, 300, 250, 40);
    auto* display = new TNumericDisplay(&window);
    display->SetUnitText(QStringLiteral(" dB"));
    display->SetValue(-30);
    display->setGeometry(560, 150, 80, 22);
    auto* ip = new TIPAddressEdit(254, &window);
    // The first octet is the lowest byte: C0, A8, 01, 64 reads 192.168.1.100.
    ip->SetAddress(0x6401A8C0);
    ip->setGeometry(560, 190, 120, 22);
    auto* blank = new TIPAddressEdit(254, &window);
    blank->SetBlankWhileZero(true);
    blank->setGeometry(560, 220, 120, 22);

    window.show();
    vertical->setFocus();
    test::SaveScreenshot(window, QStringLiteral("console-controls"));
    // A grab is measured in device pixels and a widget is not, so the sizes agree at a device
    // pixel ratio of 1, both 760 by 420.
    const QImage picture = window.grab().toImage();
    EXPECT_EQ(picture.size(), window.size());
}

}  // namespace
}  // namespace controls
