// The pieces of the console's start-up in this process: folders, the resource file, the
// settings object, the event-log writer, the splash and its trace, the shipped database.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMovie>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSvgRenderer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "console/shell/console_context.h"
#include "console/shell/console_failure_report.h"
#include "console/shell/dll_res.h"
#include "console/shell/main_action_looks.h"
#include "console/shell/qvx_log.h"
#include "console/shell/resource_file.h"
#include "console/shell/sqlite_connection.h"
#include "console/shell/startup_error.h"
#include "console/shell/startup_splash.h"
#include "console/shell/system_settings.h"
#include "console/shell/unwritten_events.h"
#include "tests/console/support/console_fixture.h"
#include "tests/console/support/data_folder_fixture.h"
#include "tests/console/support/database_content.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// A click or key whose handler throws unwinds to the guard through Qt's input dispatch, which is
// built without unwinding cleanups: the copies of the event it made stay behind, once a
// failure, as they do in the program. Qt's memory, not ours: not looked for as a leak.
void InputWhoseHandlerThrows(const std::function<void()>& input) {
#if defined(__SANITIZE_ADDRESS__)
    const __lsan::ScopedDisabler qtsOwn;
#endif
    input();
}

// For a test whose buttons' handlers throw from whatever reaches them: the hold on a button that
// the guard takes as it delivers the button's first event is left behind by the throws after it.
// Not looked for as a leak from the buttons' making to their end.
struct ButtonsWhoseHandlersThrow {
#if defined(__SANITIZE_ADDRESS__)
    const __lsan::ScopedDisabler qtsOwn;
#endif
};

TEST(TQvxDirectories, WritableFoldersLieInTheDataFolderAndAreMade) {
    test::TempDir data;
    const TQvxDirectories dirs(data.Path(), "/usr/share/tessaryn/dovrance-console");

    const struct {
        fs::path (TQvxDirectories::*getter)() const;
        const char* relative;
    } cases[] = {
        {&TQvxDirectories::CurrentDataDir, "CurrentData"},
        {&TQvxDirectories::PrivateDir, "CurrentData/Private"},
        {&TQvxDirectories::DocumentsDir, "Documents"},
        {&TQvxDirectories::ObjectsDir, "Objects"},
        {&TQvxDirectories::ExportDir, "Export"},
        {&TQvxDirectories::ExportObjectsDir, "Export/Objects"},
        {&TQvxDirectories::AVDevicesExportDir, "Export/AV Devices"},
        {&TQvxDirectories::FirmwareDir, "Firmware"},
        {&TQvxDirectories::FlashDir, "Flash"},
    };

    for (const auto& c : cases) {
        EXPECT_EQ((dirs.*c.getter)(), data.Path() / c.relative);
        EXPECT_TRUE(fs::is_directory(data.Path() / c.relative)) << c.relative;
    }
    EXPECT_EQ(dirs.ShippedDatabase(),
              "/usr/share/tessaryn/dovrance-console/Database/qvxDefault.db");
    EXPECT_EQ(dirs.ResourceFile(), "/usr/share/tessaryn/dovrance-console/Orrisk.rcc");
    EXPECT_EQ(dirs.BootLogFile(), data.Path() / "bootlog.txt");
}

class ResourcesTest : public test::ConsoleFixture {
  protected:
    platform::log::Log m_log{platform::log::Level::Warning};
    std::shared_ptr<platform::log::CaptureSink> m_capture =
        std::make_shared<platform::log::CaptureSink>();
    platform::log::Logger m_logger{m_log, "dovrance-console"};

    void SetUp() override { m_log.AddSink(m_capture); }
};

TEST_F(ResourcesTest, EveryIdentifierTheConsoleAsksForExistsWithItsKind) {
    TDLLRes res(TQvxDirectories().ResourceFile(), m_logger);
    ASSERT_TRUE(res.IsLoaded()) << res.FileName();
    const int strings[] = {119, 121, 122, 123, 124, 149, 291, 292, 128, 140, 141, 151,
                           293, 294, 143, 144, 145, 150, 295, 296, 146, 147, 148, 153,
                           154, 155, 156, 289, 290, 129, 130, 131, 132, 133, 134, 135,
                           136, 137, 138, 139, 152, 157, 158, 142, 159, 160, 161};
    for (const int id : strings) {
        EXPECT_FALSE(res.LoadStr(id).isEmpty()) << "string " << id;
    }
    std::vector<int> bitmaps = {194, 195, 233, 268, 275};
    for (int id :
         {158, 159, 160, 161, 162, 163, 165, 166, 167, 168, 169, 170, 190, 191, 192, 193, 227, 229,
          230, 231, 232, 271, 273, 274, 283, 284, 285, 288, 201, 208, 209, 210, 211, 212, 214, 176,
          177, 178, 226, 269, 270, 286, 287, 179, 180, 181, 183, 184, 186, 204, 205, 206, 207}) {
        bitmaps.push_back(id);
    }
    for (int id = 234; id <= 254; ++id) {
        bitmaps.push_back(id);
    }
    for (int id = 256; id <= 267; ++id) {
        bitmaps.push_back(id);
    }
    for (const int id : bitmaps) {
        EXPECT_FALSE(res.LoadBitmap(id).isNull()) << "bitmap " << id;
    }
    EXPECT_FALSE(res.LoadJPEG(219).isNull());
    for (const MainActionLook& look : MainActionLooks()) {
        if (*look.icon) {
            EXPECT_FALSE(res.LoadIcon(QString::fromLatin1(look.icon)).isNull()) << look.icon;
        }
    }
    for (const int id : {101, 107, 115, 224, 281, 280}) {
        QSvgRenderer movie(res.LoadMovie(id));
        EXPECT_TRUE(movie.isValid()) << "movie " << id;
    }
    QMovie animation(res.AnimationPath(276));
    EXPECT_TRUE(animation.isValid());
    EXPECT_GT(animation.frameCount(), 1);
    EXPECT_EQ(res.LoadStr(121), QStringLiteral("Dovrance Console"));
    EXPECT_EQ(res.UnitTypeName(50), QStringLiteral("Merq"));
    EXPECT_EQ(res.UnitTypeName(55), QStringLiteral("Kasdre"));
    EXPECT_TRUE(res.UnitTypeName(56).isEmpty());
    EXPECT_TRUE(m_capture->Records().empty());
}

TEST_F(ResourcesTest, LongStringsAreCutMissingOnesAreEmptyMissingPicturesNullAndLogged) {
    TDLLRes res(TESSARYN_TEST_RESOURCES, m_logger);
    ASSERT_TRUE(res.IsLoaded());
    EXPECT_EQ(res.LoadStr(500).size(), 255);
    TResourceFile file(TESSARYN_TEST_RESOURCES);
    EXPECT_EQ(file.LoadStr(500).size(), 1023);
    EXPECT_EQ(file.LoadStr(501), QStringLiteral("short"));
    EXPECT_TRUE(res.LoadStr(999).isEmpty());
    EXPECT_TRUE(res.LoadBitmap(194).isNull());
    ASSERT_EQ(m_capture->Records().size(), 1u);
    EXPECT_EQ(m_capture->Records()[0].message, "the resource file has no bitmap 194");

    TDLLRes missing(m_env.Root() / "Orrisk.rcc", m_logger);
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_TRUE(missing.LoadStr(121).isEmpty());
    EXPECT_EQ(TDLLRes::FailedToLoadText("/opt/x/Orrisk.rcc"),
              QStringLiteral("DLL /opt/x/Orrisk.rcc failed to load"));
    TResourceFile notThere(m_env.Root() / "Orrisk.rcc");
    EXPECT_FALSE(notThere.Handle());
}

