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
#include <optional>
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

    static Placed SpinBox(QWidget& page) {
        auto* spin = new QSpinBox(&page);
        spin->setValue(50);
        return Placed{spin, [spin] { return double(spin->value()); }};
    }

    // The gain slider as the processing pages have it.
    Placed MinMaxSlider(QWidget& page) {
        auto* slider = new TvnMinMaxSlider(m_timers, &page);
        slider->Model().SetShowMinMax(false);
        slider->SetPositionMin(-60);
        slider->SetPositionMax(12);
        slider->SetKeySteps(1, 10, 1);
        slider->setFixedSize(75, 200);
        return Placed{slider, [slider] { return slider->Position(); }};
    }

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
        {"spin box", SpinBox},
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
        {"min-max slider", [this](QWidget& page) { return MinMaxSlider(page); }},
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
        // The user comes onto it: the scrolling left it under a still pointer.
        test::MovePointer(m_window.mapToGlobal(QPointF(0, 0)));
        test::MovePointer(placed.control->mapToGlobal(QPointF(placed.control->rect().center())));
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

// A value control that the page's scrolling brings under a still pointer takes no notch however
// the user goes on turning: quickly, as a touchpad's scrolling, slowly, after a pause, with the
// hand drifting on the mouse, with Shift tapped or Ctrl or Shift held; the page goes on
// scrolling. Once the user moves the pointer onto the control or clicks it, one notch steps it
// once and the page holds still.
TEST_F(ValueWheelTest, AControlScrolledUnderAStillPointer_TakesNoNotchUntilTheUserComesOntoIt) {
    const int down = -QWheelEvent::DefaultDeltasPerStep;

    const struct {
        const char* name;
        std::function<Placed(QWidget& page)> make;
    } controls[] = {
        {"spin box", SpinBox},
        {"min-max slider", [this](QWidget& page) { return MinMaxSlider(page); }},
    };

    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        const Placed placed = c.make(*m_page);
        Show(*placed.control);
        // Small steps, so that one notch brings the control under the pointer.
        m_area->verticalScrollBar()->setSingleStep(5);
        m_area->verticalScrollBar()->setValue(0);
        placed.control->move(10, 150);
        placed.control->setFocus();
        // Over the page just above the control, where one notch brings the control.
        const QPointF pointer = m_page->mapToGlobal(QPointF(60, 145));
        const auto underPointer = [&] {
            const QWidget* under = m_window.childAt(m_window.mapFromGlobal(pointer).toPoint());
            return under && (under == placed.control || placed.control->isAncestorOf(under));
        };
        ASSERT_FALSE(underPointer());
        const double before = placed.value();

        for (const auto& way : test::WaysOfGoingOn()) {
            SCOPED_TRACE(way.name);
            m_area->verticalScrollBar()->setValue(0);
            test::MovePointer(pointer);
            int first = 0;
            test::TurnAsAUserDoes(m_window, pointer, way, [&] {
                ASSERT_TRUE(underPointer()) << "the first notch brings the control there";
                first = Scrolled();
            });
            EXPECT_EQ(placed.value(), before);
            EXPECT_GT(Scrolled(), first) << "the page goes on scrolling";
        }

        // How the user comes onto the control, with the page where its scrolling left it.
        const struct {
            const char* name;
            std::function<QPointF()> comeOnto;
        } comings[] = {
            {"the pointer moved off and back",
             [&] {
                 test::MovePointer(pointer + QPointF(0, -40));
                 test::MovePointer(pointer);
                 return pointer;
             }},
            {"the pointer moved along it",
             [&] {
                 test::MovePointer(pointer + QPointF(12, 0));
                 return pointer + QPointF(12, 0);
             }},
            {"a click on it",
             [&] {
                 QWidget* under = m_window.childAt(m_window.mapFromGlobal(pointer).toPoint());
                 QTest::mouseClick(
                     under, Qt::LeftButton, {}, under->mapFromGlobal(pointer).toPoint());
                 return pointer;
             }},
        };

        std::optional<double> oneStep;
        for (const auto& coming : comings) {
            SCOPED_TRACE(coming.name);
            m_area->verticalScrollBar()->setValue(0);
            test::MovePointer(pointer);
            test::TurnWheelAt(m_window, pointer, down);
            ASSERT_TRUE(underPointer());
            const int scrolled = Scrolled();
            const QPointF at = coming.comeOnto();
            const double came = placed.value();
            test::TurnWheelAt(m_window, at, down);
            EXPECT_NE(placed.value(), came) << "one notch steps the control";
            if (!oneStep) {
                oneStep = placed.value() - came;
            }
            EXPECT_EQ(placed.value() - came, *oneStep) << "once";
            EXPECT_EQ(Scrolled(), scrolled) << "the page holds still";
        }
        delete placed.control;
    }
}

// Within a turn the hand's drift hands the wheel to nothing else: a turn that began by stepping
// the chosen part keeps stepping it when the pointer slips off the part, and with the part's own
// wheel, a wheel with Shift, Ctrl or Alt held is the page's.
TEST_F(ValueWheelTest, ATurnThatStepsAPart_KeepsItWhenThePointerSlipsOff) {
    auto* parts = new TwoParts(*m_page);
    Show(*parts);
    parts->setGeometry(10, 60, 200, 40);
    parts->setFocus();
    // The chosen part's last column.
    const QPointF edge = parts->mapToGlobal(QPointF(parts->width() / 2 - 1, 5));
    test::TurnWheelAt(m_window, edge, -QWheelEvent::DefaultDeltasPerStep);
    test::TurnWheelAt(
        m_window, edge + QPointF(2, 0), -QWheelEvent::DefaultDeltasPerStep, test::Notch::Quickly);
    EXPECT_EQ(parts->taken, 2);
    EXPECT_EQ(Scrolled(), 0);

    for (const Qt::KeyboardModifier held :
         {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        SCOPED_TRACE(held);
        parts->taken = 0;
        m_area->verticalScrollBar()->setValue(0);
        test::TurnWheelAt(
            m_window, edge, -QWheelEvent::DefaultDeltasPerStep, test::Notch::AfterARest.With(held));
        EXPECT_EQ(parts->taken, 0);
    }
    delete parts;
}

}  // namespace
}  // namespace controls
