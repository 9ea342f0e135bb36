// The built program's start-up, run offscreen in the isolated environment: a first start on a
// machine without console data, the resource file missing, a failed update, a start past the
// file-size limit, and a second start while a first copy runs, after it ended, from another path
// and after a crash.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/shell/controls/single_instance.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/qvx_log.h"
#include "console/shell/sqlite_connection.h"
#include "console/shell/unwritten_events.h"
#include "platform/paths/paths.h"
#include "tests/console/support/data_folder_fixture.h"
#include "tests/console/support/database_content.h"
#include "tests/support/file_faults.h"
#include "tests/support/program_run.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::RunConsoleProgram;
using test::RunProgram;

class StartupTest : public test::DataFolderFixture {
  protected:
    std::string BootLog(const fs::path& dataDir) const {
        std::ifstream in(dataDir / "bootlog.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A folder with the shipped files, for a program that finds its files there.
    fs::path PreparedFolder(bool withResources) const {
        const fs::path folder = m_env.Root() / "prepared";
        fs::create_directories(folder / "Database");
        fs::copy_file(m_dirs.ShippedDatabase(),
                      folder / "Database" / "qvxDefault.db",
                      fs::copy_options::overwrite_existing);
        if (withResources) {
            fs::copy_file(
                m_dirs.ResourceFile(), folder / "Orrisk.rcc", fs::copy_options::overwrite_existing);
        }
        return folder;
    }

    // The program runs offscreen, as without a display, whatever the tests run on.
    test::ScopedEnv m_offscreen{"QT_QPA_PLATFORM", "offscreen"};
};

// The run ends when it is asked to (SIGTERM), as Exit ends it: with 0, and without the private
// folder, which the main window deletes when it goes.
TEST_F(StartupTest, FirstStartMakesTheDataFolderAndDatabaseAndTracesItsStart) {
    ProgramRun run = RunConsoleProgram(TESSARYN_CONSOLE, m_dirs.BootLogFile());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(fs::is_regular_file(m_dirs.WorkingDatabase()));
    EXPECT_TRUE(fs::is_directory(m_dirs.DataDir() / "CurrentData"));
    EXPECT_FALSE(fs::exists(m_dirs.DataDir() / "CurrentData" / "Private"));
    const std::string trace = BootLog(m_dirs.DataDir());
    EXPECT_NE(trace.find("  Started\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("  Starting\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("  Creating Main form\n"), std::string::npos) << trace;
    EXPECT_EQ(ReadNumber("FirstRun"), 0u);
}

// The current user's hive cannot be read: the registry keeps it aside and starts it empty, and
// the start-up says so once, in a box and in the event log, naming the file kept; the console's
// values are written anew.
TEST_F(StartupTest, DamagedHiveIsToldOnceNamingTheFileKeptAside) {
    fs::create_directories(m_env.RegistryDir());
    std::ofstream(m_env.RegistryDir() / "HKCU.reg") << "tessaryn-registry 1\n[Software\n";
    ProgramRun run = RunConsoleProgram(TESSARYN_CONSOLE, m_dirs.BootLogFile());
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(m_env.RegistryDir())) {
        if (entry.path().filename().string().starts_with("HKCU.reg.damaged-")) {
            kept.push_back(entry.path());
        }
    }
    ASSERT_EQ(kept.size(), 1u);
    const std::string box =
        "Warning: The console's stored settings could not be read and start anew.\n";
    const std::size_t told = run.errors.find(box);
    ASSERT_NE(told, std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find(box, told + 1), std::string::npos) << "told once";
    EXPECT_NE(run.errors.find("it was kept as " + kept[0].string(), told), std::string::npos)
        << run.errors;
    EXPECT_EQ(ReadNumber("FirstRun"), 0u);

    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT count(*) FROM Log WHERE EventCode = ? AND "
                                      "instr(ExtraData, ?) > 0"),
                       {TQvxLog::kSettingsDamaged, QString::fromStdString(kept[0].string())})
                  .toInt(),
              1);
}

