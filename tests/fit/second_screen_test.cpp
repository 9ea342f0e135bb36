// The console and Pannora on several screens: the main window opens again on the screen it was
// closed on (on the primary where that screen is gone), a dialog is fitted to the screen of the
// window it is opened from, and a window moved to another screen takes that screen's least size.
// Run on a primary of 800 by 600 with a screen of 1600 by 1000 on its right and one of 1024 by
// 768 on its left, at negative coordinates. The windows moved across the edge between two
// screens (ScreenEdgeTest) run on a primary of 1600 by 1000 with one of 800 by 600 on its right
// and one of 1024 by 768 on the right of that, all at positive coordinates (the offscreen
// platform moves a window placed at a negative one by its frame's width).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdint>
#include <deque>
#include <string>

#include "console/shell/controls/form_scaling.h"
#include "console/shell/form_bases.h"
#include "console/shell/global_texts.h"
#include "console/shell/main_window.h"
#include "keypad/controller_form.h"
#include "platform/com/object.h"
#include "platform/registry/registry.h"
#include "serial/controller_packet.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/keypad/keypad_fixture.h"
#include "tests/support/fit_check.h"

namespace {

constexpr int kWindowStateMaximised = 2;

const char* const kPrimary = "screen1";
const char* const kRight = "screen2";
const char* const kLeft = "screen3";

QScreen* Screen(const char* name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name)) {
            return screen;
        }
    }
    return nullptr;
}

class SecondScreenTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 3) << "run on three screens";
        ASSERT_EQ(QGuiApplication::primaryScreen()->name(), QLatin1String(kPrimary));
    }

    void TearDown() override { m_host.Close(); }

    // The placement the main window was closed with.
    static void StorePlacement(const QRect& place, int state) {
        const platform::registry::Key key =
            platform::registry::Registry()
                .CreateKey(platform::registry::Hive::CurrentUser, shell::kConsoleKey)
                .Value();
        const auto store = [&key](const char* name, int value) {
            key.SetNumber(name, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
        };
        store("MainApp.Left", place.left());
        store("MainApp.Top", place.top());
        store("MainApp.Width", place.width());
        store("MainApp.Height", place.height());
        store("MainApp.WindowState", state);
    }

    shell::TfrmMain& OpenShown() {
        shell::TfrmMain& window = m_host.Open();
        window.show();
        QApplication::processEvents();
        return window;
    }

    test::MainWindowHost m_host{m_context};
};

TEST_F(SecondScreenTest, TheMainWindowOpensOnTheScreenItWasClosedOn) {
    struct Case {
        const char* name;
        QRect stored;
        int state;
        const char* screen;
        bool keepsItsPlace;  // else moved the least that keeps it on that screen
    };

    const Case cases[] = {
        {"on the screen on the right", {1000, 100, 1024, 734}, 0, kRight, true},
        {"on the screen on the left", {-1000, 20, 900, 700}, 0, kLeft, true},
        {"mostly on the screen on the right", {700, 40, 900, 600}, 0, kRight, false},
        {"reaching past the right screen's corner", {2000, 500, 1024, 734}, 0, kRight, false},
        {"on a screen that is gone", {5000, 100, 700, 500}, 0, kPrimary, false},
        {"maximised on the screen on the left",
         {-1000, 20, 900, 700},
         kWindowStateMaximised,
         kLeft,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorePlacement(c.stored, c.state);
        shell::TfrmMain& window = OpenShown();
        ASSERT_TRUE(window.screen());
        EXPECT_EQ(window.screen()->name().toStdString(), std::string(c.screen));
        EXPECT_EQ(window.isMaximized(), c.state == kWindowStateMaximised);
        if (window.isMaximized()) {
            continue;
        }
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(window.screen()->availableGeometry().contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (c.keepsItsPlace) {
            // The place stored is its frame's, the size its client area's.
            EXPECT_EQ(QRect(window.pos(), window.size()), c.stored);
        }
    }
}

// A dialog of the form base, its contents 700 pixels tall over a row of OK and Cancel: taller
// than the primary has room for, not the other screens.
class TallDialog : public shell::TfrmQVXForm {
  public:
    explicit TallDialog(QWidget* owner) : TfrmQVXForm(shell::TUserInterface(), owner) {
        auto* layout = new QVBoxLayout(this);
        auto* contents = new QWidget(this);
        contents->setMinimumSize(400, 700);
        layout->addWidget(contents);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        m_ok = new QPushButton(QStringLiteral("OK"), this);
        buttons->addWidget(m_ok);
        buttons->addWidget(new QPushButton(QStringLiteral("Cancel"), this));
        layout->addLayout(buttons);
    }

    QPushButton& Ok() const { return *m_ok; }

  private:
    QPushButton* m_ok = nullptr;
};

TEST_F(SecondScreenTest, ADialogIsFittedToTheScreenOfTheWindowItIsOpenedFrom) {
    struct Case {
        const char* screen;
        bool scrolls;
    };

    const Case cases[] = {{kRight, false}, {kLeft, false}, {kPrimary, true}};
    shell::TfrmMain& window = OpenShown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const QRect owner = Screen(c.screen)->availableGeometry();
        window.setGeometry(QRect(owner.topLeft() + QPoint(20, 40), QSize(700, 500)));
        QApplication::processEvents();
        ASSERT_EQ(window.screen()->name().toStdString(), std::string(c.screen));

        TallDialog dialog(&window);
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.screen()->name().toStdString(), std::string(c.screen));
        EXPECT_EQ(controls::FormScaling::ScrolledContents(dialog) != nullptr, c.scrolls);
        EXPECT_TRUE(owner.contains(dialog.frameGeometry()));
        EXPECT_TRUE(
            dialog.rect().contains(QRect(dialog.Ok().mapTo(&dialog, QPoint()), dialog.Ok().size())))
            << "OK in sight";
        test::FitCheck fit;
        fit.Check(dialog, QString::fromLatin1(c.screen));
        EXPECT_TRUE(fit.Findings().empty()) << fit.Report();
    }
}

