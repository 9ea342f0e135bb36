// The data folder and the working database at start-up: the copy of missing table groups, the
// first run's refresh that keeps the operator's device rows, and its failures.

#include "console/shell/data_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSqlQuery>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "console/shell/prompter.h"
#include "console/shell/sqlite_connection.h"
#include "console/shell/startup_error.h"
#include "tests/console/support/data_folder_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/shared_folder.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGroupTables[] = {"DEVICE_PROPERTIES",
                                        "DEVICE_SUBTYPES",
                                        "DEVICE_TYPES",
                                        "EventMessage",
                                        "Log",
                                        "SYSTEM_SETTINGS"};

class DataFolderTest : public test::DataFolderFixture {
  protected:
    // A statement's first value in the working database.
    QVariant Working(const QString& statement, const QVariantList& values = {}) {
        SqliteConnection db(QStringLiteral("look"), m_dirs.WorkingDatabase(), false);
        return db.Value(statement, values);
    }

    void WorkingExec(const QString& statement, const QVariantList& values = {}) {
        SqliteConnection db(QStringLiteral("change"), m_dirs.WorkingDatabase(), false);
        db.Exec(statement, values);
    }

    std::string CurrentDataText() const {
        return (m_dirs.DataDir() / "CurrentData").string() + '/';
    }

