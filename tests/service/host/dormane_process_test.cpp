#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/sync/clock.h"
#include "service/host/instance_lock_file.h"
#include "service/host/server_registration.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace host {
namespace {

namespace reg = platform::registry;
using platform::sync::SteadyClock;
using platform::sync::Tick;

// Generous: the program starts under the sanitizers on a busy machine.
constexpr Tick kStartLimitMs = 30'000;

// The built program, started with the test's environment (isolated folders, offscreen Qt);
// its standard error goes to `errors` when one is named. With `fileBlocks`, every file it writes
// stops at that many blocks of 512 bytes (ulimit -f, set by a shell that then becomes it).
class Program {
  public:
    explicit Program(std::vector<std::string> args,
                     const std::filesystem::path& errors = {},
                     std::optional<int> fileBlocks = std::nullopt) {
        args.insert(args.begin(), TESSARYN_DORMANE);
        if (fileBlocks) {
            const std::string limit =
                "ulimit -f " + std::to_string(*fileBlocks) + " && exec \"$@\"";
            args.insert(args.begin(), {"/bin/sh", "-c", limit, "sh"});
        }
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!errors.empty()) {
            posix_spawn_file_actions_addopen(
                &actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    ~Program() {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t Pid() const { return m_pid; }

    // The exit status once the program has ended within `limitMs`.
    std::optional<int> WaitForExit(Tick limitMs) {
        SteadyClock real;
        for (const Tick end = real.Now() + limitMs; !m_status && real.Now() < end;) {
            Poll();
            real.SleepFor(5);
        }
        return m_status;
    }

    bool IsRunning() {
        Poll();
        return m_pid > 0 && !m_status;
    }

  private:
    void Poll() {
        int status = 0;
        if (m_pid > 0 && !m_status && waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }

    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Whether process `pid` holds an flock on `file`, as the kernel lists it in /proc/locks
// ("1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"). Looking does not take
// the lock, so it cannot disturb the program.
bool HoldsFlock(pid_t pid, const std::filesystem::path& file) {
    struct stat info {};

    if (stat(file.c_str(), &info) != 0) {
        return false;
    }
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(info.st_ino);
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, owner, device;
        fields >> id >> kind >> mode >> access >> owner >> device;
        if (kind == "FLOCK" && owner == std::to_string(pid) && device.ends_with(inode)) {
            return true;
        }
    }
    return false;
}

template <typename Pred>
bool Eventually(Pred done, Tick limitMs) {
    SteadyClock real;
    for (const Tick end = real.Now() + limitMs; real.Now() < end; real.SleepFor(5)) {
        if (done()) {
            return true;
        }
    }
    return done();
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Text(const reg::Registry& registry, std::string_view key) {
    auto opened = registry.OpenKey(reg::Hive::ClassesRoot, key);
    return opened ? opened.Value().QueryString("").ValueOr("") : "";
}

TEST(DormaneProgram, RegistersAndUnregistersInTheEnvironmentsRegistry) {
    test::IsolatedEnvironment env;
    const reg::Registry registry(env.RegistryDir());
    const std::string site = "CLSID\\{66230E10-664D-46ec-87D8-8415ED43040C}\\LocalServer32";

    EXPECT_EQ(Program({"/RegServer"}).WaitForExit(kStartLimitMs), 0);
    EXPECT_EQ(Text(registry, site), std::filesystem::canonical(TESSARYN_DORMANE).string());
    EXPECT_FALSE(NeedsRegistration(registry));

    EXPECT_EQ(Program({"-unregserver"}).WaitForExit(kStartLimitMs), 0);
    EXPECT_FALSE(registry.KeyExists(reg::Hive::ClassesRoot, site));
    EXPECT_TRUE(NeedsRegistration(registry));
}

// A damaged hive met at a registration is set aside as anywhere else, and the program says so
// on standard error, naming the file and where it was kept; the registration goes on and lands.
TEST(DormaneProgram, DamagedHiveAtARegistration_ToldOnStandardError) {
    test::IsolatedEnvironment env;
    const std::filesystem::path hive = env.RegistryDir() / "HKCR.reg";
    std::filesystem::create_directories(env.RegistryDir());
    std::ofstream(hive) << "no hive\n";
    const std::filesystem::path errors = env.Root() / "errors.txt";

    EXPECT_EQ(Program({"/RegServer"}, errors).WaitForExit(kStartLimitMs), 0);
    const std::string told = ReadAll(errors);
    EXPECT_THAT(
        told,
        ::testing::HasSubstr("warning [dormane] registry: HKEY_CLASSES_ROOT: the hive file " +
                             hive.string() + " cannot be read as a hive"));
    EXPECT_THAT(told, ::testing::HasSubstr("; it was kept as " + hive.string() + ".damaged-"));
    EXPECT_FALSE(NeedsRegistration(reg::Registry(env.RegistryDir())));
}

// A damaged hive where no lock can be made stays where it is, and the registration fails on it:
// the program says so on standard error once, naming the damage and the lock it could not make,
// and ends with the failure's status.
TEST(DormaneProgram, DamagedHiveWithoutALockAtARegistration_ToldOnce) {
    test::IsolatedEnvironment env;
    const std::filesystem::path hive = env.RegistryDir() / "HKCR.reg";
    std::filesystem::create_directories(env.RegistryDir() / "HKCR.reg.lock");
    std::ofstream(hive) << "no hive\n";
    const std::filesystem::path errors = env.Root() / "errors.txt";

    EXPECT_EQ(Program({"/RegServer"}, errors).WaitForExit(kStartLimitMs), 2);
    const std::string told = ReadAll(errors);
    const std::string damage = "the hive file " + hive.string() + " cannot be read as a hive";
    EXPECT_THAT(told, ::testing::HasSubstr(damage));
    EXPECT_THAT(told, ::testing::HasSubstr("could not be moved aside: cannot lock "));
    EXPECT_EQ(told.find(damage), told.rfind(damage)) << told;
    EXPECT_EQ(ReadAll(hive), "no hive\n");
}

// A registration under a file-size limit too small for the hive: the program says why on
// standard error and ends with the failure's status, never by the limit's signal; the hive it
// found stays as it was, and nothing is left beside it.
TEST(DormaneProgram, RegistrationPastTheFileSizeLimit_FailsSayingSoAndTheHiveStays) {
    test::IsolatedEnvironment env;
    const std::filesystem::path hive = env.RegistryDir() / "HKCR.reg";
    ASSERT_TRUE(reg::Registry(env.RegistryDir()).CreateKey(reg::Hive::ClassesRoot, "Kept"));
    const std::string kept = ReadAll(hive);
    const std::filesystem::path errors = env.Root() / "errors.txt";

    EXPECT_EQ(Program({"/RegServer"}, errors, 1).WaitForExit(kStartLimitMs), 2);
    EXPECT_THAT(ReadAll(errors),
                ::testing::HasSubstr("cannot write " + hive.string() + ": File too large"));
    EXPECT_EQ(ReadAll(hive), kept);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(env.RegistryDir())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("HKCR.reg", "HKCR.reg.lock"));
}

TEST(DormaneProgram, SecondInstanceEndsWithOneAndLeavesTheFirstAlone) {
    test::IsolatedEnvironment env;
    const auto lockFile = InstanceLockFile();
    Program first({});
    ASSERT_GT(first.Pid(), 0);
    ASSERT_TRUE(Eventually([&] { return HoldsFlock(first.Pid(), lockFile); }, kStartLimitMs));
    // Stopped, the first instance cannot reach the end of its quiet time during the check.
    ASSERT_EQ(kill(first.Pid(), SIGSTOP), 0);

    Program second({});
    EXPECT_EQ(second.WaitForExit(kStartLimitMs), 1);

    ASSERT_EQ(kill(first.Pid(), SIGCONT), 0);
    EXPECT_TRUE(first.IsRunning());
    EXPECT_TRUE(HoldsFlock(first.Pid(), lockFile));
    EXPECT_FALSE(NeedsRegistration(reg::Registry(env.RegistryDir())))
        << "the first start registered the service";
}

}  // namespace
}  // namespace host
