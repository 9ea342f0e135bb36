// ./run demo's last step (scripts/demo) with the build's programs, offscreen in the isolated
// environment: the console connects to the simulated site, its six units become current, and
// the end of the console ends the simulator. (Offscreen the console cannot be closed politely
// here: the pulled site has changes, and the save it offers needs a file dialog.)

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/console/support/data_folder_fixture.h"

extern char** environ;

namespace shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPoll = 100ms;
constexpr auto kConnectLimit = 120s;
constexpr auto kEndLimit = 30s;

std::string Read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The children of `pid` with their program names (as the kernel shortens them).
std::vector<std::pair<pid_t, std::string>> Children(pid_t pid) {
    std::vector<std::pair<pid_t, std::string>> children;
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    std::istringstream list(Read(task + "/children"));
    for (pid_t child = 0; list >> child;) {
        std::string name = Read("/proc/" + std::to_string(child) + "/comm");
        name.erase(name.find_last_not_of('\n') + 1);
        children.emplace_back(child, name);
    }
    return children;
}

class DemoRunTest : public test::DataFolderFixture {
  protected:
    ~DemoRunTest() override {
        if (m_script > 0) {
            for (const auto& [child, name] : Children(m_script)) {
                kill(child, SIGKILL);
            }
            kill(m_script, SIGKILL);
            waitpid(m_script, nullptr, 0);
        }
        if (m_holder >= 0) {
            close(m_holder);
        }
    }

    void Start() {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(
            &actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string shell = "/bin/bash";
        std::string script = TESSARYN_DEMO_SCRIPT;
        std::string bin = TESSARYN_BIN_DIR;
        char* argv[] = {shell.data(), script.data(), bin.data(), nullptr};
        ASSERT_EQ(posix_spawn(&m_script, shell.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // Polls `done` until it holds or `limit` has passed, or the script has ended (a simulator
    // that could not start ends it at once).
    bool Until(const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) {
                return true;
            }
            if (ScriptEnded()) {
                return done();
            }
            std::this_thread::sleep_for(kPoll);
        }
        return false;
    }

    // Looks without collecting the script, which the test may still wait for.
    bool ScriptEnded() const {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(m_script), &info, WEXITED | WNOHANG | WNOWAIT) ==
                   0 &&
               info.si_pid == m_script;
    }

    pid_t Child(const std::string& name) {
        for (const auto& [child, comm] : Children(m_script)) {
            if (comm == name) {
                return child;
            }
        }
        return -1;
    }

    // The console connects to the site and its six units become current; killed, it takes the
    // simulator with it.
    void ExpectConnectedThenEnded() {
        const fs::path bootLog = m_dirs.BootLogFile();
        ASSERT_TRUE(Until(
            [&] {
                const std::string trace = Read(bootLog);
                return trace.find("Connected to 127.0.0.1:") != std::string::npos &&
                       trace.find(": 6 units current") != std::string::npos;
            },
            kConnectLimit))
            << Read(bootLog) << Read(m_output);
        const pid_t console = Child("dovrance-consol");
        const pid_t simulator = Child("unitsim");
        ASSERT_GT(console, 0) << Read(m_output);
        ASSERT_GT(simulator, 0) << Read(m_output);

        ASSERT_EQ(kill(console, SIGKILL), 0);
        int status = -1;
        ASSERT_TRUE(
            Until([&] { return waitpid(m_script, &status, WNOHANG) == m_script; }, kEndLimit))
            << Read(m_output);
        m_script = -1;
        EXPECT_TRUE(WIFEXITED(status)) << status << Read(m_output);
        EXPECT_EQ(kill(simulator, 0), -1) << "the simulator ended with the console";
        EXPECT_EQ(errno, ESRCH);
    }

    test::ScopedEnv m_offscreen{"QT_QPA_PLATFORM", "offscreen"};
    // The console is killed at the end, so its temporary folder stays: in the test's own folder.
    test::ScopedEnv m_temp{"TMPDIR", m_env.Root().string()};
    fs::path m_output = m_env.Root() / "demo.txt";
    pid_t m_script = -1;
    int m_holder = -1;
};

TEST_F(DemoRunTest, ConsoleConnectsSixUnitsAndItsEndEndsTheSimulator) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ExpectConnectedThenEnded());
}

// Run by root the units found answer on port 23, as real ones do; with that port held by
// another program (another demo) the demo still runs, with the site's port, and says so.
TEST_F(DemoRunTest, RunsBesideAnotherProgramOnPort23) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root's demo listens on port 23";
    }
    // When another program holds it already, so much the better.
    m_holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(m_holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(23);
    address.sin_addr.s_addr = htonl(0x7F000301);  // 127.0.3.1, the first unit's
    const int one = 1;
    setsockopt(m_holder, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(m_holder, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ASSERT_EQ(listen(m_holder, 1), 0);
    } else {
        ASSERT_EQ(errno, EADDRINUSE);
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ExpectConnectedThenEnded());
    EXPECT_NE(Read(m_output).find("demo: port 23 of the units' addresses is taken"),
              std::string::npos)
        << Read(m_output);
}
}  // namespace
}  // namespace shell
