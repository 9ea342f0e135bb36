#include "console/shell/data_folder.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "console/shell/console_registry.h"
#include "console/shell/prompter.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/sqlite_connection.h"
#include "console/shell/startup_error.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

struct TableGroup {
    std::string_view trigger;
    std::array<std::string_view, 2> tables;  // empty names unused
};

// The groups in the order they are copied; the device rows come first.
constexpr std::array kTableGroups{
    TableGroup{"DEVICE_PROPERTIES", {"DEVICE_PROPERTIES", ""}},
    TableGroup{"DEVICE_SUBTYPES", {"DEVICE_SUBTYPES", "DEVICE_TYPES"}},
    TableGroup{"EventMessage", {"EventMessage", ""}},
    TableGroup{"Log", {"Log", ""}},
    TableGroup{"SYSTEM_SETTINGS", {"SYSTEM_SETTINGS", ""}},
};

constexpr std::string_view kDeviceTable = "DEVICE_PROPERTIES";

QString Text(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString PathText(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Ends a transaction that failed; its own failure changes nothing more.
void RollBack(SqliteConnection& db) {
    try {
        db.Exec(QStringLiteral("ROLLBACK"));
    } catch (const SqlError&) {
    }
}

std::string CannotFind(const fs::path& path) {
    return "Cannot find " + path.string();
}

void AttachShipped(SqliteConnection& db, const fs::path& shipped) {
    if (!fs::is_regular_file(shipped)) {
        throw StartupError(CannotFind(shipped));
    }
    db.Exec(QStringLiteral("ATTACH DATABASE ? AS shipped"), {PathText(shipped)});
}

// Replaces main's table by the shipped one: its definition, its indexes and its rows. The
// definitions are the shipped file's own; only single CREATE statements are run.
void CopyTable(SqliteConnection& db, const fs::path& shipped, const QString& table) {
    std::vector<QString> statements;
    bool hasTable = false;
    {
        QSqlQuery query(db.Database());
        query.prepare(
            QStringLiteral("SELECT type, sql FROM shipped.sqlite_master WHERE tbl_name = "
                           "? AND sql IS NOT NULL ORDER BY type DESC"));
        query.addBindValue(table);
        if (!query.exec()) {
            throw SqlError("cannot read the shipped tables");
        }
        while (query.next()) {
            const QString sql = query.value(1).toString();
            hasTable = hasTable || query.value(0).toString() == QLatin1String("table");
            const bool create = sql.startsWith(QLatin1String("CREATE TABLE ")) ||
                                sql.startsWith(QLatin1String("CREATE INDEX ")) ||
                                sql.startsWith(QLatin1String("CREATE UNIQUE INDEX "));
            if (!create || sql.contains(QLatin1Char(';'))) {
                throw SqlError("unexpected definition of " + table.toStdString());
            }
            statements.push_back(sql);
        }
    }
    if (!hasTable) {
        throw StartupError(CannotFind(shipped) + " (table " + table.toStdString() + ")");
    }
    db.Exec(QStringLiteral("DROP TABLE IF EXISTS main.%1").arg(QuotedName(table)));
    for (const QString& statement : statements) {
        db.Exec(statement);
    }
    db.Exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM shipped.%1").arg(QuotedName(table)));
}

QStringList Columns(SqliteConnection& db, const QString& schema, const QString& table) {
    QStringList columns;
    QSqlQuery query(db.Database());
    if (!query.exec(QStringLiteral("PRAGMA %1.table_info(%2)")
                        .arg(QuotedName(schema), QuotedName(table)))) {
        throw SqlError("cannot read the columns of " + table.toStdString());
    }
    while (query.next()) {
        columns << query.value(1).toString();
    }
    return columns;
}

// The columns of the table `from` that the table `to` has too, as `to` names them: matched as
// the device database does, without regard to case. The identifier `id` is left out.
QStringList SharedColumns(SqliteConnection& db,
                          const QString& from,
                          const QString& to,
                          const QString& id) {
    const QStringList toColumns = Columns(db, QStringLiteral("main"), to);
    QStringList shared;
    for (const QString& column : Columns(db, QStringLiteral("temp"), from)) {
        for (const QString& candidate : toColumns) {
            if (column.compare(candidate, Qt::CaseInsensitive) == 0 && candidate != id) {
                shared << candidate;
            }
        }
    }
    return shared;
}

QString QuotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) {
        quoted << QuotedName(name);
    }
    return quoted.join(QLatin1String(", "));
}