// The events earlier runs kept (in the file of the release before and in a run's own) are
// written by a start that logs none of its own, and their files go.
TEST_F(StartupTest, KeptEventsAreWrittenByAStartThatLogsNothing) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    const LogRow before{QStringLiteral("2026-01-02T03:04:05.006"),
                        QStringLiteral("kept by the release before"),
                        1,
                        QVariant()};
    LogRow own = before;
    own.message = QStringLiteral("kept by a run");
    ASSERT_FALSE(WriteUnwrittenEvents(folder / "UnwrittenEvents.json", {before}));
    ASSERT_FALSE(KeepUnwrittenEvents(folder, {own}).error);
    ProgramRun run = RunConsoleProgram(TESSARYN_CONSOLE, m_dirs.BootLogFile());
    ASSERT_EQ(run.status, 0) << run.errors;

    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT group_concat(Message, '|') FROM "
                                      "(SELECT Message FROM Log ORDER BY Message)"))
                  .toString()
                  .toStdString(),
              "kept by a run|kept by the release before");
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("UnwrittenEvents"))
            << entry.path();
    }
}

TEST_F(StartupTest, MissingResourceFileStopsAtOnceNamingItsPath) {
    const fs::path folder = PreparedFolder(false);
    test::ScopedEnv override(platform::paths::OverrideVariable("dovrance-console"),
                             folder.string());
    ProgramRun run = RunProgram(TESSARYN_CONSOLE);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("DLL " + (folder / "Orrisk.rcc").string() + " failed to load"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(folder / "bootlog.txt")) << "no splash";
}

// An update that a damaged page of the working database stops: the box says so with the file,
// the database's reason and what to do, the console ends with 1, and the file and "FirstRun" are
// as they were, for the next start to try again.
TEST_F(StartupTest, FailedUpdateSaysWhyAndEnds) {
    ASSERT_TRUE(Prepare());
    const fs::path working = m_dirs.WorkingDatabase();
    test::DamageFirstPage(working, QStringLiteral("Log"));
    const std::vector<std::uint8_t> damaged = test::FileBytes(working);
    WriteKey(1, std::nullopt, std::nullopt);
    ProgramRun run = RunProgram(TESSARYN_CONSOLE);
    EXPECT_EQ(run.status, 1);
    for (const std::string& said :
         {std::string("Error: Failed to update database\n"),
          working.string() + ": database disk image is malformed.\n",
          std::string("Nothing was changed: the update is tried again at the next start.\n"),
          std::string("Do not delete the file: it holds your own devices and the event log.\n"),
          std::string("The console will end.\n")}) {
        EXPECT_NE(run.errors.find(said), std::string::npos) << said << run.errors;
    }
    EXPECT_EQ(test::FileBytes(working), damaged);
    EXPECT_EQ(ReadNumber("FirstRun"), 1u);
}

