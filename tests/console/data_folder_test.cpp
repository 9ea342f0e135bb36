// The data folder and the working database at start-up: the copy of missing table groups, the
// first run's refresh that keeps the operator's device rows, and its failures.

#include "console/shell/data_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSqlQuery>
#include <set>

#include "console/shell/prompter.h"
#include "console/shell/sqlite_connection.h"
#include "console/shell/startup_error.h"
#include "tests/console/support/data_folder_fixture.h"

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

TEST_F(DataFolderTest, NewShippedStampRefreshesOnceThenNothing) {
    ASSERT_TRUE(Prepare());
    WriteKey(0, CurrentDataText(), ShippedStamp() - 1);
    WorkingExec(QStringLiteral("INSERT INTO Log (Timestamp, Message) VALUES ('now', 'old log')"));
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(Working(QStringLiteral("SELECT count(*) FROM Log")).toInt(), 0)
        << "the update brings the shipped event log";
    EXPECT_EQ(ReadNumber("ShippedDatabase"), ShippedStamp());
    WorkingExec(QStringLiteral("INSERT INTO Log (Timestamp, Message) VALUES ('now', 'new log')"));
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(Working(QStringLiteral("SELECT count(*) FROM Log")).toInt(), 1);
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

// A data folder shared by every user (sticky and writable by others): a working database that
// is another user's link is not opened through it, and nothing is written where it leads.
TEST_F(DataFolderTest, WorkingDatabaseAsAForeignLinkInASharedFolder_RefusedAndNothingWritten) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a link or a folder to another user (lchown) needs the superuser";
    }
    const fs::path folder = m_dirs.CurrentDataDir();
    ASSERT_EQ(chown(folder.c_str(), 4242, 4242), 0);
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    // Empty, as SQLite would take it for a new database of its own.
    const fs::path victim = m_env.Root() / "victim";
    test::WriteBytes(victim, {});
    const fs::path link = m_dirs.WorkingDatabase();
    fs::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);

    try {
        SqliteConnection db(QStringLiteral("foreign"), link, false);
        ADD_FAILURE() << "opened";
    } catch (const SqlError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(link.string()));
        EXPECT_THAT(error.what(), ::testing::HasSubstr("Permission denied"));
    }
    m_prompter.QueueAnswer(kIdOk);
    EXPECT_FALSE(Prepare());
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, QStringLiteral("Failed to update database"));
    EXPECT_TRUE(test::FileBytes(victim).empty());
    EXPECT_TRUE(fs::is_symlink(link));
    for (const auto& entry : fs::directory_iterator(m_env.Root())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "victim" || !name.starts_with("victim")) << name;
    }
}

}  // namespace
}  // namespace shell