TEST(ShippedDatabase, HasEveryTableAndColumnTheConsoleUses) {
    SqliteConnection db(
        QStringLiteral("shipped-check"), TQvxDirectories().ShippedDatabase(), false);

    const struct {
        const char* table;
        std::vector<const char*> columns;
    } tables[] = {
        {"SYSTEM_SETTINGS",
         {"AsBoolean", "AsString", "AsFloat", "AsMemo", "AsDateTime", "AsInteger"}},
        {"DEVICE_TYPES", {"dt_type", "dt_name", "dt_file_based"}},
        {"DEVICE_SUBTYPES", {"ds_subtype", "ds_name", "ds_type"}},
        {"Log", {"ID", "Timestamp", "Message", "EventCode", "SourceCode", "ExtraData"}},
        {"EventMessage", {"EventCode", "Title", "ExtraMessage"}},
        {"DEVICE_PROPERTIES",
         {"dp_id",
          "dp_readonly",
          "dp_type",
          "dp_subtype",
          "dp_name",
          "dp_manufacturer",
          "dp_model",
          "dp_price",
          "dp_input_gain",
          "dp_coarse_gain",
          "dp_fine_gain",
          "dp_output_gain",
          "dp_stereo_input",
          "dp_stereo_output",
          "dp_channels",
          "dp_use_filter1",
          "dp_filter1_type",
          "dp_filter1_frequency",
          "dp_filter1_gain",
          "dp_filter1_bandwidth",
          "dp_use_filter4",
          "dp_filter4_bandwidth",
          "dp_mic_offset1",
          "dp_mic_offset3",
          "dp_ceiling_to_table_distance",
          "dp_phantom_power",
          "dp_ptt_mode",
          "dp_ptt_threshold",
          "dp_gain_use1",
          "dp_gain_fine1",
          "dp_gain_course1",
          "dp_gain_use9",
          "dp_gain_fine9",
          "dp_gain_course9"}},
    };

    for (const auto& table : tables) {
        const QSqlRecord record = db.Database().record(QLatin1String(table.table));
        ASSERT_FALSE(record.isEmpty()) << table.table;
        for (const char* column : table.columns) {
            EXPECT_GE(record.indexOf(QLatin1String(column)), 0) << table.table << '.' << column;
        }
    }
    // The device columns in the order the table stores them and export files carry them.
    const QSqlRecord devices = db.Database().record(QStringLiteral("DEVICE_PROPERTIES"));
    EXPECT_EQ(devices.fieldName(0), QStringLiteral("dp_id"));
    EXPECT_EQ(devices.fieldName(4), QStringLiteral("dp_name"));
    EXPECT_EQ(devices.fieldName(devices.count() - 1), QStringLiteral("dp_gain_course9"));
    EXPECT_GT(db.Value(QStringLiteral("SELECT count(*) FROM DEVICE_PROPERTIES WHERE dp_readonly"))
                  .toInt(),
              0);
    EXPECT_GT(db.Value(QStringLiteral("PRAGMA user_version")).toInt(), 0);
}

using SettingsTest = test::DataFolderFixture;

TEST_F(SettingsTest, SystemSettingsIsOneObjectAndMakesThePrivateFolder) {
    ASSERT_TRUE(Prepare());
    const fs::path privateDir = m_dirs.DataDir() / "CurrentData" / "Private";
    EXPECT_FALSE(fs::exists(privateDir));
    TSystemSettings& settings = m_context.SystemSettings();
    EXPECT_TRUE(fs::is_directory(privateDir));
    EXPECT_EQ(&m_context.SystemSettings(), &settings);
    EXPECT_EQ(settings.UserInterface().Name, QStringLiteral("UI"));
    EXPECT_EQ(ColorFromBgr(settings.UserInterface().CaptionColor), QColor(0x33, 0x66, 0x66));
    EXPECT_TRUE(settings.Database().isOpen());

    struct stat info {};

    ASSERT_EQ(stat(m_dirs.WorkingDatabase().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SettingsTest, SettingsTableWithoutAValueColumnFailsNamingIt) {
    ASSERT_TRUE(Prepare());
    {
        SqliteConnection db(QStringLiteral("damage"), m_dirs.WorkingDatabase(), false);
        db.Exec(QStringLiteral("ALTER TABLE SYSTEM_SETTINGS DROP COLUMN AsMemo"));
    }
    try {
        TSystemSettings settings(m_dirs);
        FAIL() << "opened";
    } catch (const StartupError& error) {
        EXPECT_STREQ(error.what(), "SYSTEM_SETTINGS: Field 'AsMemo' not found");
    }
}

TEST_F(SettingsTest, EventLogAppendsJoinsDetailsAndContinuesAfterDeletion) {
    ASSERT_TRUE(Prepare());
    TQvxLog& log = m_context.GetQvxLog();
    ASSERT_TRUE(log.IsEnabled());
    log.Add(-111, QString(300, QLatin1Char('m')));
    log.AddDetails(
        5, QStringLiteral("Login attempt failed!"), {QStringLiteral("Connection to Site Failed!")});
    log.AddDetails(
        3, QStringLiteral("three"), {QStringLiteral("a"), QString(), QStringLiteral("c")});
    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    QSqlQuery rows(db.Database());
    ASSERT_TRUE(rows.exec(QStringLiteral(
        "SELECT ID, Message, EventCode, ExtraData, SourceCode FROM Log ORDER BY ID")));
    std::vector<std::tuple<int, QString, int, QVariant>> seen;
    while (rows.next()) {
        seen.emplace_back(
            rows.value(0).toInt(), rows.value(1).toString(), rows.value(2).toInt(), rows.value(3));
        EXPECT_TRUE(rows.value(4).isNull());
    }
    rows.finish();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(std::get<1>(seen[0]).size(), 256);
    EXPECT_TRUE(std::get<3>(seen[0]).isNull());
    EXPECT_EQ(std::get<3>(seen[1]).toString(), QStringLiteral("Connection to Site Failed!"));
    EXPECT_EQ(std::get<3>(seen[2]).toString(), QStringLiteral("a;;c"));

    db.Exec(QStringLiteral("DELETE FROM Log"));
    log.Add(1, QStringLiteral("again"));
    EXPECT_EQ(db.Value(QStringLiteral("SELECT ID FROM Log")).toInt(), std::get<0>(seen[2]) + 1);
}

// The files of unwritten events a start takes, oldest first (by name where their times tie).
std::vector<fs::path> KeptFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("UnwrittenEvents") && name.ends_with(".json") &&
            !name.ends_with(".unreadable.json")) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return std::pair(fs::last_write_time(a), a) < std::pair(fs::last_write_time(b), b);
    });
    return files;
}

// The messages of the rows kept in them, in that order.
QStringList KeptMessages(const fs::path& folder) {
    QStringList messages;
    for (const fs::path& file : KeptFiles(folder)) {
        const UnwrittenEvents kept = ReadUnwrittenEvents(file);
        EXPECT_EQ(kept.error, "") << file;
        for (const LogRow& row : kept.rows) {
            messages.append(row.message);
        }
    }
    return messages;
}

// Makes the event log of `db` refuse for its content every row whose message is "refused".
void RefuseTheRowsCalledRefused(SqliteConnection& db) {
    db.Exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Log WHEN NEW.Message = "
                       "'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
}

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// The lines of the text log that tell a refusal of the database.
std::vector<QString> RefusalsTold(const std::vector<QString>& said) {
    std::vector<QString> told;
    std::copy_if(said.begin(), said.end(), std::back_inserter(told), [](const QString& line) {
        return line.startsWith(QStringLiteral("The event log refuses")) ||
               line.startsWith(QStringLiteral("The event log cannot write now"));
    });
    return told;
}

// A row the database refuses for its content (a rule of its own) is set aside, and the rows
// after it go on; one it cannot write now (the table gone for a while) waits and is written,
// first, once it can. The first refusal of each kind is told once; the row set aside is kept at
// the end for the next start.
TEST_F(SettingsTest, EventLogSetsAsideARowRefusedForItsContentAndKeepsOneItCannotWriteNow) {
    ASSERT_TRUE(Prepare());
    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    RefuseTheRowsCalledRefused(db);
    std::vector<QString> said;
    {
        TQvxLog log(m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); });
        log.Add(1, QStringLiteral("refused"));
        log.Add(2, QStringLiteral("written"));
        db.Exec(QStringLiteral("ALTER TABLE Log RENAME TO LogAway"));
        log.Add(3, QStringLiteral("waited"));
        EXPECT_EQ(log.Pending(), 2u);
        m_timers.Advance(TQvxLog::kRetryMs);
        EXPECT_EQ(log.Pending(), 2u) << "still without its table";
        db.Exec(QStringLiteral("ALTER TABLE LogAway RENAME TO Log"));
        log.Add(4, QStringLiteral("written again"));
        EXPECT_EQ(log.Pending(), 1u) << "the row set aside";
        EXPECT_TRUE(log.IsEnabled());
    }
    EXPECT_EQ(test::LoggedMessages(db),
              QStringList({QStringLiteral("written"),
                           QStringLiteral("waited"),
                           QStringLiteral("written again")}));
    EXPECT_EQ(KeptMessages(m_dirs.UnwrittenEventsFolder()), QStringList{QStringLiteral("refused")});
    EXPECT_EQ(RefusalsTold(said),
              (std::vector<QString>{
                  QStringLiteral("The event log refuses an event (refused): it is kept for the "
                                 "next start, and the events after it go on"),
                  QStringLiteral("The event log cannot write now (no such table: Log): events wait "
                                 "until it can, or are kept for the next start")}));
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