// A start under a file-size limit too small for a new working database (ulimit -f): the console
// names the reason, "File too large", and what to do about it, and ends with 1; the file it
// made is gone, and nothing tells to keep it.
TEST_F(StartupTest, StartPastTheFileSizeLimitSaysFileTooLargeAndEnds) {
    // The first start registers the service, whose class table the limit would stop first.
    ASSERT_EQ(RunConsoleProgram(TESSARYN_CONSOLE, m_dirs.BootLogFile()).status, 0);
    fs::remove_all(m_dirs.DataDir() / "CurrentData");
    ProgramRun run;
    {
        const test::FileSizeLimit limit(32 * 1024);
        if (!limit.Limits()) {
            GTEST_SKIP() << "no file-size limit can be set here";
        }
        run = RunProgram(TESSARYN_CONSOLE);
    }
    EXPECT_EQ(run.status, 1) << run.errors;
    for (const std::string& said :
         {std::string("Cannot prepare the working database\n"),
          m_dirs.WorkingDatabase().string() + ": File too large.\n",
          std::string("Nothing was changed.\n"),
          std::string("Raise the limit on the size of the files the console may write (ulimit "
                      "-f), then start the console again.\n"),
          std::string("The console will end.\n")}) {
        EXPECT_NE(run.errors.find(said), std::string::npos) << said << run.errors;
    }
    EXPECT_EQ(run.errors.find("disk I/O error"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("Do not delete"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(m_dirs.WorkingDatabase())) << "the file it made is gone";
}

TEST_F(StartupTest, SecondStartBringsTheRunningCopyForwardAndEnds) {
    int activations = 0;
    {
        controls::SingleInstance first(TESSARYN_CONSOLE, platform::paths::RuntimeDir());
        ASSERT_FALSE(first.CheckPreviousInstance());
        first.SetOnActivate([&] { ++activations; });
        ProgramRun run;
        std::thread second([&] { run = RunProgram(TESSARYN_CONSOLE); });
        ASSERT_TRUE(ProcessEventsUntil([&] { return activations > 0; }));
        second.join();
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.errors.find("dovrance-console: already running for this user; that "
                                  "copy is brought forward\n"),
                  std::string::npos)
            << run.errors;
        EXPECT_FALSE(fs::exists(m_dirs.WorkingDatabase())) << "the second copy did nothing";
    }
    EXPECT_EQ(activations, 1);
    ProgramRun after = RunConsoleProgram(TESSARYN_CONSOLE, m_dirs.BootLogFile());
    EXPECT_EQ(after.status, 0) << after.errors;
    EXPECT_TRUE(fs::exists(m_dirs.WorkingDatabase())) << "after the first ended a start runs";
}

TEST_F(StartupTest, CopiesFromTwoPathsBothRun) {
    // Registered by the program's own start.
    ASSERT_EQ(RunConsoleProgram(TESSARYN_CONSOLE, m_dirs.BootLogFile()).status, 0);
    const fs::path folder = PreparedFolder(true);
    const fs::path copy = m_env.Root() / "other" / "bin" / "dovrance-console";
    fs::create_directories(copy.parent_path());
    fs::copy_file(TESSARYN_CONSOLE, copy);
    test::ScopedEnv override(platform::paths::OverrideVariable("dovrance-console"),
                             folder.string());
    controls::SingleInstance first(TESSARYN_CONSOLE, platform::paths::RuntimeDir());
    ASSERT_FALSE(first.CheckPreviousInstance());
    ProgramRun run = RunConsoleProgram(copy, folder / "bootlog.txt");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(BootLog(folder).find("  Starting\n"), std::string::npos);
}

TEST_F(StartupTest, ServerLeftByACrashedCopyIsTakenOver) {
    const fs::path runtime = platform::paths::RuntimeDir();
    const fs::path socketPath =
        runtime / controls::SingleInstance::InstanceName(TESSARYN_CONSOLE, runtime).toStdString();
    // A bound socket nobody listens on, as a killed copy leaves it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketText = socketPath.string();
    ASSERT_LT(socketText.size(), sizeof(address.sun_path));
    std::copy(socketText.begin(), socketText.end(), address.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
    ProgramRun run = RunConsoleProgram(TESSARYN_CONSOLE, m_dirs.BootLogFile());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(BootLog(m_dirs.DataDir()).find("  Starting\n"), std::string::npos);
}

// A lock that cannot be made is never taken for a running copy: the start says why and ends
// with 1, before the data folder is touched.
TEST_F(StartupTest, LockThatCannotBeMadeSaysWhyAndEndsWithOne) {
    const fs::path program = fs::canonical(TESSARYN_CONSOLE);
    const fs::path runtime = platform::paths::RuntimeDir();
    const fs::path lock =
        runtime /
        (controls::SingleInstance::InstanceName(program, runtime).toStdString() + ".lock");
    fs::create_directories(runtime);
    fs::create_symlink(m_env.Root() / "elsewhere", lock);
    const fs::path file = m_env.Root() / "a-file";
    std::ofstream(file) << "not a folder";

    const struct {
        const char* name;
        std::optional<std::string> runtimeDir;
        fs::path lockFile;
    } cases[] = {
        {"the lock file is a link", runtime.string(), lock},
        {"the runtime folder is a file", file.string(), file},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
        const ProgramRun run = RunProgram(program);
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_NE(run.errors.find("Cannot create the single-instance lock: "), std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find(c.lockFile.string()), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(m_dirs.WorkingDatabase()));
    }
    EXPECT_FALSE(fs::exists(m_env.Root() / "elsewhere")) << "the link is not followed";
}

TEST(SingleInstance, NameIsThePathWithoutSlashesOrAHashWhenTooLong) {
    EXPECT_EQ(controls::SingleInstance::InstanceName("/opt/tessaryn/2/bin/dovrance-console",
                                                     "/run/user/1000"),
              QStringLiteral("opttessaryn2bindovrance-console"));
    const std::string deep = "/" + std::string(120, 'd') + "/bin/dovrance-console";
    const QString hashed = controls::SingleInstance::InstanceName(deep, "/run/user/1000");
    EXPECT_TRUE(hashed.startsWith(QStringLiteral("dovrance-console-"))) << hashed.toStdString();
    EXPECT_EQ(hashed.size(), 17 + 16);
    EXPECT_NE(hashed, controls::SingleInstance::InstanceName(deep + "2", "/run/user/1000"));
}

}  // namespace
}  // namespace shell
