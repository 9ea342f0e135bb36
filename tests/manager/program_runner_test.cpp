/*
 * Runs real shell scripts through the runner and checks what reaches the program, what is told
 * about a failure and what happens to a program that does not end. The scripts leave their traces
 * in files of a temporary folder, which the tests read afterwards. Time is a fake clock that the
 * tests move from the runner's step callback, so a long wait passes quickly.
 */
#include "manager/program_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "tests/manager/file_text.h"
#include "tests/support/temp_dir.h"

namespace manager {
namespace {

namespace fs = std::filesystem;
using platform::sync::FakeClock;

class ProgramRunnerTest : public ::testing::Test {
  protected:
    // A shell script in a folder whose name holds blanks and quotes.
    fs::path Script(const std::string& body) {
        const fs::path folder = m_dir.Path() / "with blanks 'and' \"quotes\"";
        fs::create_directories(folder);
        const fs::path script = folder / "program";
        // The temporary stream closes the script at the end of this statement. Linux refuses to
        // execute a file that is still open for writing.
        std::ofstream(script) << "#!/bin/sh\n" << body << '\n';
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }

    ::test::TempDir m_dir;
    FakeClock m_clock;
    std::function<void()> m_onStep = [] {};
    // The callback looks up m_onStep at each step, so a test can exchange it after the runner has
    // been built.
    ProgramRunner m_runner{m_clock, [this] { m_onStep(); }};
};

TEST_F(ProgramRunnerTest, ArgumentsReachTheProgramAsTheyAre) {
    const fs::path out = m_dir.Path() / "arguments";
    const fs::path program =
        Script("for a in \"$@\"; do echo \"$a\"; done > '" + out.string() + "'");
    // Each argument would come out changed if a shell parsed the command line: split, expanded or
    // run.
    ASSERT_TRUE(m_runner.RunToEnd(program, {"a b", "$HOME", "; rm -rf /", "*"}));
    // The script's redirection empties the file first, so each reading shows the latest run alone.
    EXPECT_EQ(testing::ReadText(out), "a b\n$HOME\n; rm -rf /\n*\n");
    ASSERT_TRUE(m_runner.RunRegServer(program));
    EXPECT_EQ(testing::ReadText(out), "/RegServer\n");
    ASSERT_TRUE(m_runner.RunUnRegServer(program));
    EXPECT_EQ(testing::ReadText(out), "/UnRegServer\n");
}

TEST_F(ProgramRunnerTest, Failures_NameTheirReason) {
    // The first script also writes to its standard output. The expected parentheses hold just the
    // text from standard error.
    const std::pair<std::string, std::string> cases[] = {
        {"echo first; echo 'the registry is damaged' >&2; exit 2",
         "ended with status 2 (the registry is damaged)"},
        {"kill -9 $$", "ended abnormally"},
    };
    for (const auto& [body, reason] : cases) {
        const Outcome outcome = m_runner.RunRegServer(Script(body));
        EXPECT_FALSE(outcome);
        EXPECT_NE(outcome.Reason().find(reason), std::string::npos) << outcome.Reason();
    }
    const Outcome missing = m_runner.RunRegServer(m_dir.Path() / "missing");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.Reason().find("could not be started"), std::string::npos) << missing.Reason();
    const fs::path notExecutable = m_dir.Path() / "plain";
    std::ofstream(notExecutable) << "text\n";
    EXPECT_FALSE(m_runner.RunRegServer(notExecutable));
}

TEST_F(ProgramRunnerTest, ProgramThatNeverEnds_IsKilledAfterTheLongestWaitOfTheClock) {
    const fs::path pidFile = m_dir.Path() / "pid";
    // exec puts sleep in the shell's place under the same process number, so the number in the
    // file is that of the program to be killed.
    const fs::path program = Script("echo $$ > '" + pidFile.string() + "'; exec sleep 600");
    // Once the program runs, each step between two looks at it moves the clock on by a second.
    int seconds = 0;
    m_onStep = [&] {
        // The shell creates the file before echo fills it, hence the look at its size as well.
        if (fs::exists(pidFile) && fs::file_size(pidFile) > 0) {
            ++seconds;
            m_clock.Advance(1'000);
        }
    };
    const Outcome outcome = m_runner.RunRegServer(program);
    EXPECT_FALSE(outcome);
    EXPECT_NE(outcome.Reason().find("did not end within 10000 ms"), std::string::npos)
        << outcome.Reason();
    EXPECT_EQ(seconds, kLongestWaitMs / 1'000);
    const pid_t pid = std::stoi(testing::ReadText(pidFile));
    // Signal 0 only asks whether the process exists. An ended child that has not been waited for
    // still counts as existing, so the runner must also have collected it.
    EXPECT_NE(kill(pid, 0), 0) << "the program still runs";
}

}  // namespace
}  // namespace manager
