/*
 * Checks the manager's settings against a real DM.ini inside an isolated environment. The tests go
 * in through the settings' read and write calls and then compare the raw text of the file, so key
 * order, section order and untouched keys are pinned down along with the values. Other tests write
 * raw text first and look at how it is read back. A separate group makes the file unreadable in
 * three ways and passes the settings to one shared checker, then confirms that the file is as it
 * was.
 */
#include "manager/manager_settings.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/manager/file_text.h"
#include "tests/support/temp_dir.h"

namespace manager {
namespace {

namespace fs = std::filesystem;

// A DM.ini of the user's, with a comment, the active release and "CloseOnRun".
constexpr std::string_view kUsersFile =
    "; kept by hand\n[Dovrance Manager]\nActiveReleaseID=2\nCloseOnRun=1\n";

// What is wrong with the settings' answers over a DM.ini that cannot be read because of
// `reason`: empty when they read the defaults, say why, and refuse every write.
std::string WrongAnswers(const ManagerSettings& settings, std::string_view reason) {
    // The whole sentence is compared, path included, so a change of its wording in the settings
    // has to be made here too.
    const std::string told = settings.File().string() + " cannot be read (" + std::string(reason) +
                             "), so the manager's settings are not saved to it.";
    if (settings.Readable() || settings.Readable().Reason() != told) {
        return "not told: " + settings.Readable().Reason();
    }
    if (settings.ReadActiveReleaseID() != kNoRelease || settings.ReadCloseOnRun() ||
        settings.LoadWindowPosition()) {
        return "not the defaults";
    }
    // The braced list is built before the loop starts, so all four writes are attempted even when
    // the first one already gives a wrong answer.
    for (const Outcome& written : {settings.WriteActiveReleaseID("3"),
                                   settings.WriteCloseOnRun(false),
                                   settings.SaveWindowPosition({.left = 1, .top = 2}),
                                   settings.WriteAvailableIDs()}) {
        if (written || written.Reason() != told) {
            return "a write not refused: " + written.Reason();
        }
    }
    return {};
}

// The environment is declared before the settings, so it is in place when they are constructed and
// outlives them.
class ManagerSettingsTest : public ::testing::Test {
  protected:
    void WriteRaw(const std::string& text) { testing::WriteText(m_settings.File(), text); }

    std::string ReadRaw() const { return testing::ReadText(m_settings.File()); }