    // The rows of `table` in the working database, each value as SQL writes it, in the order
    // they are stored; `columns` (all when empty) are those compared.
    std::string TableContent(const QString& table, QStringList columns = {}) {
        SqliteConnection db(QStringLiteral("content"), m_dirs.WorkingDatabase(), false);
        if (columns.isEmpty()) {
            QSqlQuery info(db.Database());
            EXPECT_TRUE(info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuotedName(table))));
            while (info.next()) {
                columns << info.value(1).toString();
            }
        }
        QStringList quoted;
        for (const QString& column : columns) {
            quoted << QStringLiteral("quote(%1)").arg(QuotedName(column));
        }
        QSqlQuery rows(db.Database());
        EXPECT_TRUE(
            rows.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                          .arg(quoted.join(QLatin1String(" || ',' || ")), QuotedName(table))));
        std::string content;
        while (rows.next()) {
            content += rows.value(0).toString().toStdString() + '\n';
        }
        return content;
    }

    // Every table of the working database, its definition and its rows: equal only for the
    // same content.
    std::string WorkingContent() {
        std::vector<QString> tables;
        std::string content;
        {
            SqliteConnection db(QStringLiteral("tables"), m_dirs.WorkingDatabase(), false);
            QSqlQuery query(db.Database());
            EXPECT_TRUE(query.exec(
                QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")));
            while (query.next()) {
                content += query.value(2).toString().toStdString() + '\n';
                if (query.value(0).toString() == QLatin1String("table")) {
                    tables.push_back(query.value(1).toString());
                }
            }
        }
        for (const QString& table : tables) {
            content += table.toStdString() + ":\n" + TableContent(table);
        }
        return content;
    }

    // What the operator made: rows of the event log and a device of their own.
    void AddOperatorData(const QString& tag) {
        for (int row = 0; row < 2; ++row) {
            WorkingExec(QStringLiteral("INSERT INTO Log (Timestamp, Message, EventCode, ExtraData) "
                                       "VALUES (?, ?, ?, ?)"),
                        {QStringLiteral("2026-01-02T03:04:0%1.000").arg(row),
                         QStringLiteral("Connected %1 %2").arg(tag).arg(row),
                         row,
                         QStringLiteral("site;%1").arg(tag)});
        }
        WorkingExec(QStringLiteral("INSERT INTO DEVICE_PROPERTIES (dp_readonly, dp_type, dp_name, "
                                   "dp_manufacturer, dp_price) VALUES (0, 1, ?, 'Mine', 12.5)"),
                    {QStringLiteral("My Lav ") + tag});
    }

    // The operator's devices, their values but for the identifier.
    std::string OperatorDevices() {
        SqliteConnection db(QStringLiteral("own"), m_dirs.WorkingDatabase(), false);
        QSqlQuery rows(db.Database());
        EXPECT_TRUE(rows.exec(QStringLiteral(
            "SELECT quote(dp_type) || ',' || quote(dp_name) || ',' || quote(dp_manufacturer) || "
            "',' || quote(dp_price) FROM DEVICE_PROPERTIES WHERE NOT dp_readonly ORDER BY "
            "dp_name")));
        std::string devices;
        while (rows.next()) {
            devices += rows.value(0).toString().toStdString() + '\n';
        }
        return devices;
    }

    // The folders with another shipped database: the build's, stamped `stamp`, with `change`
    // made to it.
    TQvxDirectories ShippedAs(std::uint32_t stamp,
                              const std::string& name,
                              const std::function<void(SqliteConnection&)>& change = {}) {
        const fs::path share = m_env.Root() / name;
        fs::create_directories(share / "Database");
        const fs::path shipped = share / "Database" / "qvxDefault.db";
        fs::copy_file(m_dirs.ShippedDatabase(), shipped, fs::copy_options::overwrite_existing);
        SqliteConnection db(QStringLiteral("shipped"), shipped, false);
        db.Exec(QStringLiteral("PRAGMA user_version = %1").arg(stamp));
        if (change) {
            change(db);
        }
        return TQvxDirectories(m_dirs.DataDir(), share);
    }
};

TEST_F(DataFolderTest, EmptyDataFolderWithoutKeyGetsEveryGroupAndTheValuesRecorded) {
    ASSERT_TRUE(Prepare());
    for (const char* table : kGroupTables) {
        EXPECT_GT(Working(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"),
                          {QLatin1String(table)})
                      .toInt(),
                  0)
            << table;
    }
    EXPECT_GT(Working(QStringLiteral("SELECT count(*) FROM DEVICE_TYPES")).toInt(), 0);
    EXPECT_EQ(ReadNumber("FirstRun"), 0u);
    EXPECT_EQ(ReadString("LastDataPath"), CurrentDataText());
    EXPECT_EQ(ReadNumber("ShippedDatabase"), ShippedStamp());
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

TEST_F(DataFolderTest, KeyWithoutFirstRunWritesItAndRefreshesNothing) {
    ASSERT_TRUE(Prepare());
    WorkingExec(QStringLiteral("INSERT INTO Log (Timestamp, Message) VALUES ('now', 'kept')"));
    WorkingExec(QStringLiteral("DROP TABLE EventMessage"));
    DeleteValue("FirstRun");
    DeleteValue("LastDataPath");
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(ReadNumber("FirstRun"), 0u);
    EXPECT_EQ(ReadString("LastDataPath"), CurrentDataText());
    EXPECT_EQ(Working(QStringLiteral("SELECT count(*) FROM Log WHERE Message = 'kept'")).toInt(),
              1);
    EXPECT_GT(Working(QStringLiteral("SELECT count(*) FROM EventMessage")).toInt(), 0)
        << "a missing group is copied all the same";
}

// A previous installation's working file: the shipped rows, one of them kept as an old shipped
// row, plus the operator's own rows.
class FirstRunTest : public DataFolderTest {
  protected:
    void SetUp() override {
        fs::create_directories(m_previous);
        fs::copy_file(m_dirs.ShippedDatabase(), m_previous / "qvxDefault.db");
        SqliteConnection db(QStringLiteral("previous"), m_previous / "qvxDefault.db", false);
        db.Exec(QStringLiteral("INSERT INTO DEVICE_PROPERTIES (dp_id, dp_readonly, dp_type, "
                               "dp_name, dp_manufacturer) VALUES (?, 1, 1, 'Old Shipped', 'Us')"),
                {900});
        // The operator had replaced the shipped row 1; the new shipped table gives that
        // identifier to another device.
        db.Exec(QStringLiteral("DELETE FROM DEVICE_PROPERTIES WHERE dp_id = 1"));
        db.Exec(QStringLiteral("INSERT INTO DEVICE_PROPERTIES (dp_id, dp_readonly, dp_type, "
                               "dp_name, dp_manufacturer) VALUES (?, 0, 1, 'My Mic', 'Mine')"),
                {1});
        db.Exec(QStringLiteral("INSERT INTO DEVICE_PROPERTIES (dp_id, dp_readonly, dp_type, "
                               "dp_name, dp_manufacturer, dp_price) VALUES (?, 0, 1, 'Table "
                               "Boundary', 'Mine', 12.5)"),
                {100});
    }

    fs::path m_previous = m_env.Root() / "previous" / "CurrentData";
};

TEST_F(FirstRunTest, OperatorRowsSurviveAndOverwriteTheShippedRowOfTheirName) {
    WriteKey(1, m_previous.string() + '/', ShippedStamp());
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(
        Working(QStringLiteral("SELECT dp_manufacturer FROM DEVICE_PROPERTIES WHERE dp_name = "
                               "'My Mic'"))
            .toString(),
        QStringLiteral("Mine"));
    EXPECT_NE(
        Working(QStringLiteral("SELECT dp_id FROM DEVICE_PROPERTIES WHERE dp_name = 'My Mic'"))
            .toInt(),
        1)
        << "the identifier another row has is not taken";
    EXPECT_EQ(Working(QStringLiteral("SELECT count(*) FROM DEVICE_PROPERTIES WHERE dp_name = 'Old "
                                     "Shipped'"))
                  .toInt(),
              0);
    EXPECT_EQ(
        Working(QStringLiteral("SELECT count(*) FROM DEVICE_PROPERTIES WHERE dp_name = 'Table "
                               "Boundary'"))
            .toInt(),
        1);
    EXPECT_EQ(
        Working(QStringLiteral("SELECT dp_manufacturer FROM DEVICE_PROPERTIES WHERE dp_name = "
                               "'Table Boundary'"))
            .toString(),
        QStringLiteral("Mine"));
    EXPECT_EQ(Working(QStringLiteral("SELECT dp_id FROM DEVICE_PROPERTIES WHERE dp_name = 'Table "
                                     "Boundary'"))
                  .toInt(),
              100)
        << "a free identifier is kept";
    EXPECT_EQ(
        Working(QStringLiteral("SELECT count(DISTINCT dp_id) = count(*) FROM DEVICE_PROPERTIES"))
            .toInt(),
        1);
    EXPECT_EQ(Working(QStringLiteral("SELECT count(*) FROM DEVICE_PROPERTIES WHERE dp_name = 'Disc "
                                     "Player'"))
                  .toInt(),
              1)
        << "shipped rows the operator never had come from the new table";
    EXPECT_EQ(ReadNumber("FirstRun"), 0u);
}

// No previous device table: a folder without one, none known at the first start, or a value
// that is no full path (never a working file of the folder the program was started in).
TEST_F(FirstRunTest, WithoutAPreviousDeviceTableTheShippedOneIsCopied) {
    struct StartedIn {
        explicit StartedIn(const fs::path& folder) { fs::current_path(folder); }

        ~StartedIn() { fs::current_path(before); }

        fs::path before = fs::current_path();
    } startedIn(m_previous);

    fs::create_directories(m_previous / "CurrentData");
    fs::copy_file(m_previous / "qvxDefault.db", m_previous / "CurrentData" / "qvxDefault.db");
    for (const std::string& lastDataPath :
         {(m_env.Root() / "nowhere").string() + '/', std::string(), std::string("CurrentData/")}) {
        SCOPED_TRACE(lastDataPath);
        fs::remove(m_dirs.WorkingDatabase());
        WriteKey(1, lastDataPath, ShippedStamp());
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(
            Working(QStringLiteral("SELECT count(*) FROM DEVICE_PROPERTIES WHERE dp_readonly = 0"))
                .toInt(),
            0);
        EXPECT_GT(Working(QStringLiteral("SELECT count(*) FROM DEVICE_PROPERTIES")).toInt(), 0);
        EXPECT_EQ(ReadNumber("FirstRun"), 0u);
    }
}

TEST_F(FirstRunTest, DamagedPreviousFileFailsAndChangesNothing) {
    ASSERT_TRUE(Prepare());
    const std::vector<std::uint8_t> before = test::FileBytes(m_dirs.WorkingDatabase());
    test::WriteBytes(m_previous / "qvxDefault.db",
                     std::vector<std::uint8_t>(4096, static_cast<std::uint8_t>('x')));
    WriteKey(1, m_previous.string() + '/', ShippedStamp());
    m_prompter.QueueAnswer(kIdOk);
    EXPECT_FALSE(Prepare());
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, QStringLiteral("Failed to update database"));
    EXPECT_EQ(m_prompter.Prompts()[0].flags, kMbIconError);
    EXPECT_EQ(test::FileBytes(m_dirs.WorkingDatabase()), before);
    EXPECT_EQ(ReadNumber("FirstRun"), 1u);
}

// The settings' hive lost between two starts (garbage in its file, its values deleted, the file
// gone): the working database is exactly as the operator left it.
TEST_F(DataFolderTest, HiveDamagedOrEmptied_WorkingDatabaseUnchanged) {
    const fs::path hive = m_env.RegistryDir() / "HKCU.reg";

    const struct {
        const char* name;
        std::function<void()> lose;
    } cases[] = {
        {"garbage in the hive",
         [&hive] {
             test::WriteBytes(hive, {0x13, 'g', 'a', 'r', 'b', 0xff, '\n', '[', 0x00, 'x'});
         }},
        {"the values deleted",
         [this] {
             for (const char* name : {"FirstRun", "LastDataPath", "ShippedDatabase"}) {
                 DeleteValue(name);
             }
         }},
        {"the hive gone", [&hive] { fs::remove(hive); }},
    };

    ASSERT_TRUE(Prepare());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddOperatorData(QString::fromLatin1(c.name));
        const std::string before = WorkingContent();
        ASSERT_TRUE(fs::exists(hive));
        c.lose();
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(WorkingContent(), before);
        EXPECT_TRUE(m_prompter.Prompts().empty());
        EXPECT_EQ(ReadNumber("ShippedDatabase"), ShippedStamp()) << "noted anew";
        EXPECT_EQ(ReadNumber("FirstRun"), 0u);
    }
}

