#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/shell/about.h"
#include "platform/version/file_version.h"
#include "tests/sim/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kStartMs = 60000;
constexpr int kPollMs = 100;

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The built program, offscreen, in this process's (isolated) environment.
void Start(QProcess& process) {
    process.setProgram(QStringLiteral(TESSARYN_PANNORA));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    ASSERT_TRUE(process.waitForStarted(kStartMs));
}

// Waits, bounded, until `path` holds `text`; false when the process ended first or time ran out.
bool WaitForText(QProcess& process, const std::filesystem::path& path, const std::string& text) {
    for (int waited = 0; waited < kStartMs; waited += kPollMs) {
        if (ReadWhole(path).find(text) != std::string::npos) {
            return true;
        }
        if (process.waitForFinished(kPollMs)) {
            return false;
        }
    }
    return false;
}

// Waits, bounded, until the process's merged output holds `text`.
bool WaitForOutput(QProcess& process, const QByteArray& text) {
    QByteArray output;
    for (int waited = 0; waited < kStartMs; waited += kPollMs) {
        process.waitForReadyRead(kPollMs);
        output += process.readAll();
        if (output.contains(text)) {
            return true;
        }
        if (process.state() == QProcess::NotRunning) {
            return false;
        }
    }
    return false;
}

void Stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(kStartMs)) {
        process.kill();
        process.waitForFinished(kStartMs);
    }
}

TEST(PannoraProgram, RegistersItsLibrariesOnce_SecondStartEndsWith0) {
    test::IsolatedEnvironment env;
    const std::filesystem::path classes = env.RegistryDir() / "HKCR.reg";
    const std::filesystem::path user = env.RegistryDir() / "HKCU.reg";
    QProcess first;
    Start(first);
    // Cantorel is registered when the window makes its dictionaries, after Pellitor.
    ASSERT_TRUE(WaitForText(first, classes, "libcantorel.so"));
    ASSERT_TRUE(WaitForText(first, user, "FlowControl"));
    const std::string registered = ReadWhole(classes);
    EXPECT_NE(registered.find("libpellitor.so"), std::string::npos);
    EXPECT_NE(registered.find("libcantorel.so"), std::string::npos);

    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(kStartMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    Stop(first);

    // Started again, it finds both registered and changes nothing there.
    QProcess third;
    Start(third);
    std::filesystem::remove(user);
    ASSERT_TRUE(WaitForText(third, user, "FlowControl"));
    QProcess fourth;
    Start(fourth);
    ASSERT_TRUE(fourth.waitForFinished(kStartMs));
    EXPECT_EQ(fourth.exitCode(), 0);
    EXPECT_EQ(ReadWhole(classes), registered);
    Stop(third);
}

TEST(PannoraProgram, MissingComPort_BecomesTheFirstOfTheListedPorts) {
    test::IsolatedEnvironment env;
    const sim::PseudoTerminal first;
    const sim::PseudoTerminal second;
    // Listed second-made first, so the order of the list decides and not the names.
    const test::ScopedEnv ports("TESSARYN_SERIAL_PORTS",
                                second.SlavePath() + "," + first.SlavePath());
    const std::filesystem::path user = env.RegistryDir() / "HKCU.reg";
    QProcess program;
    Start(program);
    ASSERT_TRUE(WaitForText(program, user, "FlowControl"));
    const std::string stored = ReadWhole(user);
    EXPECT_NE(stored.find(second.SlavePath()), std::string::npos) << stored;
    EXPECT_EQ(stored.find(first.SlavePath()), std::string::npos) << stored;
    EXPECT_NE(stored.find("57600"), std::string::npos) << stored;
    Stop(program);
}

// The user's settings hive cannot be read as one: the registry keeps it aside, Pannora warns of
// it once, naming the file kept, and its serial settings are written anew.
TEST(PannoraProgram, DamagedSettingsHive_ToldAndTheSettingsWrittenAnew) {
    test::IsolatedEnvironment env;
    const sim::PseudoTerminal port;
    const test::ScopedEnv ports("TESSARYN_SERIAL_PORTS", port.SlavePath());
    const std::filesystem::path user = env.RegistryDir() / "HKCU.reg";
    std::filesystem::create_directories(env.RegistryDir());
    std::ofstream(user) << "tessaryn-registry 1\n[Software\\Tessaryn\\Pannora\n";
    QProcess program;
    program.setProgram(QStringLiteral(TESSARYN_PANNORA));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start();
    ASSERT_TRUE(program.waitForStarted(kStartMs));
    EXPECT_TRUE(
        WaitForOutput(program, "Pannora's stored settings could not be read and start anew"));
    ASSERT_TRUE(WaitForText(program, user, "FlowControl"));
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(env.RegistryDir())) {
        if (entry.path().filename().string().starts_with("HKCU.reg.damaged-")) {
            kept.push_back(entry.path());
        }
    }
    EXPECT_EQ(kept.size(), 1U);
    EXPECT_NE(ReadWhole(user).find(port.SlavePath()), std::string::npos);
    Stop(program);
}

TEST(PannoraProgram, SecondStart_AsksTheFirstToComeForward) {
    test::IsolatedEnvironment env;
    QProcess first;
    first.setProgram(QStringLiteral(TESSARYN_PANNORA));
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start();
    ASSERT_TRUE(first.waitForStarted(kStartMs));
    ASSERT_TRUE(WaitForText(first, env.RegistryDir() / "HKCU.reg", "FlowControl"));

    QProcess second;
    Start(second);
    ASSERT_TRUE(second.waitForFinished(kStartMs));
    EXPECT_EQ(second.exitCode(), 0);
    // The offscreen platform cannot raise a window and says so: the first copy was asked to
    // come forward and tried.
    EXPECT_TRUE(WaitForOutput(first, "does not support raise()"));
    EXPECT_EQ(first.state(), QProcess::Running);
    Stop(first);
}

}  // namespace

namespace {

TEST(PannoraProgram, CarriesTheVersionItsAboutBoxShows) {
    const QString text = shell::VersionText(platform::version::ReadFileVersion(TESSARYN_PANNORA));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Version "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" (Build "))) << text.toStdString();
}

}  // namespace
