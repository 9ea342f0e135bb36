#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <filesystem>

#include "console/shell/controls/single_instance.h"
#include "platform/paths/paths.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The built program, twice: the second start finds the first, asks it to come forward and ends
// with code 0 while the first keeps running.
TEST(DovranceManagerProgram, SecondStart_EndsWithZeroAndTheFirstRuns) {
    const test::IsolatedEnvironment env;
    const fs::path program = fs::canonical(TESSARYN_DOVRANCE_MANAGER);
    const fs::path runtime = platform::paths::RuntimeDir();
    const fs::path socket =
        runtime / controls::SingleInstance::InstanceName(program, runtime).toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString path = QString::fromStdString(program.string());

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(path, {});
    ASSERT_TRUE(first.waitForStarted(10'000));
    // The first copy listens once its claim is made.
    for (int i = 0; i < 1'000 && !fs::exists(socket); ++i) {
        QThread::msleep(10);
    }
    ASSERT_TRUE(fs::exists(socket)) << socket;

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(path, {});
    ASSERT_TRUE(second.waitForFinished(20'000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(10'000);
}

}  // namespace