// A dialog placed in pixels, 900 by 650 with a field across its top and OK at its foot: whole
// on the screens on the right and the left, larger than the primary.
class PlacedDialog : public QDialog {
  public:
    explicit PlacedDialog(QWidget* owner) : QDialog(owner) {
        resize(900, 650);
        (new QLineEdit(this))->setGeometry(8, 8, 884, 24);
        m_ok = new QPushButton(QStringLiteral("OK"), this);
        m_ok->setGeometry(817, 617, 75, 25);
    }

    QPushButton& Ok() const { return *m_ok; }

  private:
    QPushButton* m_ok = nullptr;
};

// The room `screen` has for a window's client area, its frame as it stands left out.
QSize RoomFor(const QWidget& window, const char* screen) {
    return Screen(screen)->availableGeometry().size() -
           (window.frameGeometry().size() - window.size());
}

bool Fits(QSize size, QSize room) {
    return size.width() <= room.width() && size.height() <= room.height();
}

// Moved from screen to screen, a dialog placed in pixels takes the least size of the screen it
// is on: its form's size where that screen has the room, else what fits it, its contents
// scrolling and OK in sight.
TEST_F(SecondScreenTest, ADialogPlacedInPixelsTakesTheLeastSizeOfEachScreenItIsMovedTo) {
    struct Step {
        const char* screen;
        bool whole;  // the screen has the room for its form
    };

    const Step steps[] = {{kRight, true}, {kPrimary, false}, {kLeft, true}, {kRight, true}};
    shell::TfrmMain& window = OpenShown();
    const QRect right = Screen(kRight)->availableGeometry();
    window.setGeometry(QRect(right.topLeft() + QPoint(20, 40), QSize(700, 500)));
    QApplication::processEvents();
    PlacedDialog dialog(&window);
    dialog.show();
    QApplication::processEvents();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.screen);
        const QRect to = Screen(step.screen)->availableGeometry();
        dialog.setGeometry(QRect(to.topLeft() + QPoint(10, 30), dialog.size()));
        // The screen's change, then the sizes it gave.
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_EQ(dialog.screen()->name().toStdString(), std::string(step.screen));
        const QSize room = RoomFor(dialog, step.screen);
        EXPECT_TRUE(Fits(dialog.minimumSize(), room))
            << dialog.minimumWidth() << "x" << dialog.minimumHeight();
        EXPECT_TRUE(Fits(dialog.size(), room)) << dialog.width() << "x" << dialog.height();
        if (step.whole) {
            EXPECT_EQ(dialog.minimumSize(), QSize(900, 650)) << "no smaller than its form";
        }
        EXPECT_TRUE(
            dialog.rect().contains(QRect(dialog.Ok().mapTo(&dialog, QPoint()), dialog.Ok().size())))
            << "OK in sight";
    }
}

// Pannora's window over a blank keypad image.
class SecondScreenPannoraTest : public test::KeypadFixture {
  protected:
    com::ComPtr<serial::QVXControllerPacket> m_packet = com::Make<serial::QVXControllerPacket>();
    keypad::TfrmQVXController m_form{FormDeps(m_packet)};
};