// A refresh that is due with no previous installation named: the working database is the
// previous one. The tables become the shipped ones (an event message the working file had
// changed is the shipped one again), and the operator's devices and the event log's rows come
// over, the log's with their identifiers.
TEST_F(DataFolderTest, RefreshDueWithoutAPreviousFolder_OperatorDevicesAndEventLogCarriedOver) {
    const TQvxDirectories built = m_dirs;

    const struct {
        const char* name;
        std::function<void()> makeDue;
        bool newShipped;
    } cases[] = {
        {"a new shipped database",
         [this] {
             m_dirs = ShippedAs(ShippedStamp() + 1, "newer", [](SqliteConnection& db) {
                 db.Exec(
                     QStringLiteral("INSERT INTO DEVICE_PROPERTIES (dp_readonly, dp_type, dp_name, "
                                    "dp_manufacturer) VALUES (1, 1, 'New Shipped Lav', 'Us')"));
             });
         },
         true},
        {"an installer's first run",
         [this] {
             WriteKey(1, std::nullopt, std::nullopt);
             DeleteValue("LastDataPath");
         },
         false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dirs = built;
        fs::remove_all(m_dirs.DataDir() / "CurrentData");
        ASSERT_TRUE(Prepare());
        AddOperatorData(QStringLiteral("1"));
        const QString shippedTitle =
            Working(QStringLiteral("SELECT Title FROM EventMessage WHERE EventCode = 1"))
                .toString();
        WorkingExec(
            QStringLiteral("UPDATE EventMessage SET Title = 'changed' WHERE EventCode = 1"));
        const std::string log = TableContent(QStringLiteral("Log"));
        const std::string devices = OperatorDevices();
        ASSERT_NE(log, "");
        ASSERT_NE(devices, "");

        c.makeDue();
        ASSERT_TRUE(Prepare());
        EXPECT_TRUE(m_prompter.Prompts().empty());
        EXPECT_EQ(Working(QStringLiteral("SELECT Title FROM EventMessage WHERE EventCode = 1"))
                      .toString(),
                  shippedTitle)
            << "refreshed";
        EXPECT_EQ(TableContent(QStringLiteral("Log")), log);
        EXPECT_EQ(OperatorDevices(), devices);
        EXPECT_EQ(Working(QStringLiteral("SELECT count(*) FROM DEVICE_PROPERTIES WHERE dp_name = "
                                         "'New Shipped Lav'"))
                      .toInt(),
                  c.newShipped ? 1 : 0);
        EXPECT_EQ(ReadNumber("FirstRun"), 0u);
        EXPECT_EQ(ReadString("LastDataPath"), CurrentDataText());
    }
}

// All releases share the data folder: switching to a newer one refreshes once; switching back
// and forth afterwards changes nothing.
TEST_F(DataFolderTest, SwitchBetweenReleases_OnlyTheFirstMeetingRefreshes) {
    ASSERT_TRUE(Prepare());
    AddOperatorData(QStringLiteral("before"));
    const TQvxDirectories built = m_dirs;
    const TQvxDirectories newer = ShippedAs(ShippedStamp() + 1, "newer", [](SqliteConnection& db) {
        db.Exec(
            QStringLiteral("INSERT INTO DEVICE_PROPERTIES (dp_readonly, dp_type, dp_name, "
                           "dp_manufacturer) VALUES (1, 1, 'New Shipped Lav', 'Us')"));
    });
    m_dirs = newer;
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(Working(QStringLiteral("SELECT count(*) FROM DEVICE_PROPERTIES WHERE dp_name = 'New "
                                     "Shipped Lav'"))
                  .toInt(),
              1);
    AddOperatorData(QStringLiteral("after"));
    const std::string content = WorkingContent();
    for (const TQvxDirectories& release : {built, newer, built}) {
        m_dirs = release;
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(WorkingContent(), content) << release.ShareDir();
        EXPECT_EQ(ReadNumber("ShippedDatabase"), ShippedStamp());
    }
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

// A working database of a release that kept no list of the shipped databases it met: the
// registry's note of the last one decides, and only a note of another stamp refreshes (the
// operator's devices and the log's rows carried over); a lost note changes nothing.
TEST_F(DataFolderTest, WorkingDatabaseOfAnEarlierRelease_OnlyANoteOfAnotherStampRefreshes) {
    const struct {
        const char* name;
        std::optional<std::int64_t> noted;  // relative to the shipped stamp
        bool refreshed;
    } cases[] = {
        {"an earlier release noted", -1, true},
        {"this release noted", 0, false},
        {"no note: the hive lost its values", std::nullopt, false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dirs.DataDir() / "CurrentData");
        ASSERT_TRUE(Prepare());
        AddOperatorData(QStringLiteral("1"));
        WorkingExec(
            QStringLiteral("UPDATE EventMessage SET Title = 'changed' WHERE EventCode = 1"));
        WorkingExec(QStringLiteral("DROP TABLE SHIPPED_DATABASES"));
        const std::string before = WorkingContent();
        const std::string log = TableContent(QStringLiteral("Log"));
        const std::string devices = OperatorDevices();
        if (c.noted) {
            WriteKey(std::nullopt, std::nullopt, ShippedStamp() + *c.noted);
        } else {
            DeleteValue("ShippedDatabase");
        }

        ASSERT_TRUE(Prepare());
        EXPECT_TRUE(m_prompter.Prompts().empty());
        EXPECT_EQ(TableContent(QStringLiteral("Log")), log);
        EXPECT_EQ(OperatorDevices(), devices);
        EXPECT_EQ(Working(QStringLiteral("SELECT Title = 'changed' FROM EventMessage WHERE "
                                         "EventCode = 1"))
                      .toInt(),
                  c.refreshed ? 0 : 1);
        // Met from now on: this release's stamp, and the one noted.
        EXPECT_EQ(Working(QStringLiteral("SELECT group_concat(Stamp - ?) FROM SHIPPED_DATABASES"),
                          {static_cast<qint64>(ShippedStamp())})
                      .toString(),
                  c.refreshed ? QStringLiteral("-1,0") : QStringLiteral("0"));
        if (!c.refreshed) {
            WorkingExec(QStringLiteral("DROP TABLE SHIPPED_DATABASES"));
            EXPECT_EQ(WorkingContent(), before);
        }
    }
}

// A refresh that fails halfway (the new shipped tables refuse what is carried over): the working
// database is as it was, the box is shown, and the next start tries again.
TEST_F(DataFolderTest, RefreshFailingHalfway_WorkingDatabaseAsItWas) {
    const TQvxDirectories built = m_dirs;

    const struct {
        const char* name;
        std::function<void(SqliteConnection&)> change;
    } cases[] = {
        {"the event log's rows refused",
         [](SqliteConnection& db) {
             db.Exec(QStringLiteral("DROP TABLE Log"));
             db.Exec(
                 QStringLiteral("CREATE TABLE Log (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "Timestamp TEXT NOT NULL, Message TEXT, EventCode INTEGER, "
                                "SourceCode INTEGER, ExtraData TEXT, Origin TEXT NOT NULL)"));
         }},
        {"the operator's device refused",
         [](SqliteConnection& db) {
             db.Exec(
                 QStringLiteral("INSERT INTO DEVICE_PROPERTIES (dp_readonly, dp_type, dp_name, "
                                "dp_manufacturer) VALUES (1, 2, 'Shipped Mine', 'Mine')"));
             db.Exec(
                 QStringLiteral("CREATE UNIQUE INDEX idx_one_mine ON DEVICE_PROPERTIES "
                                "(dp_manufacturer) WHERE dp_manufacturer = 'Mine'"));
         }},
    };

    ASSERT_TRUE(Prepare());
    AddOperatorData(QStringLiteral("1"));
    const std::string before = WorkingContent();
    int prompts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dirs = ShippedAs(ShippedStamp() + 1, "failing", c.change);
        for (int start = 0; start < 2; ++start) {
            m_prompter.QueueAnswer(kIdOk);
            EXPECT_FALSE(Prepare());
            ASSERT_EQ(m_prompter.Prompts().size(), static_cast<std::size_t>(++prompts));
            EXPECT_EQ(m_prompter.Prompts().back().text,
                      QStringLiteral("Failed to update database"));
            EXPECT_EQ(WorkingContent(), before);
        }
        m_dirs = built;
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(WorkingContent(), before);
    }
}

TEST_F(DataFolderTest, ShippedFileWithoutAGroupStopsNamingItsPath) {
    const fs::path share = m_env.Root() / "share";
    fs::create_directories(share / "Database");
    const fs::path shipped = share / "Database" / "qvxDefault.db";
    fs::copy_file(m_dirs.ShippedDatabase(), shipped);
    {
        SqliteConnection db(QStringLiteral("cut"), shipped, false);
        db.Exec(QStringLiteral("DROP TABLE EventMessage"));
    }
    m_dirs = TQvxDirectories(m_dirs.DataDir(), share);
    try {
        Prepare();
        FAIL() << "prepared";
    } catch (const StartupError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot find " + shipped.string() + " (table EventMessage)");
    }
    m_dirs = TQvxDirectories(m_dirs.DataDir(), m_env.Root() / "no-share");
    try {
        Prepare();
        FAIL() << "prepared";
    } catch (const StartupError& error) {
        EXPECT_EQ(
            std::string(error.what()),
            "Cannot find " + (m_env.Root() / "no-share" / "Database" / "qvxDefault.db").string());
    }
}

// The working database's folder shared by every user (sticky and writable by others, owned by
// another user) for the life of the object.
class SharedDataFolder {
  public:
    explicit SharedDataFolder(fs::path folder) : m_folder(std::move(folder)) {
        struct stat status {};

        EXPECT_EQ(stat(m_folder.c_str(), &status), 0);
        m_mode = status.st_mode & 07777;
        EXPECT_EQ(chown(m_folder.c_str(), test::kSharedFolderOwner, test::kSharedFolderOwner), 0);
        EXPECT_EQ(chmod(m_folder.c_str(), 01777), 0);
    }

    ~SharedDataFolder() {
        EXPECT_EQ(chmod(m_folder.c_str(), m_mode), 0);
        EXPECT_EQ(chown(m_folder.c_str(), geteuid(), getegid()), 0);
    }

    SharedDataFolder(const SharedDataFolder&) = delete;
    SharedDataFolder& operator=(const SharedDataFolder&) = delete;

    // A link at `link` to `to`, of yet another user.
    static void PlantForeignLink(const fs::path& to, const fs::path& link) {
        fs::create_symlink(to, link);
        ASSERT_EQ(lchown(link.c_str(), test::kOtherUser, test::kOtherUser), 0);
    }

  private:
    fs::path m_folder;
    mode_t m_mode = 0;
};

// The files made next to `victim`, a file another user's link leads to, by a write through it.
std::vector<std::string> MadeBeside(const fs::path& victim) {
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(victim.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name != victim.filename().string() && name.starts_with(victim.filename().string())) {
            made.push_back(name);
        }
    }
    return made;
}

