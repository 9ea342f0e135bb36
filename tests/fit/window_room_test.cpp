// A window kept within its screen: one larger than the room bounded, one whose least size is
// larger scrolling its contents, which keep their sizes and stay where the user reaches them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/shell/controls/form_foot.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/form_bases.h"
#include "tests/console/support/scale_check.h"
#include "tests/support/fit_check.h"

namespace {

using controls::FormScaling;

// The forms' pixels at the ratio `window` is scaled by.
int Px(const QWidget& window, int pixels) {
    return static_cast<int>(std::lround(pixels * FormScaling::Ratio(window)));
}

QSize Px(const QWidget& window, QSize pixels) {
    return {Px(window, pixels.width()), Px(window, pixels.height())};
}

QSlider* PlacedSlider(QWidget& parent, const QRect& place) {
    auto* slider = new QSlider(Qt::Horizontal, &parent);
    slider->setGeometry(place);
    return slider;
}

// A form of 320 by 200 placed in pixels: a slider in its far corner, another one hidden.
void PlacedForm(QWidget& window) {
    window.resize(320, 200);
    PlacedSlider(window, QRect(220, 170, 96, 24));
    PlacedSlider(window, QRect(8, 8, 96, 24))->hide();
}

// A form laid out: three buttons in a row, each at least 120 wide.
void LaidOutForm(QWidget& window) {
    auto* layout = new QHBoxLayout(&window);
    for (const char* caption : {"Apply", "Clear", "Close"}) {
        auto* button = new QPushButton(QString::fromLatin1(caption), &window);
        button->setMinimumWidth(120);
        layout->addWidget(button);
    }
}

struct RoomCase {
    const char* name;
    std::function<void(QWidget& window)> build;
    QSize room;      // in the forms' pixels
    bool scrolls;    // its contents move into a scrolling area
    QSize expected;  // the window's size after, in the forms' pixels, without its scroll bar
    QSize bars;      // the scroll bars it takes room for beyond that: 1 across its width or height
};

TEST(FitRoom, BoundsAWindowOrScrollsWhatItCannotShrink) {
    const RoomCase cases[] = {
        {"placed form within the room", PlacedForm, {400, 300}, false, {320, 200}, {0, 0}},
        {"placed form wider than the room", PlacedForm, {240, 300}, true, {240, 200}, {0, 1}},
        {"fixed form taller than the room",
         [](QWidget& w) {
             PlacedForm(w);
             w.setFixedSize(320, 200);
         },
         {400, 120},
         true,
         {320, 120},
         {1, 0}},
        {"placed form wider and taller than the room",
         PlacedForm,
         {240, 120},
         true,
         {240, 120},
         {0, 0}},
        {"laid-out form larger than the room, its least size within",
         [](QWidget& w) {
             LaidOutForm(w);
             w.resize(600, 400);
         },
         {500, 300},
         false,
         {500, 300},
         {0, 0}},
        {"laid-out form whose least size is wider than the room",
         LaidOutForm,
         {200, 300},
         true,
         {200, 0},
         {0, 1}},
    };
    for (const RoomCase& c : cases) {
        QWidget window;
        c.build(window);
        window.show();
        QApplication::processEvents();
        const QSize before = window.size();
        std::vector<std::pair<QWidget*, QSize>> children;
        for (QWidget* child : window.findChildren<QWidget*>()) {
            children.emplace_back(child, child->size());
        }
        FormScaling::FitRoom(window, Px(window, c.room));
        QApplication::processEvents();

        auto* area = window.findChild<QScrollArea*>();
        EXPECT_EQ(area != nullptr, c.scrolls) << c.name;
        const QSize expected = Px(window, c.expected) + c.bars * test::ScrollBarExtent(window);
        EXPECT_EQ(window.width(), expected.width()) << c.name;
        EXPECT_EQ(window.height(),
                  (c.expected.height() ? expected.height() : before.height() + expected.height()))
            << c.name;
        for (const auto& [child, size] : children) {
            // Where they scroll, the children are the area's and keep their sizes.
            if (area) {
                EXPECT_TRUE(area->widget()->isAncestorOf(child)) << c.name;
                EXPECT_EQ(child->size(), size) << c.name;
            }
        }
        test::FitCheck fit;
        fit.Check(window, QString::fromLatin1(c.name));
        EXPECT_TRUE(fit.Findings().empty()) << c.name << "\n" << fit.Report();
    }
}

// A dialog laid out as the property dialogs are: a page at least 240 by 400 over the row
// `row` makes, fixed at its size as their form base fixes it.
void DialogForm(QWidget& window, const std::function<void(QWidget&, QHBoxLayout&)>& row) {
    auto* layout = new QVBoxLayout(&window);
    auto* page = new QWidget(&window);
    page->setObjectName(QStringLiteral("page"));
    page->setMinimumSize(240, 400);
    layout->addWidget(page);
    auto* buttons = new QHBoxLayout;
    row(window, *buttons);
    layout->addLayout(buttons);
    window.setFixedSize(window.sizeHint());
}

void OkCancel(QWidget& window, QHBoxLayout& row) {
    row.addStretch(1);
    for (const char* caption : {"OK", "Cancel"}) {
        row.addWidget(new QPushButton(QString::fromLatin1(caption), &window));
    }
}

// Shorter than its screen, a dialog's contents scroll and its row of buttons stays below them,
// in sight, where its form laid it out; a row that is not one of buttons alone scrolls with the
// rest. Either way the contents keep the size the form fixed, their end within reach.
TEST(FitRoom, ADialogTallerThanItsRoomScrollsItsContentsNotItsButtons) {
    struct Case {
        const char* name;
        std::function<void(QWidget&, QHBoxLayout&)> row;
        bool kept;  // the row stays below the scrolling area
    };

    const Case cases[] = {
        {"OK and Cancel after a stretch", OkCancel, true},
        {"buttons either side of a stretch",
         [](QWidget& w, QHBoxLayout& row) {
             row.addWidget(new QPushButton(QStringLiteral("Print"), &w));
             row.addStretch(1);
             row.addWidget(new QPushButton(QStringLiteral("Close"), &w));
         },
         true},
        {"a text beside the buttons",
         [](QWidget& w, QHBoxLayout& row) {
             row.addWidget(new QLabel(QStringLiteral("Ready"), &w));
             OkCancel(w, row);
         },
         false},
    };
    for (const Case& c : cases) {
        QWidget window;
        DialogForm(window, c.row);
        window.show();
        QApplication::processEvents();
        const QSize fixed = window.size();
        FormScaling::FitRoom(window, QSize(fixed.width() + 100, Px(window, 300)));
        QApplication::processEvents();

        QWidget* contents = FormScaling::ScrolledContents(window);
        ASSERT_TRUE(contents) << c.name;
        EXPECT_LE(window.height(), Px(window, 300)) << c.name;
        const auto* page = contents->findChild<QWidget*>(QStringLiteral("page"));
        ASSERT_TRUE(page) << c.name;
        EXPECT_EQ(page->height(), Px(window, 400)) << c.name << ": the page keeps its size";
        EXPECT_GE(contents->height(), page->geometry().bottom()) << c.name;
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            EXPECT_EQ(contents->isAncestorOf(button), !c.kept) << c.name;
            if (c.kept) {
                const QRect place(button->mapTo(&window, QPoint()), button->size());
                EXPECT_TRUE(window.rect().contains(place)) << c.name;
            }
        }
        test::FitCheck fit;
        fit.Check(window, QString::fromLatin1(c.name));
        EXPECT_TRUE(fit.Findings().empty()) << c.name << "\n" << fit.Report();
    }
}

