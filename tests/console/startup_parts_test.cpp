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

// A write the database refuses (a rule of its own, the table gone for a while) is skipped
// without a word; the next one is written.
TEST_F(SettingsTest, EventLogSkipsARefusedWriteAndWritesTheNext) {
    ASSERT_TRUE(Prepare());
    TQvxLog& log = m_context.GetQvxLog();
    SqliteConnection db(QStringLiteral("check"), m_dirs.WorkingDatabase(), true);
    db.Exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Log WHEN NEW.Message = "
                       "'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    log.Add(1, QStringLiteral("refused"));
    log.Add(2, QStringLiteral("written"));
    db.Exec(QStringLiteral("ALTER TABLE Log RENAME TO LogAway"));
    log.Add(3, QStringLiteral("lost"));
    db.Exec(QStringLiteral("ALTER TABLE LogAway RENAME TO Log"));
    log.Add(4, QStringLiteral("written again"));
    QSqlQuery rows(db.Database());
    ASSERT_TRUE(rows.exec(QStringLiteral("SELECT EventCode, Message FROM Log ORDER BY ID")));
    std::vector<std::pair<int, QString>> seen;
    while (rows.next()) {
        seen.emplace_back(rows.value(0).toInt(), rows.value(1).toString());
    }
    rows.finish();
    EXPECT_EQ(seen,
              (std::vector<std::pair<int, QString>>{{2, QStringLiteral("written")},
                                                    {4, QStringLiteral("written again")}}));
    EXPECT_TRUE(log.IsEnabled());
    EXPECT_TRUE(m_prompter.Prompts().empty());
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
// the last try writes them when the database is free by then; otherwise they are kept in the data
// folder's file of unwritten events, and the console's text log (the start-up trace and standard
// error) says how many, where, and holds each of them. The next start writes them to the event
// log before any row of its own, in their order and with their own times, and the file goes.
TEST_F(SettingsTest, EventLogRowsKeptAtTheEnd_WrittenOnTheLastTryOrByTheNextStart) {
    ASSERT_TRUE(Prepare());
    const fs::path unwritten = m_dirs.UnwrittenEventsFile();
    const std::string keptIn = "; the next start writes them from " + unwritten.string() + ":";

    const struct {
        const char* name;
        int rows;
        std::function<void(SqliteConnection& other)> atEnd;
        std::vector<std::string> told;  // the text log's lines, without their time
    } cases[] = {
        {"the database free again",
         2,
         [](SqliteConnection& other) { other.Exec(QStringLiteral("COMMIT")); },
         {}},
        {"the database still held",
         2,
         [](SqliteConnection&) {},
         {"2 events were not written to the event log as the console ended" + keptIn,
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
         {"2 events were not written to the event log as the console ended" + keptIn,
          "0  kept 0",
          "1  kept 1  (a;b)"}},
        {"more rows than are kept, still held",
         static_cast<int>(TQvxLog::kMaxPending) + 2,
         [](SqliteConnection&) {},
         {"102 events were not written to the event log as the console ended" + keptIn,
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
        if (c.told.empty()) {
            EXPECT_TRUE(told.empty()) << told.front();
            EXPECT_FALSE(fs::exists(unwritten));
            continue;
        }
        ASSERT_EQ(told.size(),
                  std::min<std::size_t>(c.rows, TQvxLog::kMaxPending) + 1 +
                      (c.rows > static_cast<int>(TQvxLog::kMaxPending) ? 1 : 0));
        EXPECT_EQ(told[0], c.told[0]);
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
        EXPECT_FALSE(fs::exists(unwritten));
        other.Exec(QStringLiteral("DELETE FROM Log"));
    }
}

// The file of unwritten events at a start: its rows come before any of the run's, also while
// another program holds the database for a while (then written on the timer), and are kept
// again, before the run's, if it is held to the end; a file that is not such rows is left as it
// is, and the text log says so.
TEST_F(SettingsTest, UnwrittenEventsAtTheStart_WrittenFirstKeptAgainOrLeftAsTheyAre) {
    ASSERT_TRUE(Prepare());
    const fs::path unwritten = m_dirs.UnwrittenEventsFile();
    const std::deque<LogRow> left{
        {QStringLiteral("2026-01-02T03:04:05.006"), QStringLiteral("first"), 1, QVariant()},
        {QStringLiteral("2026-01-02T03:04:06.007"),
         QStringLiteral("second"),
         3,
         QStringLiteral("a;b")}};
    const std::vector<std::string> leftLines{
        LogLine(left[0].timestamp, 1, left[0].message, left[0].extraData),
        LogLine(left[1].timestamp, 3, left[1].message, left[1].extraData)};
    SqliteConnection other(QStringLiteral("other program"), m_dirs.WorkingDatabase(), true);

    const struct {
        const char* name;
        bool heldAtStart;
        bool freedOnTheTimer;
    } cases[] = {
        {"the database free", false, false},
        {"held at the start, free on the timer", true, true},
        {"held to the end", true, false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(WriteUnwrittenEvents(unwritten, left));
        if (c.heldAtStart) {
            other.Exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
        std::vector<QString> said;
        std::string afterTime;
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
            const UnwrittenEvents kept = ReadUnwrittenEvents(unwritten);
            ASSERT_EQ(kept.rows.size(), 3u) << kept.error;
            EXPECT_EQ(kept.rows[0].timestamp, left[0].timestamp);
            EXPECT_EQ(kept.rows[1].extraData, left[1].extraData);
            EXPECT_EQ(kept.rows[2].message, QStringLiteral("new"));
            EXPECT_TRUE(LoggedLines(other).empty());
            fs::remove(unwritten);
            continue;
        }
        std::vector<std::string> logged = LoggedLines(other);
        ASSERT_EQ(logged.size(), 3u);
        EXPECT_EQ(logged[2].substr(logged[2].find("  ") + 2), "9  new");
        logged.pop_back();
        EXPECT_EQ(logged, leftLines);
        EXPECT_FALSE(fs::exists(unwritten));
        EXPECT_TRUE(said.empty()) << said.front().toStdString();
        other.Exec(QStringLiteral("DELETE FROM Log"));
    }

    test::WriteBytes(unwritten, {'[', '{', 'x'});
    std::vector<QString> said;
    {
        TQvxLog log(m_dirs, m_timers, [&said](const QString& line) { said.push_back(line); });
        log.Add(9, QStringLiteral("new"));
    }
    EXPECT_EQ(test::FileBytes(unwritten), (std::vector<std::uint8_t>{'[', '{', 'x'}));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].startsWith(
        QStringLiteral("The events a run before could not write to the event log cannot be read "
                       "from %1 (")
            .arg(QString::fromStdString(unwritten.string()))))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].endsWith(QStringLiteral("); the file is left as it is")));
    EXPECT_EQ(LoggedLines(other).size(), 1u);
}

// A handler that throws, delivered through the event loop (as a timer or an event of the service
// is): the failure is shown once naming the action and written to the event log, its returns
// within a few seconds counted into the next row; the program goes on.
TEST_F(SettingsTest, FailureEscapingAHandlerIsLoggedShownOnceAndTheProgramGoesOn) {
    ASSERT_TRUE(Prepare());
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

}  // namespace
}  // namespace shell