// A data folder shared by every user (sticky and writable by others): a working database that
// is another user's link is not opened through it, and nothing is written where it leads.
TEST_F(DataFolderTest, WorkingDatabaseAsAForeignLinkInASharedFolder_RefusedAndNothingWritten) {
    if (geteuid() != 0) {
        GTEST_SKIP() << test::kSharedFolderNeedsSuperuser;
    }
    const SharedDataFolder shared(m_dirs.CurrentDataDir());
    // Empty, as SQLite would take it for a new database of its own.
    const fs::path victim = m_env.Root() / "victim";
    test::WriteBytes(victim, {});
    const fs::path link = m_dirs.WorkingDatabase();
    SharedDataFolder::PlantForeignLink(victim, link);

    try {
        SqliteConnection db(QStringLiteral("foreign"), link, false);
        ADD_FAILURE() << "opened";
    } catch (const SqlError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(link.string()));
        EXPECT_THAT(error.what(), ::testing::HasSubstr("Permission denied"));
    }
    try {
        Prepare();
        ADD_FAILURE() << "prepared";
    } catch (const StartupError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(link.string()));
        EXPECT_THAT(error.what(), ::testing::HasSubstr("Permission denied"));
    }
    EXPECT_TRUE(test::FileBytes(victim).empty());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_THAT(MadeBeside(victim), ::testing::IsEmpty());
}

