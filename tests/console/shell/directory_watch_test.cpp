#include "console/shell/controls/directory_watch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "tests/console/support/console_fixture.h"
#include "tests/support/file_faults.h"

namespace controls {
namespace {

namespace fs = std::filesystem;

QString Text(const fs::path& path) {
    return QString::fromStdString(path.string());
}

void Touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

// Two folders "a" and "b" in a fresh folder, a watcher under test on a manual clock, and a
// probe that watches the whole tree: once the probe has seen a change, the kernel has queued
// it for the watcher too, so one more turn of the event loop shows what the watcher made of it.
class DirectoryWatchTest : public test::ConsoleFixture {
  protected:
    DirectoryWatchTest() {
        fs::create_directories(A());
        fs::create_directories(B());
        m_watch.OnChange = [this] { ++m_changes; };
        m_watch.SetDirectory(Text(A()));
        m_watch.SetActive(true);
        m_probe.SetWatchSubDirs(true);
        m_probe.SetNotifyFilters(TNotifyFilters::fromInt(0x11f));
        m_probe.SetDirectory(Text(m_root.Path()));
        m_probe.SetActive(true);
    }

    fs::path A() const { return m_root.Path() / "a"; }

    fs::path B() const { return m_root.Path() / "b"; }

    // Waits until the probe has seen the last change, then lets the watcher read it.
    void Settle() {
        ASSERT_TRUE(ProcessEventsUntil([this] { return m_probe.ChangePending(); }));
        QCoreApplication::processEvents();
        m_probeTimers.Advance(10);
    }

    void ExpectOneChange() {
        ASSERT_TRUE(ProcessEventsUntil([this] { return m_watch.ChangePending(); }));
        const int before = m_changes;
        m_timers.Advance(10);
        EXPECT_EQ(m_changes, before + 1);
    }