// The band at the foot of a form placed in pixels that stays below its scrolling contents:
// from the lowest line no child crosses that has a push button below it and a child above,
// while it takes no more than a third of the window's height. Its push buttons in the right
// half of the form, from the leftmost, stay at the window's right where no child crosses them,
// with the room on their left up to 8 pixels, as far as the children beside them leave it.
TEST(FitRoom, TheFootOfAHandPlacedFormHoldsItsButtons) {
    struct Case {
        const char* name;
        std::vector<std::pair<QRect, bool>> children;  // place, whether a push button
        std::optional<int> top;
        std::optional<int> rightFrom;
    };

    const QRect panel(8, 8, 300, 350);
    const Case cases[] = {
        {"OK and Cancel under a panel",
         {{panel, false}, {{150, 365, 75, 25}, true}, {{230, 365, 75, 25}, true}},
         365,
         225},
        {"buttons beside a help box that starts higher",
         {{{8, 8, 300, 300}, false},
          {{8, 312, 200, 88}, false},
          {{220, 316, 80, 24}, true},
          {{220, 344, 80, 24}, true}},
         312,
         212},
        {"a note under the buttons goes with them",
         {{{8, 8, 300, 320}, false}, {{230, 340, 75, 25}, true}, {{8, 372, 200, 16}, false}},
         340,
         222},
        {"a box that ends where the buttons start",
         {{panel, false}, {{150, 365, 80, 25}, false}, {{230, 365, 75, 25}, true}},
         365,
         230},
        {"a box across the right button's left edge",
         {{panel, false}, {{150, 365, 100, 25}, false}, {{230, 365, 75, 25}, true}},
         365,
         std::nullopt},
        {"a button at the left only",
         {{panel, false}, {{8, 365, 75, 25}, true}},
         365,
         std::nullopt},
        {"a panel beside the button as tall as the form",
         {{panel, false}, {{310, 340, 75, 25}, true}},
         std::nullopt,
         std::nullopt},
        {"no push button at the foot",
         {{panel, false}, {{8, 365, 200, 24}, false}},
         std::nullopt,
         std::nullopt},
        {"a band taller than a third of the window",
         {{{8, 8, 300, 100}, false}, {{230, 120, 75, 25}, true}},
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<QRect> places;
        std::vector<bool> buttons;
        for (const auto& [place, button] : c.children) {
            places.push_back(place);
            buttons.push_back(button);
        }
        const std::optional<int> top = controls::FootTop(places, buttons, 400, 300);
        EXPECT_EQ(top, c.top) << c.name;
        if (top) {
            EXPECT_EQ(controls::FootRightFrom(places, buttons, 400, *top, 8), c.rightFrom)
                << c.name;
        }
    }
}

// A form placed in pixels, 320 by 400 as the form fixed it: a panel, OK and Cancel at its foot.
void HandPlacedDialog(QWidget& window) {
    window.setFixedSize(320, 400);
    auto* panel = new QWidget(&window);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setGeometry(8, 8, 300, 350);
    int left = 150;
    for (const char* caption : {"OK", "Cancel"}) {
        (new QPushButton(QString::fromLatin1(caption), &window))->setGeometry(left, 365, 75, 25);
        left += 80;
    }
}

// Taller and wider than its room, a form placed in pixels scrolls its contents while its
// buttons stay in sight below them, where the wheel does not move them; across, they scroll
// with the contents. Sized again taller, the form places its buttons where it always has, at
// its foot, and they are still in sight.
TEST(FitRoom, AHandPlacedDialogTallerThanItsRoomKeepsItsButtonsInSight) {
    QWidget window;
    HandPlacedDialog(window);
    window.show();
    QApplication::processEvents();
    const QSize room = Px(window, QSize(240, 300));
    FormScaling::FitRoom(window, room);
    QApplication::processEvents();

    QWidget* contents = FormScaling::ScrolledContents(window);
    ASSERT_TRUE(contents);
    EXPECT_LE(window.height(), room.height());
    const auto* panel = contents->findChild<QWidget*>(QStringLiteral("panel"));
    ASSERT_TRUE(panel);
    EXPECT_GE(contents->height(), panel->geometry().bottom());
    const auto inSight = [&](const QString& step) {
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            EXPECT_FALSE(contents->isAncestorOf(button)) << step.toStdString();
            const QRect place(button->mapTo(&window, QPoint()), button->size());
            EXPECT_GE(place.top(), window.height() - Px(window, 40)) << step.toStdString();
            EXPECT_LE(place.bottom(), window.height()) << step.toStdString();
        }
        test::FitCheck fit;
        fit.Check(window, step);
        EXPECT_TRUE(fit.Findings().empty()) << step.toStdString() << "\n" << fit.Report();
    };
    inSight(QStringLiteral("fitted"));

    // OK scrolls across with the contents; Cancel, in the form's right half, stays at the
    // window's right.
    auto* ok = window.findChildren<QPushButton*>().front();
    auto* cancel = window.findChildren<QPushButton*>().back();
    const int okAcross = ok->mapTo(&window, QPoint()).x();
    const int cancelAcross = cancel->mapTo(&window, QPoint()).x();
    EXPECT_EQ(cancelAcross + cancel->width(), window.width() - Px(window, 15));
    // The contents' view is held by the scrolling area.
    auto* area = qobject_cast<QScrollArea*>(contents->parentWidget()->parentWidget());
    ASSERT_TRUE(area);
    QScrollBar* areaBar = area->horizontalScrollBar();
    ASSERT_GT(areaBar->maximum(), 0);
    areaBar->setValue(areaBar->maximum());
    for (QPushButton* button : {ok, cancel}) {
        QWheelEvent wheel(QPointF(button->rect().center()),
                          QPointF(button->mapToGlobal(button->rect().center())),
                          QPoint(),
                          QPoint(0, 120),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(button, &wheel);
    }
    QApplication::processEvents();
    EXPECT_EQ(ok->mapTo(&window, QPoint()).x(), okAcross - areaBar->maximum());
    EXPECT_EQ(cancel->mapTo(&window, QPoint()).x(), cancelAcross);
    inSight(QStringLiteral("scrolled across, wheeled over"));

    window.setFixedSize(Px(window, QSize(320, 500)));
    int left = 150;
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        button->setGeometry(FormScaling::ForWidget(*button, QRect(left, 465, 75, 25)));
        left += 80;
    }
    FormScaling::FitRoom(window, room);
    QApplication::processEvents();
    inSight(QStringLiteral("sized again"));
}

