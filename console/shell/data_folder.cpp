#include "console/shell/data_folder.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <array>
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

// The operator's device rows of the previous installation (in `source`) over the shipped
// table: a row of the same type and name takes the operator's values, others are added. An
// operator row keeps its identifier when no other row has it.
void MergeDeviceProperties(SqliteConnection& db, const fs::path& shipped, const QString& source) {
    db.Exec(QStringLiteral("DROP TABLE IF EXISTS temp.old_devices"));
    db.Exec(QStringLiteral("CREATE TEMP TABLE old_devices AS SELECT * FROM %1.DEVICE_PROPERTIES "
                           "WHERE NOT coalesce(dp_readonly, 0)")
                .arg(QuotedName(source)));
    CopyTable(db, shipped, Text(kDeviceTable));

    // Columns the two tables share, matched as the device database does, without regard to case.
    const QStringList newColumns = Columns(db, QStringLiteral("main"), Text(kDeviceTable));
    QStringList shared;
    for (const QString& column :
         Columns(db, QStringLiteral("temp"), QStringLiteral("old_devices"))) {
        for (const QString& candidate : newColumns) {
            if (column.compare(candidate, Qt::CaseInsensitive) == 0 &&
                candidate != QLatin1String("dp_id")) {
                shared << candidate;
            }
        }
    }
    QStringList assignments;
    QStringList quoted;
    for (const QString& column : shared) {
        assignments << QuotedName(column) + QStringLiteral(" = ?");
        quoted << QuotedName(column);
    }
    const QString update = QStringLiteral("UPDATE main.DEVICE_PROPERTIES SET %1 WHERE dp_id = ?")
                               .arg(assignments.join(QLatin1String(", ")));
    const QString insert =
        QStringLiteral("INSERT INTO main.DEVICE_PROPERTIES (%1, dp_id) VALUES (%2?)")
            .arg(quoted.join(QLatin1String(", ")), QStringLiteral("?, ").repeated(shared.size()));

    QSqlQuery old(db.Database());
    if (!old.exec(QStringLiteral("SELECT * FROM temp.old_devices ORDER BY dp_type, dp_name"))) {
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
    db.Exec(QStringLiteral("DROP TABLE temp.old_devices"));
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
    registry.NoteShippedDatabase(DatabaseStamp(directories.ShippedDatabase()));
    if (registry.ReadFirstRun(directories)) {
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
            for (const TableGroup& group : kTableGroups) {
                for (const std::string_view table : group.tables) {
                    if (!table.empty() && table != kDeviceTable) {
                        db.Exec(QStringLiteral("DROP TABLE IF EXISTS main.%1")
                                    .arg(QuotedName(Text(table))));
                    }
                }
            }
            const bool merge = hasPrevious && db.HasTable(samePrevious ? QStringLiteral("main")
                                                                       : QStringLiteral("previous"),
                                                          Text(kDeviceTable));
            if (merge) {
                MergeDeviceProperties(
                    db,
                    directories.ShippedDatabase(),
                    samePrevious ? QStringLiteral("main") : QStringLiteral("previous"));
            } else {
                CopyTable(db, directories.ShippedDatabase(), Text(kDeviceTable));
            }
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
