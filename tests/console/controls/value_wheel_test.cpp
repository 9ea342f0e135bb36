// The wheel over a scrolled page: a control that changes a value takes it only with the focus
// the user gave it; otherwise the page scrolls. Delivered as the window system delivers a wheel.

#include "console/shell/controls/value_wheel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDial>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <vector>

#include "console/shell/controls/min_max_slider.h"
#include "console/shell/controls/spin_edit.h"
#include "tests/console/support/console_fixture.h"
#include "tests/console/support/wheel_notch.h"

namespace controls {
namespace {

// A control on the page and how to read its value.
struct Placed {
    QWidget* control;
    std::function<double()> value;
};

// A page as a dialog's on a small screen: far taller than the scroll area that shows it, with
// a line edit to hold the focus above the control under test.
class ValueWheelTest : public test::ConsoleFixture {
  protected:
    ValueWheelTest() {
        m_window.resize(300, 200);
        m_area->setGeometry(0, 0, 300, 200);
        m_page->setFixedSize(260, 1000);
        m_elsewhere->setGeometry(10, 10, 150, 24);
    }

    // Shows the page with `control` in sight under the line edit, the focus on the line edit.
    void Show(QWidget& control) {
        control.setGeometry(10, 60, 150, control.sizeHint().height());
        control.show();
        m_area->setWidget(m_page);
        m_window.show();
        m_elsewhere->setFocus();
    }

    int Scrolled() const { return m_area->verticalScrollBar()->value(); }

    // One notch towards the user over the middle of `control`, delivered where the window
    // system delivers it: to the part of the control under the pointer.
    static void WheelOver(QWidget& control) {
        const QPoint middle = control.rect().center();
        QWidget* under = control.childAt(middle);
        QWidget& target = under ? *under : control;
        test::TurnWheelDown(target, target.mapFrom(&control, middle));
    }