// Where a form placed in pixels, `height` high, puts Help at the left of its foot and OK and
// Cancel at its right.
constexpr std::pair<const char*, int> kFootButtons[] = {{"Help", 8}, {"OK", 230}, {"Cancel", 315}};

QRect FootButtonPlace(int left, int height) {
    return QRect(left, height - 34, 75, 25);
}

// A dialog placed in pixels, 400 by 320, that the user may resize, as the Web Builder and the
// channel configuration are: a panel, Help at the left of its foot, OK and Cancel at the right.
void ResizableHandPlacedForm(QDialog& window) {
    window.resize(400, 320);
    (new QWidget(&window))->setGeometry(8, 8, 384, 270);
    for (const auto& [caption, left] : kFootButtons) {
        (new QPushButton(QString::fromLatin1(caption), &window))
            ->setGeometry(FootButtonPlace(left, 320));
    }
}

// The part of `widget` the user sees of `window` as it stands: cut by each widget it lies in.
QRect SeenPart(const QWidget& widget, const QWidget& window) {
    QRect seen(widget.mapTo(&window, QPoint()), widget.size());
    for (const QWidget* up = widget.parentWidget(); up && up != &window; up = up->parentWidget()) {
        seen &= QRect(up->mapTo(&window, QPoint()), up->size());
    }
    return seen & window.rect();
}