// The operator's device rows kept in the temporary table `kept` over main's: a row of the same
// type and name takes the operator's values, others are added. An operator row keeps its
// identifier when no other row has it.
void MergeDeviceRows(SqliteConnection& db, const QString& kept) {
    const QStringList shared = SharedColumns(db, kept, Text(kDeviceTable), QStringLiteral("dp_id"));
    QStringList assignments;
    for (const QString& column : shared) {
        assignments << QuotedName(column) + QStringLiteral(" = ?");
    }
    const QString update = QStringLiteral("UPDATE main.DEVICE_PROPERTIES SET %1 WHERE dp_id = ?")
                               .arg(assignments.join(QLatin1String(", ")));
    const QString insert =
        QStringLiteral("INSERT INTO main.DEVICE_PROPERTIES (%1, dp_id) VALUES (%2?)")
            .arg(QuotedList(shared), QStringLiteral("?, ").repeated(shared.size()));

    QSqlQuery old(db.Database());
    if (!old.exec(QStringLiteral("SELECT * FROM temp.%1 ORDER BY dp_type, dp_name")
                      .arg(QuotedName(kept)))) {
        throw SqlError("cannot read the previous device rows");
    }
    while (old.next()) {
        const QSqlRecord row = old.record();
        QVariantList values;
        for (const QString& column : shared) {
            values << row.value(column);
        }
        const QVariant oldId = row.value(QStringLiteral("dp_id"));
        const bool idFree =
            !oldId.isNull() &&
            db.Value(QStringLiteral("SELECT count(*) FROM main.DEVICE_PROPERTIES WHERE dp_id = ?"),
                     {oldId})
                    .toInt() == 0;
        const QVariant match = db.Value(
            QStringLiteral("SELECT dp_id FROM main.DEVICE_PROPERTIES WHERE dp_type = ? AND "
                           "dp_name = ?"),
            {row.value(QStringLiteral("dp_type")), row.value(QStringLiteral("dp_name"))});
        if (match.isValid()) {
            db.Exec(update, values + QVariantList{match});
            if (idFree) {
                db.Exec(
                    QStringLiteral("UPDATE main.DEVICE_PROPERTIES SET dp_id = ? WHERE dp_id = ?"),
                    {oldId, match});
            }
        } else {
            db.Exec(insert, values + QVariantList{idFree ? oldId : QVariant()});
        }
    }
    old.finish();
}

// The shipped device table in main, with the operator's own rows of each of `sources` (schemas
// that have the table; a later one's row wins over an earlier one's of the same type and name).
void MergeDeviceProperties(SqliteConnection& db,
                           const fs::path& shipped,
                           const QStringList& sources) {
    QStringList kept;
    for (const QString& source : sources) {
        kept << QStringLiteral("old_devices_%1").arg(kept.size());
        db.Exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QuotedName(kept.back())));
        db.Exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM %2.DEVICE_PROPERTIES "
                               "WHERE NOT coalesce(dp_readonly, 0)")
                    .arg(QuotedName(kept.back()), QuotedName(source)));
    }
    CopyTable(db, shipped, Text(kDeviceTable));
    for (const QString& table : kept) {
        MergeDeviceRows(db, table);
        db.Exec(QStringLiteral("DROP TABLE temp.%1").arg(QuotedName(table)));
    }
}

constexpr std::string_view kEventLog = "Log";

// Keeps main's event log rows aside before the refresh drops the table; false without it.
bool KeepLogRows(SqliteConnection& db) {
    if (!db.HasTable(QStringLiteral("main"), Text(kEventLog))) {
        return false;
    }
    db.Exec(QStringLiteral("DROP TABLE IF EXISTS temp.old_log"));
    db.Exec(QStringLiteral("CREATE TEMP TABLE old_log AS SELECT * FROM main.Log"));
    return true;
}

