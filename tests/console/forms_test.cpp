// The console's shared widgets, offscreen: the connection-state frame, popups, the coloured
// buttons, the preset mask, the image selector, text shortening and the timed notices.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <memory>

#include "console/shell/controls/color_button.h"
#include "console/shell/controls/image_selector.h"
#include "console/shell/controls/preset_mask.h"
#include "console/shell/form_bases.h"
#include "console/shell/progress_frame.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/timed_notice.h"
#include "tests/console/support/manual_timer_source.h"
#include "tests/support/screenshot.h"

namespace shell {
namespace {

using controls::TBitMask;
using controls::TkwImageSelector;
using controls::TQVXPresetMask;

// Gives the index of the lit lamp, or -1 when all are dark. A second lit lamp fails the calling
// test.
int LitLamp(const TfmeProgress& frame) {
    int lit = -1;
    for (int i = 0; i < TfmeProgress::kLamps; ++i) {
        if (frame.Led(i).Active()) {
            EXPECT_EQ(lit, -1) << "one lamp at a time";
            lit = i;
        }
    }
    return lit;
}

TEST(ProgressFrame, StatesRecolourStepAndTimeTheRunningLight) {
    test::ManualTimerSource timers;
    TfmeProgress frame(timers);
    frame.SetState(2);
    EXPECT_EQ(frame.Text(), "Syncing");
    EXPECT_EQ(LitLamp(frame), 0) << "the first step lights the first lamp";
    EXPECT_EQ(frame.Led(0).ActiveColor(), QColor(Qt::yellow));
    test::SaveScreenshot(frame, "console-progress-syncing");
    // 300 ms and 200 ms add up to the 500 ms after which the light steps to lamp 1. Had the
    // repeated SetState restarted the timer, lamp 0 would still be lit at the check.
    timers.Advance(300);
    frame.SetState(2);  // the same state: not even the timer's phase changes
    timers.Advance(200);
    EXPECT_EQ(LitLamp(frame), 1);
    // 900 ms in all, so the second step is not due yet.
    timers.Advance(400);
    EXPECT_EQ(LitLamp(frame), 1);

    // Changing to another running state moves the light on from lamp 1 to lamp 2 at once and
    // starts a new interval, this time 1000 ms, as the checks at 999 and 1000 show.
    frame.SetState(3);
    EXPECT_EQ(frame.Text(), "Connected");
    EXPECT_EQ(LitLamp(frame), 2) << "one step at once, not from the first lamp";
    EXPECT_EQ(frame.Led(2).ActiveColor(), QColor(Qt::green));
    timers.Advance(999);
    EXPECT_EQ(LitLamp(frame), 2);
    timers.Advance(1);
    EXPECT_EQ(LitLamp(frame), 3);
    test::SaveScreenshot(frame, "console-progress-connected");

    frame.SetState(1);
    EXPECT_EQ(frame.Text(), "Not Connected");
    EXPECT_EQ(LitLamp(frame), -1);
    EXPECT_FALSE(frame.TimerActive());
    // Long enough for several steps if the timer were still running.
    timers.Advance(5000);
    EXPECT_EQ(LitLamp(frame), -1);
    test::SaveScreenshot(frame, "console-progress-not-connected");
}

TEST(ProgressFrame, WrapsAfterTheLastLamp) {
    test::ManualTimerSource timers;
    TfmeProgress frame(timers);
    frame.SetState(3);
    // Lamp 0 is lit when the state is set, so seven steps of 1000 ms reach lamp 7 and the eighth
    // goes back to lamp 0.
    timers.Advance(7000);
    EXPECT_EQ(LitLamp(frame), 7);
    timers.Advance(1000);
    EXPECT_EQ(LitLamp(frame), 0);
}

TEST(BasePopup, ClosedPopupIsDestroyedAndItsHolderCleared) {
    QWidget owner;
    owner.show();
    // The test never deletes the popup: closing it must do that. The QPointer turns null when the
    // object is gone.
    QPointer<TfrmBasePopup> popup = new TfrmBasePopup(TUserInterface{}, &owner);
    popup->setWindowTitle("Popup");
    popup->resize(200, 100);
    popup->show();
    EXPECT_EQ(popup->parentWidget(), &owner);
    EXPECT_EQ(popup->palette().color(QPalette::Window), ColorFromBgr(TUserInterface{}.FormColor));
    test::SaveScreenshot(*popup, "console-popup");
    popup->close();
    // Deferred deletions wait for an event loop, which does not run here, so they are carried out
    // by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
}

TEST(PresetMask, ClicksCycleAndCodeSetsSilently) {
    TQVXPresetMask mask;
    std::vector<std::pair<int, int>> events;
    mask.OnPresetMaskChange = [&](TBitMask&, int pin, int state) {
        events.emplace_back(pin, state);
    };
    EXPECT_EQ(mask.MaskCount(), 10);
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(mask.Cell(2), Qt::LeftButton);
    }
    // A cell starts in state 1, and each click moves it on through 2 and 0 back to 1.
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{2, 2}, {2, 0}, {2, 1}}));
    // Pin 11 lies outside the 10 cells and is ignored. Neither this call nor the next one may
    // raise an event, so the list stays at the three clicks.
    mask.SetMaskState(11, 2);
    mask.SetMaskState(3, 0);
    EXPECT_EQ(mask.Cell(3)->text(), "L");
    EXPECT_EQ(mask.MaskState(3), 0);
    EXPECT_EQ(events.size(), 3u);
    // Changing the number of cells builds them anew, so the 0 given to pin 3 is lost and the cell
    // is back at 1.
    mask.SetMaskCount(4);
    EXPECT_EQ(mask.width(), 52);
    EXPECT_EQ(mask.MaskState(3), 1) << "a rebuilt row is not set";
}

