// Which files of unwritten events a start takes, and what it does with those it cannot: another
// user's file, a folder it cannot list, a lock that cannot be had, names that are not the
// console's, things at a kept file's name that are no file of rows.

#include "console/shell/unwritten_events.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/shell/qvx_log.h"
#include "console/shell/sqlite_connection.h"
#include "tests/console/support/data_folder_fixture.h"
#include "tests/console/support/database_content.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

using UnwrittenEventsTest = test::DataFolderFixture;

constexpr uid_t kNobody = 65534;

const LogRow kFirstKept{
    QStringLiteral("2026-01-02T03:04:05.006"), QStringLiteral("first"), 1, QVariant()};
const LogRow kSecondKept{
    QStringLiteral("2026-01-02T03:04:06.007"), QStringLiteral("second"), 3, QStringLiteral("a;b")};

// The messages of the event log in the working database of `dirs`, in the order they were written.
QStringList LoggedMessages(const TQvxDirectories& dirs) {
    SqliteConnection db(QStringLiteral("check"), dirs.WorkingDatabase(), true);
    return test::LoggedMessages(db);
}

// The names in `folder` that begin as the console's files of unwritten events do, in any case.
std::vector<std::string> NamesLikeKeptOnes(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (QString::fromStdString(name).startsWith(QStringLiteral("UnwrittenEvents"),
                                                    Qt::CaseInsensitive)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The text log's line for a file left as it is, for `reason`.
QString LeftLine(const fs::path& file, const std::string& reason) {
    return QStringLiteral(
               "The events a run before could not write to the event log cannot be taken from "
               "%1 (%2); the file is left as it is")
        .arg(QString::fromStdString(file.string()), QString::fromStdString(reason));
}

// The superuser acts as the user nobody for the life of the object (in every thread), so that
// permissions bind; an ordinary user stays who it is.
class OrdinaryUser {
  public:
    OrdinaryUser() : m_superuser(::geteuid() == 0) {
        if (m_superuser && ::seteuid(kNobody) != 0) {
            ADD_FAILURE() << "cannot act as nobody";
            m_superuser = false;
        }
    }

    ~OrdinaryUser() {
        if (m_superuser) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }

    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

  private:
    bool m_superuser;
};

// A kept file that the user cannot open to write (another user's, mode 0600, as a run as the
// superuser leaves it) is no damage: it is left under its name as it was, and told with the
// reason; once it is the user's, a start takes it.
TEST_F(UnwrittenEventsTest, AnotherUsersFile_IsLeftAsItIsUntilItCanBeTaken) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    const fs::path file = folder / "UnwrittenEvents-7-1f.json";
    ASSERT_FALSE(WriteUnwrittenEvents(file, {kFirstKept, kSecondKept}));
    const std::vector<std::uint8_t> bytes = test::FileBytes(file);
    const bool superuser = ::geteuid() == 0;
    if (superuser) {
        // The superuser's file in the folder of the user nobody, who takes.
        for (fs::path up = folder; up != m_env.Root().parent_path(); up = up.parent_path()) {
            ASSERT_EQ(::chmod(up.c_str(), 0755), 0) << up;
        }
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    } else {
        // The closest an ordinary user comes to another's file: one it may not write.
        ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
    }
    {
        const OrdinaryUser user;
        const TakenUnwrittenEvents found = TakeUnwrittenEvents(folder);
        EXPECT_TRUE(found.taken.empty());
        ASSERT_EQ(found.untaken.size(), 1u);
        EXPECT_EQ(found.untaken[0].file, file);
        EXPECT_FALSE(found.untaken[0].unreadable);
        EXPECT_TRUE(found.untaken[0].setAside.empty());
        EXPECT_EQ(found.untaken[0].error, "cannot open it to read and write: Permission denied");
    }
    EXPECT_EQ(NamesLikeKeptOnes(folder), std::vector<std::string>{file.filename().string()});
    EXPECT_EQ(test::FileBytes(file), bytes);

    if (superuser) {
        ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    } else {
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    }
    {
        const OrdinaryUser user;
        TakenUnwrittenEvents found = TakeUnwrittenEvents(folder);
        EXPECT_TRUE(found.untaken.empty());
        ASSERT_EQ(found.taken.size(), 1u);
        EXPECT_EQ(found.taken[0].Rows().size(), 2u);
        EXPECT_EQ(found.taken[0].Rows()[1].message, kSecondKept.message);
        EXPECT_FALSE(found.taken[0].Remove());
    }
    EXPECT_TRUE(NamesLikeKeptOnes(folder).empty());
}

// A data folder the user may write in but not list (mode 0300): the start cannot find the kept
// files, says so once with the system's reason, and leaves them; once the folder can be listed,
// the next start writes their rows.
TEST_F(UnwrittenEventsTest, FolderThatCannotBeListed_IsToldOnceAndItsFilesWait) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    const fs::path file = folder / "UnwrittenEvents-7-1f.json";
    ASSERT_FALSE(WriteUnwrittenEvents(file, {kFirstKept, kSecondKept}));
    const std::vector<std::uint8_t> bytes = test::FileBytes(file);
    if (::geteuid() == 0) {
        // The folder and the working database are those of the user nobody, who starts.
        for (fs::path up = folder; up != m_env.Root().parent_path(); up = up.parent_path()) {
            ASSERT_EQ(::chmod(up.c_str(), 0755), 0) << up;
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            ASSERT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
        }
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    }
    std::vector<QString> said;
    {
        const test::BlockedFolder unlisted(folder, 0300);
        if (!unlisted.Blocks()) {
            GTEST_SKIP() << "the folder cannot be blocked here";
        }
        TQvxLog log(m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); });
        EXPECT_TRUE(log.IsEnabled());
        EXPECT_EQ(log.Pending(), 0u);
    }
    EXPECT_EQ(said,
              std::vector<QString>{
                  QStringLiteral("The events earlier runs could not write to the event log "
                                 "cannot be looked for in %1 (cannot list it: Permission "
                                 "denied); any files of them there are left for a later "
                                 "start")
                      .arg(QString::fromStdString(folder.string()))});
    EXPECT_EQ(NamesLikeKeptOnes(folder), std::vector<std::string>{file.filename().string()});
    EXPECT_EQ(test::FileBytes(file), bytes);
    EXPECT_TRUE(LoggedMessages(m_dirs).empty());

    said.clear();
    {
        TQvxLog next(m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); });
    }
    EXPECT_TRUE(said.empty()) << said.front().toStdString();
    EXPECT_EQ(LoggedMessages(m_dirs),
              QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(NamesLikeKeptOnes(folder).empty());
}