// Moved from a large screen to a small one and back, Pannora's window takes the least size of
// the screen it is on: on the small one its form scrolls, the window within the screen's room;
// on the large one it shows its form whole again, nothing scrolling.
TEST_F(SecondScreenPannoraTest, TheWindowTakesTheLeastSizeOfEachScreenItIsMovedTo) {
    struct Step {
        const char* screen;
        bool scrolls;
    };

    const Step steps[] = {{kRight, false}, {kPrimary, true}, {kRight, false}};
    m_form.setGeometry(
        QRect(Screen(kRight)->availableGeometry().topLeft() + QPoint(20, 40), QSize(700, 500)));
    m_form.show();
    QApplication::processEvents();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.screen);
        const QRect to = Screen(step.screen)->availableGeometry();
        m_form.setGeometry(QRect(to.topLeft() + QPoint(10, 30), m_form.size()));
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_EQ(m_form.screen()->name().toStdString(), std::string(step.screen));
        const QSize room = RoomFor(m_form, step.screen);
        EXPECT_TRUE(Fits(m_form.minimumSize(), room))
            << m_form.minimumWidth() << "x" << m_form.minimumHeight();
        EXPECT_TRUE(Fits(m_form.size(), room)) << m_form.width() << "x" << m_form.height();
        const auto* area =
            m_form.centralWidget()->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        const bool scrolls = area && (area->horizontalScrollBar()->isVisible() ||
                                      area->verticalScrollBar()->isVisible());
        EXPECT_EQ(scrolls, step.scrolls);
    }
}

// The X11 window system as it places a window: each place or size the window is given puts it
// on the screen that holds its centre, which the window system says after the event loop has
// run, one change a round, in the order they were made.
class WindowSystem : public QObject {
  public:
    explicit WindowSystem(QWidget& window) : m_window(window) { window.installEventFilter(this); }

    // Runs the event loop a bounded number of rounds, after each saying which screen a change
    // put the window on.
    void Settle() {
        constexpr int kRounds = 20;
        for (int round = 0; round < kRounds; ++round) {
            QApplication::processEvents();
            if (!m_screens.empty()) {
                QScreen* screen = m_screens.front();
                m_screens.pop_front();
                if (screen != m_window.windowHandle()->screen()) {
                    m_window.windowHandle()->setScreen(screen);
                }
            }
        }
    }

    int Resizes() const { return m_resizes; }

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            m_resizes += event->type() == QEvent::Resize ? 1 : 0;
            if (QScreen* holding = QGuiApplication::screenAt(m_window.geometry().center())) {
                m_screens.push_back(holding);
            }
        }
        return false;
    }

  private:
    QWidget& m_window;
    std::deque<QScreen*> m_screens;
    int m_resizes = 0;
};

// Screens of different sizes side by side: the primary of 1600 by 1000, one of 800 by 600 on
// its right and one of 1024 by 768 on the right of that.
const char* const kLarge = "screen1";
const char* const kSmall = "screen2";
const char* const kLaptop = "screen3";