// The same for a link at the name of one of the journals SQLite keeps beside the working
// database: it is refused, naming the link and the rule, before SQLite could follow it.
TEST_F(DataFolderTest, JournalNameAsAForeignLinkInASharedFolder_RefusedAndNothingWritten) {
    if (geteuid() != 0) {
        GTEST_SKIP() << test::kSharedFolderNeedsSuperuser;
    }
    ASSERT_TRUE(Prepare());
    AddOperatorData(QStringLiteral("1"));
    const std::string before = WorkingContent();
    const fs::path victim = m_env.Root() / "victim";
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        test::WriteBytes(victim, {});
        fs::path link = m_dirs.WorkingDatabase();
        link += suffix;
        {
            const SharedDataFolder shared(m_dirs.CurrentDataDir());
            SharedDataFolder::PlantForeignLink(victim, link);
            for (const bool writeAhead : {false, true}) {
                try {
                    SqliteConnection db(
                        QStringLiteral("journal"), m_dirs.WorkingDatabase(), writeAhead);
                    db.Exec(QStringLiteral("INSERT INTO Log (Timestamp) VALUES ('written')"));
                    ADD_FAILURE() << "opened";
                } catch (const SqlError& error) {
                    EXPECT_THAT(
                        error.what(),
                        ::testing::HasSubstr(m_dirs.WorkingDatabase().string() +
                                             " cannot be opened: " + test::RefusedLinkWords(link)));
                }
            }
            EXPECT_THROW(Prepare(), StartupError);
        }
        EXPECT_TRUE(test::FileBytes(victim).empty());
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_THAT(MadeBeside(victim), ::testing::IsEmpty());
        fs::remove(link);
        EXPECT_EQ(WorkingContent(), before);
    }
}