// The error the lock of a test answers.
std::atomic<int> g_lockError{0};

int FailingLock(int) {
    return g_lockError.load();
}

// A lock that cannot be had for another reason than a run holding the file (no locks on the file
// system, none left, a descriptor it refuses) leaves the file to a later start, told with the
// reason, as does one that another run holds, untold; with the lock to be had, the next start
// writes the rows, once.
TEST_F(UnwrittenEventsTest, LockThatCannotBeHad_LeavesTheFileForALaterStart) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    const fs::path file = folder / "UnwrittenEvents.json";

    const struct {
        int error;
        bool held;
    } cases[] = {
        {ENOLCK, false},
        {EBADF, false},
        {EINVAL, false},
        {EIO, false},
        {EAGAIN, true},
        {EACCES, true},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        ASSERT_FALSE(WriteUnwrittenEvents(file, {kFirstKept, kSecondKept}));
        const std::vector<std::uint8_t> bytes = test::FileBytes(file);
        g_lockError = c.error;
        const EventsLock real = ReplaceEventsLockForTests(FailingLock);
        std::vector<QString> said;
        {
            TQvxLog log(m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); });
            EXPECT_EQ(log.Pending(), 0u);
        }
        ReplaceEventsLockForTests(real);
        if (c.held) {
            EXPECT_TRUE(said.empty()) << said.front().toStdString();
        } else {
            EXPECT_EQ(said,
                      std::vector<QString>{LeftLine(
                          file, "cannot lock it: " + std::string(std::strerror(c.error)))});
        }
        EXPECT_EQ(NamesLikeKeptOnes(folder), std::vector<std::string>{"UnwrittenEvents.json"});
        EXPECT_EQ(test::FileBytes(file), bytes);
        EXPECT_TRUE(LoggedMessages(m_dirs).empty());

        {
            TQvxLog next(m_dirs, m_timers, [](const QString&) {});
        }
        EXPECT_EQ(LoggedMessages(m_dirs),
                  QStringList({QStringLiteral("first"), QStringLiteral("second")}));
        EXPECT_TRUE(NamesLikeKeptOnes(folder).empty());
        SqliteConnection(QStringLiteral("clear"), m_dirs.WorkingDatabase(), true)
            .Exec(QStringLiteral("DELETE FROM Log"));
    }
}