// Pannora's window, and a dialog placed in pixels opened from it, moved across the edge between
// two screens.
class ScreenEdgeTest : public SecondScreenPannoraTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 3) << "run on three screens";
        ASSERT_EQ(Screen(kSmall)->geometry(), QRect(1600, 0, 800, 600));
        m_form.show();
        QApplication::processEvents();
    }

    // Moved across the edge between two screens, its centre just inside one, `window` is fitted
    // to that screen once, and then rests wholly on it: its new size does not put it on the
    // other screen, to be fitted back there.
    static void ExpectFittedOnceAcrossTheEdge(QWidget& window) {
        struct Case {
            const char* name;
            const char* from;
            const char* to;
            int centre;         // the x its centre is dropped at
            bool reachesRight;  // it ends at the right edge of the screen it is dropped on
        };

        const Case cases[] = {
            {"centre just inside the smaller screen, the larger on its left",
             kLarge,
             kSmall,
             1610,
             false},
            {"centre just inside the larger screen, the smaller on its right",
             kSmall,
             kLarge,
             1590,
             false},
            {"centre just inside the smaller screen, the larger on its right",
             kLaptop,
             kSmall,
             2390,
             false},
            {"centre just inside the larger screen, the smaller on its left",
             kSmall,
             kLaptop,
             2410,
             false},
            {"over the smaller screen's right edge", kLarge, kSmall, 2300, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            {
                WindowSystem placing(window);
                window.move(Screen(c.from)->availableGeometry().topLeft() + QPoint(10, 30));
                placing.Settle();
                ASSERT_EQ(window.screen()->name().toStdString(), std::string(c.from));
            }
            WindowSystem dropping(window);
            window.move(c.centre - window.frameGeometry().width() / 2, 30);
            dropping.Settle();
            EXPECT_EQ(dropping.Resizes(), 1) << "fitted once, then at rest";
            EXPECT_EQ(window.screen()->name().toStdString(), std::string(c.to));
            const QRect frame = window.frameGeometry();
            const QRect room = Screen(c.to)->availableGeometry();
            EXPECT_TRUE(room.contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            if (c.reachesRight) {
                EXPECT_EQ(frame.right(), room.right()) << "at the screen's edge";
            }
            EXPECT_TRUE(Fits(window.size(), RoomFor(window, c.to)))
                << window.width() << "x" << window.height();
        }
    }
};

TEST_F(ScreenEdgeTest, PannorasWindowIsFittedOnceAndRestsWhollyOnAScreen) {
    ExpectFittedOnceAcrossTheEdge(m_form);
}

TEST_F(ScreenEdgeTest, ADialogPlacedInPixelsIsFittedOnceAndRestsWhollyOnAScreen) {
    PlacedDialog dialog(&m_form);
    dialog.show();
    QApplication::processEvents();
    ExpectFittedOnceAcrossTheEdge(dialog);
}

// The console's main window on the screens side by side.
class ConsoleScreenEdgeTest : public SecondScreenTest {
  protected:
    void SetUp() override {
        SecondScreenTest::SetUp();
        ASSERT_EQ(Screen(kSmall)->geometry(), QRect(1600, 0, 800, 600)) << "run beside the edge";
    }
};

// Opened where it was closed, partly off its screen, the main window is moved the least that
// keeps its whole frame on that screen: along the other edge it stays where it was. The window
// manager, as it frames the window, reports it at the desktop's origin for a moment.
TEST_F(ConsoleScreenEdgeTest, TheMainWindowOpensMovedTheLeastThatKeepsItOnItsScreen) {
    // Where the frame's edge goes on each axis: kept as stored, or against the screen's low or
    // high edge.
    enum class Edge { Kept, Low, High };

    struct Case {
        const char* name;
        QRect stored;
        const char* screen;
        Edge x;
        Edge y;
    };

    const Case cases[] = {
        {"past the smaller screen's foot", {1700, 300, 600, 500}, kSmall, Edge::Kept, Edge::High},
        {"past the laptop's right edge", {3000, 100, 600, 500}, kLaptop, Edge::High, Edge::Kept},
        {"above the larger screen", {100, -30, 800, 600}, kLarge, Edge::Kept, Edge::Low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorePlacement(c.stored, 0);
        shell::TfrmMain& window = m_host.Open();
        window.show();
        // The window manager frames it: the window system reports it at the origin for a moment.
        window.setGeometry(QRect(QPoint(0, 0), window.size()));
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_EQ(window.screen()->name().toStdString(), std::string(c.screen));
        const QRect frame = window.frameGeometry();
        const QRect room = Screen(c.screen)->availableGeometry();
        const auto edge = [](Edge edge, int stored, int low, int high, int extent) {
            return edge == Edge::Kept ? stored : edge == Edge::Low ? low : high + 1 - extent;
        };
        const QPoint expected(edge(c.x, c.stored.x(), room.left(), room.right(), frame.width()),
                              edge(c.y, c.stored.y(), room.top(), room.bottom(), frame.height()));
        EXPECT_EQ(frame.topLeft(), expected)
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
}

// Made smaller to fit a smaller screen, the main window takes back the size it had on a screen
// with the room for it, as far as that screen has the room; wholly on each screen.
TEST_F(ConsoleScreenEdgeTest, TheMainWindowTakesBackItsSizeOnAScreenWithTheRoom) {
    const QSize stored(1024, 734);
    StorePlacement(QRect(QPoint(100, 100), stored), 0);
    shell::TfrmMain& window = OpenShown();
    ASSERT_EQ(window.size(), stored);
    for (const char* screen : {kSmall, kLarge, kLaptop, kSmall, kLaptop, kLarge}) {
        SCOPED_TRACE(screen);
        WindowSystem moving(window);
        window.move(Screen(screen)->availableGeometry().topLeft());
        moving.Settle();
        ASSERT_EQ(window.screen()->name().toStdString(), std::string(screen));
        const QSize room = RoomFor(window, screen);
        EXPECT_EQ(window.size(), stored.boundedTo(room).expandedTo(window.minimumSize()))
            << window.width() << "x" << window.height();
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(Screen(screen)->availableGeometry().contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
}

}  // namespace
