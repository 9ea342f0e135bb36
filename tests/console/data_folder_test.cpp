// The data folder and the working database at start-up: the copy of missing table groups, the
// first run's refresh that keeps the operator's device rows, and its failures.

#include "console/shell/data_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSqlQuery>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "console/shell/prompter.h"
#include "console/shell/sqlite_connection.h"
#include "console/shell/startup_error.h"
#include "platform/registry/hive_file.h"
#include "tests/console/support/data_folder_fixture.h"
#include "tests/console/support/database_content.h"
#include "tests/support/file_faults.h"
#include "tests/support/shared_folder.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

constexpr const char* kGroupTables[] = {"DEVICE_PROPERTIES",
                                        "DEVICE_SUBTYPES",
                                        "DEVICE_TYPES",
                                        "EventMessage",
                                        "Log",
                                        "SYSTEM_SETTINGS"};

// The error the test's hive reader answers.
std::atomic<int> g_hiveReadError{0};

// A read of a hive that fails for a reason of the system the test cannot make (a stale network
// file, an I/O error).
std::error_code FailingHiveRead(int, const char*, std::vector<std::uint8_t>& bytes, std::uint64_t) {
    bytes.clear();
    return {g_hiveReadError.load(), std::generic_category()};
}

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

    // The rows of `table` in the working database (test::TableRows).
    std::string TableContent(const QString& table, const QStringList& columns = {}) {
        return test::TableRows(m_dirs.WorkingDatabase(), table, columns);
    }

    // Every table of the working database, its definition and its rows: equal only for the
    // same content.
    std::string WorkingContent() { return test::DatabaseContent(m_dirs.WorkingDatabase()); }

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

    // A data folder made anew by `release`, with the operator's data.
    void FreshDataFolder(const TQvxDirectories& release) {
        m_dirs = release;
        fs::remove_all(m_dirs.DataDir() / "CurrentData");
        ASSERT_TRUE(Prepare());
        AddOperatorData(QStringLiteral("1"));
    }

    // The last box is "Failed to update database" for `file`, whose reason holds `reason`, with
    // `remedy`.
    void ExpectUpdateFailedBox(const fs::path& file,
                               const std::string& reason,
                               const QString& remedy) {
        ASSERT_FALSE(m_prompter.Prompts().empty());
        const QStringList lines = m_prompter.Prompts().back().text.split(QLatin1Char('\r'));
        ASSERT_EQ(lines.size(), 6) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Failed to update database"));
        EXPECT_TRUE(lines[1].startsWith(QString::fromStdString(file.string() + ": ")))
            << lines[1].toStdString();
        EXPECT_THAT(lines[1].toStdString(), ::testing::HasSubstr(reason));
        EXPECT_EQ(lines[2],
                  QStringLiteral("Nothing was changed: the update is tried again at the next "
                                 "start."));
        EXPECT_EQ(lines[3], remedy);
        EXPECT_EQ(lines[4],
                  QStringLiteral("Do not delete the file: it holds your own devices and the "
                                 "event log."));
        EXPECT_EQ(lines[5], QStringLiteral("The console will end."));
        EXPECT_EQ(m_prompter.Prompts().back().caption, QStringLiteral("Error"));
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

    // Makes the working device table anew with more columns, `declared` (ones that ALTER TABLE
    // may not add), the columns `valued` valued `values` (expressions of the row; none for
    // generated columns).
    void RedeclareDevicesWith(const QString& declared,
                              const QString& values,
                              const QString& valued = QStringLiteral("Badge")) {
        SqliteConnection db(QStringLiteral("redeclare"), m_dirs.WorkingDatabase(), false);
        const QString table = db.Value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = "
                                                      "'DEVICE_PROPERTIES'"))
                                  .toString();
        QStringList indexes;
        QSqlQuery query(db.Database());
        ASSERT_TRUE(
            query.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' "
                                      "AND tbl_name = 'DEVICE_PROPERTIES' AND sql IS NOT "
                                      "NULL")));
        while (query.next()) {
            indexes << query.value(0).toString();
        }
        const QString columns = db.Value(QStringLiteral("SELECT group_concat(name, ', ') FROM "
                                                        "pragma_table_info('DEVICE_PROPERTIES')"))
                                    .toString();
        db.Exec(QStringLiteral("BEGIN"));
        db.Exec(QStringLiteral("ALTER TABLE DEVICE_PROPERTIES RENAME TO devices_before"));
        db.Exec(table.left(table.lastIndexOf(QLatin1Char(')'))) + QStringLiteral(", ") + declared +
                QLatin1Char(')'));
        db.Exec(values.isEmpty()
                    ? QStringLiteral("INSERT INTO DEVICE_PROPERTIES (%1) SELECT %1 FROM "
                                     "devices_before")
                          .arg(columns)
                    : QStringLiteral("INSERT INTO DEVICE_PROPERTIES (%1, %2) SELECT %1, %3 FROM "
                                     "devices_before")
                          .arg(columns, valued, values));
        db.Exec(QStringLiteral("DROP TABLE devices_before"));
        for (const QString& index : indexes) {
            db.Exec(index);
        }
        db.Exec(QStringLiteral("COMMIT"));
    }

    // Every value of `columns` in the rows of `table` that `where` picks, as its type and its
    // bytes, a row a line in the order of `order`: equal only for the same values, whatever
    // bytes a text or blob holds.
    std::string ValuesAsStored(const QString& table,
                               const QStringList& columns,
                               const QString& where,
                               const QString& order) {
        QStringList parts;
        for (const QString& column : columns) {
            parts << QStringLiteral("typeof(%1) || ':' || hex(%1)").arg(column);
        }
        return Working(QStringLiteral("SELECT group_concat(line, char(10)) FROM (SELECT %1 AS "
                                      "line FROM %2 WHERE %3 ORDER BY %4)")
                           .arg(parts.join(QStringLiteral(" || ' ' || ")), table, where, order))
            .toString()
            .toStdString();
    }

    // The operator's devices with the values of their column Badge.
    std::string OperatorBadges() {
        SqliteConnection db(QStringLiteral("badges"), m_dirs.WorkingDatabase(), false);
        QSqlQuery rows(db.Database());
        EXPECT_TRUE(rows.exec(
            QStringLiteral("SELECT dp_name || '=' || quote(Badge) FROM DEVICE_PROPERTIES WHERE "
                           "NOT dp_readonly ORDER BY dp_name")));
        std::string badges;
        while (rows.next()) {
            badges += rows.value(0).toString().toStdString() + '\n';
        }
        return badges;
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

// A column of the operator's in the previous installation's device table: the refresh adds it as
// that table declared it, with the operator's values.
TEST_F(FirstRunTest, PreviousInstallationsOwnColumn_KeptAsDeclared) {
    {
        SqliteConnection db(QStringLiteral("previous"), m_previous / "qvxDefault.db", false);
        db.Exec(
            QStringLiteral("ALTER TABLE DEVICE_PROPERTIES ADD COLUMN dp_note TEXT NOT NULL "
                           "DEFAULT 'none' COLLATE NOCASE"));
        db.Exec(QStringLiteral(
            "UPDATE DEVICE_PROPERTIES SET dp_note = 'Mine Note' WHERE dp_name = 'My Mic'"));
    }
    WriteKey(1, m_previous.string() + '/', ShippedStamp());
    ASSERT_TRUE(Prepare());
    EXPECT_TRUE(
        Working(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'DEVICE_PROPERTIES'"))
            .toString()
            .endsWith(QStringLiteral(", dp_note TEXT NOT NULL DEFAULT 'none' COLLATE NOCASE)")));
    EXPECT_EQ(Working(QStringLiteral("SELECT dp_name FROM DEVICE_PROPERTIES WHERE dp_note = "
                                     "'MINE NOTE'")),
              QStringLiteral("My Mic"));
    EXPECT_EQ(Working(QStringLiteral("SELECT dp_note FROM DEVICE_PROPERTIES WHERE dp_name = "
                                     "'Table Boundary'")),
              QStringLiteral("none"));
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

// The previous installation's file damaged, for a data folder without a working database of its
// own yet: the box names that file and the database's reason, nothing is made, and the next
// start tries again.
TEST_F(FirstRunTest, DamagedPreviousFileFailsNamingItAndChangesNothing) {
    const fs::path previous = m_previous / "qvxDefault.db";
    test::WriteBytes(previous, std::vector<std::uint8_t>(4096, static_cast<std::uint8_t>('x')));
    WriteKey(1, m_previous.string() + '/', ShippedStamp());
    m_prompter.QueueAnswer(kIdOk);
    EXPECT_FALSE(Prepare());
    ExpectUpdateFailedBox(previous,
                          "file is not a database",
                          QStringLiteral("Its content is damaged: put back a copy of it from "
                                         "before, or recover its rows with SQLite's own tool "
                                         "(sqlite3, \".recover\"), then start the console again."));
    EXPECT_EQ(m_prompter.Prompts()[0].flags, kMbOk + kMbIconError);
    EXPECT_EQ(WorkingContent(), "") << "no table made";
    EXPECT_EQ(ReadNumber("FirstRun"), 1u);
}

// A refresh due while LastDataPath names another data folder, whose device rows are older (the
// operator changed a device here since) and hold devices deleted here: this working database is
// the previous installation itself, so its own devices stand as the operator left them.
TEST_F(FirstRunTest, AnotherFoldersDevicesNeverComeOverThisOnes) {
    const std::uint32_t stamp = ShippedStamp();
    const TQvxDirectories built = m_dirs;
    {
        SqliteConnection db(QStringLiteral("previous"), m_previous / "qvxDefault.db", false);
        for (const char* name : {"Operator Mic A", "Deleted Here"}) {
            db.Exec(QStringLiteral("INSERT INTO DEVICE_PROPERTIES (dp_readonly, dp_type, dp_name, "
                                   "dp_manufacturer, dp_price) VALUES (0, 1, ?, 'me', 12.5)"),
                    {QString::fromLatin1(name)});
        }
    }

    const struct {
        const char* name;
        std::function<void()> makeDue;
    } cases[] = {
        {"a new shipped database", [&] { m_dirs = ShippedAs(stamp + 1, "newer"); }},
        {"an installer's first run", [this] { WriteKey(1, std::nullopt, std::nullopt); }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dirs = built;
        fs::remove_all(m_dirs.DataDir() / "CurrentData");
        ASSERT_TRUE(Prepare());
        WorkingExec(
            QStringLiteral("INSERT INTO DEVICE_PROPERTIES (dp_readonly, dp_type, dp_name, "
                           "dp_manufacturer, dp_price) VALUES (0, 1, 'Operator Mic A', "
                           "'recalibrated in Y', 500)"));
        const std::string devices = TableContent(QStringLiteral("DEVICE_PROPERTIES"));
        WriteKey(std::nullopt, m_previous.string() + '/', std::nullopt);
        c.makeDue();
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(TableContent(QStringLiteral("DEVICE_PROPERTIES")), devices);
        EXPECT_EQ(ReadNumber("FirstRun"), 0u);
    }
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
        ASSERT_NO_FATAL_FAILURE(FreshDataFolder(built));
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
    const std::uint32_t stamp = ShippedStamp();
    const TQvxDirectories built = m_dirs;
    const TQvxDirectories newer = ShippedAs(stamp + 1, "newer", [](SqliteConnection& db) {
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
        // The newer release's note stands: the older one leaves the data folder as it is.
        EXPECT_EQ(ReadNumber("ShippedDatabase"), stamp + 1);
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
        ASSERT_NO_FATAL_FAILURE(FreshDataFolder(m_dirs));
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
            ExpectUpdateFailedBox(m_dirs.WorkingDatabase(),
                                  "constraint failed",
                                  QStringLiteral("Mend what the reason names, then start the "
                                                 "console again."));
            EXPECT_EQ(WorkingContent(), before);
        }
        m_dirs = built;
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(WorkingContent(), before);
    }
}

// A working database that met a newer release's shipped database, started by an older release (a
// plain start, an installer's first run, a working database whose release kept no list but for
// the newer one's note): left exactly as it is, with what the newer release made, and the
// start-up trace says so, naming the older release's version; switching back, the newer release
// finds all it made.
TEST_F(DataFolderTest, OlderReleaseAfterANewerOne_WorkingDatabaseLeftAsItIs) {
    // Release 10.11.12.13, each part in a byte of the stamp.
    const TQvxDirectories built = ShippedAs(0x0A0B0C0D, "older");
    // It added a column to the event log and one to the devices, and ships a device of its own.
    const TQvxDirectories newer = ShippedAs(0x0A0B0C0E, "newer", [](SqliteConnection& db) {
        db.Exec(QStringLiteral("ALTER TABLE Log ADD COLUMN Operator TEXT"));
        db.Exec(QStringLiteral("ALTER TABLE DEVICE_PROPERTIES ADD COLUMN dp_note TEXT"));
        db.Exec(
            QStringLiteral("INSERT INTO DEVICE_PROPERTIES (dp_readonly, dp_type, dp_name, "
                           "dp_manufacturer, dp_note) VALUES (1, 1, 'New Shipped Lav', 'Us', "
                           "'shipped by the newer release')"));
    });

    const struct {
        const char* name;
        std::function<void()> atDowngrade;
    } cases[] = {
        {"a plain start", [] {}},
        {"an installer's first run", [this] { WriteKey(1, std::nullopt, std::nullopt); }},
        {"a release that kept no list, the newer one noted",
         [this] { WorkingExec(QStringLiteral("DROP TABLE SHIPPED_DATABASES")); }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(FreshDataFolder(built));
        m_dirs = newer;
        ASSERT_TRUE(Prepare());
        WorkingExec(QStringLiteral("UPDATE Log SET Operator = 'ann'"));
        WorkingExec(
            QStringLiteral("UPDATE DEVICE_PROPERTIES SET dp_note = 'recalibrated in Y' "
                           "WHERE NOT dp_readonly"));
        c.atDowngrade();
        const std::string before = WorkingContent();
        const std::string log = TableContent(QStringLiteral("Log"));
        const std::string devices = TableContent(QStringLiteral("DEVICE_PROPERTIES"));

        m_dirs = built;
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(WorkingContent(), before);
        EXPECT_EQ(m_bootLog,
                  QStringList{QStringLiteral("The working database was updated by a newer release: "
                                             "this one (shipped database 10.11.12.13) leaves it as "
                                             "it is")});
        EXPECT_EQ(ReadNumber("FirstRun"), 0u);

        m_dirs = newer;
        ASSERT_TRUE(Prepare());
        EXPECT_TRUE(m_bootLog.isEmpty());
        EXPECT_EQ(TableContent(QStringLiteral("Log")), log);
        EXPECT_EQ(TableContent(QStringLiteral("DEVICE_PROPERTIES")), devices);
    }
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

// A refresh that meets columns of the user's tables which the shipped tables lack (a release in
// between added them): with a shipped database that differs only in its stamp, every table of
// the working database is as it was, the columns with their declarations (a default, NOT NULL, a
// collation) and their values too; only the list grows.
TEST_F(DataFolderTest, RefreshKeepsEveryColumnAndRowTheShippedTablesLack) {
    const std::uint32_t stamp = ShippedStamp();
    ASSERT_TRUE(Prepare());
    AddOperatorData(QStringLiteral("1"));
    WorkingExec(QStringLiteral(
        "ALTER TABLE Log ADD COLUMN Operator TEXT NOT NULL DEFAULT 'nobody' COLLATE NOCASE"));
    WorkingExec(
        QStringLiteral("ALTER TABLE DEVICE_PROPERTIES ADD COLUMN [dp_note] /* why */ TEXT "
                       "DEFAULT '' NOT NULL COLLATE \"nocase\""));
    WorkingExec(QStringLiteral("UPDATE Log SET Operator = 'ann' WHERE ID % 2 = 0"));
    WorkingExec(QStringLiteral(
        "UPDATE DEVICE_PROPERTIES SET dp_note = 'recalibrated in Y' WHERE NOT dp_readonly"));
    // What the refresh must leave: the same, with the new stamp listed.
    const fs::path expected = m_env.Root() / "expected.db";
    fs::copy_file(m_dirs.WorkingDatabase(), expected);
    {
        SqliteConnection db(QStringLiteral("expected"), expected, false);
        db.Exec(QStringLiteral("INSERT INTO SHIPPED_DATABASES (Stamp) VALUES (?)"),
                {static_cast<qint64>(stamp + 1)});
    }

    m_dirs = ShippedAs(stamp + 1, "newer");
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(WorkingContent(), test::DatabaseContent(expected));
    EXPECT_TRUE(m_prompter.Prompts().empty());

    // What the declarations do: a row written without the column gets its default, and a lookup
    // finds the value in another case.
    WorkingExec(QStringLiteral("INSERT INTO Log (Timestamp, Message) VALUES ('later', 'new')"));
    EXPECT_EQ(Working(QStringLiteral("SELECT Operator FROM Log WHERE Message = 'new'")),
              QStringLiteral("nobody"));
    EXPECT_EQ(Working(QStringLiteral("SELECT count(*) FROM Log WHERE Operator = 'ANN'")).toInt(),
              Working(QStringLiteral("SELECT count(*) FROM Log WHERE ID % 2 = 0")).toInt());
    EXPECT_GT(Working(QStringLiteral("SELECT count(*) FROM Log WHERE Operator = 'ANN'")).toInt(),
              0);
    WorkingExec(
        QStringLiteral("INSERT INTO DEVICE_PROPERTIES (dp_type, dp_name) VALUES (1, 'Later')"));
    EXPECT_EQ(Working(QStringLiteral("SELECT quote(dp_note) FROM DEVICE_PROPERTIES WHERE dp_name = "
                                     "'Later'")),
              QStringLiteral("''"));
    EXPECT_EQ(Working(QStringLiteral("SELECT dp_name FROM DEVICE_PROPERTIES WHERE dp_note = "
                                     "'RECALIBRATED IN Y'")),
              QStringLiteral("My Lav 1"));
}

// A column of the user's that SQLite adds to a table with rows only without some of its
// declaration (the shipped device table has rows): the refresh adds it as close to its
// declaration as SQLite lets it, and the operator's values stay whole.
TEST_F(DataFolderTest, RefreshOfAColumnSqliteCannotAddAsDeclared_ItsValuesKept) {
    const TQvxDirectories built = m_dirs;
    const TQvxDirectories newer = ShippedAs(ShippedStamp() + 1, "newer");

    const struct {
        const char* name;
        const char* declared;
        const char* value;  // of the rows when it is declared; none for a generated column
        const char* kept;
    } cases[] = {
        {"UNIQUE",
         "Badge TEXT UNIQUE COLLATE NOCASE DEFAULT 'none'",
         "'badge ' || dp_id",
         "\"Badge\" TEXT COLLATE NOCASE DEFAULT ('none')"},
        {"NOT NULL without a default",
         "Badge TEXT NOT NULL COLLATE NOCASE",
         "'badge ' || dp_id",
         "\"Badge\" TEXT COLLATE NOCASE"},
        {"a default that is no constant",
         "Badge TEXT COLLATE NOCASE DEFAULT CURRENT_TIMESTAMP",
         "'badge ' || dp_id",
         "\"Badge\" TEXT COLLATE NOCASE"},
        {"a CHECK the shipped rows fail",
         "Badge TEXT DEFAULT 'none' CHECK (Badge <> 'none')",
         "'badge ' || dp_id",
         "\"Badge\" TEXT DEFAULT ('none')"},
        {"a stored generated column",
         "Badge TEXT AS ('badge ' || dp_id) STORED",
         "",
         "\"Badge\" TEXT"},
        {"a generated column, which SQLite adds as declared",
         "Badge TEXT AS ('badge ' || dp_name)",
         "",
         "Badge TEXT AS ('badge ' || dp_name)"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(FreshDataFolder(built));
        ASSERT_NO_FATAL_FAILURE(
            RedeclareDevicesWith(QLatin1String(c.declared), QLatin1String(c.value)));
        const std::string before = OperatorBadges();
        ASSERT_THAT(before, ::testing::HasSubstr("My Lav 1"));

        m_dirs = newer;
        ASSERT_TRUE(Prepare());
        EXPECT_EQ(OperatorBadges(), before);
        EXPECT_TRUE(Working(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = "
                                           "'DEVICE_PROPERTIES'"))
                        .toString()
                        .endsWith(QStringLiteral(", %1)").arg(QLatin1String(c.kept))))
            << Working(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = "
                                      "'DEVICE_PROPERTIES'"))
                   .toString()
                   .toStdString();
    }
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

// Columns of the user's with names and types that SQL must quote: a '"' or a '.' in the name, two
// names that differ in the case of a letter beyond ASCII (two columns to SQLite), types the user
// quoted that hold SQL's words or its end of a statement, some of them UNIQUE, which SQLite does
// not add to a table with rows, so that they are added without it. The refresh keeps every value
// with its type, each column's affinity, and declares each as near to the user's as SQLite adds
// it; a NOT NULL column added so takes its default in later rows, and the next start has nothing
// to do.
TEST_F(DataFolderTest, RefreshOfColumnsWithAwkwardNamesAndTypes_EveryValueKept) {
    const struct {
        const char* name;  // as SQL reads it
        const char* declared;
        const char* value;  // of a row
        const char* kept;   // its declaration after the refresh
    } columns[] = {
        {R"("say ""hi""")", "INTEGER", "dp_id + 10", R"("say ""hi""" INTEGER)"},
        {R"("Ärger")", "TEXT", "'upper ' || dp_id", R"("Ärger" TEXT)"},
        {R"("ärger")", "TEXT", "'lower ' || dp_id", R"("ärger" TEXT)"},
        {R"("q""uoted")",
         "TEXT NOT NULL DEFAULT 'none'",
         "'kept ' || dp_id",
         R"("q""uoted" TEXT NOT NULL DEFAULT 'none')"},
        {"[a.b]", "INT", "dp_id * 2", "[a.b] INT"},
        // Each type read bare would be a CHECK and a DEFAULT, a NOT NULL without a default, two
        // statements, a word SQLite refuses there.
        {"odd",
         R"("INT CHECK (odd > 0) DEFAULT 5" UNIQUE)",
         "-dp_id",
         R"("odd" "INT CHECK (odd > 0) DEFAULT 5")"},
        {"must", R"("TEXT NOT NULL" UNIQUE)", "'12' || dp_id", R"("must" "TEXT NOT NULL")"},
        {"semi", "'TEXT; x' UNIQUE", "'0' || dp_id", R"("semi" "TEXT; x")"},
        {"kw", R"("FROM" UNIQUE)", "'1.50' || dp_id", R"("kw" "FROM")"},
        {"sized",
         "VARCHAR(40, 2) UNIQUE COLLATE NOCASE",
         "'Sized ' || dp_id",
         R"("sized" VARCHAR(40, 2) COLLATE NOCASE)"},
    };

    QStringList declared;
    QStringList names;
    QStringList values;
    QStringList kept;
    for (const auto& column : columns) {
        names << QString::fromUtf8(column.name);
        declared << names.back() + QLatin1Char(' ') + QString::fromUtf8(column.declared);
        values << QString::fromUtf8(column.value);
        kept << QString::fromUtf8(column.kept);
    }
    // The operator's rows, each value with its type, and the columns' types as SQLite keeps them.
    const auto content = [&] {
        SqliteConnection db(QStringLiteral("awkward"), m_dirs.WorkingDatabase(), false);
        QSqlQuery rows(db.Database());
        EXPECT_TRUE(
            rows.exec(QStringLiteral("SELECT dp_name, %1 FROM DEVICE_PROPERTIES WHERE NOT "
                                     "dp_readonly ORDER BY dp_name")
                          .arg(QStringLiteral("quote(") + names.join(QStringLiteral("), quote(")) +
                               QLatin1Char(')'))));
        std::string text;
        while (rows.next()) {
            for (int column = 0; column <= names.size(); ++column) {
                text += rows.value(column).toString().toStdString() + '|';
            }
            text += '\n';
        }
        QSqlQuery types(db.Database());
        EXPECT_TRUE(types.exec(QStringLiteral("SELECT name, type FROM "
                                              "pragma_table_info('DEVICE_PROPERTIES') ORDER BY "
                                              "cid DESC LIMIT %1")
                                   .arg(names.size())));
        while (types.next()) {
            text += types.value(0).toString().toStdString() + ':' +
                    types.value(1).toString().toStdString() + '\n';
        }
        return text;
    };

    ASSERT_TRUE(Prepare());
    AddOperatorData(QStringLiteral("1"));
    AddOperatorData(QStringLiteral("2"));
    ASSERT_NO_FATAL_FAILURE(RedeclareDevicesWith(declared.join(QStringLiteral(", ")),
                                                 values.join(QStringLiteral(", ")),
                                                 names.join(QStringLiteral(", "))));
    const std::string before = content();
    ASSERT_THAT(before, ::testing::HasSubstr("'kept "));

    m_dirs = ShippedAs(ShippedStamp() + 1, "newer");
    ASSERT_TRUE(Prepare());
    EXPECT_TRUE(m_prompter.Prompts().empty());
    EXPECT_EQ(content(), before);
    const QString table =
        Working(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'DEVICE_PROPERTIES'"))
            .toString();
    EXPECT_TRUE(
        table.endsWith(QStringLiteral(", ") + kept.join(QStringLiteral(", ")) + QLatin1Char(')')))
        << table.toStdString();

    WorkingExec(
        QStringLiteral("INSERT INTO DEVICE_PROPERTIES (dp_type, dp_name) VALUES (1, 'Later')"));
    EXPECT_EQ(Working(QStringLiteral("SELECT \"q\"\"uoted\" FROM DEVICE_PROPERTIES WHERE dp_name = "
                                     "'Later'")),
              QStringLiteral("none"));
    const std::string refreshed = WorkingContent();
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(WorkingContent(), refreshed);
}

// An event log the user made STRICT, with columns of their own declared ANY, which keep every
// value as given: a refresh carries each value as it was (text that reads as a number, a blob,
// numbers, NULL), whether the shipped log is STRICT or not. Into one that is not, where ANY
// would read numbers out of text, such a column goes without a type, with the rest of its
// declaration, so that later values stay as given too.
TEST_F(DataFolderTest, RefreshOfAStrictLogsAnyColumns_EveryValueKeptAsGiven) {
    const TQvxDirectories built = m_dirs;
    const std::uint32_t stamp = ShippedStamp() + 1;
    const QString strictLog = QStringLiteral(
        "CREATE TABLE Log (ID INTEGER PRIMARY KEY AUTOINCREMENT, Timestamp TEXT NOT NULL, "
        "Message TEXT, EventCode INTEGER, SourceCode INTEGER, ExtraData TEXT%1) STRICT");

    const struct {
        const char* name;
        std::function<void(SqliteConnection&)> shipped;
        const char* kept;  // the declarations of the user's columns after the refresh
    } cases[] = {
        {"into the shipped log", {}, "Extra, Note NOT NULL DEFAULT '007'"},
        {"into a STRICT shipped log",
         [&](SqliteConnection& db) {
             db.Exec(QStringLiteral("DROP TABLE Log"));
             db.Exec(strictLog.arg(QString()));
         },
         "Extra ANY, Note \"ANY\" NOT NULL DEFAULT '007'"},
    };

    const char* values[] = {
        "'0012'", "'1e3'", "' 12'", "'12'", "'0x1F'", "x'00ff'", "x''", "12", "-0", "1.5", "NULL"};
    const QStringList columns{QStringLiteral("ID"),
                              QStringLiteral("Message"),
                              QStringLiteral("Extra"),
                              QStringLiteral("Note")};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(FreshDataFolder(built));
        {
            SqliteConnection db(QStringLiteral("strict"), m_dirs.WorkingDatabase(), false);
            db.Exec(QStringLiteral("BEGIN"));
            db.Exec(QStringLiteral("ALTER TABLE Log RENAME TO log_before"));
            db.Exec(
                strictLog.arg(QStringLiteral(", Extra ANY, Note \"ANY\" NOT NULL DEFAULT '007'")));
            db.Exec(QStringLiteral(
                "INSERT INTO Log (ID, Timestamp, Message, EventCode, SourceCode, ExtraData) "
                "SELECT ID, Timestamp, Message, EventCode, SourceCode, ExtraData FROM "
                "log_before"));
            db.Exec(QStringLiteral("DROP TABLE log_before"));
            for (const char* value : values) {
                db.Exec(QStringLiteral("INSERT INTO Log (Timestamp, Message, Extra, Note) VALUES "
                                       "('2026-01-02T03:04:05.000', ?, %1, ifnull(%1, '0.50'))")
                            .arg(QLatin1String(value)),
                        {QLatin1String(value)});
            }
            db.Exec(QStringLiteral("COMMIT"));
        }
        const std::string before = TableContent(QStringLiteral("Log"), columns);
        ASSERT_THAT(before, ::testing::HasSubstr("'0012','0012'"));

        m_dirs = ShippedAs(stamp, "shipped", c.shipped);
        ASSERT_TRUE(Prepare());
        EXPECT_TRUE(m_prompter.Prompts().empty());
        EXPECT_EQ(TableContent(QStringLiteral("Log"), columns), before);
        const QString table =
            Working(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Log'")).toString();
        EXPECT_TRUE(table.contains(QStringLiteral(", ") + QLatin1String(c.kept)))
            << table.toStdString();

        WorkingExec(QStringLiteral("INSERT INTO Log (Timestamp, Extra) VALUES ('later', '0012')"));
        EXPECT_EQ(Working(QStringLiteral("SELECT quote(Extra) || quote(Note) FROM Log WHERE "
                                         "Timestamp = 'later'"))
                      .toString()
                      .toStdString(),
                  "'0012''007'");
    }
}

// An event log the user made STRICT with shipped columns declared ANY, which keep every value as
// given: a refresh carries each value as it was ('0012' stays text, 12 a number), and those
// columns are declared so that they keep it (without a type; ANY in a STRICT shipped log), for
// the rows written later and through the next refresh too.
TEST_F(DataFolderTest, RefreshOfShippedColumnsAStrictLogDeclaredAny_EveryValueKeptAsGiven) {
    const TQvxDirectories built = m_dirs;
    const std::uint32_t stamp = ShippedStamp() + 1;
    const QString strictLog = QStringLiteral(
        "CREATE TABLE Log (ID INTEGER PRIMARY KEY AUTOINCREMENT, Timestamp TEXT NOT NULL, "
        "Message TEXT, EventCode %1, SourceCode INTEGER, ExtraData %2) STRICT");

    const struct {
        const char* name;
        std::function<void(SqliteConnection&)> shipped;
        const char* type;  // that of the columns after the refresh
    } cases[] = {
        {"into the shipped log", {}, ""},
        {"into a STRICT shipped log",
         [&](SqliteConnection& db) {
             db.Exec(QStringLiteral("DROP TABLE Log"));
             db.Exec(strictLog.arg(QStringLiteral("INTEGER"), QStringLiteral("TEXT")));
         },
         "ANY"},
    };

    const char* values[] = {
        "'0012'", "'1e3'", "12", "1.5", "x''", "x'00ff'", "CAST(x'ff41' AS TEXT)", "NULL"};
    const QStringList columns{
        QStringLiteral("ID"), QStringLiteral("EventCode"), QStringLiteral("ExtraData")};
    const auto logValues = [&] {
        return ValuesAsStored(
            QStringLiteral("Log"), columns, QStringLiteral("1"), QStringLiteral("ID"));
    };
    const auto declaredType = [&](const char* column) {
        return Working(QStringLiteral("SELECT type FROM pragma_table_info('Log') WHERE name = ?"),
                       {QLatin1String(column)})
            .toString()
            .toStdString();
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(FreshDataFolder(built));
        {
            SqliteConnection db(QStringLiteral("strict"), m_dirs.WorkingDatabase(), false);
            db.Exec(QStringLiteral("BEGIN"));
            db.Exec(QStringLiteral("DROP TABLE Log"));
            db.Exec(strictLog.arg(QStringLiteral("ANY"), QStringLiteral("ANY")));
            for (const char* value : values) {
                db.Exec(QStringLiteral("INSERT INTO Log (Timestamp, EventCode, ExtraData) VALUES "
                                       "('2026-01-02T03:04:05.000', %1, %1)")
                            .arg(QLatin1String(value)));
            }
            db.Exec(QStringLiteral("COMMIT"));
        }
        const std::string before = logValues();
        ASSERT_THAT(before, ::testing::HasSubstr("text:30303132 text:30303132"));

        for (const char* refresh : {"shipped", "shipped-next"}) {
            SCOPED_TRACE(refresh);
            m_dirs =
                ShippedAs(stamp + (refresh == std::string("shipped") ? 0 : 1), refresh, c.shipped);
            ASSERT_TRUE(Prepare());
            EXPECT_TRUE(m_prompter.Prompts().empty());
            EXPECT_EQ(logValues(), before);
            EXPECT_EQ(declaredType("EventCode"), c.type);
            EXPECT_EQ(declaredType("ExtraData"), c.type);
            EXPECT_EQ(declaredType("SourceCode"), "INTEGER") << "the others as shipped";
        }

        WorkingExec(
            QStringLiteral("INSERT INTO Log (Timestamp, EventCode, ExtraData) VALUES "
                           "('later', '0012', 12)"));
        EXPECT_EQ(ValuesAsStored(QStringLiteral("Log"),
                                 {QStringLiteral("EventCode"), QStringLiteral("ExtraData")},
                                 QStringLiteral("Timestamp = 'later'"),
                                 QStringLiteral("ID")),
                  "text:30303132 integer:3132");
    }
}

// The operator's devices carry every value as it is through a refresh, whether they take the
// shipped row of their type and name or are added: an empty blob stays an empty blob, and text
// that is not UTF-8 keeps its bytes, a device's name too, by which its row is matched.
TEST_F(DataFolderTest, RefreshOfOperatorDevices_EveryValueKeptAsItIs) {
    ASSERT_TRUE(Prepare());
    // Text of a name and a maker that is not UTF-8; a model that is an empty blob.
    WorkingExec(QStringLiteral(
        "INSERT INTO DEVICE_PROPERTIES (dp_readonly, dp_type, dp_name, dp_manufacturer, "
        "dp_model, dp_price) VALUES (0, 2, 'Matched Player', CAST(x'ff41' AS TEXT), x'', "
        "'0012'), (0, 2, CAST(x'4d79c0' AS TEXT), CAST(x'c3' AS TEXT), x'', x'00')"));
    const QStringList columns{QStringLiteral("dp_type"),
                              QStringLiteral("dp_name"),
                              QStringLiteral("dp_manufacturer"),
                              QStringLiteral("dp_model"),
                              QStringLiteral("dp_price")};
    const auto operatorDevices = [&] {
        return ValuesAsStored(QStringLiteral("DEVICE_PROPERTIES"),
                              columns,
                              QStringLiteral("NOT dp_readonly"),
                              QStringLiteral("hex(dp_name)"));
    };
    const std::string before = operatorDevices();
    ASSERT_THAT(before, ::testing::HasSubstr("text:FF41 blob:"));

    m_dirs = ShippedAs(ShippedStamp() + 1, "shipped", [](SqliteConnection& db) {
        db.Exec(
            QStringLiteral("INSERT INTO DEVICE_PROPERTIES (dp_readonly, dp_type, dp_name, "
                           "dp_model) VALUES (1, 2, 'Matched Player', 'as shipped')"));
    });
    ASSERT_TRUE(Prepare());
    EXPECT_TRUE(m_prompter.Prompts().empty());
    EXPECT_EQ(operatorDevices(), before);
    EXPECT_EQ(Working(QStringLiteral("SELECT count(*) FROM DEVICE_PROPERTIES WHERE dp_name = "
                                     "'Matched Player'"))
                  .toInt(),
              1)
        << "the shipped row of its type and name took the operator's values";
}

// A column SQLite refuses to add in every way the refresh tries (the shipped table is STRICT and
// the column's type none of its own): the box gives SQLite's own reason, and nothing is changed.
TEST_F(DataFolderTest, RefreshOfAColumnSqliteRefusesInEveryWay_BoxGivesItsReason) {
    ASSERT_TRUE(Prepare());
    AddOperatorData(QStringLiteral("1"));
    WorkingExec(QStringLiteral("ALTER TABLE Log ADD COLUMN odd \"TEXT; x\""));
    WorkingExec(QStringLiteral("UPDATE Log SET odd = 'mine'"));
    const std::string before = WorkingContent();
    m_dirs = ShippedAs(ShippedStamp() + 1, "strict", [](SqliteConnection& db) {
        db.Exec(QStringLiteral("DROP TABLE Log"));
        db.Exec(QStringLiteral(
            "CREATE TABLE Log (ID INTEGER PRIMARY KEY AUTOINCREMENT, Timestamp TEXT NOT NULL, "
            "Message TEXT, EventCode INTEGER, SourceCode INTEGER, ExtraData TEXT) STRICT"));
    });

    m_prompter.QueueAnswer(kIdOk);
    EXPECT_FALSE(Prepare());
    ExpectUpdateFailedBox(
        m_dirs.WorkingDatabase(),
        "unknown datatype for Log.odd: \"TEXT; x\"",
        QStringLiteral("Mend what the reason names, then start the console again."));
    EXPECT_EQ(WorkingContent(), before);
}

// Two consoles starting together after an update: the one that waits for the other's write lock
// decides again under it, finds the shipped database met and refreshes nothing more.
TEST_F(DataFolderTest, TwoStartsTogether_TheOneThatWaitsDecidesUnderTheLockAndRefreshesNothing) {
    const std::uint32_t stamp = ShippedStamp();
    ASSERT_TRUE(Prepare());
    AddOperatorData(QStringLiteral("1"));
    const std::string log = TableContent(QStringLiteral("Log"));
    const std::string devices = OperatorDevices();
    m_dirs = ShippedAs(stamp + 1, "newer");

    SqliteConnection first(QStringLiteral("first console"), m_dirs.WorkingDatabase(), true);
    first.Exec(QStringLiteral("BEGIN IMMEDIATE"));
    // The first console's refresh, told apart from the shipped tables.
    first.Exec(QStringLiteral(
        "UPDATE EventMessage SET Title = 'refreshed by the first' WHERE EventCode = 1"));
    first.Exec(QStringLiteral("INSERT INTO SHIPPED_DATABASES (Stamp) VALUES (?)"),
               {static_cast<qint64>(stamp + 1)});
    bool ready = false;
    std::exception_ptr failure;
    std::thread second([&] {
        try {
            ready = Prepare();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    EXPECT_TRUE(ProcessEventsUntil([] {
        return QSqlDatabase::contains(QStringLiteral("prepare"));
    })) << "the second start opened the working database";
    first.Exec(QStringLiteral("COMMIT"));
    second.join();

    ASSERT_FALSE(failure);
    EXPECT_TRUE(ready);
    EXPECT_EQ(Working(QStringLiteral("SELECT Title FROM EventMessage WHERE EventCode = 1")),
              QStringLiteral("refreshed by the first"));
    EXPECT_EQ(TableContent(QStringLiteral("Log")), log);
    EXPECT_EQ(OperatorDevices(), devices);
}

// A hive that cannot be read for a reason of the system while an update is due (a working
// database of a release that kept no list, the registry noting an older release): the start
// stops naming the file and the reason before anything is decided or written; once the hive
// reads again, the update's refresh comes.
TEST_F(DataFolderTest, HiveThatCannotBeRead_StopsTheStartBeforeAnythingIsDecided) {
    ASSERT_TRUE(Prepare());
    AddOperatorData(QStringLiteral("1"));
    WorkingExec(QStringLiteral("UPDATE EventMessage SET Title = 'changed' WHERE EventCode = 1"));
    WorkingExec(QStringLiteral("DROP TABLE SHIPPED_DATABASES"));
    WriteKey(std::nullopt, std::nullopt, ShippedStamp() - 1);
    const fs::path hive = m_env.RegistryDir() / "HKCU.reg";
    const std::string before = WorkingContent();
    const std::vector<std::uint8_t> hiveBefore = test::FileBytes(hive);

    for (const int error : {EACCES, ESTALE, EIO}) {
        SCOPED_TRACE(std::strerror(error));
        g_hiveReadError = error;
        const reg::HiveReader real = reg::ReplaceHiveReaderForTests(FailingHiveRead);
        try {
            Prepare();
            ADD_FAILURE() << "prepared";
        } catch (const StartupError& stopped) {
            EXPECT_THAT(stopped.what(),
                        ::testing::HasSubstr(hive.string() + ": " + std::strerror(error)));
            EXPECT_THAT(stopped.what(), ::testing::EndsWith("\rThe console will end."));
        }
        reg::ReplaceHiveReaderForTests(real);
        EXPECT_EQ(WorkingContent(), before);
        EXPECT_EQ(test::FileBytes(hive), hiveBefore);
    }
    ASSERT_TRUE(Prepare());
    EXPECT_NE(Working(QStringLiteral("SELECT Title FROM EventMessage WHERE EventCode = 1")),
              QStringLiteral("changed"))
        << "refreshed";
}

// A refresh that the working database's own file stops (a damaged page, a file this user may not
// write, a file that cannot grow): the box says which file, the database's reason, that nothing was
// changed and what to do; every table is as it was, and once the cause is mended the next start
// refreshes.
TEST_F(DataFolderTest, RefreshStoppedByTheWorkingFile_BoxSaysWhichWhyAndWhatToDo) {
    const std::uint32_t stamp = ShippedStamp();
    ASSERT_TRUE(Prepare());
    AddOperatorData(QStringLiteral("1"));
    m_dirs = ShippedAs(stamp + 1, "newer");
    const fs::path working = m_dirs.WorkingDatabase();
    // The way to the settings, the shipped file and the data folder is open to the user the
    // superuser acts as meanwhile; the settings are read only.
    for (fs::path folder = working.parent_path(); folder != m_env.Root().parent_path();
         folder = folder.parent_path()) {
        fs::permissions(
            folder, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    }
    fs::permissions(
        m_env.RegistryDir(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(m_env.RegistryDir() / "HKCU.reg",
                    fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::add);

    // Undoes a fault when it goes.
    struct Undo {
        std::function<void()> undo;

        ~Undo() { undo(); }
    };

    const struct {
        const char* name;
        const char* reason;
        const char* remedy;
        // The fault, for the life of what it gives; none where it cannot be made here.
        std::function<std::shared_ptr<void>()> fault;
    } cases[] = {
        {"a damaged page",
         "database disk image is malformed",
         "Its content is damaged: put back a copy of it from before, or recover its rows with "
         "SQLite's own tool (sqlite3, \".recover\"), then start the console again.",
         [&] {
             const std::vector<std::uint8_t> whole =
                 test::DamageFirstPage(working, QStringLiteral("Log"));
             return std::make_shared<Undo>([&working, whole] { test::WriteBytes(working, whole); });
         }},
        {"a file this user may not write",
         "attempt to write a readonly database",
         "Make the file and its folder readable and writable by you, then start the console "
         "again.",
         [&]() -> std::shared_ptr<void> {
             fs::permissions(
                 working, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             // Its folder stays open to the journals SQLite keeps beside it.
             auto blocked = std::make_shared<test::BlockedFolder>(working.parent_path(), 0777);
             auto undo = std::make_shared<Undo>([blocked, &working]() mutable {
                 blocked.reset();
                 fs::permissions(working, fs::perms::owner_read | fs::perms::owner_write);
             });
             return blocked->Blocks() ? undo : nullptr;
         }},
        {"a file that cannot grow past the file-size limit",
         "File too large",
         "Raise the limit on the size of the files the console may write (ulimit -f), then start "
         "the console again.",
         []() -> std::shared_ptr<void> {
             // Room for SQLite's shared memory beside the file, not for the refresh's pages.
             auto limit = std::make_shared<test::FileSizeLimit>(32 * 1024);
             return limit->Limits() ? limit : nullptr;
         }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = WorkingContent();
        {
            const std::shared_ptr<void> fault = c.fault();
            if (!fault) {
                continue;
            }
            m_prompter.QueueAnswer(kIdOk);
            EXPECT_FALSE(Prepare());
        }
        ExpectUpdateFailedBox(working, c.reason, QString::fromLatin1(c.remedy));
        EXPECT_EQ(WorkingContent(), before);
    }
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(Working(QStringLiteral("SELECT max(Stamp) FROM SHIPPED_DATABASES")).toLongLong(),
              stamp + 1)
        << "refreshed once mended";
}

// A start that cannot fill a working database, under a file-size limit: the file it made itself
// goes again, so that nothing was changed, as it says; an empty file it did not make stays as it
// was. Neither holds anything of the user's: no word of keeping the file.
TEST_F(DataFolderTest, StartThatCannotFillTheWorkingDatabase_LeavesNothingItMade) {
    const fs::path working = m_dirs.WorkingDatabase();
    const std::string where = working.string() + ": File too large.";
    const QString remedy = QStringLiteral(
        "Raise the limit on the size of the files the console may write (ulimit -f), then start "
        "the console again.");

    const struct {
        const char* name;
        bool emptyFileBefore;
        bool firstRun;  // the installer asks for the refresh: the box, not StartupError
    } cases[] = {
        {"no working database", false, false},
        {"no working database, at the first run", false, true},
        {"an empty file of another's", true, false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(working.parent_path());
        fs::create_directories(working.parent_path());
        if (c.emptyFileBefore) {
            test::WriteBytes(working, {});
        }
        WriteKey(c.firstRun ? 1 : 0, std::nullopt, std::nullopt);
        QStringList lines;
        {
            const test::FileSizeLimit limit(32 * 1024);
            if (!limit.Limits()) {
                GTEST_SKIP() << "no file-size limit can be set here";
            }
            if (c.firstRun) {
                m_prompter.QueueAnswer(kIdOk);
                EXPECT_FALSE(Prepare());
                ASSERT_FALSE(m_prompter.Prompts().empty());
                lines = m_prompter.Prompts().back().text.split(QLatin1Char('\r'));
            } else {
                try {
                    Prepare();
                    ADD_FAILURE() << "prepared";
                } catch (const StartupError& error) {
                    lines = QString::fromStdString(error.what()).split(QLatin1Char('\r'));
                }
            }
        }
        const QStringList expected =
            c.firstRun ? QStringList{QStringLiteral("Failed to update database"),
                                     QString::fromStdString(where),
                                     QStringLiteral("Nothing was changed: the update is tried "
                                                    "again at the next start."),
                                     remedy,
                                     QStringLiteral("The console will end.")}
                       : QStringList{QStringLiteral("Cannot prepare the working database"),
                                     QString::fromStdString(where),
                                     QStringLiteral("Nothing was changed."),
                                     remedy,
                                     QStringLiteral("The console will end.")};
        EXPECT_EQ(lines.join(QLatin1Char('|')).toStdString(),
                  expected.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(fs::exists(working), c.emptyFileBefore);
        if (c.emptyFileBefore) {
            EXPECT_EQ(fs::file_size(working), 0u);
        }
        for (const auto& entry : fs::directory_iterator(working.parent_path())) {
            EXPECT_EQ(entry.path(), working) << "nothing else beside it";
        }
    }
}

// A shipped database without a group's table, for a new data folder and while a refresh is due:
// the start stops naming it, and every table of the working database is as it was, its list too,
// and the registry's note.
TEST_F(DataFolderTest, ShippedFileWithoutAGroupStopsNamingItsPathAndChangesNothing) {
    const std::uint32_t stamp = ShippedStamp();
    const TQvxDirectories built = m_dirs;
    const TQvxDirectories cut = ShippedAs(stamp + 1, "share", [](SqliteConnection& db) {
        db.Exec(QStringLiteral("DROP TABLE EventMessage"));
    });
    for (const bool refreshDue : {false, true}) {
        SCOPED_TRACE(refreshDue ? "a refresh due" : "a new data folder");
        m_dirs = built;
        fs::remove_all(m_dirs.DataDir() / "CurrentData");
        fs::create_directories(m_dirs.DataDir() / "CurrentData");
        if (refreshDue) {
            ASSERT_TRUE(Prepare());
            AddOperatorData(QStringLiteral("1"));
        }
        const std::string before = WorkingContent();
        const std::optional<std::uint32_t> noted = ReadNumber("ShippedDatabase");
        m_dirs = cut;
        try {
            Prepare();
            ADD_FAILURE() << "prepared";
        } catch (const StartupError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot find " + cut.ShippedDatabase().string() + " (table EventMessage)");
        }
        EXPECT_EQ(WorkingContent(), before);
        EXPECT_EQ(ReadNumber("ShippedDatabase"), noted);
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