TEST(ImageSelector, PicturesFollowTheMouseAndTheState) {
    TkwImageSelector selector;
    int entered = 0;
    selector.OnMouseEnter = [&] { ++entered; };
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Enter and leave events are sent straight to the widget, so the test does not depend on where
    // a real pointer is.
    QApplication::sendEvent(&selector, &enter);
    EXPECT_EQ(selector.Shown(), TkwImageSelector::Picture::UpMouseOver);
    QTest::mousePress(&selector, Qt::LeftButton);
    EXPECT_TRUE(selector.Down());
    EXPECT_EQ(selector.Shown(), TkwImageSelector::Picture::DownMouseOver);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&selector, &leave);
    // No release was sent, so the selector is still down after the mouse has left. Only the
    // mouse-over part of the picture goes.
    EXPECT_EQ(selector.Shown(), TkwImageSelector::Picture::Down);
    int pressed = 0;
    // Set after the real press, so the counter can only rise if SetDown itself fires the handler.
    selector.OnMouseDown = [&] { ++pressed; };
    selector.SetDown(false);
    EXPECT_EQ(selector.Shown(), TkwImageSelector::Picture::Up);
    EXPECT_EQ(pressed, 0) << "Down from code fires nothing";
    EXPECT_EQ(entered, 1);
}

TEST(ColorButton, FaceColourAndDisabledCaption) {
    QWidget window;
    window.resize(300, 120);
    // The window owns the controls created with it as their parent and deletes them at the end of
    // the test.
    auto* red = new controls::TColorButton("&OK", &window);
    red->SetColor(Qt::red);
    red->setGeometry(10, 10, 90, 30);
    auto* cancel = new controls::TColorButton("&Cancel", &window);
    cancel->setGeometry(110, 10, 90, 30);
    cancel->setEnabled(false);
    auto* mask = new TQVXPresetMask(&window);
    mask->move(10, 60);
    mask->SetMaskState(1, 2);
    mask->SetMaskState(2, 0);
    auto* selector = new TkwImageSelector(&window);
    QPixmap up(24, 24);
    up.fill(Qt::darkGreen);
    selector->SetImageUp(up);
    selector->setGeometry(200, 60, 24, 24);
    auto* speed = new controls::TColorSpeedButton(&window);
    speed->setText("S");
    speed->SetColor(Qt::cyan);
    speed->setGeometry(240, 60, 30, 30);
    window.show();
    const QImage face = red->grab().toImage();
    // Taken in the middle of the width but near the top edge, to meet the plain face and not the
    // caption.
    EXPECT_EQ(face.pixelColor(face.width() / 2, 5), QColor(Qt::red));
    // A disabled button shows its caption without the shortcut mark. The stored caption is not
    // changed, since the mark is back once the button is enabled.
    EXPECT_EQ(cancel->DisplayedCaption(), "Cancel");
    cancel->setEnabled(true);
    EXPECT_EQ(cancel->DisplayedCaption(), "&Cancel");
    test::SaveScreenshot(window, "console-coloured-controls");
}