// A row refused for its content, then the disk full: each is told, the first of its kind.
TEST_F(SettingsTest, EventLogTellsTheFirstRefusalOfEachKind) {
    ASSERT_TRUE(Prepare());
    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    RefuseTheRowsCalledRefused(db);
    std::vector<QString> said;
    {
        TQvxLog log(m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); });
        log.Add(1, QStringLiteral("refused"));
        log.Add(1, QStringLiteral("refused"));
        {
            // The log's own connection: the disk full for it.
            QSqlQuery full(QSqlDatabase::database(QString::fromLatin1(TQvxLog::kDatabaseName)));
            ASSERT_TRUE(full.exec(QStringLiteral("PRAGMA page_count")) && full.next());
            const qint64 pages = full.value(0).toLongLong();
            full.finish();
            ASSERT_TRUE(full.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
        }
        log.AddDetails(2, QStringLiteral("waits"), {QString(5000, QLatin1Char('d'))});
        EXPECT_EQ(log.Pending(), 3u);
    }
    EXPECT_EQ(RefusalsTold(said),
              (std::vector<QString>{
                  QStringLiteral("The event log refuses an event (refused): it is kept for the "
                                 "next start, and the events after it go on"),
                  QStringLiteral("The event log cannot write now (database or disk is full): "
                                 "events wait until it can, or are kept for the next start")}));
}

// The busy time-out of the event log's own connection.
int EventLogBusyTimeout() {
    QSqlQuery timeout(QSqlDatabase::database(QString::fromLatin1(TQvxLog::kDatabaseName)));
    return timeout.exec(QStringLiteral("PRAGMA busy_timeout")) && timeout.next()
               ? timeout.value(0).toInt()
               : -1;
}

// Another program holding the working database (a write of its own under way): the log's first
// write waits a moment, not the 5 s of the other connections, the next ones not at all; the
// rows are kept and written, in order and with the time of their events, by the timer once the
// database is free, with no new row needed.
TEST_F(SettingsTest, EventLogWhileTheDatabaseIsHeldElsewhereKeepsRowsAndWritesThemOnTheTimer) {
    ASSERT_TRUE(Prepare());
    TQvxLog& log = m_context.GetQvxLog();
    ASSERT_TRUE(log.IsEnabled());
    EXPECT_GT(EventLogBusyTimeout(), 0);
    EXPECT_LE(EventLogBusyTimeout(), 250);
    SqliteConnection other(QStringLiteral("other program"), m_dirs.WorkingDatabase(), true);
    other.Exec(QStringLiteral("BEGIN IMMEDIATE"));
    QElapsedTimer waited;
    waited.start();
    log.Add(-111, QStringLiteral("dropped"));
    log.AddDetails(3, QStringLiteral("failed"), {QStringLiteral("why")});
    EXPECT_LT(waited.elapsed(), SqliteConnection::kBusyTimeoutMs / 2);
    EXPECT_EQ(EventLogBusyTimeout(), 0) << "once held, rows are kept without waiting";
    EXPECT_EQ(log.Pending(), 2u);
    m_timers.Advance(TQvxLog::kRetryMs);
    EXPECT_EQ(log.Pending(), 2u) << "still held";
    other.Exec(QStringLiteral("COMMIT"));

    m_timers.Advance(TQvxLog::kRetryMs);
    EXPECT_EQ(log.Pending(), 0u) << "written on the timer";
    EXPECT_EQ(EventLogBusyTimeout(), TQvxLog::kBusyTimeoutMs) << "the next hold is waited for";
    log.Add(1, QStringLiteral("connected"));
    QSqlQuery rows(other.Database());
    ASSERT_TRUE(
        rows.exec(QStringLiteral("SELECT EventCode, ExtraData, Timestamp FROM Log ORDER BY ID")));
    std::vector<std::pair<int, QString>> seen;
    QString lastTime;
    while (rows.next()) {
        seen.emplace_back(rows.value(0).toInt(), rows.value(1).toString());
        EXPECT_LE(lastTime, rows.value(2).toString());
        lastTime = rows.value(2).toString();
    }
    rows.finish();
    EXPECT_EQ(seen,
              (std::vector<std::pair<int, QString>>{
                  {-111, QString()}, {3, QStringLiteral("why")}, {1, QString()}}));
}

// More rows than are kept while the database is held elsewhere: the newest hundred are written
// when it is free, after one row, in the place of the others, that says how many were dropped.
TEST_F(SettingsTest, EventLogKeepsItsNewestRowsWhileHeldAndSaysHowManyItDropped) {
    ASSERT_TRUE(Prepare());
    TQvxLog& log = m_context.GetQvxLog();
    SqliteConnection other(QStringLiteral("other program"), m_dirs.WorkingDatabase(), true);
    other.Exec(QStringLiteral("BEGIN IMMEDIATE"));
    const int rowsAdded = static_cast<int>(TQvxLog::kMaxPending) + 30;
    for (int row = 0; row < rowsAdded; ++row) {
        log.Add(1, QString::number(row));
    }
    EXPECT_EQ(log.Pending(), TQvxLog::kMaxPending);
    other.Exec(QStringLiteral("COMMIT"));
    m_timers.Advance(TQvxLog::kRetryMs);
    EXPECT_EQ(log.Pending(), 0u);

    QStringList expected{
        QStringLiteral("30 events were not logged: another program held the database")};
    for (int row = 30; row < rowsAdded; ++row) {
        expected.append(QString::number(row));
    }
    QSqlQuery rows(other.Database());
    ASSERT_TRUE(rows.exec(QStringLiteral("SELECT Message, EventCode FROM Log ORDER BY ID")));
    QStringList written;
    while (rows.next()) {
        written.append(rows.value(0).toString());
        EXPECT_EQ(rows.value(1).toInt(), written.size() == 1 ? TQvxLog::kEventsDropped : 1)
            << written.size();
    }
    rows.finish();
    EXPECT_EQ(written, expected);
}

// One row of the event log as the console's text log writes it: its time, code, message and
// details.
std::string LogLine(const QString& timestamp,
                    int eventCode,
                    const QString& message,
                    const QVariant& extraData) {
    std::string line =
        QStringLiteral("%1  %2  %3").arg(timestamp).arg(eventCode).arg(message).toStdString();
    if (!extraData.isNull()) {
        line += "  (" + extraData.toString().toStdString() + ")";
    }
    return line;
}

// The rows of the event log in their order, as LogLine writes them.
std::vector<std::string> LoggedLines(SqliteConnection& db) {
    QSqlQuery rows(db.Database());
    EXPECT_TRUE(rows.exec(
        QStringLiteral("SELECT Timestamp, EventCode, Message, ExtraData FROM Log ORDER BY ID")));
    std::vector<std::string> lines;
    while (rows.next()) {
        lines.push_back(LogLine(rows.value(0).toString(),
                                rows.value(1).toInt(),
                                rows.value(2).toString(),
                                rows.value(3)));
    }
    return lines;
}

