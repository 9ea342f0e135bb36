/*
 * Drives the switches, the numeric display and the address field through their setters and through
 * simulated mouse and key events, then checks their state, their text and how often their
 * callbacks ran. The callbacks are plain members that each case sets to a lambda counting into its
 * own locals. The last case checks the address validator, parser and formatter without a widget;
 * all the address cases share one byte order, with the first octet lowest.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "console/shell/controls/ip_address_edit.h"
#include "console/shell/controls/led_switch.h"
#include "console/shell/controls/multi_position_switch.h"
#include "console/shell/controls/numeric_display.h"
#include "tests/console/support/console_fixture.h"

namespace controls {
namespace {

using InstrumentWidgetsTest = test::ConsoleFixture;

TEST_F(InstrumentWidgetsTest, LedSwitch_UserClickFiresOnChangeUserCodeDoesNot) {
    TLedSwitch led;
    led.setText(QStringLiteral("Mute"));
    // Without a position, mouseClick hits the widget's centre, so the switch gets a real size
    // first.
    led.resize(led.sizeHint());
    int user = 0;
    int changes = 0;
    led.OnChangeUser = [&] { ++user; };
    led.OnChange = [&] { ++changes; };
    led.setChecked(true);
    EXPECT_EQ(user, 0);
    EXPECT_EQ(changes, 1);
    // The click turns the switch off again and runs both callbacks, where setChecked ran OnChange
    // alone.
    QTest::mouseClick(&led, Qt::LeftButton);
    EXPECT_FALSE(led.isChecked());
    EXPECT_EQ(user, 1);
    EXPECT_EQ(changes, 2);
}

TEST_F(InstrumentWidgetsTest, MultiPositionSwitch_FiresForCodeAndUser) {
    TMultiPositionSwitch sw;
    sw.resize(180, 40);
    sw.SetLabels({"0", "7", "14", "21", "28", "35", "41", "50", "56"});
    int changes = 0;
    sw.OnPositionChange = [&] { ++changes; };
    sw.SetPosition(3);
    EXPECT_EQ(changes, 1);
    // Setting the position it already has is no change, so the count stays at 1.
    sw.SetPosition(3);
    EXPECT_EQ(changes, 1);
    QTest::mouseClick(&sw, Qt::LeftButton, Qt::NoModifier, sw.PositionRect(8).center());
    EXPECT_EQ(sw.Position(), 8);
    EXPECT_EQ(changes, 2);
    // Nine labels give positions 0 to 8; 20 is past the end and leaves the switch at 8.
    sw.SetPosition(20);
    EXPECT_EQ(sw.Position(), 8) << "kept within the labels";
    QTest::keyClick(&sw, Qt::Key_Left);
    EXPECT_EQ(sw.Position(), 7);
}

// The switches as the strips draw them (the microphone's coarse gain, the telephone's receive
// boost), at the forms' font and a quarter larger, and the device page's: at every position the
// handle leaves every label whole, a row clear above it.
TEST_F(InstrumentWidgetsTest, MultiPositionSwitch_HandleNeverCoversALabel) {
    struct Case {
        QSize size;
        int fontPixels;
    };

    // The second size is the first times 1.25, rounded (142 to 178, 34 to 43), and the fourth is
    // the third treated the same way; 9 pixels become 11.
    for (const Case& c : {Case{{142, 34}, 9},
                          Case{{178, 43}, 11},
                          Case{{198, 28}, 9},
                          Case{{248, 35}, 11},
                          Case{{270, 40}, 11}}) {
        TMultiPositionSwitch sw;
        QFont font(QStringLiteral("Arial"));
        // A size in pixels keeps the metrics independent of the screen's resolution.
        font.setPixelSize(c.fontPixels);
        sw.setFont(font);
        sw.resize(c.size);
        sw.SetLabels({"0", "7", "14", "21", "28", "35", "41", "50", "56"});
        const QFontMetrics metrics(font);
        // Each of the nine handle positions is tried against all nine labels, since a handle may
        // reach a neighbour's label as well as its own.
        for (int position = 0; position < 9; ++position) {
            sw.SetPosition(position);
            const QRect thumb = sw.ThumbRect();
            for (int i = 0; i < 9; ++i) {
                // The ink below is computed the way the label is painted, so a change to the
                // painting must be made here too. QRect's bottom() is the last row inside, hence
                // the + 1: with bottom() 13 and a descent of 3 the baseline is 11.
                const QRect room = sw.LabelRect(i);
                const QString text = sw.Labels().at(i);
                // Drawn centred at the bottom of its room.
                const QRect ink = metrics.tightBoundingRect(text).translated(
                    room.center().x() - metrics.horizontalAdvance(text) / 2,
                    room.bottom() + 1 - metrics.descent());
                EXPECT_TRUE(sw.rect().contains(ink))
                    << c.size.width() << "x" << c.size.height() << " label " << i;
                // With the handle's top at 20 the ink may end at 18 at the latest, leaving row 19
                // clear.
                EXPECT_LT(ink.bottom(), thumb.top() - 1)
                    << c.size.width() << "x" << c.size.height() << " label " << i << " at position "
                    << position;
            }
        }
    }
}

TEST_F(InstrumentWidgetsTest, NumericDisplay_FiresOnEverySet) {
    TNumericDisplay display;
    display.SetUnitText(QStringLiteral(" dB"));
    int changes = 0;
    display.OnChange = [&] { ++changes; };
    display.SetValue(-30);
    // The same value again still counts, unlike the position switch, which stays silent.
    display.SetValue(-30);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(display.Text(), QStringLiteral("-30 dB"));
    // A new precision rewrites the text of the value already held.
    display.SetPrecision(1);
    EXPECT_EQ(display.Text(), QStringLiteral("-30.0 dB"));
}

TEST_F(InstrumentWidgetsTest, IPAddressEdit_BlankWhileZeroAndFirstOctetLowest) {
    TIPAddressEdit edit(254);
    EXPECT_EQ(edit.text(), QStringLiteral("0.0.0.0"));
    edit.SetBlankWhileZero(true);
    // QString compares null and empty as equal, so either would pass.
    EXPECT_EQ(edit.text(), QString());
    // The lowest byte, 0A, is the first octet, 10, and the highest, 01, is the last.
    edit.SetAddress(0x0100000A);
    EXPECT_EQ(edit.text(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(edit.Address(), 0x0100000Au);
}

TEST_F(InstrumentWidgetsTest, IPAddressEdit_RefusesOctetsAboveItsLimitTypedOrPasted) {
    TIPAddressEdit edit(254);
    edit.SetAddress(0x04030201);
    QApplication::clipboard()->setText(QStringLiteral("1.2.3.999"));
    edit.selectAll();
    // The paste would replace the whole selection, but 999 is above 254, so all of it is refused
    // and the old address stays.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("1.2.3.4"));
    edit.clear();
    // Typing is refused key by key: 25 stands, and the last 5, which would make 255, is dropped.
    QTest::keyClicks(&edit, QStringLiteral("10.1.1.255"));
    EXPECT_EQ(edit.text(), QStringLiteral("10.1.1.25"));
}

// A plain TEST needs a suite name of its own, as GoogleTest does not allow TEST and TEST_F in one
// suite.
TEST(IPv4Test, ValidatorAndParserTable) {
    const IPv4Validator validator(255);

    const struct {
        const char* text;
        QValidator::State state;
    } cases[] = {
        {"", QValidator::Acceptable},
        {"1.2.3.4", QValidator::Acceptable},
        {"1.2.", QValidator::Intermediate},
        {"1.2.3.256", QValidator::Invalid},
        {"1.2.3.4.5", QValidator::Invalid},
        {"1.a.3.4", QValidator::Invalid},
        {"1234.1.1.1", QValidator::Invalid},
        {"255.255.255.255", QValidator::Acceptable},
    };

    // validate takes the text and the cursor by reference and may change them, so each case gets
    // fresh ones.
    for (const auto& c : cases) {
        QString text = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(validator.validate(text, pos), c.state) << c.text;
    }
    EXPECT_EQ(ParseIPv4(QStringLiteral("192.168.0.1")), 0x0100A8C0u);
    EXPECT_FALSE(ParseIPv4(QStringLiteral("1.2.3")).has_value());
    // A sign is refused, although a general number conversion would read +4 as 4.
    EXPECT_FALSE(ParseIPv4(QStringLiteral("1.2.3.+4")).has_value());
    EXPECT_EQ(FormatIPv4(0x0100A8C0u), QStringLiteral("192.168.0.1"));
}

}  // namespace
}  // namespace controls
