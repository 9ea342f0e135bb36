/*
 * Checks the service's tray-style window: its tip, its menu, the exit path and the about box. The
 * window works on a real module whose host is a script, so questions and quits are recorded
 * instead of being carried out. Only the about box is a real Qt dialog, driven from a timer.
 */
#include "service/host/service_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "service/module/exe_module.h"
#include "tests/support/screenshot.h"

namespace host {
namespace {

using core::MessageAnswer;
using core::MessageBoxRequest;

// Keeps each question, gives the preset answer and counts quits. Posting to the main thread is
// refused, so no posted work runs in these tests.
class ScriptedHost final : public core::ModuleHost {
  public:
    bool PostToMainThread(std::function<void()>) override { return false; }

    MessageAnswer ShowMessage(const MessageBoxRequest& box) override {
        questions.push_back(box);
        return answer;
    }

    void Quit() override { ++quits; }

    MessageAnswer answer = MessageAnswer::No;
    std::vector<MessageBoxRequest> questions;
    int quits = 0;
};

class ServiceWindowTest : public testing::Test {
  protected:
    ScriptedHost m_host;
    // This clock is not set to advance by itself, unlike the one in the server's run tests.
    platform::sync::FakeClock m_clock{0};
    com::Module m_locks;
    com::ClassTable m_classes;
    // The module is built from the four members above and the window from the module, so the order
    // of declaration matters.
    CExeModule m_module{m_host, m_clock, m_locks, m_classes};
    ServiceWindow m_window{m_module};
};

TEST_F(ServiceWindowTest, TipSaysInitializingUntilStartUpHasFinished) {
    EXPECT_EQ(m_window.ToolTip(), "Dovrance Zarudivederazi Service [Initializing]");
    m_window.SetReady();
    EXPECT_EQ(m_window.ToolTip(), "Dovrance Zarudivederazi Service");
}

TEST_F(ServiceWindowTest, MenuOffersAboutAsDefaultThenExit) {
    const QList<QAction*> actions = m_window.Menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "&About");
    EXPECT_EQ(m_window.Menu()->defaultAction(), actions[0]);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "E&xit");
}

TEST_F(ServiceWindowTest, ExitAsksWhileClientsAreAttached) {
    m_module.Lock();
    m_module.Lock();
    // Index 2 is Exit, since the separator takes index 1. The host answers No at first, so the
    // question is asked but nothing quits.
    m_window.Menu()->actions()[2]->trigger();
    ASSERT_EQ(m_host.questions.size(), 1u);
    EXPECT_EQ(m_host.quits, 0) << "declined";

    m_host.answer = MessageAnswer::Yes;
    m_window.Exit();
    EXPECT_EQ(m_host.quits, 1);
}

TEST_F(ServiceWindowTest, ExitWithoutClientsShutsDownAtOnce) {
    m_window.Exit();
    EXPECT_TRUE(m_host.questions.empty());
    EXPECT_EQ(m_host.quits, 1);
}

TEST_F(ServiceWindowTest, AboutBoxShowsNameAndVersionOnce) {
    EXPECT_EQ(m_window.AboutText(),
              QString("Dovrance Zarudivederazi Service Version ") +
                  QString::fromStdString(m_module.VersionText()));
    QString shown;
    // Starts as true, so the test fails if the timer never gets to look at the menu.
    bool menuEnabledWhileOpen = true;
    // Queued first because the outer ShowAbout blocks until the box closes. The callback runs in
    // the box's event loop, and accept() ends it; a nested ShowAbout that opened a second box
    // would block before reaching that call.
    QTimer::singleShot(0, [&] {
        m_window.ShowAbout();  // already open: returns at once
        menuEnabledWhileOpen = m_window.Menu()->isEnabled();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                shown = box->text();
                test::SaveScreenshot(*box, QStringLiteral("dormane-about"));
                box->accept();
            }
        }
    });
    m_window.ShowAbout();
    EXPECT_EQ(shown, m_window.AboutText());
    EXPECT_FALSE(menuEnabledWhileOpen);
    EXPECT_TRUE(m_window.Menu()->isEnabled());
}

}  // namespace
}  // namespace host