// Rows still kept when the console ends (another program held the database, or refused them):
// the last try writes them when the database is free by then; otherwise they are kept in a new
// file of unwritten events in the data folder, and the console's text log (the start-up trace
// and standard error) says how many, where, and holds each of them. The next start writes them
// to the event log before any row of its own, in their order and with their own times, and the
// file goes.
TEST_F(SettingsTest, EventLogRowsKeptAtTheEnd_WrittenOnTheLastTryOrByTheNextStart) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();

    const struct {
        const char* name;
        int rows;
        std::function<void(SqliteConnection& other)> atEnd;
        std::string refusal;            // the text log's first line, if a refusal is told
        std::vector<std::string> told;  // then its lines, without their time and the file
    } cases[] = {
        {"the database free again",
         2,
         [](SqliteConnection& other) { other.Exec(QStringLiteral("COMMIT")); },
         "",
         {}},
        {"the database still held",
         2,
         [](SqliteConnection&) {},
         "",
         {"2 events were not written to the event log as the console ended",
          "0  kept 0",
          "1  kept 1  (a;b)"}},
        {"the database refusing them",
         2,
         [](SqliteConnection& other) {
             other.Exec(
                 QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Log BEGIN SELECT "
                                "RAISE(ABORT, 'refused'); END"));
             other.Exec(QStringLiteral("COMMIT"));
         },
         "The event log refuses an event (refused): it is kept for the next start, and the "
         "events after it go on",
         {"2 events were not written to the event log as the console ended",
          "0  kept 0",
          "1  kept 1  (a;b)"}},
        {"more rows than are kept, still held",
         static_cast<int>(TQvxLog::kMaxPending) + 2,
         [](SqliteConnection&) {},
         "",
         {"100 events were not written to the event log as the console ended",
          "102  2 events were not logged: another program held the database",
          "2  kept 2",
          "3  kept 3  (a;b)"}},
    };

    const fs::path trace = m_dirs.BootLogFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(trace);
        SqliteConnection other(QStringLiteral("other program"), m_dirs.WorkingDatabase(), true);
        {
            auto context =
                std::make_unique<ConsoleContext>(m_service, m_prompter, m_timers, m_dirs);
            TQvxLog& log = context->GetQvxLog();
            other.Exec(QStringLiteral("BEGIN IMMEDIATE"));
            for (int row = 0; row < c.rows; ++row) {
                if (row % 2 == 0) {
                    log.Add(row % 4, QStringLiteral("kept %1").arg(row));
                } else {
                    log.AddDetails(row % 4,
                                   QStringLiteral("kept %1").arg(row),
                                   {QStringLiteral("a"), QStringLiteral("b")});
                }
            }
            ASSERT_EQ(log.Pending(), std::min<std::size_t>(c.rows, TQvxLog::kMaxPending));
            c.atEnd(other);
            QElapsedTimer ending;
            ending.start();
            context.reset();
            EXPECT_LT(ending.elapsed(), SqliteConnection::kBusyTimeoutMs / 2) << "bounded";
        }
        try {
            other.Exec(QStringLiteral("COMMIT"));
        } catch (const SqlError&) {
            // Not held any more.
        }
        other.Exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
        const int written =
            other.Value(QStringLiteral("SELECT count(*) FROM Log WHERE Message LIKE 'kept %'"))
                .toInt();
        EXPECT_EQ(written, c.told.empty() ? c.rows : 0);
        other.Exec(QStringLiteral("DELETE FROM Log"));

        std::vector<std::string> told;
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) {
            // "hh:nn:ss" and two blanks before each.
            told.push_back(line.size() > 10 ? line.substr(10) : line);
        }
        if (!c.refusal.empty()) {
            ASSERT_FALSE(told.empty());
            EXPECT_EQ(told.front(), c.refusal);
            told.erase(told.begin());
        }
        const std::vector<fs::path> kept = KeptFiles(folder);
        if (c.told.empty()) {
            EXPECT_TRUE(told.empty()) << told.front();
            EXPECT_TRUE(kept.empty());
            continue;
        }
        ASSERT_EQ(kept.size(), 1u);
        ASSERT_EQ(told.size(),
                  std::min<std::size_t>(c.rows, TQvxLog::kMaxPending) + 1 +
                      (c.rows > static_cast<int>(TQvxLog::kMaxPending) ? 1 : 0));
        EXPECT_EQ(told[0],
                  c.told[0] + "; the next start writes them from " + kept[0].string() + ":");
        for (std::size_t line = 1; line < c.told.size(); ++line) {
            // After the row's time.
            const std::size_t text = told[line].find("  ");
            ASSERT_NE(text, std::string::npos) << told[line];
            EXPECT_EQ(told[line].substr(text + 2), c.told[line]);
        }

        // The next start.
        {
            ConsoleContext next(m_service, m_prompter, m_timers, m_dirs);
            TQvxLog& log = next.GetQvxLog();
            EXPECT_EQ(log.Pending(), 0u);
            log.Add(9, QStringLiteral("after"));
        }
        std::vector<std::string> logged = LoggedLines(other);
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.back().substr(logged.back().find("  ") + 2), "9  after");
        logged.pop_back();
        EXPECT_EQ(logged, std::vector<std::string>(told.begin() + 1, told.end()))
            << "in their order, with their own times";
        EXPECT_TRUE(KeptFiles(folder).empty());
        other.Exec(QStringLiteral("DELETE FROM Log"));
    }
}

const LogRow kFirst{
    QStringLiteral("2026-01-02T03:04:05.006"), QStringLiteral("first"), 1, QVariant()};
const LogRow kSecond{
    QStringLiteral("2026-01-02T03:04:06.007"), QStringLiteral("second"), 3, QStringLiteral("a;b")};

// The file of unwritten events the release before kept, "UnwrittenEvents.json".
fs::path FileOfTheReleaseBefore(const TQvxDirectories& dirs) {
    return dirs.UnwrittenEventsFolder() / "UnwrittenEvents.json";
}

// The file of unwritten events at a start (the one file of the release before, or a run's own):
// its rows come before any of the run's, also while another program holds the database for a
// while (then written on the timer); held to the end, they stay in the file the run took and the
// run's own are kept in a file of their own, and the next start writes them all, once.
TEST_F(SettingsTest, UnwrittenEventsAtTheStart_WrittenFirstOrLeftForTheNextStart) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    const std::deque<LogRow> left{kFirst, kSecond};
    const std::vector<std::string> leftLines{
        LogLine(kFirst.timestamp, 1, kFirst.message, kFirst.extraData),
        LogLine(kSecond.timestamp, 3, kSecond.message, kSecond.extraData)};
    SqliteConnection other(QStringLiteral("other program"), m_dirs.WorkingDatabase(), true);

    const struct {
        const char* name;
        bool ofTheReleaseBefore;
        bool heldAtStart;
        bool freedOnTheTimer;
    } cases[] = {
        {"the database free", true, false, false},
        {"a run's own file, the database free", false, false, false},
        {"held at the start, free on the timer", true, true, true},
        {"held to the end", true, true, false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ofTheReleaseBefore) {
            ASSERT_FALSE(WriteUnwrittenEvents(FileOfTheReleaseBefore(m_dirs), left));
        } else {
            ASSERT_FALSE(KeepUnwrittenEvents(folder, left).error);
        }
        if (c.heldAtStart) {
            other.Exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
        std::vector<QString> said;
        {
            TQvxLog log(m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); });
            log.Add(9, QStringLiteral("new"));
            EXPECT_EQ(log.Pending(), c.heldAtStart ? 3u : 0u);
            if (c.freedOnTheTimer) {
                other.Exec(QStringLiteral("COMMIT"));
                m_timers.Advance(TQvxLog::kRetryMs);
                EXPECT_EQ(log.Pending(), 0u);
            }
        }
        if (c.heldAtStart && !c.freedOnTheTimer) {
            other.Exec(QStringLiteral("COMMIT"));
            EXPECT_TRUE(test::LoggedMessages(other).empty());
            EXPECT_EQ(KeptFiles(folder).size(), 2u) << "the file taken, and the run's own";
            EXPECT_EQ(
                Sorted(KeptMessages(folder)),
                QStringList(
                    {QStringLiteral("first"), QStringLiteral("new"), QStringLiteral("second")}));
            ASSERT_FALSE(said.empty());
            EXPECT_TRUE(said.back().startsWith(
                QStringLiteral("2 events that a run before kept were not written to the event "
                               "log; the next start writes them from ")))
                << said.back().toStdString();
            TQvxLog next(m_dirs, m_timers, [](const QString&) {});
        } else {
            EXPECT_TRUE(said.empty()) << said.front().toStdString();
        }
        std::vector<std::string> logged = LoggedLines(other);
        ASSERT_EQ(logged.size(), 3u);
        EXPECT_EQ(logged[2].substr(logged[2].find("  ") + 2), "9  new");
        logged.pop_back();
        EXPECT_EQ(logged, leftLines) << "first, with their own times";
        EXPECT_TRUE(KeptFiles(folder).empty());
        other.Exec(QStringLiteral("DELETE FROM Log"));
    }
}

