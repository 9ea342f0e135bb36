/*
 * Checks how running programs are found and how long the manager waits for one to end. Name
 * matching runs on a fake list of texts, the reading of process folders on a made-up folder tree
 * as well as the real one, and the wait on a fake clock. The wait tests count both elapsed fake
 * time and pump calls, which ties the number of walks through the list to the pauses between them.
 */
#include "manager/process_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/paths/paths.h"
#include "tests/manager/activation_harness.h"
#include "tests/support/temp_dir.h"

namespace manager {
namespace {

namespace fs = std::filesystem;
using platform::sync::FakeClock;
using platform::sync::Tick;

// A name matches a text's last path component or the whole text, nothing in between: "bin/dormane"
// and "dorman" both fail. The empty name matches nothing.
TEST(IsProcessRunning, FileNamePartOrWholeText_WithoutAsciiCase) {
    testing::FakeProcessList list;
    list.texts = {"/opt/tessaryn/2/bin/dormane", "pannora", "/usr/bin/bash"};
    const std::pair<std::string_view, bool> cases[] = {
        {"dormane", true},
        {"DORMANE", true},
        {"/opt/tessaryn/2/bin/dormane", true},
        {"/OPT/TESSARYN/2/BIN/DORMANE", true},
        {"pannora", true},
        {"bin/dormane", false},
        {"dorman", false},
        {"/opt/tessaryn/1/bin/dormane", false},
        {"", false},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(IsProcessRunning(list, name), expected) << '"' << name << '"';
    }
}

TEST(ProcFsProcessList, TheRealListHoldsThisProgram) {
    const ProcFsProcessList processes;
    const fs::path self = platform::paths::ExecutablePath();
    EXPECT_TRUE(IsProcessRunning(processes, self.filename().string()));
    EXPECT_TRUE(IsProcessRunning(processes, self.string()));
}

TEST(ProcFsProcessList, ExeLink_ElseFirstWordOfTheCommandLine) {
    ::test::TempDir proc;
    const auto process = [&](const std::string& pid) {
        fs::create_directories(proc.Path() / pid);
        return proc.Path() / pid;
    };
    // The link's target need not exist, since the text of the link is what is wanted.
    fs::create_symlink("/opt/tessaryn/2/bin/dormane", process("10") / "exe");
    // Linux adds " (deleted)" to the link once the program's file is gone, as after an update. The
    // expected text comes without it.
    fs::create_symlink("/opt/tessaryn/3/bin/pannora (deleted)", process("11") / "exe");
    // The explicit length keeps the embedded null bytes: 14 characters, a null, 6 characters and a
    // null make 22. Without it the string would end at the first null.
    std::ofstream(process("12") / "cmdline", std::ios::binary)
        << std::string("/usr/bin/other\0--flag\0", 22);
    process("13");  // a kernel thread: neither
    // "self" is not a process number, and counting it would list a process twice.
    fs::create_symlink("/usr/bin/ignored", process("self") / "exe");
    const ProcFsProcessList processes(proc.Path());
    std::vector<std::string> texts = processes.ExecutableTexts();
    // Folders are walked in no particular order, so the texts are sorted before the comparison.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "/opt/tessaryn/2/bin/dormane", "/opt/tessaryn/3/bin/pannora", "/usr/bin/other"}));
    EXPECT_TRUE(ProcFsProcessList(proc.Path() / "missing").ExecutableTexts().empty());
}

class WaitWhileRunningTest : public ::testing::Test {
  protected:
    // How long, on the fake clock, a wait for "dormane" lasts while the process list shows it
    // for `walksRunning` walks.
    Tick Wait(int walksRunning) {
        struct CountingList final : ProcessList {
            std::vector<std::string> ExecutableTexts() const override {
                // With `running` at 3, walks 1 to 3 show the program and the fourth does not.
                return ++walks <= running ? std::vector<std::string>{"/x/bin/dormane"}
                                          : std::vector<std::string>{};
            }

            int running = 0;
            mutable int walks = 0;
        } list;

        list.running = walksRunning;
        const Tick start = m_clock.Now();
        WaitWhileRunning(
            list, m_clock, [this] { ++m_pumps; }, "dormane");
        return m_clock.Now() - start;
    }

    FakeClock m_clock{1'000'000, true};
    int m_pumps = 0;
};

TEST_F(WaitWhileRunningTest, NotRunning_LastsTheShortestWait) {
    EXPECT_EQ(Wait(0), kShortestWaitMs);
    EXPECT_EQ(m_pumps, 0);
}

// Three walks are over before the shortest wait is, so the wait is filled up to it without further
// pumps. Twice the shortest wait's worth of walks lasts just as long as its pauses, with nothing
// added.
TEST_F(WaitWhileRunningTest, Running_PumpsAndPausesBetweenWalks) {
    EXPECT_EQ(Wait(3), kShortestWaitMs);
    EXPECT_EQ(m_pumps, 3);
    m_pumps = 0;
    const int walks = static_cast<int>(2 * kShortestWaitMs / kProcessPollMs);
    EXPECT_EQ(Wait(walks), walks * kProcessPollMs);
    EXPECT_EQ(m_pumps, walks);
}

// The program would stay for a million walks, so only the upper limit can end this wait.
TEST_F(WaitWhileRunningTest, NeverEnding_StopsAtTheLongestWait) {
    EXPECT_EQ(Wait(1'000'000), kLongestWaitMs);
    EXPECT_EQ(m_pumps, kLongestWaitMs / kProcessPollMs);
}

}  // namespace
}  // namespace manager