// Only "UnwrittenEvents.json" and the names the console gives its files are taken; a user's
// files with names like theirs are neither written, nor removed, nor renamed, nor told.
TEST_F(UnwrittenEventsTest, OnlyTheConsolesOwnNamesAreTaken) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();

    const struct {
        const char* name;
        bool taken;
    } cases[] = {
        {"UnwrittenEvents.json", true},
        {"UnwrittenEvents-1-0.json", true},
        {"UnwrittenEvents-4194304-ffffffffffffffff.json", true},
        {"UnwrittenEvents (copy).json", false},
        {"UnwrittenEvents-backup.json", false},
        {"UnwrittenEventsOld.json", false},
        {"UnwrittenEvents-notes.json", false},
        {"UnwrittenEvents-12-AB.json", false},
        {"UnwrittenEvents-012-ab.json", false},
        {"UnwrittenEvents-12-0ab.json", false},
        {"UnwrittenEvents-12-.json", false},
        {"UnwrittenEvents--12-ab.json", false},
        {"UnwrittenEvents-12-ab-cd.json", false},
        {"UnwrittenEvents-12-ab.json.bak", false},
        {"UnwrittenEvents-12-ab.old.json", false},
        {"UnwrittenEvents-12-ab.unreadable.json", false},
        {"unwrittenevents.json", false},
        {"UnwrittenEvents.JSON", false},
    };

    std::vector<std::string> foreign;
    QStringList taken;
    for (const auto& c : cases) {
        ASSERT_FALSE(
            WriteUnwrittenEvents(folder / c.name, {{kFirstKept.timestamp, c.name, 1, {}}}));
        if (c.taken) {
            taken.append(QString::fromLatin1(c.name));
        } else {
            foreign.emplace_back(c.name);
        }
    }
    // A user's notes, which are no rows at all.
    const std::vector<std::uint8_t> notes{'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
    test::WriteBytes(folder / "UnwrittenEvents-notes.json", notes);
    std::sort(foreign.begin(), foreign.end());
    std::vector<std::vector<std::uint8_t>> foreignBytes;
    for (const std::string& name : foreign) {
        foreignBytes.push_back(test::FileBytes(folder / name));
    }

    std::vector<QString> said;
    {
        TQvxLog log(m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); });
    }
    EXPECT_TRUE(said.empty()) << said.front().toStdString();
    QStringList logged = LoggedMessages(m_dirs);
    logged.sort();
    taken.sort();
    EXPECT_EQ(logged, taken);
    EXPECT_EQ(NamesLikeKeptOnes(folder), foreign) << "each as it was, and nothing new";
    for (std::size_t i = 0; i < foreign.size(); ++i) {
        SCOPED_TRACE(foreign[i]);
        EXPECT_EQ(test::FileBytes(folder / foreign[i]), foreignBytes[i]);
    }
}

// What stands at a kept file's name and is no file of rows a start may read (a link, a folder,
// a FIFO, a file beyond the bound) is told with what it is and left as it is, neither followed,
// opened for ever nor read; the files beside it are taken.
TEST_F(UnwrittenEventsTest, NoFileOfRowsAtAKeptName_IsToldAndLeft) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    const fs::path elsewhere = m_dirs.DataDir() / "rows elsewhere.json";
    ASSERT_FALSE(WriteUnwrittenEvents(elsewhere, {kSecondKept}));
    const std::vector<std::uint8_t> elsewhereBytes = test::FileBytes(elsewhere);
    const std::vector<std::uint8_t> oversize(kMaxUnwrittenEventsBytes + 1, ' ');

    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string reason;
    } cases[] = {
        {"a link to a file of rows",
         [&](const fs::path& at) { fs::create_symlink(elsewhere, at); },
         "it is a symbolic link"},
        {"a link to nothing",
         [&](const fs::path& at) { fs::create_symlink(folder / "nothing", at); },
         "it is a symbolic link"},
        {"a folder",
         [](const fs::path& at) {
             fs::create_directory(at);
             test::WriteBytes(at / "inside", {'x'});
         },
         "it is a folder"},
        {"a FIFO",
         [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "it is no regular file (a FIFO, a device or a socket)"},
        {"a file beyond the bound",
         [&](const fs::path& at) { test::WriteBytes(at, oversize); },
         "it is larger than " + std::to_string(kMaxUnwrittenEventsBytes) + " bytes"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path at = folder / "UnwrittenEvents-5-c0ffee.json";
        c.make(at);
        const fs::file_status before = fs::symlink_status(at);
        ASSERT_FALSE(KeepUnwrittenEvents(folder, {kFirstKept}).error);
        std::vector<QString> said;
        {
            TQvxLog log(m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); });
        }
        EXPECT_EQ(said, std::vector<QString>{LeftLine(at, c.reason)});
        EXPECT_EQ(LoggedMessages(m_dirs), QStringList{QStringLiteral("first")})
            << "the file beside it";
        EXPECT_EQ(NamesLikeKeptOnes(folder), std::vector<std::string>{at.filename().string()});
        EXPECT_EQ(fs::symlink_status(at).type(), before.type());
        if (before.type() == fs::file_type::symlink) {
            EXPECT_EQ(test::FileBytes(elsewhere), elsewhereBytes);
        } else if (before.type() == fs::file_type::directory) {
            EXPECT_EQ(test::FileBytes(at / "inside"), std::vector<std::uint8_t>{'x'});
        } else if (before.type() == fs::file_type::regular) {
            EXPECT_EQ(test::FileBytes(at), oversize);
        }
        fs::remove_all(at);
        SqliteConnection(QStringLiteral("clear"), m_dirs.WorkingDatabase(), true)
            .Exec(QStringLiteral("DELETE FROM Log"));
    }
}

}  // namespace
}  // namespace shell