// A file of unwritten events that cannot be read is set aside under a name that says so, never
// removed, and the text log says so; rows are kept and taken after it as before.
TEST_F(SettingsTest, UnreadableFileOfUnwrittenEvents_IsSetAsideAndKeepingGoesOn) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    SqliteConnection other(QStringLiteral("other program"), m_dirs.WorkingDatabase(), true);
    const std::vector<std::uint8_t> damaged{'[', '{', 'x'};
    test::WriteBytes(FileOfTheReleaseBefore(m_dirs), damaged);
    std::vector<QString> said;
    {
        TQvxLog log(m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); });
        other.Exec(QStringLiteral("BEGIN IMMEDIATE"));
        log.Add(9, QStringLiteral("kept after"));
    }
    other.Exec(QStringLiteral("COMMIT"));
    std::vector<fs::path> setAside;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().ends_with(".unreadable.json")) {
            setAside.push_back(entry.path());
        }
    }
    ASSERT_EQ(setAside.size(), 1u);
    EXPECT_EQ(test::FileBytes(setAside[0]), damaged);
    EXPECT_FALSE(fs::exists(FileOfTheReleaseBefore(m_dirs)));
    ASSERT_FALSE(said.empty());
    EXPECT_TRUE(said[0].startsWith(
        QStringLiteral("The events a run before could not write to the event log cannot be read "
                       "from %1 (")
            .arg(QString::fromStdString(FileOfTheReleaseBefore(m_dirs).string()))))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].endsWith(QStringLiteral("); the file is set aside as %1")
                                     .arg(QString::fromStdString(setAside[0].string()))))
        << said[0].toStdString();
    EXPECT_EQ(KeptMessages(folder), QStringList{QStringLiteral("kept after")});

    said.clear();
    {
        TQvxLog next(m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); });
    }
    EXPECT_TRUE(said.empty()) << "a file set aside is not taken again";
    EXPECT_EQ(test::LoggedMessages(other), QStringList{QStringLiteral("kept after")});
    EXPECT_TRUE(KeptFiles(folder).empty());
    EXPECT_EQ(test::FileBytes(setAside[0]), damaged);
}

// The database refusing writes at the next start (a full disk, a read-only file), through the
// writer's own connection: the rows kept before and the run's own survive, kept for a later
// start, which writes each of them once. The first refusal is told once with the database's
// reason; beyond the rows kept the oldest go, and one row says how many and why.
TEST_F(SettingsTest, KeptRowsWithTheDatabaseRefusingWritesAtTheNextStart_SurviveForALaterOne) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    // Each row needs pages of its own.
    const QString details(5000, QLatin1Char('d'));
    const auto full = [](SqliteConnection& db) {
        db.Exec(QStringLiteral("PRAGMA max_page_count = %1")
                    .arg(db.Value(QStringLiteral("PRAGMA page_count")).toLongLong()));
    };
    const auto readOnly = [](SqliteConnection& db) {
        db.Exec(QStringLiteral("PRAGMA query_only = 1"));
    };
    const int many = static_cast<int>(TQvxLog::kMaxPending) + 2;

    const struct {
        const char* name;
        std::function<void(SqliteConnection&)> refuse;
        int ownRows;
        QString reason;
    } cases[] = {
        {"a full disk", full, 2, QStringLiteral("database or disk is full")},
        {"a read-only file", readOnly, 2, QStringLiteral("attempt to write a readonly database")},
        {"a read-only file, more rows than are kept",
         readOnly,
         many,
         QStringLiteral("attempt to write a readonly database")},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::deque<LogRow> before{kFirst, kSecond};
        for (LogRow& row : before) {
            row.extraData = details;
        }
        ASSERT_FALSE(WriteUnwrittenEvents(FileOfTheReleaseBefore(m_dirs), before));
        std::vector<QString> said;
        {
            TQvxLog log(
                m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); }, c.refuse);
            for (int row = 0; row < c.ownRows; ++row) {
                log.AddDetails(9, QStringLiteral("own %1").arg(row), {details});
                if (row == 0) {
                    m_timers.Advance(TQvxLog::kRetryMs);
                }
            }
            EXPECT_EQ(log.Pending(), 2u + std::min<std::size_t>(c.ownRows, TQvxLog::kMaxPending));
        }
        QStringList expected{QStringLiteral("first"), QStringLiteral("second")};
        for (int row = std::max(0, c.ownRows - static_cast<int>(TQvxLog::kMaxPending));
             row < c.ownRows;
             ++row) {
            expected.append(QStringLiteral("own %1").arg(row));
        }
        if (c.ownRows > static_cast<int>(TQvxLog::kMaxPending)) {
            expected.append(QStringLiteral("2 events were not logged: the database could not "
                                           "write them (%1)")
                                .arg(c.reason));
        }
        EXPECT_EQ(Sorted(KeptMessages(folder)), Sorted(expected));
        EXPECT_EQ(RefusalsTold(said),
                  std::vector<QString>{
                      QStringLiteral("The event log cannot write now (%1): events wait until it "
                                     "can, or are kept for the next start")
                          .arg(c.reason)});

        {
            TQvxLog later(m_dirs, m_timers, [](const QString&) {});
        }
        SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
        EXPECT_EQ(Sorted(test::LoggedMessages(db)), Sorted(expected)) << "each once";
        EXPECT_TRUE(KeptFiles(folder).empty());
        db.Exec(QStringLiteral("DELETE FROM Log"));
    }
}

// The rows of a file are written in one transaction: the disk filling up halfway through them
// (as a crash would stop them) commits none, and the file stays; once the database can write,
// all of them are written, once, and the file goes.
TEST_F(SettingsTest, KeptRowsOfAFile_AreWrittenAllOrNone) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    const QString details(2000, QLatin1Char('d'));
    std::deque<LogRow> before;
    QStringList messages;
    for (int row = 0; row < 40; ++row) {
        messages.append(QStringLiteral("kept %1").arg(row));
        before.push_back({kFirst.timestamp, messages.back(), 1, details});
    }
    ASSERT_FALSE(WriteUnwrittenEvents(FileOfTheReleaseBefore(m_dirs), before));
    const auto nearlyFull = [](SqliteConnection& db) {
        db.Exec(QStringLiteral("PRAGMA max_page_count = %1")
                    .arg(db.Value(QStringLiteral("PRAGMA page_count")).toLongLong() + 3));
    };
    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    {
        // The fixture: a few of the rows fit, not all.
        nearlyFull(db);
        db.Exec(QStringLiteral("BEGIN"));
        int fit = 0;
        try {
            for (; fit < static_cast<int>(before.size()); ++fit) {
                db.Exec(QStringLiteral("INSERT INTO Log (Timestamp, Message, EventCode, ExtraData) "
                                       "VALUES (?, 'x', 1, ?)"),
                        {kFirst.timestamp, details});
            }
        } catch (const SqlError& error) {
            EXPECT_EQ(error.Code(), 13) << error.what();
        }
        try {
            db.Exec(QStringLiteral("ROLLBACK"));
        } catch (const SqlError&) {
            // Rolled back by the full disk itself.
        }
        ASSERT_GT(fit, 0);
        ASSERT_LT(fit, static_cast<int>(before.size()));
    }

    bool filling = true;
    std::vector<QString> said;
    TQvxLog log(
        m_dirs,
        m_timers,
        [&said](const QString& line) { said.push_back(line); },
        [&](SqliteConnection& connection) {
            if (filling) {
                nearlyFull(connection);
            }
        });
    EXPECT_EQ(log.Pending(), before.size());
    EXPECT_TRUE(test::LoggedMessages(db).empty()) << "none of them";
    EXPECT_EQ(KeptFiles(folder).size(), 1u);
    EXPECT_EQ(RefusalsTold(said).size(), 1u);

    filling = false;
    m_timers.Advance(TQvxLog::kRetryMs);
    EXPECT_EQ(log.Pending(), 0u);
    EXPECT_EQ(test::LoggedMessages(db), messages) << "all of them, once, in their order";
    EXPECT_TRUE(KeptFiles(folder).empty());
}

