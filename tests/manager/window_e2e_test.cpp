#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <csignal>
#include <filesystem>
#include <system_error>

#include "platform/paths/paths.h"
#include "tests/manager/window_fixture.h"
#include "tests/support/screenshot.h"

namespace manager {
namespace {

namespace fs = std::filesystem;

// Two releases laid out by the build's install rules under the root "RootDir" names: the user
// activates release 2 and starts its console.
class ManagerWindowE2e : public testing::ManagerWindowFixture {
  protected:
    void SetUp() override {
        for (const ReleaseNumber number : {1u, 2u}) {
            ASSERT_EQ(QProcess::execute(QStringLiteral(TESSARYN_CMAKE_COMMAND),
                                        {QStringLiteral("--install"),
                                         QStringLiteral(TESSARYN_BUILD_DIR),
                                         QStringLiteral("--prefix"),
                                         QString::fromStdString(m_root.Prefix(number).string())}),
                      0);
        }
    }

    // What the console's splash wrote once it was shown.
    static QString ConsoleBootLog() {
        QFile log(QString::fromStdString(
            (platform::paths::DataDir("dovrance-console") / "bootlog.txt").string()));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // The console runs in its main window until it is closed: end every process of `program`
    // the way a session's end does, and wait (bounded) until they are gone, so that ctest does
    // not wait for a detached child.
    static void EndProcessesOf(const fs::path& program) {
        std::error_code error;
        const fs::path target = fs::canonical(program, error);
        for (int i = 0; i < 1'000; ++i) {
            bool running = false;
            for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
                const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
                if (error || exe != target) {
                    error.clear();
                    continue;
                }
                running = true;
                ::kill(std::stoi(entry.path().filename().string()), SIGTERM);
            }
            if (!running) {
                return;
            }
            QThread::msleep(10);
        }
    }
};

TEST_F(ManagerWindowE2e, Release2Activated_ItsConsoleStartsAndShowsItsSplash) {
    ASSERT_TRUE(Form().FormCreate({}));
    QTreeWidget& list = *Form().lvwAvailableVersions();
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_FALSE(Form().btnRunConsole()->isEnabled());

    list.setCurrentItem(list.topLevelItem(1));
    Form().btnActivate()->click();
    ASSERT_EQ(m_boxes.shown.size(), 1u) << m_boxes.shown.front().second;
    EXPECT_EQ(m_boxes.shown[0].first, BoxKind::Confirmation);
    EXPECT_EQ(IniValue("Dovrance Manager", "ActiveReleaseID"), "2");
    EXPECT_TRUE(list.topLevelItem(1)->font(0).bold());
    EXPECT_EQ(fs::canonical(Program().Activation().RegisteredTypeLibPath(ReleaseServer::Dormane)),
              fs::canonical(m_root.File(2, &TReleaseDataRec::DormaneExe)));
    test::SaveScreenshot(Form(), QStringLiteral("manager-release-2-active"));

    Form().btnRunConsole()->click();
    // The console starts on its own; with sanitizers that takes a few seconds.
    for (int i = 0; i < 6'000 && !ConsoleBootLog().contains(QStringLiteral("Starting")); ++i) {
        QThread::msleep(10);
    }
    EXPECT_TRUE(ConsoleBootLog().contains(QStringLiteral("Starting")))
        << ConsoleBootLog().toStdString();
    EXPECT_EQ(m_boxes.shown.size(), 1u);
    EndProcessesOf(m_root.File(2, &TReleaseDataRec::ConsoleExe));
}

}  // namespace
}  // namespace manager