    ::test::IsolatedEnvironment m_env;
    ManagerSettings m_settings;
};

TEST_F(ManagerSettingsTest, LiesInTheManagersConfigFolder) {
    EXPECT_EQ(m_settings.File(),
              m_env.Root() / "config" / "tessaryn" / "dovrance-manager" / "DM.ini");
}

TEST_F(ManagerSettingsTest, MissingFile_GivesTheDefaults) {
    EXPECT_EQ(m_settings.ReadActiveReleaseID(), kNoRelease);
    EXPECT_FALSE(m_settings.ReadCloseOnRun());
    EXPECT_FALSE(m_settings.LoadWindowPosition());
    // Asking for values must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(m_settings.File()));
}

// A DM.ini that is there but cannot be read whole reads as the defaults, says why, and is never
// written over: written over, it would keep only the keys written since and lose the active
// release, "CloseOnRun" and the user's comments.
TEST_F(ManagerSettingsTest, NoRegularFile_SaysWhyAndIsNeverWrittenOver) {
    const fs::path file = m_settings.File();
    fs::create_directories(file.parent_path());

    // Opening a FIFO for reading blocks until a writer appears, so settings that simply opened the
    // path would hang this test instead of failing it.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(WrongAnswers(m_settings, "it is not a regular file"), "");
    EXPECT_TRUE(fs::is_fifo(file));
    fs::remove(file);

    // DM.ini's own path serves as the parent folder here, which is why the FIFO had to be removed
    // first. The file inside lets the last check show that the folder was not replaced.
    testing::WriteText(file / "inside", kUsersFile);
    EXPECT_EQ(WrongAnswers(m_settings, "it is a folder"), "");
    EXPECT_EQ(testing::ReadText(file / "inside"), kUsersFile);
}

// The same for a file its user may not read (mode 0200). As the superuser, whom modes do not
// bind, a child process takes an ordinary user's identity to meet it.
TEST_F(ManagerSettingsTest, FileItsUserMayNotRead_SaysWhyAndIsNeverWrittenOver) {
    const fs::path file = m_settings.File();
    WriteRaw(std::string(kUsersFile));
    // Mode 0200 still permits writing, so the system itself would let a write through. The refusal
    // has to come from the settings.
    ASSERT_EQ(chmod(file.c_str(), 0200), 0);
    if (geteuid() != 0) {
        EXPECT_EQ(WrongAnswers(m_settings, "Permission denied"), "");
    } else {
        constexpr uid_t kNobody = 65534;
        // The ordinary user owns the file and may write its folder, as a user's own DM.ini is.
        for (fs::path folder = file.parent_path(); folder != m_env.Root().parent_path();
             folder = folder.parent_path()) {
            // Other users need search permission on each folder down to the file. The loop climbs
            // from the file's folder and ends after the environment's root, because it stops at
            // the root's parent.
            ASSERT_EQ(chmod(folder.c_str(), 0755), 0) << folder;
        }
        ASSERT_EQ(chown(file.parent_path().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
        // Only the child gives up its identity. The parent stays superuser and can still do the
        // checks and the cleaning up.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The user goes last: once setuid has taken an ordinary identity, the process may no
            // longer change its groups.
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
                // _exit skips destructors and exit handlers, so the child neither removes the
                // folders it shares with the parent nor reports test results of its own.
                _exit(2);
            }
            // A failed expectation in the child would not reach the parent's test result, so the
            // verdict travels as the exit status.
            _exit(WrongAnswers(m_settings, "Permission denied").empty() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong answers, 2: no ordinary user's identity";
    }

    struct stat status {};

    ASSERT_EQ(stat(file.c_str(), &status), 0);
    // The mask leaves the permission bits alone. A file made anew in DM.ini's place would probably
    // show itself by another mode.
    EXPECT_EQ(status.st_mode & 0777, 0200u);
    // An ordinary user needs the read permission back before the text can be compared.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(ReadRaw(), kUsersFile);
}

// Any text is accepted for writing and the reading decides what counts: "02" is stored but is not
// taken for release 2.
TEST_F(ManagerSettingsTest, ActiveReleaseID_NamesAReleaseExactly) {
    const std::pair<std::string_view, ReleaseNumber> cases[] = {
        {"2", 2},
        {"3", 3},
        {"02", kNoRelease},
        {"", kNoRelease},
        {"4", kNoRelease},
    };
    for (const auto& [text, expected] : cases) {
        ASSERT_TRUE(m_settings.WriteActiveReleaseID(text));
        EXPECT_EQ(m_settings.ReadActiveReleaseID(), expected) << '"' << text << '"';
    }
    // Five writes leave one line holding the last text, so a write replaces its key and does not
    // append another.
    EXPECT_EQ(ReadRaw(), "[Dovrance Manager]\nActiveReleaseID=4\n");
}

TEST_F(ManagerSettingsTest, CloseOnRun_WrittenAsOneAndZero) {
    ASSERT_TRUE(m_settings.WriteCloseOnRun(true));
    EXPECT_TRUE(m_settings.ReadCloseOnRun());
    EXPECT_EQ(ReadRaw(), "[Dovrance Manager]\nCloseOnRun=1\n");
    ASSERT_TRUE(m_settings.WriteCloseOnRun(false));
    EXPECT_FALSE(m_settings.ReadCloseOnRun());
    EXPECT_EQ(ReadRaw(), "[Dovrance Manager]\nCloseOnRun=0\n");
}

// Every integer but zero means true, so "2" and "-1" do as well. Text that is no number reads as
// false.
TEST_F(ManagerSettingsTest, CloseOnRun_ReadAsAnInteger) {
    const std::pair<std::string_view, bool> cases[] = {
        {"1", true},
        {"0", false},
        {"2", true},
        {"-1", true},
        {"true", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases) {
        WriteRaw("[Dovrance Manager]\nCloseOnRun=" + std::string(text) + "\n");
        EXPECT_EQ(m_settings.ReadCloseOnRun(), expected) << '"' << text << '"';
    }
}

TEST_F(ManagerSettingsTest, WindowPosition_RoundTripsTopFirst) {
    ASSERT_TRUE(m_settings.SaveWindowPosition({.left = -20, .top = 300}));
    EXPECT_EQ(m_settings.LoadWindowPosition(), (WindowPosition{.left = -20, .top = 300}));
    EXPECT_EQ(ReadRaw(), "[MainForm]\nTop=300\nLeft=-20\n");
}

// A missing key means no position at all, while a key that is present with an unusable value gives
// -1 for that side alone. "Left=x" with "Top=+9" thus gives -1 and 9, and 99999999999, too large
// for a 32-bit integer, gives -1.
TEST_F(ManagerSettingsTest, WindowPosition_OnlyWithBothKeys) {
    const std::pair<std::string_view, std::optional<WindowPosition>> cases[] = {
        {"[MainForm]\nTop=10\n", std::nullopt},
        {"[MainForm]\nLeft=10\n", std::nullopt},
        {"[MainForm]\nLeft=4\nTop=9\n", WindowPosition{.left = 4, .top = 9}},
        {"[MainForm]\nLeft=x\nTop=+9\n", WindowPosition{.left = -1, .top = 9}},
        {"[MainForm]\nLeft=\nTop=99999999999\n", WindowPosition{.left = -1, .top = -1}},
        {"[Other]\nLeft=4\nTop=9\n", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        WriteRaw(std::string(text));
        EXPECT_EQ(m_settings.LoadWindowPosition(), expected) << text;
    }
}

// "CloseOnRun" is written last yet ends up in the first section, so a new key joins its own
// section and not the end of the file.
TEST_F(ManagerSettingsTest, AvailableIDs_AndOtherKeysKept) {
    ASSERT_TRUE(m_settings.WriteActiveReleaseID("1"));
    ASSERT_TRUE(m_settings.SaveWindowPosition({.left = 1, .top = 2}));
    ASSERT_TRUE(m_settings.WriteAvailableIDs());
    ASSERT_TRUE(m_settings.WriteCloseOnRun(true));
    EXPECT_EQ(ReadRaw(),
              "[Dovrance Manager]\nActiveReleaseID=1\nCloseOnRun=1\n"
              "[MainForm]\nTop=2\nLeft=1\nAvailableIDs=1, 2, 3, 4\n");
    EXPECT_EQ(m_settings.ReadActiveReleaseID(), 1u);
}

}  // namespace
}  // namespace manager