// A row of a file the database refuses for its content, however its rule refuses it, stays in
// the file, rewritten to hold only it, for a later start; the others of the file are written.
// So does a row on which a user's trigger fails with a plain error, once the rows after it go
// in; a row of the run's own is set aside the same way and kept at the end.
TEST_F(SettingsTest, KeptRowRefusedForItsContent_DoesNotHoldBackTheOthers) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    const char* const ways[] = {"RAISE(ABORT, 'refused')",
                                "RAISE(FAIL, 'refused')",
                                "RAISE(ROLLBACK, 'refused')",
                                "json('not json')"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        db.Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Log WHEN NEW.Message = "
                               "'refused' BEGIN SELECT %1; END")
                    .arg(QLatin1String(way)));
        LogRow refused = kFirst;
        refused.message = QStringLiteral("refused");
        ASSERT_FALSE(
            WriteUnwrittenEvents(FileOfTheReleaseBefore(m_dirs), {kFirst, refused, kSecond}));
        {
            TQvxLog log(m_dirs, m_timers, [](const QString&) {});
            EXPECT_EQ(log.Pending(), 0u);
            EXPECT_EQ(KeptMessages(folder), QStringList{QStringLiteral("refused")})
                << "the file holds only the row not written";
            log.Add(9, QStringLiteral("refused"));
            log.Add(9, QStringLiteral("new"));
            EXPECT_EQ(log.Pending(), 1u) << "the run's own set aside";
        }
        EXPECT_EQ(test::LoggedMessages(db),
                  QStringList(
                      {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("new")}));
        EXPECT_EQ(KeptMessages(folder),
                  QStringList({QStringLiteral("refused"), QStringLiteral("refused")}));
        db.Exec(QStringLiteral("DROP TRIGGER refuse"));
        {
            TQvxLog next(m_dirs, m_timers, [](const QString&) {});
        }
        EXPECT_EQ(test::LoggedMessages(db),
                  QStringList({QStringLiteral("first"),
                               QStringLiteral("second"),
                               QStringLiteral("new"),
                               QStringLiteral("refused"),
                               QStringLiteral("refused")}));
        EXPECT_TRUE(KeptFiles(folder).empty());
        EXPECT_EQ(db.Value(QStringLiteral("SELECT count(*) FROM WRITTEN_EVENT_FILES")).toInt(), 0)
            << "no record left of a file gone";
        db.Exec(QStringLiteral("DELETE FROM Log"));
    }
}

// A trigger refusing every other row of a file, taking the transaction with it each time: the
// work stays in proportion to the rows (each row inserted at most twice, and one record per
// commit), not a replay of the file's earlier rows for each refusal.
TEST_F(SettingsTest, KeptFileWhoseEveryOtherRowTakesTheTransaction_IsWrittenInLinearWork) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    db.Exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Log WHEN NEW.Message LIKE "
                       "'refused %' BEGIN SELECT RAISE(ROLLBACK, 'refused'); END"));
    const int rows = 400;
    std::deque<LogRow> before;
    QStringList written;
    QStringList refused;
    for (int row = 0; row < rows; ++row) {
        const QString message = QStringLiteral("%1 %2")
                                    .arg(QLatin1String(row % 2 == 0 ? "written" : "refused"))
                                    .arg(row);
        before.push_back({kFirst.timestamp, message, 1, QVariant()});
        (row % 2 == 0 ? written : refused).append(message);
    }
    ASSERT_FALSE(WriteUnwrittenEvents(FileOfTheReleaseBefore(m_dirs), before));
    {
        TQvxLog log(m_dirs, m_timers, [](const QString&) {});
        EXPECT_EQ(log.Pending(), 0u);
        // The rows the log's own connection changed: inserts, records and their removal.
        QSqlQuery changes(QSqlDatabase::database(QString::fromLatin1(TQvxLog::kDatabaseName)));
        ASSERT_TRUE(changes.exec(QStringLiteral("SELECT total_changes()")) && changes.next());
        EXPECT_LE(changes.value(0).toInt(), 2 * rows);
    }
    EXPECT_EQ(test::LoggedMessages(db), written);
    EXPECT_EQ(KeptMessages(folder), refused);
}

// The database commits a file's rows, and the file is not removed or rewritten after (the run
// dies first, or the removal fails: here a folder stands at its name). The next start, which
// takes the file again, finds the record committed with the rows and writes none of them twice:
// it removes the file, or writes only its rows not written, and the record goes with the file.
// A row refused at a start where the file cannot be rewritten stays in the file, with the
// others, and is written once, later, when it can be.
TEST_F(SettingsTest, FileWrittenButNotRemovedOrRewritten_IsNeverWrittenTwice) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    LogRow refused = kFirst;
    refused.message = QStringLiteral("refused");

    const struct {
        const char* name;
        bool refusing;
        const char* told;
    } cases[] = {
        {"every row written, the file not removed",
         false,
         "are written to the event log, but the file cannot be removed ("},
        {"a row refused, the file not rewritten", true, "1 event that a run before kept in "},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refusing) {
            RefuseTheRowsCalledRefused(db);
        }
        ASSERT_FALSE(
            WriteUnwrittenEvents(FileOfTheReleaseBefore(m_dirs), {kFirst, refused, kSecond}));
        std::vector<QString> said;
        {
            // Held at the start, so the file is taken and waits.
            db.Exec(QStringLiteral("BEGIN IMMEDIATE"));
            TQvxLog log(m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); });
            const std::vector<fs::path> taken = KeptFiles(folder);
            ASSERT_EQ(taken.size(), 1u);
            const fs::path aside = m_dirs.DataDir() / "aside.json";
            fs::rename(taken[0], aside);
            fs::create_directories(taken[0] / "in the way");
            db.Exec(QStringLiteral("COMMIT"));
            m_timers.Advance(TQvxLog::kRetryMs);
            EXPECT_EQ(log.Pending(), 0u);
            fs::remove_all(taken[0]);
            fs::rename(aside, taken[0]);
        }
        const QStringList all{
            QStringLiteral("first"), QStringLiteral("refused"), QStringLiteral("second")};
        const QStringList writtenFirst =
            c.refusing ? QStringList({QStringLiteral("first"), QStringLiteral("second")}) : all;
        EXPECT_EQ(Sorted(test::LoggedMessages(db)), writtenFirst);
        ASSERT_EQ(said.size(), c.refusing ? 2u : 1u);
        EXPECT_TRUE(said.back().contains(QLatin1String(c.told))) << said.back().toStdString();
        EXPECT_EQ(KeptMessages(folder), all) << "the file as it was taken";

        {
            TQvxLog next(m_dirs, m_timers, [](const QString&) {});
        }
        EXPECT_EQ(Sorted(test::LoggedMessages(db)), writtenFirst) << "none twice";
        if (c.refusing) {
            EXPECT_EQ(KeptMessages(folder), QStringList{QStringLiteral("refused")});
            db.Exec(QStringLiteral("DROP TRIGGER refuse"));
            TQvxLog later(m_dirs, m_timers, [](const QString&) {});
        }
        EXPECT_EQ(Sorted(test::LoggedMessages(db)), all) << "each once";
        EXPECT_TRUE(KeptFiles(folder).empty());
        EXPECT_EQ(db.Value(QStringLiteral("SELECT count(*) FROM WRITTEN_EVENT_FILES")).toInt(), 0);
        db.Exec(QStringLiteral("DELETE FROM Log"));
    }
}