// Fitted to a room it does not fit (shorter, narrower, or both) or to one it fits, a form the
// user may resize keeps the buttons at its foot in sight at every size the window then takes:
// larger than the form each way, larger one way and smaller the other, as small as the window
// may be; and so when the form sizes itself again while the window is larger than it.
TEST(FitRoom, AResizableHandPlacedFormKeepsItsButtonsInSightAtEverySize) {
    const std::pair<const char*, QSize> rooms[] = {
        {"shorter and narrower room", {300, 200}},
        {"a room too narrow, tall enough", {300, 600}},
        {"a room too short, wide enough", {600, 200}},
        {"a room the form fits", {600, 500}},
    };
    // In the forms' pixels; none: as fitted.
    const std::pair<const char*, QSize> sizes[] = {
        {"as fitted", {}},
        {"larger than the form both ways", {700, 600}},
        {"wider than the form, shorter", {700, 250}},
        {"narrower than the form, taller", {320, 600}},
        {"the form's own size", {400, 320}},
        {"as small as it may be", {1, 1}},
    };
    for (const auto& [roomName, room] : rooms) {
        QDialog window;
        ResizableHandPlacedForm(window);
        window.show();
        QApplication::processEvents();
        FormScaling::FitRoom(window, Px(window, room));
        QApplication::processEvents();
        const bool fits = room.width() >= 400 && room.height() >= 320;
        ASSERT_EQ(FormScaling::ScrolledContents(window) == nullptr, fits) << roomName;
        const QList<QPushButton*> buttons = window.findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), std::size(kFootButtons));
        const auto inSight = [&](const std::string& step) {
            const std::string name = std::string(roomName) + ", " + step;
            for (const QPushButton* button : buttons) {
                EXPECT_TRUE(button->isVisible()) << name;
                EXPECT_EQ(SeenPart(*button, window),
                          QRect(button->mapTo(&window, QPoint()), button->size()))
                    << name << ": " << button->text().toStdString() << " in a window of "
                    << window.width() << "x" << window.height();
            }
            test::FitCheck fit;
            fit.Check(window, QString::fromStdString(name));
            EXPECT_TRUE(fit.Findings().empty()) << name << "\n" << fit.Report();
        };
        // As the user drags its corner: the dialog, placed over the screen's middle, goes to
        // the screen's corner first, so that its frame stays on the screen.
        const auto sizeTo = [&window](QSize size) {
            window.move(0, 0);
            window.resize(size);
        };
        for (const auto& [step, size] : sizes) {
            if (!size.isEmpty()) {
                sizeTo(Px(window, size).expandedTo(window.minimumSize()));
            }
            QApplication::processEvents();
            inSight(step);
        }

        // Larger than the form, the window is sized again by its form, taller, its buttons
        // placed anew at its foot.
        sizeTo(Px(window, QSize(700, 600)));
        QApplication::processEvents();
        FormScaling::Resize(window, QSize(400, 420));
        for (QPushButton* button : buttons) {
            for (const auto& [caption, left] : kFootButtons) {
                if (button->text() == QLatin1String(caption)) {
                    button->setGeometry(
                        FormScaling::ForWidget(*button, FootButtonPlace(left, 420)));
                }
            }
        }
        FormScaling::FitRoom(window, Px(window, room));
        QApplication::processEvents();
        inSight("sized again by its form");
        sizeTo(Px(window, QSize(700, 700)));
        QApplication::processEvents();
        inSight("sized again, then larger");
    }
}

