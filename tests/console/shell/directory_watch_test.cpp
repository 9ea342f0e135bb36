#include "console/shell/controls/directory_watch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>

#include "tests/console/support/console_fixture.h"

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

TEST_F(DirectoryWatchTest, WatchedFolderRemoved_AtMostOneChangeAndAnotherFolderCanBeSet) {
    Touch(A() / "x.QMC");
    Settle();
    m_timers.Advance(10);
    m_changes = 0;
    fs::remove_all(A());
    Settle();
    m_timers.Advance(100);
    EXPECT_LE(m_changes, 1);
    m_watch.SetDirectory(Text(B()));
    Touch(B() / "y.QMC");
    ExpectOneChange();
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