// The shipped event log in main, with the rows KeepLogRows kept after its own, in their order:
// the columns the tables share, matched as the device rows are. A row keeps its identifier
// unless a shipped row has it; those that cannot come last, with new ones.
void CarryLogRows(SqliteConnection& db, const fs::path& shipped) {
    CopyTable(db, shipped, Text(kEventLog));
    const QString id = QStringLiteral("ID");
    const QStringList shared = SharedColumns(db, QStringLiteral("old_log"), Text(kEventLog), id);
    const bool hasId = Columns(db, QStringLiteral("temp"), QStringLiteral("old_log"))
                           .contains(id, Qt::CaseInsensitive);
    if (shared.isEmpty()) {
        db.Exec(QStringLiteral("DROP TABLE temp.old_log"));
        return;
    }
    const QString columns = QuotedList(shared);
    if (hasId) {
        db.Exec(QStringLiteral("DROP TABLE IF EXISTS temp.shipped_log_ids"));
        db.Exec(QStringLiteral("CREATE TEMP TABLE shipped_log_ids AS SELECT ID FROM main.Log"));
        db.Exec(QStringLiteral("INSERT INTO main.Log (%1, ID) SELECT %1, ID FROM temp.old_log "
                               "WHERE ID IS NOT NULL AND ID NOT IN (SELECT ID FROM "
                               "temp.shipped_log_ids) ORDER BY ID")
                    .arg(columns));
        db.Exec(QStringLiteral("INSERT INTO main.Log (%1) SELECT %1 FROM temp.old_log WHERE ID IS "
                               "NULL OR ID IN (SELECT ID FROM temp.shipped_log_ids) ORDER BY ID")
                    .arg(columns));
        db.Exec(QStringLiteral("DROP TABLE temp.shipped_log_ids"));
    } else {
        db.Exec(QStringLiteral("INSERT INTO main.Log (%1) SELECT %1 FROM temp.old_log ORDER BY "
                               "rowid")
                    .arg(columns));
    }
    db.Exec(QStringLiteral("DROP TABLE temp.old_log"));
}

// The shipped databases the data folder has met, by stamp, kept in its working database: a
// shipped database is new to the folder only when its stamp is not there. The registry's note
// of the last one may be lost with a damaged hive; this list goes only with the data.
constexpr std::string_view kMetTable = "SHIPPED_DATABASES";

// Whether the list, which main has, holds `stamp`.
bool HasMet(SqliteConnection& db, std::uint32_t stamp) {
    return db.Value(QStringLiteral("SELECT count(*) FROM main.SHIPPED_DATABASES WHERE Stamp = ?"),
                    {static_cast<qint64>(stamp)})
               .toInt() > 0;
}

// Lists `stamp`, changing nothing when it is listed.
void NoteMet(SqliteConnection& db, std::uint32_t stamp) {
    db.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS main.SHIPPED_DATABASES (Stamp INTEGER PRIMARY KEY)"));
    if (!HasMet(db, stamp)) {
        db.Exec(QStringLiteral("INSERT INTO main.SHIPPED_DATABASES (Stamp) VALUES (?)"),
                {static_cast<qint64>(stamp)});
    }
}

std::uint32_t ShippedStamp(SqliteConnection& db) {
    return db.Value(QStringLiteral("PRAGMA shipped.user_version")).toUInt();
}

// Whether main has a table of any group.
bool HasGroupTables(SqliteConnection& db) {
    for (const TableGroup& group : kTableGroups) {
        for (const std::string_view table : group.tables) {
            if (!table.empty() && db.HasTable(QStringLiteral("main"), Text(table))) {
                return true;
            }
        }
    }
    return false;
}

// Whether the shipped database of `stamp` is new to the data folder: its working database has
// tables and has not met that stamp. A working database of a release that kept no list goes by
// the stamp the registry noted: one that differs is new, no note at all (a hive lost) is not.
bool NewToDataFolder(const TQvxDirectories& directories,
                     const ConsoleRegistry& registry,
                     std::uint32_t stamp) {
    try {
        SqliteConnection db(QStringLiteral("met"), directories.WorkingDatabase(), false);
        if (!HasGroupTables(db)) {
            return false;
        }
        if (!db.HasTable(QStringLiteral("main"), Text(kMetTable))) {
            const std::optional<std::uint32_t> noted = registry.ShippedDatabase();
            return noted && *noted != stamp;
        }
        return !HasMet(db, stamp);
    } catch (const SqlError& error) {
        throw StartupError(std::string("Cannot prepare the working database: ") + error.what());
    }
}

}  // namespace