// Contents that scroll keep the room their layout needs as what they show grows (a status
// that fills in once the window is shown): their end stays within reach.
TEST(FitRoom, ScrolledContentsGrowWithWhatTheyShow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new QWidget(&window);
    panel->setMinimumSize(240, 400);
    layout->addWidget(panel);
    auto* status = new QLabel(&window);
    layout->addWidget(status);
    window.show();
    QApplication::processEvents();
    FormScaling::FitRoom(window, Px(window, QSize(400, 300)));
    QApplication::processEvents();
    ASSERT_TRUE(FormScaling::ScrolledContents(window));

    status->setText(QStringLiteral("Page 1 of 10\nLoaded\nReady"));
    QApplication::processEvents();
    QWidget& contents = *FormScaling::ScrolledContents(window);
    EXPECT_TRUE(contents.rect().contains(status->geometry()));
    test::FitCheck fit;
    fit.Check(window, QStringLiteral("status filled in"));
    EXPECT_TRUE(fit.Findings().empty()) << fit.Report();
}

// A property dialog taller than its screen, opened from a window: fitted once as it shows, its
// contents keep the size its form base fixed, OK and Cancel stay in sight below them.
TEST(FitRoom, APropertyDialogTallerThanItsScreenKeepsItsSizeInItsContents) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    const int screen = owner.screen()->availableGeometry().height();
    shell::TfrmQVXForm dialog(shell::TUserInterface(), &owner);
    auto* layout = new QVBoxLayout(&dialog);
    auto* page = new QWidget(&dialog);
    page->setMinimumSize(300, screen + 100);
    layout->addWidget(page);
    auto* row = new QHBoxLayout;
    OkCancel(dialog, *row);
    layout->addLayout(row);
    dialog.show();
    QApplication::processEvents();

    ASSERT_TRUE(FormScaling::ScrolledContents(dialog));
    EXPECT_LE(dialog.frameGeometry().height(), screen);
    EXPECT_EQ(page->height(), page->minimumHeight());
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        EXPECT_TRUE(dialog.rect().contains(QRect(button->mapTo(&dialog, QPoint()), button->size())))
            << button->text().toStdString();
    }
    test::FitCheck fit;
    fit.Check(dialog, QStringLiteral("property dialog taller than its screen"));
    EXPECT_TRUE(fit.Findings().empty()) << fit.Report();
}

// Hidden widgets stay hidden in the scrolling area, the others are shown in it.
TEST(FitRoom, KeepsWhatWasShownAndWhatWasHidden) {
    QWidget window;
    PlacedForm(window);
    window.show();
    QApplication::processEvents();
    const QList<QSlider*> sliders = window.findChildren<QSlider*>();
    ASSERT_EQ(sliders.size(), 2);
    FormScaling::FitRoom(window, Px(window, QSize(200, 100)));
    QApplication::processEvents();
    ASSERT_TRUE(window.findChild<QScrollArea*>());
    EXPECT_TRUE(sliders[0]->isVisible());
    EXPECT_FALSE(sliders[1]->isVisible());
    EXPECT_EQ(sliders[0]->size(), Px(window, QSize(96, 24)));
}

