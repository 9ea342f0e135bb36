// Pannora's and the release manager's windows: no text cut or drawn over another, at the
// forms' font and a quarter larger.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <cmath>
#include <initializer_list>
#include <iostream>
#include <string>

#include "console/shell/controls/form_scaling.h"
#include "keypad/controller_form.h"
#include "keypad/link_dialogs.h"
#include "platform/com/object.h"
#include "serial/controller_packet.h"
#include "tests/fit/fit_walk.h"
#include "tests/keypad/keypad_fixture.h"
#include "tests/manager/window_fixture.h"

namespace {

class PannoraFitTest : public test::KeypadFixture {
  protected:
    com::ComPtr<serial::QVXControllerPacket> m_packet = com::Make<serial::QVXControllerPacket>();
    keypad::TfrmQVXController m_form{FormDeps(m_packet)};
    test::FitWalk m_walk;
};

TEST_F(PannoraFitTest, EveryWindowShowsItsTextsWhole) {
    m_form.show();
    // Each view, and in the key views each key, whose editors show other arguments.
    for (int view = 0; view < m_form.Views()->count(); ++view) {
        m_form.Views()->setCurrentIndex(view);
        QComboBox& keys = *m_form.KeyList();
        const int count = view == 0 ? 1 : keys.count();
        for (int key = 0; key < count; ++key) {
            if (view != 0) {
                keys.setCurrentIndex(key);
                emit keys.activated(key);
            }
            m_walk.Fit().Check(m_form,
                               QStringLiteral("Pannora, %1, %2")
                                   .arg(m_form.Views()->tabText(view), keys.currentText()));
        }
    }
    m_walk.CheckOpened(QStringLiteral("Pannora's About box"), [this] { m_form.ShowAbout(); });
    m_walk.CheckOpened(QStringLiteral("Pannora's connect dialog"), [this] {
        keypad::TConnectDlg dialog({"/dev/ttyS0", "/dev/serial/by-id/usb-Tessaryn_Fennick-if00"},
                                   &m_form);
        dialog.exec();
    });
    for (const bool factory : {false, true}) {
        m_walk.CheckOpened(QStringLiteral("Pannora's synchronise dialog"), [this, factory] {
            keypad::TSyncDlg dialog(factory, &m_form);
            dialog.exec();
        });
    }
    std::cout << m_walk.Summary();
    std::cout << m_walk.Fit().Report();
    m_walk.ExpectNoFindings();
}

// Pannora's window as it opens on its screen, the small ones at the larger font too: its least
// size and frame within the screen, every control within reach; its menus, tool bar, Apply and
// status bar in sight. Its form scrolls only where the screen is smaller than a laptop's at the
// font of the forms (1024 by 768), and a laptop's of 1366 by 768 at the larger font. The dial
// boxes stand beside their captions, the window as it opens or maximised.
TEST_F(PannoraFitTest, TheWindowOpensWithinItsScreen) {
    m_form.show();
    QApplication::processEvents();
    const QSize screen = m_form.screen()->size();
    const double ratio = controls::FormScaling::Ratio(m_form);
    const bool small = screen.width() < (ratio > 1.01 ? 1366 : 1024) || screen.height() < 768;
    const auto* area =
        m_form.centralWidget()->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_EQ(area != nullptr, small) << screen.width() << "x" << screen.height();
    const QWidget* apply = m_form.findChild<QPushButton*>(QStringLiteral("btnApply"));
    ASSERT_TRUE(apply);
    for (const QWidget* shown : std::initializer_list<const QWidget*>{
             m_form.menuBar(), m_form.findChild<QToolBar*>(), apply, m_form.statusBar()}) {
        const QRect place(shown->mapTo(&m_form, QPoint()), shown->size());
        EXPECT_TRUE(shown->isVisible() && m_form.rect().contains(place))
            << shown->metaObject()->className();
        EXPECT_FALSE(area && area->isAncestorOf(shown)) << shown->metaObject()->className();
    }
    for (const bool maximized : {false, true}) {
        m_form.setWindowState(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
        QApplication::processEvents();
        const QComboBox& types = *m_form.DialUnitTypes();
        const QComboBox& ids = *m_form.DialDeviceIds();
        const int apart =
            ids.mapTo(&m_form, QPoint()).x() - types.mapTo(&m_form, QPoint(types.width(), 0)).x();
        EXPECT_LE(apart, types.fontMetrics().horizontalAdvance(QStringLiteral("DID")) * 3)
            << (maximized ? "maximised" : "as it opens");
        m_walk.Fit().Check(m_form,
                           maximized ? QStringLiteral("Pannora maximised")
                                     : QStringLiteral("Pannora as it opens"));
    }
    std::cout << m_walk.Fit().Report();
    m_walk.ExpectNoFindings();
}

class ManagerFitTest : public manager::testing::ManagerWindowFixture {
  protected:
    test::FitWalk m_walk;
};

TEST_F(ManagerFitTest, TheWindowShowsItsTextsWhole) {
    m_root.Install(1);
    m_root.Install(3);
    SetActive("3");
    ASSERT_TRUE(Form().FormCreate({}));
    m_walk.Fit().Check(Form(), QStringLiteral("Dovrance Manager"));
    std::cout << m_walk.Summary();
    std::cout << m_walk.Fit().Report();
    m_walk.ExpectNoFindings();
}

// Drawn at 259 by 321 of the forms' pixels, the window opens at that size scaled with the font.
TEST_F(ManagerFitTest, TheWindowOpensAtItsDesignSizeScaledWithTheFont) {
    m_root.Install(1);
    SetActive("1");
    ASSERT_TRUE(Form().FormCreate({}));
    QApplication::processEvents();
    ASSERT_TRUE(Form().isVisible());
    const double ratio = controls::FormScaling::Ratio(Form());
    EXPECT_EQ(Form().size(),
              QSize(static_cast<int>(std::lround(259 * ratio)),
                    static_cast<int>(std::lround(321 * ratio))));
}

// Opened again where it was stored, the window is moved the least that keeps its whole frame,
// at the size its font gives it, on its screen; the window manager, as it frames the window,
// reports it at the desktop's origin for a moment. The place stored stays as it was, for a
// screen with the room for it.
TEST_F(ManagerFitTest, TheWindowOpensWhereItWasStoredMovedTheLeastThatKeepsItOnItsScreen) {
    // Where the frame's edge goes on each axis: kept as stored, or against the screen's low or
    // high edge.
    enum class Edge { Kept, Low, High };

    struct Case {
        const char* name;
        QPoint stored;
        Edge x;
        Edge y;
    };

    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const Case cases[] = {
        {"whole on the screen", {100, 40}, Edge::Kept, Edge::Kept},
        {"its frame past the bottom edge", {100, room.height() - 100}, Edge::Kept, Edge::High},
        {"past the right and bottom edges",
         {room.width() + 500, room.height() + 500},
         Edge::High,
         Edge::High},
        {"before the left and top edges", {-20, -1}, Edge::Low, Edge::Low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartProgram();
        ASSERT_TRUE(manager::ManagerSettings().SaveWindowPosition(
            {.left = c.stored.x(), .top = c.stored.y()}));
        ASSERT_TRUE(Form().FormCreate({}));
        // The window manager frames it: the window system reports it at the origin for a moment.
        Form().setGeometry(QRect(room.topLeft(), Form().size()));
        QApplication::processEvents();
        QApplication::processEvents();
        m_timers.Advance(manager::kMoveSettleMs);

        const QRect frame = Form().frameGeometry();
        const auto edge = [](Edge edge, int stored, int low, int high, int extent) {
            return edge == Edge::Kept ? stored : edge == Edge::Low ? low : high + 1 - extent;
        };
        EXPECT_EQ(frame.topLeft(),
                  QPoint(edge(c.x, c.stored.x(), room.left(), room.right(), frame.width()),
                         edge(c.y, c.stored.y(), room.top(), room.bottom(), frame.height())))
            << frame.width() << "x" << frame.height();
        EXPECT_EQ(IniValue("MainForm", "Left"), std::to_string(c.stored.x()));
        EXPECT_EQ(IniValue("MainForm", "Top"), std::to_string(c.stored.y()));
    }
}

}  // namespace