// A working database whose way cannot be walked to judge its links is not opened: the error
// names the file and the reason.
TEST_F(DataFolderTest, WorkingDatabaseWhoseLinksCannotBeChecked_RefusedNamingFileAndReason) {
    const fs::path root = m_env.Root();
    fs::create_directories(root / "locked");
    test::WriteBytes(root / "plain", {});
    fs::create_symlink("looped.db", root / "looped.db");

    const struct {
        const char* name;
        fs::path file;
        std::error_code reason;
        std::function<std::unique_ptr<test::BlockedFolder>()> block;
    } cases[] = {
        {"a loop of links at its name",
         root / "looped.db",
         std::make_error_code(std::errc::too_many_symbolic_link_levels),
         {}},
        {"a file where a folder of its way is",
         root / "plain" / "qvxDefault.db",
         std::make_error_code(std::errc::not_a_directory),
         {}},
        {"a folder of its way that cannot be searched",
         root / "locked" / "qvxDefault.db",
         std::make_error_code(std::errc::permission_denied),
         [&root] { return std::make_unique<test::BlockedFolder>(root / "locked", 0); }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<test::BlockedFolder> blocked = c.block ? c.block() : nullptr;
        if (blocked && !blocked->Blocks()) {
            continue;
        }
        try {
            SqliteConnection db(QStringLiteral("unjudged"), c.file, false);
            ADD_FAILURE() << "opened";
        } catch (const SqlError& error) {
            EXPECT_THAT(error.what(),
                        ::testing::HasSubstr(c.file.string() + " cannot be opened: "));
            EXPECT_THAT(error.what(), ::testing::HasSubstr(c.reason.message()));
        }
    }
    EXPECT_FALSE(fs::exists(root / "locked" / "qvxDefault.db"));
}

}  // namespace
}  // namespace shell