// Shown on a screen too small for it, a form scrolls rather than cuts: its window fits the
// screen and every control can be reached.
TEST(FitRoom, AWindowLargerThanItsScreenScrollsAsItIsShown) {
    QWidget window;
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    window.setFixedSize(screen + QSize(200, 200));
    PlacedSlider(window, QRect(window.width() - 120, window.height() - 40, 96, 24));
    window.show();
    QApplication::processEvents();
    ASSERT_TRUE(window.findChild<QScrollArea*>());
    EXPECT_LE(window.width(), screen.width());
    EXPECT_LE(window.height(), screen.height());
    test::FitCheck fit;
    fit.Check(window, QStringLiteral("window larger than its screen"));
    EXPECT_TRUE(fit.Findings().empty()) << fit.Report();
}

// A main window whose form needs more than its screen has (drawn for a larger screen, or at a
// larger font): its form scrolls in the room its menus, tool bar and status bar leave it, the
// row of buttons at the form's foot below it; all of these in sight, the window within its
// screen. Made smaller than the screen again, the form shows whole, nothing scrolling.
TEST(FitRoom, AMainWindowLargerThanItsScreenScrollsItsFormNotItsCommands) {
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.addToolBar(QStringLiteral("Tools"))->addAction(QStringLiteral("New"));
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Ready")));
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* form = new QWidget(central);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    form->setMinimumSize(screen + QSize(200, 200));
    layout->addWidget(form);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* apply = new QPushButton(QStringLiteral("Apply"), central);
    row->addWidget(apply);
    layout->addLayout(row);
    window.setCentralWidget(central);
    FormScaling::PlaceWithinScreen(window);
    window.show();
    QApplication::processEvents();
    const auto* area = central->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->widget()->isAncestorOf(form));
    for (const QWidget* shown : std::initializer_list<const QWidget*>{
             window.menuBar(), window.findChild<QToolBar*>(), apply, window.statusBar()}) {
        const QRect place(shown->mapTo(&window, QPoint()), shown->size());
        EXPECT_TRUE(shown->isVisible() && window.rect().contains(place))
            << shown->metaObject()->className();
        EXPECT_FALSE(area->isAncestorOf(shown)) << shown->metaObject()->className();
    }
    test::FitCheck fit;
    fit.Check(window, QStringLiteral("main window larger than its screen"));
    EXPECT_TRUE(fit.Findings().empty()) << fit.Report();

    form->setMinimumSize(Px(window, QSize(400, 300)));
    FormScaling::PlaceWithinScreen(window);
    QApplication::processEvents();
    window.resize(window.minimumSize());
    QApplication::processEvents();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible() ||
                 area->verticalScrollBar()->isVisible());
    EXPECT_EQ(form->size(), form->minimumSize());
}

// A window that sizes itself again once shown (a layout it switches, pages it arranges) stays
// within its screen as its first show kept it: grown past the screen its contents scroll, in
// one scrolling area however often; smaller again it takes that size whole. Sizes in the forms'
// pixels, set fixed (as the debug console sets its layouts) or through FormScaling::Resize (as
// the channel configuration arranges its pages).
TEST(FitRoom, AWindowSizedAgainStaysWithinItsScreen) {
    const QSize larger(2000, 1250);  // past a screen of 1600 by 1000 at either font
    const QSize sizes[] = {larger, {320, 200}, larger, {400, 240}};
    for (const bool fixed : {true, false}) {
        QWidget window;
        PlacedForm(window);
        window.show();
        QApplication::processEvents();
        // The room its screen has for it, its frame left out.
        const QSize screen = window.screen()->availableGeometry().size() -
                             (window.frameGeometry().size() - window.size());
        for (const QSize& size : sizes) {
            const QSize design = FormScaling::ForWidget(window, size);
            if (fixed) {
                window.setFixedSize(design);
            } else {
                FormScaling::Resize(window, size);
            }
            FormScaling::KeepWithinScreen(window);
            QApplication::processEvents();
            const std::string name = (fixed ? "fixed " : "resized ") + std::to_string(size.width());
            EXPECT_EQ(window.size(), design.boundedTo(screen)) << name;
            EXPECT_LE(window.findChildren<QScrollArea*>().size(), 1) << name;
            test::FitCheck fit;
            fit.Check(window, QString::fromStdString(name));
            EXPECT_TRUE(fit.Findings().empty()) << name << "\n" << fit.Report();
        }
    }
}

}  // namespace