    test::TempDir m_root;
    TDirectoryWatch m_watch{m_timers};
    test::ManualTimerSource m_probeTimers;
    TDirectoryWatch m_probe{m_probeTimers};
    int m_changes = 0;
};

TEST_F(DirectoryWatchTest, BurstOfFiles_OneChangeTenMillisecondsAfterTheLast) {
    for (int i = 0; i < 20; ++i) {
        Touch(A() / ("f" + std::to_string(i) + ".QMC"));
    }
    Settle();
    EXPECT_TRUE(m_watch.ChangePending());
    m_timers.Advance(9);
    EXPECT_EQ(m_changes, 0);
    m_timers.Advance(1);
    EXPECT_EQ(m_changes, 1);
    m_timers.Advance(1000);
    EXPECT_EQ(m_changes, 1);
}

TEST_F(DirectoryWatchTest, MissingFolder_RefusedAndTheOldOneStillWatched) {
    const fs::path missing = m_root.Path() / "missing";
    try {
        m_watch.SetDirectory(Text(missing));
        FAIL() << "a missing folder was taken";
    } catch (const InvalidDirectory& error) {
        EXPECT_EQ(QString(error.what()), "Invalid Directory: " + Text(missing));
    }
    EXPECT_EQ(m_watch.Directory(), Text(A()) + "/");
    EXPECT_TRUE(m_watch.Active());
    Touch(A() / "x.QMC");
    ExpectOneChange();
}

TEST_F(DirectoryWatchTest, SwitchedOnWithoutFolder_Refused) {
    TDirectoryWatch fresh(m_timers);
    EXPECT_TRUE(fresh.Directory().isEmpty());
    EXPECT_THROW(fresh.SetActive(true), InvalidDirectory);
    EXPECT_FALSE(fresh.Active());
}

TEST_F(DirectoryWatchTest, SameFolderWithOrWithoutSlash_NothingHappens) {
    for (const QString& same : {Text(A()), Text(A()) + "/"}) {
        m_watch.SetDirectory(same);
        EXPECT_EQ(m_watch.Directory(), Text(A()) + "/");
    }
    EXPECT_TRUE(m_watch.Active());
    EXPECT_FALSE(m_watch.ChangePending());
    Touch(A() / "x.QMC");
    ExpectOneChange();
}

TEST_F(DirectoryWatchTest, SwitchedOffThenOn_QuietWhileOffReportsAfterwards) {
    m_watch.SetActive(false);
    Touch(A() / "off.QMC");
    Settle();
    m_timers.Advance(100);
    EXPECT_EQ(m_changes, 0);
    m_watch.SetActive(true);
    Touch(A() / "on.QMC");
    ExpectOneChange();
}

TEST_F(DirectoryWatchTest, AttributesOnly_ModeChangeReportedNewFileNot) {
    Touch(A() / "old.QMC");
    Settle();
    m_watch.SetNotifyFilters(TNotifyFilter::nfAttrib);
    EXPECT_TRUE(m_watch.Active());
    EXPECT_FALSE(m_watch.ChangePending()) << "a restart drops what was pending";
    Touch(A() / "new.QMC");
    Settle();
    EXPECT_FALSE(m_watch.ChangePending());
    fs::permissions(A() / "old.QMC", fs::perms::owner_read);
    ExpectOneChange();
}

TEST_F(DirectoryWatchTest, NewFolder_ItsChangesReportedTheOldOnesNot) {
    m_watch.SetDirectory(Text(B()));
    Touch(A() / "old.QMC");
    Settle();
    EXPECT_FALSE(m_watch.ChangePending());
    Touch(B() / "new.QMC");
    ExpectOneChange();
}

// The folder removed or moved away is one change; the watcher then watches nothing (not the
// moved folder under its new name) until a folder of that name is made again, also when the
// folder above it went too: that is one more change, and from then on it is watched again.
TEST_F(DirectoryWatchTest, WatchedFolderGone_OneChangeThenWatchedAgainOnceMadeAgain) {
    const fs::path nested = A() / "p" / "q";

    struct Case {
        const char* name;
        fs::path watched;
        std::function<void()> away;
        std::function<void()> back;
    };

    const Case cases[] = {
        {"removed", A(), [this] { fs::remove_all(A()); }, [this] { fs::create_directories(A()); }},
        {"moved away",
         A(),
         [this] { fs::rename(A(), m_root.Path() / "moved"); },
         [this] { fs::create_directories(A()); }},
        {"moved back",
         A(),
         [this] { fs::rename(A(), m_root.Path() / "moved"); },
         [this] { fs::rename(m_root.Path() / "moved", A()); }},
        {"removed with the folder above, made again step by step",
         nested,
         [this] { fs::remove_all(A() / "p"); },
         [this, &nested] {
             fs::create_directories(nested.parent_path());
             Settle();
             EXPECT_FALSE(m_watch.Watching());
             fs::create_directories(nested);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_watch.SetDirectory(Text(B()));
        fs::remove_all(m_root.Path() / "moved");
        fs::create_directories(c.watched);
        Touch(c.watched / "x.QMC");
        m_watch.SetDirectory(Text(c.watched));
        ASSERT_TRUE(m_watch.Watching());
        Settle();
        m_timers.Advance(10);
        m_changes = 0;
        c.away();
        ExpectOneChange();
        EXPECT_FALSE(m_watch.Watching());
        EXPECT_TRUE(m_watch.Active());
        Touch(m_root.Path() / "moved" / "y.QMC");
        Touch(B() / "y.QMC");
        Settle();
        m_timers.Advance(100);
        EXPECT_EQ(m_changes, 1);
        c.back();
        ExpectOneChange();
        EXPECT_TRUE(m_watch.Watching());
        EXPECT_EQ(m_watch.Directory(), Text(c.watched) + "/");
        Touch(c.watched / "z.QMC");
        ExpectOneChange();
    }
}

// A watch whose folder went is started afresh by switching it off and on again once the folder
// is back: nothing of the time it was off is reported, and the folder's changes are from then
// on. Switched on while the folder is still gone, it is refused and stays off.
TEST_F(DirectoryWatchTest, FolderGoneThenSwitchedOffAndOn_WatchedAgainOnceBack) {
    fs::remove_all(A());
    ExpectOneChange();
    ASSERT_FALSE(m_watch.Watching());
    m_watch.SetActive(false);
    EXPECT_THROW(m_watch.SetActive(true), InvalidDirectory);
    EXPECT_FALSE(m_watch.Active());
    fs::create_directories(A());
    Touch(A() / "off.QMC");
    Settle();
    m_timers.Advance(100);
    EXPECT_EQ(m_changes, 1);

    m_watch.SetActive(true);
    EXPECT_TRUE(m_watch.Watching());
    EXPECT_EQ(m_watch.Directory(), Text(A()) + "/");
    EXPECT_FALSE(m_watch.ChangePending());
    Touch(A() / "on.QMC");
    ExpectOneChange();
    EXPECT_EQ(m_changes, 2);
}

// With no inotify instance left the watcher says so, naming its folder, and stays off.
TEST_F(DirectoryWatchTest, NoWatchLeft_RefusedNamingTheFolder) {
    m_watch.SetActive(false);
    // Made once before the limit (see NoFileDescriptorsLeft).
    const std::system_error first(EMFILE, std::generic_category(), "first");
    std::string refused = first.what();
    std::exception_ptr failure;
    {
        const test::NoFileDescriptorsLeft exhausted;
        if (!exhausted.Limits()) {
            GTEST_SKIP() << "the descriptor limit cannot be lowered";
        }
        try {
            m_watch.SetActive(true);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    ASSERT_TRUE(failure) << "switched on";
    try {
        std::rethrow_exception(failure);
    } catch (const std::system_error& error) {
        refused = error.what();
    }
    EXPECT_EQ(refused.rfind("Cannot watch " + A().string() + "/: ", 0), 0u) << refused;
    EXPECT_FALSE(m_watch.Active());
    m_watch.SetActive(true);
    EXPECT_TRUE(m_watch.Watching());
}

TEST_F(DirectoryWatchTest, SubFolders_AlsoThoseMadeWhileRunning) {
    fs::create_directories(A() / "old");
    m_watch.SetWatchSubDirs(true);
    Touch(A() / "old" / "x.QMC");
    ExpectOneChange();
    fs::create_directories(A() / "new");
    ExpectOneChange();
    Touch(A() / "new" / "y.QMC");
    ExpectOneChange();
}

}  // namespace
}  // namespace controls