// Two consoles on one data folder (two releases side by side) while another program holds the
// database: each keeps its rows in a file of its own; a start takes the files no other run
// holds, so two starts never both write them; a run that took files writes and removes only
// those; and the rows another run keeps meanwhile wait for the next start. Each row is written
// once.
TEST_F(SettingsTest, TwoRunsOnOneDataFolder_NeverLoseOrRepeatEachOthersRows) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    SqliteConnection other(QStringLiteral("other program"), m_dirs.WorkingDatabase(), true);
    const auto writer = [this] {
        return std::make_unique<TQvxLog>(m_dirs, m_timers, [](const QString&) {});
    };
    const auto messages = [](std::initializer_list<const char*> texts) {
        QStringList list;
        for (const char* text : texts) {
            list.append(QLatin1String(text));
        }
        return list;
    };
    other.Exec(QStringLiteral("BEGIN IMMEDIATE"));

    // Both end together.
    {
        auto a = writer();
        auto b = writer();
        a->Add(1, QStringLiteral("a1"));
        b->Add(1, QStringLiteral("b1"));
        a->Add(1, QStringLiteral("a2"));
        b->Add(1, QStringLiteral("b2"));
    }
    EXPECT_EQ(KeptFiles(folder).size(), 2u);
    EXPECT_EQ(Sorted(KeptMessages(folder)), messages({"a1", "a2", "b1", "b2"}));

    // Both start together: one takes the two files, the other none.
    auto c = writer();
    auto d = writer();
    EXPECT_EQ(c->Pending(), 4u);
    EXPECT_EQ(d->Pending(), 0u);
    // One ends with rows of its own while the other holds those it took.
    d->Add(2, QStringLiteral("d1"));
    d->Add(2, QStringLiteral("d2"));
    d.reset();
    EXPECT_EQ(KeptFiles(folder).size(), 3u);

    // The database free: the run writes what it took, and leaves the other's file.
    other.Exec(QStringLiteral("COMMIT"));
    m_timers.Advance(TQvxLog::kRetryMs);
    EXPECT_EQ(c->Pending(), 0u);
    EXPECT_EQ(Sorted(test::LoggedMessages(other)), messages({"a1", "a2", "b1", "b2"}));
    EXPECT_EQ(KeptMessages(folder), messages({"d1", "d2"}));
    c.reset();

    writer();
    EXPECT_EQ(Sorted(test::LoggedMessages(other)), messages({"a1", "a2", "b1", "b2", "d1", "d2"}));
    EXPECT_TRUE(KeptFiles(folder).empty());
}

// A run that took a file and dies before writing it (its lock goes with its process) leaves it
// to the next start; while it lives no other start takes it.
TEST_F(SettingsTest, FileTakenByARunThatDies_IsTakenByTheNextStart) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    ASSERT_FALSE(WriteUnwrittenEvents(FileOfTheReleaseBefore(m_dirs), {kFirst, kSecond}));
    {
        const TakenUnwrittenEvents dying = TakeUnwrittenEvents(folder);
        ASSERT_EQ(dying.taken.size(), 1u);
        EXPECT_EQ(dying.taken[0].Rows().size(), 2u);
        EXPECT_NE(dying.taken[0].File(), FileOfTheReleaseBefore(m_dirs));
        const TakenUnwrittenEvents meanwhile = TakeUnwrittenEvents(folder);
        EXPECT_TRUE(meanwhile.taken.empty());
        EXPECT_TRUE(meanwhile.untaken.empty());
    }
    EXPECT_EQ(KeptFiles(folder).size(), 1u);
    {
        TQvxLog next(m_dirs, m_timers, [](const QString&) {});
    }
    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    EXPECT_EQ(test::LoggedMessages(db),
              QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(KeptFiles(folder).empty());
}

// Rows kept where no folder is (a file stands at its name): the write says why, at once.
TEST_F(SettingsTest, KeepUnwrittenEvents_WhereNoFolderIs_SaysWhy) {
    ASSERT_TRUE(Prepare());
    const fs::path notAFolder = m_dirs.DataDir() / "not a folder";
    test::WriteBytes(notAFolder, {'x'});
    const KeptEvents kept = KeepUnwrittenEvents(notAFolder, {kFirst});
    ASSERT_TRUE(kept.error);
    EXPECT_EQ(kept.file.parent_path(), notAFolder);
    EXPECT_EQ(test::FileBytes(notAFolder), std::vector<std::uint8_t>{'x'});
}

// Rows too large together for the file a start reads: the writer keeps the newest that fit, and
// one row in the place of the others says how many were not logged and why, apart from the row
// for those dropped beyond the rows kept while the database was held; the text log counts only
// the events the next start writes, and lists those not kept.
TEST_F(SettingsTest, RowsKeptAtTheEnd_StayWithinWhatAStartReads) {
    ASSERT_TRUE(Prepare());
    const fs::path folder = m_dirs.UnwrittenEventsFolder();
    SqliteConnection other(QStringLiteral("other program"), m_dirs.WorkingDatabase(), true);

    const struct {
        const char* name;
        int rows;
        int detailBytes;
    } cases[] = {
        {"too large", 60, 100'000},
        {"more rows than are kept, and too large",
         static_cast<int>(TQvxLog::kMaxPending) + 10,
         50'000},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString details(c.detailBytes, QLatin1Char('d'));
        std::vector<QString> said;
        {
            TQvxLog log(m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); });
            other.Exec(QStringLiteral("BEGIN IMMEDIATE"));
            for (int row = 0; row < c.rows; ++row) {
                log.AddDetails(1, QString::number(row), {details});
            }
        }
        other.Exec(QStringLiteral("COMMIT"));
        const std::vector<fs::path> kept = KeptFiles(folder);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_LE(fs::file_size(kept[0]), kMaxUnwrittenEventsBytes);
        const UnwrittenEvents read = ReadUnwrittenEvents(kept[0]);
        ASSERT_EQ(read.error, "");
        const int held = std::max(0, c.rows - static_cast<int>(TQvxLog::kMaxPending));
        const std::size_t notes = held > 0 ? 2 : 1;
        ASSERT_GT(read.rows.size(), notes);
        const std::size_t events = read.rows.size() - notes;
        const std::size_t tooLarge = c.rows - held - events;
        EXPECT_GT(tooLarge, 0u);
        QStringList noted;
        for (std::size_t note = 0; note < notes; ++note) {
            EXPECT_EQ(read.rows[note].eventCode, TQvxLog::kEventsDropped);
            noted.append(read.rows[note].message);
        }
        QStringList expected;
        if (held > 0) {
            expected.append(
                QStringLiteral("%1 events were not logged: another program held the database")
                    .arg(held));
        }
        expected.append(QStringLiteral("%1 events were not logged: they did not fit in the file "
                                       "kept for the next start")
                            .arg(tooLarge));
        EXPECT_EQ(noted, expected);
        EXPECT_EQ(read.rows[notes].message, QString::number(held + tooLarge));
        EXPECT_EQ(read.rows.back().message, QString::number(c.rows - 1));

        // The text log: the events kept, each row of the file, then the rows not kept.
        ASSERT_EQ(said.size(), 1 + read.rows.size() + 1 + tooLarge);
        EXPECT_EQ(said[0],
                  QStringLiteral("%1 events were not written to the event log as the console "
                                 "ended; the next start writes them from %2:")
                      .arg(events)
                      .arg(QString::fromStdString(kept[0].string())));
        const QString notKept = said[1 + read.rows.size()];
        EXPECT_EQ(notKept,
                  QStringLiteral("%1 events did not fit in %2 and are not kept:")
                      .arg(tooLarge)
                      .arg(QString::fromStdString(kept[0].string())));
        EXPECT_TRUE(said[2 + read.rows.size()].contains(QStringLiteral("  1  %1  (").arg(held)))
            << said[2 + read.rows.size()].toStdString();
        EXPECT_TRUE(said.back().contains(QStringLiteral("  1  %1  (").arg(held + tooLarge - 1)))
            << said.back().toStdString();
        for (const fs::path& file : kept) {
            fs::remove(file);
        }
    }
}