TEST(ColorSpeedButton, GroupKeepsOneDownAndCodeFiresNoClick) {
    QWidget panel;
    controls::TColorSpeedButton first(&panel);
    controls::TColorSpeedButton second(&panel);
    first.SetGroupIndex(1);
    second.SetGroupIndex(1);
    int clicks = 0;
    first.OnClick = [&] { ++clicks; };
    first.SetDown(true);
    EXPECT_EQ(clicks, 0);
    // Setting the second button down must release the first, as both have group index 1.
    second.SetDown(true);
    EXPECT_FALSE(first.Down());
    // A click without a position goes to the middle of the widget, so the button gets a definite
    // size first.
    first.resize(20, 20);
    QTest::mouseClick(&first, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(first.Down());
    EXPECT_FALSE(second.Down());
    QTest::mouseClick(&first, Qt::LeftButton);
    EXPECT_TRUE(first.Down()) << "without AllowAllUp the down button stays down";
}

TEST(ShortenText, FitsUnchangedOrEndsWithAnEllipsis) {
    const QFont font;
    EXPECT_EQ(ShortenText("Site navigation", font, 10'000), "Site navigation");
    const QFontMetrics metrics(font);
    const QString longText = "A rather long unit name that cannot fit";
    // Wide enough for "A rather..." and one pixel more, so the long name has to be cut.
    const int room = metrics.horizontalAdvance("A rather...") + 1;
    const QString shortened = ShortenText(longText, font, room);
    EXPECT_TRUE(shortened.endsWith("...")) << shortened.toStdString();
    EXPECT_LT(shortened.size(), longText.size());
    // Without the three dots, what is left must be the unchanged beginning of the name.
    EXPECT_TRUE(longText.startsWith(shortened.chopped(3)));
    // Even with no room at all the dots remain, so the result is wider than asked for but never
    // empty.
    EXPECT_EQ(ShortenText(longText, font, 0), "...");
}

// Finds a notice among the application's windows, as the tests take none from the call that shows
// it. The first visible one is returned, or null, so a test that shows several in turn closes each
// before the next.
QPointer<TimedNotice> ShownNotice() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = dynamic_cast<TimedNotice*>(widget); found && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

TEST(TimedNotice, HoldsFadesAndGoes) {
    // The opacity follows the share of the fading time that is left: 500 of 1000 ms is half of
    // 255, 127.5, rounded up to 128.
    EXPECT_EQ(NoticeOpacity(1000, 1000), 255);
    EXPECT_EQ(NoticeOpacity(500, 1000), 128);
    EXPECT_EQ(NoticeOpacity(0, 1000), 0);
    test::ManualTimerSource timers;
    // The notice holds for 2.0 seconds and then fades for 1000 ms. It is therefore fully opaque at
    // 1999 ms, half faded 500 ms after the hold has ended, and gone after 600 ms more.
    ShowTimedNotice(TUserInterface{}, nullptr, timers, "Preset 3 recalled", {100, 100}, 1000, 2.0);
    QPointer<TimedNotice> shown = ShownNotice();
    ASSERT_TRUE(shown);
    test::SaveScreenshot(*shown, "console-timed-notice");
    timers.Advance(1999);
    EXPECT_DOUBLE_EQ(shown->windowOpacity(), 1.0);
    timers.Advance(1);
    timers.Advance(500);
    // The tolerance leaves room for a fade that goes in steps.
    EXPECT_NEAR(shown->windowOpacity(), 0.5, 0.05);
    timers.Advance(600);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

TEST(TimedNotice, CarriageReturnBreaksTheLine) {
    test::ManualTimerSource timers;
    ShowTimedNotice(
        TUserInterface{}, nullptr, timers, "Connection to Site\rSuccessful!", {100, 100}, 500, 2.0);
    const QPointer<TimedNotice> shown = ShownNotice();
    ASSERT_TRUE(shown);
    const auto* label = shown->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Connection to Site\nSuccessful!");
    const QFontMetrics metrics(label->font());
    // Two lines high and narrower than the whole text on one line: together these show that the
    // break is really drawn and not just stored in the label.
    EXPECT_GE(shown->height(), 2 * metrics.lineSpacing());
    EXPECT_LT(shown->width(), metrics.horizontalAdvance("Connection to Site Successful!"));
    shown->close();
}

// A notice shown on a window sits in its middle, wherever the window is and however large.
TEST(TimedNotice, ShownOnAWindow_CentredOnIt) {
    // The second window is off the origin and has odd measures, so centring on the screen or on a
    // fixed size would fail.
    for (const QRect place : {QRect(0, 0, 800, 600), QRect(137, 91, 410, 333)}) {
        SCOPED_TRACE(place.x());
        QWidget window;
        window.setGeometry(place);
        window.show();
        test::ManualTimerSource timers;
        ShowTimedNoticeOn(
            TUserInterface{}, window, timers, "Connection to Site\rSuccessful!", 500, 2.0);
        const QPointer<TimedNotice> shown = ShownNotice();
        ASSERT_TRUE(shown);
        const QPoint offCentre = shown->geometry().center() - window.geometry().center();
        // Halving odd widths and heights may shift the centre by a pixel each way, hence the 2.
        EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << ", " << offCentre.y();
        shown->close();
        QApplication::processEvents();
    }
}

// A notice still held when the window that showed it closes goes with it: nothing of it is
// left to tick on the timer source, nor alive at the program's end.
TEST(TimedNotice, HeldWhenItsWindowGoes_GoesWithIt) {
    test::ManualTimerSource timers;
    // Held by pointer so that the window can be destroyed in the middle of the test.
    auto owner = std::make_unique<QWidget>();
    owner->show();
    ShowTimedNotice(
        TUserInterface{}, owner.get(), timers, "Preset 3 recalled", {100, 100}, 500, 2.0);
    const QPointer<TimedNotice> shown = ShownNotice();
    ASSERT_TRUE(shown);
    // The notice is a window of its own although it has a parent. The parent still owns it, so it
    // is deleted along with it.
    EXPECT_TRUE(shown->isWindow());
    owner.reset();
    EXPECT_TRUE(shown.isNull());
    // Runs past the 2000 ms of holding and the 500 ms of fading. A timer left behind would now
    // call into the deleted notice.
    timers.Advance(3000);
}

// A notice has no frame: shown at the top of its screen it stays there, whether or not another
// window shown has a title bar, rather than being pushed down by one it does not have.
TEST(TimedNotice, ShownAtTheTopOfItsScreenStaysThere) {
    // The part of the screen that panels and docks leave free, so nothing else should move a
    // notice placed at its top.
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    for (const bool otherShown : {false, true}) {
        SCOPED_TRACE(otherShown ? "beside a framed window" : "alone");
        QWidget other;
        other.resize(200, 100);
        if (otherShown) {
            other.show();
            // Lets the other window really appear before the notice is placed.
            QApplication::processEvents();
        }
        test::ManualTimerSource timers;
        const QPoint place = screen.topLeft() + QPoint(40, 0);
        ShowTimedNotice(TUserInterface{}, nullptr, timers, "Preset 3 recalled", place, 500, 2.0);
        // A shift made by the window system may arrive after the call, so events are processed
        // before the position is compared.
        QApplication::processEvents();
        const QPointer<TimedNotice> shown = ShownNotice();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->geometry().topLeft(), place);
        shown->close();
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace shell