    QWidget m_window;
    QScrollArea* m_area = new QScrollArea(&m_window);
    QWidget* m_page = new QWidget;
    QLineEdit* m_elsewhere = new QLineEdit(m_page);
};

TEST_F(ValueWheelTest, ValueControls_TakeTheWheelOnlyWithTheFocus) {
    const struct {
        const char* name;
        std::function<Placed(QWidget& page)> make;
        // The spin edit steps by its buttons and keys only: the wheel is never its own.
        bool stepsWithFocus = true;
    } cases[] = {
        {"combo box",
         [](QWidget& page) {
             auto* box = new QComboBox(&page);
             box->addItems({QStringLiteral("US"), QStringLiteral("BRAZIL"), QStringLiteral("UK")});
             return Placed{box, [box] { return double(box->currentIndex()); }};
         }},
        {"editable combo box",
         [](QWidget& page) {
             auto* box = new QComboBox(&page);
             box->setEditable(true);
             box->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
             return Placed{box, [box] { return double(box->currentIndex()); }};
         }},
        {"spin box",
         [](QWidget& page) {
             auto* spin = new QSpinBox(&page);
             spin->setValue(50);
             return Placed{spin, [spin] { return double(spin->value()); }};
         }},
        {"slider",
         [](QWidget& page) {
             auto* slider = new QSlider(Qt::Horizontal, &page);
             slider->setValue(50);
             return Placed{slider, [slider] { return double(slider->value()); }};
         }},
        {"dial",
         [](QWidget& page) {
             auto* dial = new QDial(&page);
             dial->setValue(50);
             return Placed{dial, [dial] { return double(dial->value()); }};
         }},
        {"min-max slider",
         [this](QWidget& page) {
             auto* slider = new TvnMinMaxSlider(m_timers, &page);
             slider->Model().SetShowMinMax(false);
             slider->SetPositionMin(-60);
             slider->SetPositionMax(12);
             slider->SetKeySteps(1, 10, 1);
             slider->setFixedSize(75, 200);
             return Placed{slider, [slider] { return slider->Position(); }};
         }},
        {"spin edit",
         [this](QWidget& page) {
             auto* edit = new TvnSpinEdit(m_prompter, m_timers, &page);
             edit->Configure(1, 1, -65, 20, 0);
             return Placed{edit, [edit] { return edit->Value(); }};
         },
         false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Placed placed = c.make(*m_page);
        Show(*placed.control);
        const double before = placed.value();

        WheelOver(*placed.control);
        EXPECT_EQ(placed.value(), before);
        EXPECT_GT(Scrolled(), 0) << "the page scrolls";
        EXPECT_EQ(m_window.focusWidget(), m_elsewhere) << "the wheel gives no focus";

        m_area->verticalScrollBar()->setValue(0);
        placed.control->setFocus();
        WheelOver(*placed.control);
        if (c.stepsWithFocus) {
            EXPECT_NE(placed.value(), before) << "focused, it takes the wheel";
            EXPECT_EQ(Scrolled(), 0);
        } else {
            EXPECT_EQ(placed.value(), before);
            EXPECT_GT(Scrolled(), 0);
        }
        delete placed.control;
        m_area->verticalScrollBar()->setValue(0);
    }
}

// A picture of several parts, of which only its left half is the part the user chose: it
// counts the notches it takes.
class TwoParts : public QWidget, public WheelParts {
  public:
    explicit TwoParts(QWidget& page) : QWidget(&page) {
        setFocusPolicy(Qt::StrongFocus);
        TakeWheelOnlyWithFocus(*this);
    }

    bool OwnsWheelAt(QPointF position) const override { return position.x() < width() / 2; }

    int taken = 0;

  protected:
    void wheelEvent(QWheelEvent* event) override {
        ++taken;
        event->accept();
    }
};

// A control of several parts takes the wheel only over its chosen part, and only with the
// focus; over its other parts the page scrolls as it does without the focus.
TEST_F(ValueWheelTest, PartedControls_TakeTheWheelOnlyOverTheChosenPart) {
    const struct {
        const char* name;
        bool focused;
        bool overChosen;
        bool takes;
    } cases[] = {
        {"focused, over the chosen part", true, true, true},
        {"focused, over another part", true, false, false},
        {"without the focus, over the chosen part", false, true, false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parts = new TwoParts(*m_page);
        parts->setGeometry(10, 60, 200, 40);
        Show(*parts);
        if (c.focused) {
            parts->setFocus();
        }
        test::TurnWheelDown(*parts, QPointF(c.overChosen ? 20 : 180, 20));
        EXPECT_EQ(parts->taken, c.takes ? 1 : 0);
        EXPECT_EQ(Scrolled() > 0, !c.takes)
            << "the page scrolls where the control does not take it";
        delete parts;
        m_area->verticalScrollBar()->setValue(0);
    }
}

// A list or a text under the pointer scrolls itself, focused or not; the page holds still.
TEST_F(ValueWheelTest, ListsAndTexts_KeepTheirWheel) {
    const std::function<QAbstractScrollArea*(QWidget & page)> makers[] = {
        [](QWidget& page) {
            auto* list = new QListWidget(&page);
            for (int row = 0; row < 100; ++row) {
                list->addItem(QStringLiteral("Row %1").arg(row));
            }
            return list;
        },
        [](QWidget& page) {
            auto* text = new QPlainTextEdit(&page);
            text->setPlainText(QStringLiteral("line\n").repeated(100));
            return text;
        },
    };
    for (const auto& make : makers) {
        QAbstractScrollArea* own = make(*m_page);
        SCOPED_TRACE(own->metaObject()->className());
        own->setFixedHeight(100);
        Show(*own);
        WheelOver(*own->viewport());
        EXPECT_GT(own->verticalScrollBar()->value(), 0);
        EXPECT_EQ(Scrolled(), 0);
        delete own;
    }
}

// A turn of the wheel belongs to what it began over: a turn that began by scrolling the page
// goes on scrolling it when it brings a focused spin box under the still pointer, as a wheel's
// quick notches and as a touchpad's scrolling; a turn that begins over the spin box, after a
// rest, a click or a move of the pointer, steps it.
TEST_F(ValueWheelTest, AControlScrolledUnderAStillPointerLeavesTheTurnToThePage) {
    auto* spin = new QSpinBox(m_page);
    spin->setValue(50);
    Show(*spin);
    spin->move(10, 150);
    spin->setFocus();
    const int down = -QWheelEvent::DefaultDeltasPerStep;
    test::TurnWheelAt(m_window, m_page->mapToGlobal(QPointF(200, 100)), down);
    const int notch = Scrolled();
    ASSERT_GT(notch, 0);
    m_area->verticalScrollBar()->setValue(0);
    // Where one notch brings the spin box.
    const QPointF pointer =
        m_page->mapToGlobal(QPointF(spin->geometry().center()) - QPointF(0, notch));
    const auto spinUnderPointer = [&] {
        const QWidget* under = m_window.childAt(m_window.mapFromGlobal(pointer).toPoint());
        return under && (under == spin || spin->isAncestorOf(under));
    };

    struct Step {
        Qt::ScrollPhase phase;
        int delta;
    };

    const struct {
        const char* name;
        std::vector<Step> steps;
    } turns[] = {
        {"a wheel's quick notches",
         {{Qt::NoScrollPhase, down}, {Qt::NoScrollPhase, down}, {Qt::NoScrollPhase, down}}},
        {"a touchpad's scrolling",
         {{Qt::ScrollBegin, 0},
          {Qt::ScrollUpdate, down},
          {Qt::ScrollUpdate, down},
          {Qt::ScrollUpdate, down},
          {Qt::ScrollEnd, 0}}},
    };

    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.name);
        m_area->verticalScrollBar()->setValue(0);
        bool broughtUnder = false;
        test::Notch when = test::Notch::AfterARest;
        for (const Step& step : turn.steps) {
            test::TurnWheelAt(m_window, pointer, step.delta, when, step.phase);
            when = test::Notch::Quickly;
            broughtUnder = broughtUnder || spinUnderPointer();
        }
        EXPECT_TRUE(broughtUnder) << "the turn brings the spin box under the pointer";
        EXPECT_EQ(spin->value(), 50);
        EXPECT_GT(Scrolled(), notch) << "the page goes on scrolling";

        m_area->verticalScrollBar()->setValue(notch);
        ASSERT_TRUE(spinUnderPointer());
        test::TurnWheelAt(m_window, pointer, down);
        EXPECT_EQ(spin->value(), 49) << "after a rest, a notch over the spin box steps it";
        EXPECT_EQ(Scrolled(), notch);
        spin->setValue(50);
    }

    // What ends a turn at once, and where the next notch comes.
    const struct {
        const char* name;
        std::function<QPointF()> end;
    } enders[] = {
        {"a click on the spin box",
         [&] {
             QWidget* edit = m_window.childAt(m_window.mapFromGlobal(pointer).toPoint());
             QTest::mouseClick(edit, Qt::LeftButton, {}, edit->mapFromGlobal(pointer).toPoint());
             return pointer;
         }},
        {"the pointer moved", [&] { return pointer + QPointF(0, 3); }},
    };

    for (const auto& ender : enders) {
        SCOPED_TRACE(ender.name);
        m_area->verticalScrollBar()->setValue(0);
        test::TurnWheelAt(m_window, pointer, down);
        ASSERT_TRUE(spinUnderPointer());
        test::TurnWheelAt(m_window, ender.end(), down, test::Notch::Quickly);
        EXPECT_EQ(spin->value(), 49) << "the next notch begins a turn over the spin box";
        EXPECT_EQ(Scrolled(), notch);
        spin->setValue(50);
    }
}

}  // namespace
}  // namespace controls