// A handler that throws, delivered through the event loop (as a timer or an event of the service
// is): the failure is shown once naming the action and written to the event log, its returns
// within a few seconds counted into the next row; the program goes on.
TEST_F(SettingsTest, FailureEscapingAHandlerIsLoggedShownOnceAndTheProgramGoesOn) {
    ASSERT_TRUE(Prepare());
    // Queued clicks throw here too, and the guard's hold on each receiver is made at its first
    // event, before any click.
    const ButtonsWhoseHandlersThrow buttons;
    const controls::ScopedFailureReport report(ConsoleFailureReport(m_context));
    QPushButton button(QStringLiteral("&Upload Firmware"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
        if (++clicks != 3) {
            throw std::runtime_error("the disk is full");
        }
    });
    const auto clickQueued = [&button] {
        QMetaObject::invokeMethod(&button, &QPushButton::click, Qt::QueuedConnection);
    };
    m_prompter.QueueAnswer(kIdOk);
    for (int i = 0; i < 3; ++i) {
        clickQueued();
    }
    ASSERT_TRUE(ProcessEventsUntil([&clicks] { return clicks == 3; }));
    m_timers.Advance(controls::GuardedApplication::kRepeatIntervalMs);
    clickQueued();
    ASSERT_TRUE(ProcessEventsUntil([&clicks] { return clicks == 4; }));
    const QString text = QStringLiteral("\"Upload Firmware\" failed: the disk is full");
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, text);
    EXPECT_EQ(m_prompter.Prompts()[0].caption, QStringLiteral("Error"));
    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    QSqlQuery rows(db.Database());
    ASSERT_TRUE(
        rows.prepare(QStringLiteral("SELECT Message FROM Log WHERE EventCode = ? ORDER BY ID")));
    rows.addBindValue(TQvxLog::kProgramError);
    ASSERT_TRUE(rows.exec());
    QStringList written;
    while (rows.next()) {
        written.append(rows.value(0).toString());
    }
    rows.finish();
    EXPECT_EQ(written,
              QStringList({text, text + QStringLiteral(" (met 2 times since its last entry)")}));
    EXPECT_EQ(db.Value(QStringLiteral("SELECT Title FROM EventMessage WHERE EventCode = ?"),
                       {TQvxLog::kProgramError})
                  .toString(),
              QStringLiteral("Program error"));
}

// The user trying again and failing the same way sees the box again; the same failure with no
// new click between (a queued call, a timer) and a failure while the box is up (even one of
// the user's clicks then) are only logged, so one box shows at a time.
TEST_F(SettingsTest, FailureMetAgainIsShownAgainOnTheUsersNextAction) {
    ASSERT_TRUE(Prepare());
    const ButtonsWhoseHandlersThrow buttons;
    const controls::ScopedFailureReport report(ConsoleFailureReport(m_context));
    QPushButton upload(QStringLiteral("&Upload Firmware"));
    QPushButton other(QStringLiteral("Other"));
    int failures = 0;
    for (QPushButton* button : {&upload, &other}) {
        QObject::connect(button, &QPushButton::clicked, [&failures] {
            ++failures;
            throw std::runtime_error("the disk is full");
        });
    }
    const auto boxes = [this] { return m_prompter.Prompts().size(); };
    m_prompter.QueueAnswer(kIdOk);
    InputWhoseHandlerThrows([&] { QTest::mouseClick(&upload, Qt::LeftButton); });
    ASSERT_EQ(boxes(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text,
              QStringLiteral("\"Upload Firmware\" failed: the disk is full"));

    QMetaObject::invokeMethod(&upload, &QPushButton::click, Qt::QueuedConnection);
    ASSERT_TRUE(ProcessEventsUntil([&failures] { return failures == 2; }));
    EXPECT_EQ(boxes(), 1u) << "no new action of the user";

    m_prompter.QueueAnswer(kIdOk);
    InputWhoseHandlerThrows([&] { QTest::mouseClick(&upload, Qt::LeftButton); });
    EXPECT_EQ(boxes(), 2u) << "the user tried again";
    m_prompter.QueueAnswer(kIdOk);
    InputWhoseHandlerThrows([&] { QTest::keyClick(&upload, Qt::Key_Space); });
    EXPECT_EQ(boxes(), 3u) << "by a key too";

    m_prompter.QueueAnswer(kIdOk);
    m_prompter.SetOnBox([&] {
        QTest::mouseClick(&other, Qt::LeftButton);
        QTest::mouseClick(&upload, Qt::LeftButton);
    });
    InputWhoseHandlerThrows([&] { QTest::mouseClick(&upload, Qt::LeftButton); });
    m_prompter.SetOnBox({});
    EXPECT_EQ(failures, 7);
    EXPECT_EQ(boxes(), 4u) << "one box at a time";
    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT count(*) FROM Log WHERE EventCode = ?"),
                       {TQvxLog::kProgramError})
                  .toInt(),
              7)
        << "every failure logged";
}

TEST(GuardedApplication, TheActionIsNamedAsTheUserReadsIt) {
    QAction action(QStringLiteral("&Save && Close"));
    QPushButton button(QStringLiteral("&Connect"));
    QObject named;
    named.setObjectName(QStringLiteral("tmrSigGen"));
    QTimer timer;
    const std::pair<const QObject*, const char*> cases[] = {
        {&action, "Save & Close"},
        {&button, "Connect"},
        {&named, "tmrSigGen"},
        {&timer, "QTimer"},
    };
    for (const auto& [receiver, name] : cases) {
        EXPECT_EQ(controls::GuardedApplication::ActionName(receiver), QString::fromLatin1(name));
    }
}

TEST_F(SettingsTest, EventLogWithoutItsTableStaysDisabledAndSaysWhyOnce) {
    ASSERT_TRUE(Prepare());
    {
        SqliteConnection db(QStringLiteral("damage"), m_dirs.WorkingDatabase(), false);
        db.Exec(QStringLiteral("DROP TABLE Log"));
    }
    std::vector<QString> said;
    TQvxLog log(m_dirs, m_timers, [&](const QString& why) { said.push_back(why); });
    EXPECT_FALSE(log.IsEnabled());
    log.Add(1, QStringLiteral("lost"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("The event log is disabled: ")))
        << said[0].toStdString();
}

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(ResourcesTest, BootLogWritesOnlyWhileTheSplashExists) {
    TDLLRes res(TQvxDirectories().ResourceFile(), m_logger);
    const fs::path trace = m_env.Root() / "bootlog.txt";
    StartupSplash splash(trace, &res);
    splash.BootLog(QStringLiteral("too early"));
    EXPECT_FALSE(fs::exists(trace));
    splash.ShowSplash();
    ASSERT_TRUE(splash.Splash());
    EXPECT_EQ(splash.Splash()->size(), QSize(400, 300));
    test::SaveScreenshot(*splash.Splash(), QStringLiteral("console-splash"));
    splash.BootLog(QStringLiteral("Creating Main form"));
    splash.HideSplash();
    splash.BootLog(QStringLiteral("too late"));
    const std::vector<std::string> lines = Lines(trace);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(8), "  Started");
    EXPECT_EQ(lines[1].substr(8), "  Starting");
    EXPECT_EQ(lines[2].substr(8), "  Creating Main form");
    EXPECT_EQ(lines[0][2], ':');
    EXPECT_EQ(lines[0][5], ':');
}

// A start keeps the last run's trace beside its own (the rows the event log could not take on a
// full disk are there), over the one before; where it cannot be moved there, the new trace goes
// on after it. Either way no start erases it.
TEST_F(ResourcesTest, BootLogOfTheLastRun_IsKeptByTheNextStart) {
    const fs::path trace = m_env.Root() / "bootlog.txt";
    const fs::path previous = PreviousBootLogFile(trace);
    EXPECT_EQ(previous, m_env.Root() / "bootlog.previous.txt");
    const std::string lastRun = "12:00:00  3 events were not written to the event log\n";
    const std::string runBefore = "11:00:00  Started\n";

    const struct {
        const char* name;
        bool previousMovable;
    } cases[] = {
        {"kept beside it, over the one before", true},
        {"a folder where it would be kept", false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(trace, std::vector<std::uint8_t>(lastRun.begin(), lastRun.end()));
        if (c.previousMovable) {
            test::WriteBytes(previous,
                             std::vector<std::uint8_t>(runBefore.begin(), runBefore.end()));
        } else {
            fs::create_directory(previous);
            test::WriteBytes(previous / "inside", {'x'});
        }
        {
            StartupSplash splash(trace, nullptr);
            splash.ShowSplash();
            splash.HideSplash();
        }
        std::vector<std::string> lines = Lines(trace);
        if (c.previousMovable) {
            EXPECT_EQ(test::FileBytes(previous),
                      std::vector<std::uint8_t>(lastRun.begin(), lastRun.end()));
        } else {
            EXPECT_EQ(test::FileBytes(previous / "inside"), std::vector<std::uint8_t>{'x'});
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0] + "\n", lastRun);
            lines.erase(lines.begin());
        }
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].substr(8), "  Started");
        EXPECT_EQ(lines[1].substr(8), "  Starting");
        fs::remove_all(previous);
    }
}

}  // namespace
}  // namespace shell