bool PrepareDataFolder(const TQvxDirectories& directories,
                       const ConsoleRegistry& registry,
                       Prompter& prompter) {
    try {
        directories.CurrentDataDir();
    } catch (const fs::filesystem_error&) {
        throw StartupError("Cannot create " + (directories.DataDir() / "CurrentData/").string());
    }
    const std::uint32_t stamp = DatabaseStamp(directories.ShippedDatabase());
    // An installer's "FirstRun" asks for the refresh as well; read first, as it writes the
    // values of a key that lacks them.
    const bool firstRun = registry.ReadFirstRun(directories);
    if (firstRun || NewToDataFolder(directories, registry, stamp)) {
        if (!RefreshWorkingTables(directories, registry)) {
            prompter.MessageForm(QStringLiteral("Failed to update database"),
                                 QStringLiteral("Error"),
                                 kMbOk + kMbIconError,
                                 true);
            return false;
        }
        registry.ClearFirstRun(directories);
    }
    CopyMissingGroups(directories);
    registry.NoteShippedDatabase(stamp, directories);
    return true;
}

bool RefreshWorkingTables(const TQvxDirectories& directories, const ConsoleRegistry& registry) {
    const fs::path working = directories.WorkingDatabase();
    // Only a full path names a previous installation: an empty or relative one would take a
    // database from whatever folder the program was started in.
    const fs::path previous = registry.ReadLastDataPath() + "qvxDefault.db";
    std::error_code ec;
    const bool hasPrevious = previous.is_absolute() && fs::is_regular_file(previous, ec);
    const bool samePrevious = hasPrevious && fs::equivalent(previous, working, ec);
    try {
        SqliteConnection db(QStringLiteral("refresh"), working, false);
        AttachShipped(db, directories.ShippedDatabase());
        if (hasPrevious && !samePrevious) {
            db.Exec(QStringLiteral("ATTACH DATABASE ? AS previous"), {PathText(previous)});
        }
        db.Exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            // A working database of a release that kept no list has met the shipped database
            // the registry noted last.
            if (!db.HasTable(QStringLiteral("main"), Text(kMetTable)) && HasGroupTables(db)) {
                if (const std::optional<std::uint32_t> noted = registry.ShippedDatabase()) {
                    NoteMet(db, *noted);
                }
            }
            // The operator's own device rows and the event log's rows are the user's: those of
            // the working database are kept whether or not a previous installation is named,
            // whose device rows then come over them.
            QStringList sources;
            if (db.HasTable(QStringLiteral("main"), Text(kDeviceTable))) {
                sources << QStringLiteral("main");
            }
            if (hasPrevious && !samePrevious &&
                db.HasTable(QStringLiteral("previous"), Text(kDeviceTable))) {
                sources << QStringLiteral("previous");
            }
            const bool keptLog = KeepLogRows(db);
            for (const TableGroup& group : kTableGroups) {
                for (const std::string_view table : group.tables) {
                    if (!table.empty() && table != kDeviceTable) {
                        db.Exec(QStringLiteral("DROP TABLE IF EXISTS main.%1")
                                    .arg(QuotedName(Text(table))));
                    }
                }
            }
            MergeDeviceProperties(db, directories.ShippedDatabase(), sources);
            if (keptLog) {
                CarryLogRows(db, directories.ShippedDatabase());
            }
            NoteMet(db, ShippedStamp(db));
            db.Exec(QStringLiteral("COMMIT"));
        } catch (...) {
            RollBack(db);
            throw;
        }
    } catch (const SqlError&) {
        return false;
    }
    return true;
}

void CopyMissingGroups(const TQvxDirectories& directories) {
    try {
        SqliteConnection db(QStringLiteral("groups"), directories.WorkingDatabase(), false);
        AttachShipped(db, directories.ShippedDatabase());
        db.Exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (const TableGroup& group : kTableGroups) {
                if (db.HasTable(QStringLiteral("main"), Text(group.trigger))) {
                    continue;
                }
                for (const std::string_view table : group.tables) {
                    if (!table.empty()) {
                        CopyTable(db, directories.ShippedDatabase(), Text(table));
                    }
                }
            }
            NoteMet(db, ShippedStamp(db));
            db.Exec(QStringLiteral("COMMIT"));
        } catch (...) {
            RollBack(db);
            throw;
        }
    } catch (const SqlError& error) {
        throw StartupError(std::string("Cannot prepare the working database: ") + error.what());
    }
}

std::uint32_t DatabaseStamp(const fs::path& file) {
    if (!fs::is_regular_file(file)) {
        throw StartupError(CannotFind(file));
    }
    try {
        SqliteConnection db(QStringLiteral("stamp"), file, false);
        return db.Value(QStringLiteral("PRAGMA user_version")).toUInt();
    } catch (const SqlError& error) {
        throw StartupError(CannotFind(file) + ": " + error.what());
    }
}

}  // namespace shell
