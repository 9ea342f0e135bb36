#include "console/shell/data_folder.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "console/shell/column_definitions.h"
#include "console/shell/console_registry.h"
#include "console/shell/prompter.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/sqlite_connection.h"
#include "console/shell/startup_error.h"
#include "platform/version/file_version.h"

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

struct Column {
    QString name;
    QString type;  // as declared; may be empty
};

std::vector<Column> Columns(SqliteConnection& db, const QString& schema, const QString& table) {
    std::vector<Column> columns;
    QSqlQuery query(db.Database());
    if (!query.exec(QStringLiteral("PRAGMA %1.table_info(%2)")
                        .arg(QuotedName(schema), QuotedName(table)))) {
        throw SqlError(query.lastError());
    }
    while (query.next()) {
        columns.push_back({query.value(1).toString(), query.value(2).toString()});
    }
    return columns;
}

// A column of the user's table as the table declares it, read before the refresh drops it.
struct UserColumn {
    QString name;
    QString type;          // as declared; may be empty
    QString defaultValue;  // its DEFAULT expression as written; empty without one
    QString collation;     // empty without one
    QString definition;    // its whole text in the CREATE statement; empty when it cannot be told
    bool generated = false;
    // Declared ANY in a STRICT table, which keeps every value as it was given.
    bool strictAny = false;
    // Declared to keep every value as given (KeepsValuesAsGiven).
    bool asGiven = false;
};

bool IsStrict(SqliteConnection& db, const QString& schema, const QString& table) {
    return db.Value(QStringLiteral("SELECT strict FROM pragma_table_list(?) WHERE schema = ?"),
                    {table, schema})
               .toInt() != 0;
}

// `text` with its ASCII letters in upper case, as SQLite reads a type; no other letter.
QString AsciiUpper(QString text) {
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z') {
            c = QChar(c.unicode() - (u'a' - u'A'));
        }
    }
    return text;
}

// Whether a column of type `type` (as declared) keeps every value as given: ANY in a STRICT
// table; in another, a type of no affinity (none, or one that names BLOB and no other kind).
bool KeepsValuesAsGiven(const QString& type, bool strict) {
    if (strict) {
        return SameName(type, u"ANY");
    }
    const QString upper = AsciiUpper(type);
    const auto names = [&upper](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(), [&upper](const char* word) {
            return upper.contains(QLatin1String(word));
        });
    };
    return !names({"INT", "CHAR", "CLOB", "TEXT"}) && (upper.isEmpty() || names({"BLOB"}));
}

// The columns of `schema`'s `table` as declared, the generated ones too.
std::vector<UserColumn> UserColumns(SqliteConnection& db,
                                    const QString& schema,
                                    const QString& table) {
    const std::vector<ColumnDefinition> definitions = ColumnDefinitions(
        db.Value(QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND "
                                "name = ?")
                     .arg(QuotedName(schema)),
                 {table})
            .toString());
    const bool strict = IsStrict(db, schema, table);
    std::vector<UserColumn> columns;
    QSqlQuery query(db.Database());
    if (!query.exec(QStringLiteral("PRAGMA %1.table_xinfo(%2)")
                        .arg(QuotedName(schema), QuotedName(table)))) {
        throw SqlError(query.lastError());
    }
    while (query.next()) {
        UserColumn column{query.value(1).toString(),
                          query.value(2).toString(),
                          query.value(4).toString(),
                          QString(),
                          QString(),
                          query.value(6).toInt() >= 2,
                          false,
                          false};
        column.strictAny = strict && SameName(column.type, u"ANY");
        column.asGiven = KeepsValuesAsGiven(column.type, strict);
        const auto definition =
            std::find_if(definitions.begin(), definitions.end(), [&](const ColumnDefinition& d) {
                return SameName(d.name, column.name);
            });
        if (definition != definitions.end()) {
            column.collation = definition->collation;
            column.definition = definition->text;
        }
        columns.push_back(column);
    }
    return columns;
}

// The type `type`, as SQLite keeps it (table_info's text, unquoted), written so that SQLite
// reads it back as that type and nothing more: as it stands where SQLite reads it so, otherwise
// quoted as one name (a type the user quoted may hold any text, "NOT NULL" or "INT CHECK (0)").
// Either way SQLite keeps the same text, and so gives the column the same affinity.
QString TypeDeclaration(SqliteConnection& db, const QString& type) {
    if (type.isEmpty()) {
        return type;
    }
    // Only the letters of names and sizes are tried bare: no quote, comment or end of a statement.
    const bool plain = std::all_of(type.begin(), type.end(), [](QChar c) {
        return c.isLetterOrNumber() || c.unicode() >= 0x80 || QStringView(u" _$(),.+-").contains(c);
    });
    if (!plain) {
        return QuotedName(type);
    }
    // A temporary table tells how SQLite reads the bare type, undone within a savepoint.
    db.Exec(QStringLiteral("SAVEPOINT type_probe"));
    QVariant read;
    try {
        db.Exec(QStringLiteral("CREATE TEMP TABLE type_probe (probe %1)").arg(type));
        read =
            db.Value(QStringLiteral("SELECT type FROM pragma_table_xinfo('type_probe', 'temp')"));
    } catch (const SqlError& error) {
        // SQLITE_ERROR: the bare type refused; another failure ends the refresh.
        if (error.Code() != 1) {
            throw;
        }
    }
    db.Exec(QStringLiteral("ROLLBACK TO type_probe"));
    db.Exec(QStringLiteral("RELEASE type_probe"));
    return read.toString() == type ? type : QuotedName(type);
}

// The declarations to add `column` with, the closest first: its own; without the constraints
// SQLite refuses to add to a table with rows (PRIMARY KEY, UNIQUE, NOT NULL without a default, a
// CHECK the table's rows fail, a stored generated column), its type (`type`, as TypeDeclaration
// writes it), collation and default; then without a default that is not a constant; then its
// type alone.
QStringList Declarations(const UserColumn& column, const QString& type) {
    const QString collate =
        column.collation.isEmpty() ? QString() : QStringLiteral("COLLATE ") + column.collation;
    const QString defaultValue = column.defaultValue.isEmpty()
                                     ? QString()
                                     : QStringLiteral("DEFAULT (%1)").arg(column.defaultValue);
    QStringList declarations;
    if (!column.definition.isEmpty()) {
        declarations << column.definition;
    }
    for (const QStringList& parts : {QStringList{type, collate, defaultValue},
                                     QStringList{type, collate},
                                     QStringList{type}}) {
        QStringList declaration{QuotedName(column.name)};
        for (const QString& part : parts) {
            if (!part.isEmpty()) {
                declaration << part;
            }
        }
        declarations << declaration.join(QLatin1Char(' '));
    }
    return declarations;
}

// `column` as it is added to main's table `to`. ANY keeps every value as given only in a STRICT
// table; elsewhere it reads numbers out of text ('0012' as 12, '1e3' as 1000). Into a table that
// is not STRICT such a column goes without a type, which keeps every value as given there.
UserColumn Carried(SqliteConnection& db, const QString& to, UserColumn column) {
    if (column.strictAny && !IsStrict(db, QStringLiteral("main"), to)) {
        column.definition = WithoutType(column.definition, column.type);
        column.type.clear();
    }
    return column;
}

// Adds `column` to main's table `to` by the first of its declarations SQLite takes, so that its
// values are always kept; whether its values are SQLite's own (a generated column added as
// declared), not to be carried. Another failure than SQLite's refusal of a declaration (a full
// disk, say) ends the refresh.
bool AddColumn(SqliteConnection& db, const QString& to, const UserColumn& declared) {
    const UserColumn column = Carried(db, to, declared);
    const QStringList declarations = Declarations(column, TypeDeclaration(db, column.type));
    for (qsizetype i = 0;; ++i) {
        // A refusal met once the table is changed (a CHECK its rows fail) leaves the
        // connection's idea of the table changed: only a rollback to the savepoint sets it back.
        db.Exec(QStringLiteral("SAVEPOINT added_column"));
        try {
            db.Exec(QStringLiteral("ALTER TABLE main.%1 ADD COLUMN %2")
                        .arg(QuotedName(to), declarations[i]));
            db.Exec(QStringLiteral("RELEASE added_column"));
            return column.generated && !column.definition.isEmpty() && i == 0;
        } catch (const SqlError& error) {
            // SQLITE_ERROR: the declaration refused, the transaction whole.
            if (error.Code() != 1 || i + 1 == declarations.size()) {
                throw;
            }
        }
        db.Exec(QStringLiteral("ROLLBACK TO added_column"));
        db.Exec(QStringLiteral("RELEASE added_column"));
    }
}

// The columns of the temporary table `from` to carry into main's table `to`, as `to` names them
// (matched as SQLite matches names), the identifier `id` and `from`'s own key `ownKey` (none when
// empty) left out. A column `to` lacks is added to it as the user's table declared it
// (`declared`), or as close to that as SQLite adds a column: a refresh never drops a column of the
// user's, such as one a newer release added.
QStringList CarriedColumns(SqliteConnection& db,
                           const QString& from,
                           const std::vector<UserColumn>& declared,
                           const QString& to,
                           const QString& id,
                           const QString& ownKey = QString()) {
    const std::vector<Column> toColumns = Columns(db, QStringLiteral("main"), to);
    QStringList carried;
    for (const Column& column : Columns(db, QStringLiteral("temp"), from)) {
        if (!ownKey.isEmpty() && SameName(column.name, ownKey)) {
            continue;
        }
        const auto same = std::find_if(toColumns.begin(), toColumns.end(), [&](const Column& c) {
            return SameName(c.name, column.name);
        });
        if (same == toColumns.end()) {
            const auto own =
                std::find_if(declared.begin(), declared.end(), [&](const UserColumn& c) {
                    return SameName(c.name, column.name);
                });
            const bool generated = AddColumn(
                db,
                to,
                own != declared.end()
                    ? *own
                    : UserColumn{column.name, column.type, {}, {}, {}, false, false, false});
            if (!generated) {
                carried << column.name;
            }
        } else if (!SameName(same->name, id)) {
            carried << same->name;
        }
    }
    return carried;
}

QString QuotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) {
        quoted << QuotedName(name);
    }
    return quoted.join(QLatin1String(", "));
}

// `createTable`, the shipped definition of `table`, with every column that `kept` (the columns
// of the user's table) declares to keep every value as given declared so too: without a type,
// or ANY in a STRICT table. A refresh otherwise makes a number of text that reads as one ('0012'
// as 12), and text of a number.
QString AsGiven(SqliteConnection& db,
                QString createTable,
                const QString& table,
                const std::vector<UserColumn>& kept) {
    if (kept.empty()) {
        return createTable;
    }
    const bool strict = IsStrict(db, QStringLiteral("shipped"), table);
    const std::vector<Column> shipped = Columns(db, QStringLiteral("shipped"), table);
    std::vector<ColumnDefinition> definitions = ColumnDefinitions(createTable);
    // From the last, so that the places of those before stand.
    std::reverse(definitions.begin(), definitions.end());
    for (const ColumnDefinition& definition : definitions) {
        const auto own = std::find_if(kept.begin(), kept.end(), [&](const UserColumn& column) {
            return SameName(column.name, definition.name);
        });
        const auto type = std::find_if(shipped.begin(), shipped.end(), [&](const Column& column) {
            return SameName(column.name, definition.name);
        });
        if (own == kept.end() || !own->asGiven || type == shipped.end() ||
            KeepsValuesAsGiven(type->type, strict)) {
            continue;
        }
        const QString retyped =
            Retyped(definition.text, type->type, strict ? QStringView(u"ANY") : QStringView());
        if (!retyped.isEmpty()) {
            createTable.replace(definition.begin, definition.text.size(), retyped);
        }
    }
    return createTable;
}

// Replaces main's table by the shipped one: its definition, its indexes and its rows. The
// definitions are the shipped file's own; only single CREATE statements are run. A shipped column
// that the user's table declared to keep every value as given (`kept`, the columns of the table
// the refresh keeps rows of; none for another) is declared so too (AsGiven).
void CopyTable(SqliteConnection& db,
               const fs::path& shipped,
               const QString& table,
               const std::vector<UserColumn>& kept = {}) {
    std::vector<QString> statements;
    bool hasTable = false;
    {
        QSqlQuery query(db.Database());
        query.prepare(
            QStringLiteral("SELECT type, sql FROM shipped.sqlite_master WHERE tbl_name = "
                           "? AND sql IS NOT NULL ORDER BY type DESC"));
        query.addBindValue(table);
        if (!query.exec()) {
            throw StartupError(CannotFind(shipped) + ": " + SqlError(query.lastError()).Reason());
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
            statements.push_back(query.value(0).toString() == QLatin1String("table")
                                     ? AsGiven(db, sql, table, kept)
                                     : sql);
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

// The name of the column that numbers the operator's kept device rows: one that no column of
// theirs (`declared`) has.
QString KeyName(const std::vector<UserColumn>& declared) {
    QString name = QStringLiteral("kept_row");
    while (std::any_of(declared.begin(), declared.end(), [&name](const UserColumn& column) {
        return SameName(column.name, name);
    })) {
        name += QLatin1Char('_');
    }
    return name;
}

// The operator's device rows kept in the temporary table `kept` over main's, in the order of
// their numbers: a row of the same type and name takes the operator's values, others are added.
// An operator row keeps its identifier when no other row has it. `declared`: the columns of the
// table they were kept from. Every value goes from table to table within SQLite, as it is (an
// empty blob, text that is not UTF-8).
void MergeDeviceRows(SqliteConnection& db,
                     const QString& kept,
                     const std::vector<UserColumn>& declared) {
    const QString key = KeyName(declared);
    const QStringList carried =
        CarriedColumns(db, kept, declared, Text(kDeviceTable), QStringLiteral("dp_id"), key);
    const QString columns = QuotedList(carried);
    const std::vector<Column> keptColumns = Columns(db, QStringLiteral("temp"), kept);
    const bool hasId =
        std::any_of(keptColumns.begin(), keptColumns.end(), [](const Column& column) {
            return SameName(column.name, QStringLiteral("dp_id"));
        });
    // One kept row, by its number.
    const QString row =
        QStringLiteral("FROM temp.%1 AS k WHERE k.%2 = ?").arg(QuotedName(kept), QuotedName(key));
    const QString oldId = hasId ? QStringLiteral("k.dp_id") : QStringLiteral("NULL");
    const qint64 rows =
        db.Value(QStringLiteral("SELECT count(*) FROM temp.%1").arg(QuotedName(kept))).toLongLong();
    for (qint64 number = 1; number <= rows; ++number) {
        const bool idFree =
            db.Value(QStringLiteral("SELECT %1 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
                                    "main.DEVICE_PROPERTIES AS m WHERE m.dp_id = %1) %2")
                         .arg(oldId, row),
                     {number})
                .toBool();
        const QVariant match =
            db.Value(QStringLiteral("SELECT m.dp_id FROM main.DEVICE_PROPERTIES AS m, temp.%1 AS "
                                    "k WHERE k.%2 = ? AND m.dp_type = k.dp_type AND m.dp_name = "
                                    "k.dp_name")
                         .arg(QuotedName(kept), QuotedName(key)),
                     {number});
        if (match.isValid()) {
            db.Exec(QStringLiteral("UPDATE main.DEVICE_PROPERTIES SET (%1) = (SELECT %1 %2) WHERE "
                                   "dp_id = ?")
                        .arg(columns, row),
                    {number, match});
            if (idFree) {
                db.Exec(QStringLiteral("UPDATE main.DEVICE_PROPERTIES SET dp_id = (SELECT %1 %2) "
                                       "WHERE dp_id = ?")
                            .arg(oldId, row),
                        {number, match});
            }
        } else {
            db.Exec(
                QStringLiteral("INSERT INTO main.DEVICE_PROPERTIES (%1, dp_id) SELECT %1, %2 %3")
                    .arg(columns, idFree ? oldId : QStringLiteral("NULL"), row),
                {number});
        }
    }
}

// A database's refusal met in a file other than the working database.
struct FileFault {
    fs::path file;
    SqlError error;
};

// The previous installation's working database, which LastDataPath names, attached as "previous"
// for a data folder that has no working database of its own yet; `file` empty without one.
struct Previous {
    fs::path file;
    // Why it could not be attached.
    std::optional<SqlError> refused;
};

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

// Attaches the previous installation's file when `lastDataPath` names another one and the
// working database has no tables of its own. Only a full path names one: an empty or relative
// one would take a database from whatever folder the program was started in. Before the
// transaction, as SQLite attaches only outside one.
Previous AttachPrevious(SqliteConnection& db,
                        const std::string& lastDataPath,
                        const fs::path& working) {
    const fs::path file = lastDataPath + "qvxDefault.db";
    std::error_code ec;
    if (!file.is_absolute() || !fs::is_regular_file(file, ec) ||
        fs::equivalent(file, working, ec) || HasGroupTables(db)) {
        return {};
    }
    Previous previous{file, std::nullopt};
    try {
        db.Exec(QStringLiteral("ATTACH DATABASE ? AS previous"), {PathText(file)});
    } catch (const SqlError& error) {
        previous.refused = error;
    }
    return previous;
}

// Keeps the operator's own device rows of `source` (a schema with the table) in the temporary
// table `kept`, numbered from 1 in the order they are merged (by type and name) in a column of
// their own (KeyName); the table's columns as declared.
std::vector<UserColumn> KeepDeviceRows(SqliteConnection& db,
                                       const QString& source,
                                       const QString& kept) {
    std::vector<UserColumn> declared = UserColumns(db, source, Text(kDeviceTable));
    db.Exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QuotedName(kept)));
    db.Exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT row_number() OVER (ORDER BY dp_type, "
                           "dp_name) AS %3, * FROM %2.DEVICE_PROPERTIES WHERE NOT "
                           "coalesce(dp_readonly, 0)")
                .arg(QuotedName(kept), QuotedName(source), QuotedName(KeyName(declared))));
    return declared;
}

// The shipped device table in main, with the operator's own rows: the working database's, or,
// for a data folder without a working database of its own yet, the `previous` installation's
// (null otherwise). Another folder's rows never come over this one's: where the working database
// is the previous installation itself, its own rows stand, changed or deleted as the operator
// left them.
void MergeDeviceProperties(SqliteConnection& db,
                           const fs::path& shipped,
                           const Previous* previous) {
    const QString kept = QStringLiteral("old_devices");
    bool hasKept = false;
    std::vector<UserColumn> declared;
    if (previous == nullptr) {
        hasKept = db.HasTable(QStringLiteral("main"), Text(kDeviceTable));
        if (hasKept) {
            declared = KeepDeviceRows(db, QStringLiteral("main"), kept);
        }
    } else if (!previous->file.empty()) {
        if (previous->refused) {
            throw FileFault{previous->file, *previous->refused};
        }
        try {
            hasKept = db.HasTable(QStringLiteral("previous"), Text(kDeviceTable));
            if (hasKept) {
                declared = KeepDeviceRows(db, QStringLiteral("previous"), kept);
            }
        } catch (const SqlError& error) {
            throw FileFault{previous->file, error};
        }
    }
    CopyTable(db, shipped, Text(kDeviceTable), declared);
    if (hasKept) {
        MergeDeviceRows(db, kept, declared);
        db.Exec(QStringLiteral("DROP TABLE temp.%1").arg(QuotedName(kept)));
    }
}

constexpr std::string_view kEventLog = "Log";

// Keeps main's event log rows aside before the refresh drops the table, with its columns as
// declared; none without it.
std::optional<std::vector<UserColumn>> KeepLogRows(SqliteConnection& db) {
    if (!db.HasTable(QStringLiteral("main"), Text(kEventLog))) {
        return std::nullopt;
    }
    db.Exec(QStringLiteral("DROP TABLE IF EXISTS temp.old_log"));
    db.Exec(QStringLiteral("CREATE TEMP TABLE old_log AS SELECT * FROM main.Log"));
    return UserColumns(db, QStringLiteral("main"), Text(kEventLog));
}

// The shipped event log in main, with the rows KeepLogRows kept after its own, in their order,
// with every column they had, as `declared`. A row keeps its identifier unless a shipped row has
// it; those that cannot come last, with new ones.
void CarryLogRows(SqliteConnection& db,
                  const fs::path& shipped,
                  const std::vector<UserColumn>& declared) {
    CopyTable(db, shipped, Text(kEventLog), declared);
    const QString id = QStringLiteral("ID");
    const QStringList carried =
        CarriedColumns(db, QStringLiteral("old_log"), declared, Text(kEventLog), id);
    const std::vector<Column> kept = Columns(db, QStringLiteral("temp"), QStringLiteral("old_log"));
    const bool hasId = std::any_of(kept.begin(), kept.end(), [&id](const Column& column) {
        return SameName(column.name, id);
    });
    if (carried.isEmpty()) {
        db.Exec(QStringLiteral("DROP TABLE temp.old_log"));
        return;
    }
    const QString columns = QuotedList(carried);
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

enum class Update {
    None,
    Refresh,
    // The working database has met a newer shipped database than this release's.
    KeepNewer,
};

// What the start does to the working database with the shipped database of `stamp`, read under
// the write lock. A working database with tables is refreshed when that shipped database is new
// to it (it lists those it has met; one of a release that kept no list goes by the stamp the
// registry `noted`: one that differs is new, no note at all (a hive lost) is not), or when an
// installer asks (`firstRun`); never when it has met a newer one, whose tables and rows an older
// release does not know. A new one is refreshed only when an installer asks.
Update Decide(SqliteConnection& db,
              std::uint32_t stamp,
              bool firstRun,
              std::optional<std::uint32_t> noted) {
    if (!HasGroupTables(db)) {
        return firstRun ? Update::Refresh : Update::None;
    }
    const bool listed = db.HasTable(QStringLiteral("main"), Text(kMetTable));
    const QVariant newest =
        listed ? db.Value(QStringLiteral("SELECT max(Stamp) FROM main.SHIPPED_DATABASES"))
               : (noted ? QVariant(static_cast<qint64>(*noted)) : QVariant());
    if (!newest.isNull() && newest.toLongLong() > static_cast<qint64>(stamp)) {
        return Update::KeepNewer;
    }
    if (firstRun) {
        return Update::Refresh;
    }
    if (!listed) {
        return noted && *noted != stamp ? Update::Refresh : Update::None;
    }
    return HasMet(db, stamp) ? Update::None : Update::Refresh;
}

// The refresh after an update: the groups other than the device rows are dropped; the device
// rows become the shipped ones merged with the operator's own (MergeDeviceProperties); the event
// log becomes the shipped one with the working file's rows carried over. A working database of a
// release that kept no list is listed as having met the shipped database the registry `noted`.
void RefreshWorkingTables(SqliteConnection& db,
                          const fs::path& shipped,
                          const Previous& previous,
                          std::optional<std::uint32_t> noted) {
    const bool own = HasGroupTables(db);
    if (noted && own && !db.HasTable(QStringLiteral("main"), Text(kMetTable))) {
        NoteMet(db, *noted);
    }
    const std::optional<std::vector<UserColumn>> keptLog = KeepLogRows(db);
    for (const TableGroup& group : kTableGroups) {
        for (const std::string_view table : group.tables) {
            if (!table.empty() && table != kDeviceTable) {
                db.Exec(
                    QStringLiteral("DROP TABLE IF EXISTS main.%1").arg(QuotedName(Text(table))));
            }
        }
    }
    MergeDeviceProperties(db, shipped, own ? nullptr : &previous);
    if (keptLog) {
        CarryLogRows(db, shipped, *keptLog);
    }
}

// Copies every table group whose trigger table main lacks (all, for a new file).
void CopyMissingGroups(SqliteConnection& db, const fs::path& shipped) {
    for (const TableGroup& group : kTableGroups) {
        if (db.HasTable(QStringLiteral("main"), Text(group.trigger))) {
            continue;
        }
        for (const std::string_view table : group.tables) {
            if (!table.empty()) {
                CopyTable(db, shipped, Text(table));
            }
        }
    }
}

// What the user may do about a database's refusal, by SQLite's primary result code and the
// system's error behind it.
struct Remedy {
    std::array<int, 4> codes;  // 0 unused
    int systemError;           // 0: any
    const char* text;
};

// The last that fits is given.
constexpr Remedy kRemedies[] = {
    {{5, 6},
     0,
     "Another program is using it (a copy of the console of another release, or a database "
     "tool): end that program, then start the console again."},
    {{3, 8, 14, 23},
     0,
     "Make the file and its folder readable and writable by you, then start the console again."},
    {{13}, 0, "Free some space on its disk, then start the console again."},
    {{10},
     0,
     "Make sure its disk has room and answers (a full disk, a network share gone), then start "
     "the console again."},
    {{10},
     EFBIG,
     "Raise the limit on the size of the files the console may write (ulimit -f), then start "
     "the console again."},
    {{11, 26},
     0,
     "Its content is damaged: put back a copy of it from before, or recover its rows with "
     "SQLite's own tool (sqlite3, \".recover\"), then start the console again."},
};

constexpr const char* kOtherRemedy = "Mend what the reason names, then start the console again.";

// Whether `file` may hold what the user made: not where it is gone or empty.
bool MayHoldOwnRows(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    return error ? error != std::errc::no_such_file_or_directory : size > 0;
}

// The text of a start that the working database's preparation stopped: `lead`, then which file
// and the database's own reason, what was changed (`unchanged`), what to do, that the file must
// not be deleted where it may hold the user's own rows, and that the console ends.
QString DatabaseFailureText(const QString& lead,
                            const fs::path& file,
                            const SqlError& error,
                            const QString& unchanged) {
    const std::string reason = error.Reason();
    const std::string where = error.Code() == 0 && reason.starts_with(file.string())
                                  ? reason
                                  : file.string() + ": " + reason;
    const char* remedy = kOtherRemedy;
    for (const Remedy& candidate : kRemedies) {
        if (error.Code() != 0 &&
            std::find(candidate.codes.begin(), candidate.codes.end(), error.Code()) !=
                candidate.codes.end() &&
            (candidate.systemError == 0 || candidate.systemError == error.SystemError())) {
            remedy = candidate.text;
        }
    }
    QStringList lines{lead,
                      QString::fromStdString(where) + QLatin1Char('.'),
                      unchanged,
                      QString::fromLatin1(remedy)};
    if (MayHoldOwnRows(file)) {
        lines << QStringLiteral(
            "Do not delete the file: it holds your own devices and the event "
            "log.");
    }
    lines << QStringLiteral("The console will end.");
    return lines.join(QLatin1Char('\r'));
}

// The stamp packs the release's version, a byte for each part.
QString KeptNewerText(std::uint32_t stamp) {
    platform::version::FileVersion version;
    for (std::size_t part = 0; part < version.parts.size(); ++part) {
        version.parts[part] = static_cast<std::uint16_t>((stamp >> (24 - 8 * part)) & 0xFF);
    }
    return QStringLiteral(
               "The working database was updated by a newer release: this one (shipped database "
               "%1) leaves it as it is")
        .arg(QString::fromStdString(version.Text()));
}

// What a failed start changed: nothing, or, where the system kept it from removing the working
// database it made (`madeEmpty`), that file, empty; `then` ends the sentence.
QString UnchangedText(bool madeEmpty, const QString& then) {
    return (madeEmpty ? QStringLiteral("Nothing was changed but for the empty working database it "
                                       "made, which could not be removed")
                      : QStringLiteral("Nothing was changed")) +
           then;
}

// The start stopped by a database's refusal met in `file`: after an update, the box "Failed to
// update database", saying more (false); otherwise StartupError. `madeEmpty` as UnchangedText
// takes it.
bool Failed(Update update,
            const fs::path& file,
            const SqlError& error,
            bool madeEmpty,
            Prompter& prompter) {
    if (update != Update::Refresh) {
        throw StartupError(
            DatabaseFailureText(QStringLiteral("Cannot prepare the working database"),
                                file,
                                error,
                                UnchangedText(madeEmpty, QStringLiteral(".")))
                .toStdString());
    }
    prompter.MessageForm(
        DatabaseFailureText(
            QStringLiteral("Failed to update database"),
            file,
            error,
            UnchangedText(madeEmpty,
                          QStringLiteral(": the update is tried again at the next start."))),
        QStringLiteral("Error"),
        kMbOk + kMbIconError,
        true);
    return false;
}

}  // namespace

bool PrepareDataFolder(const TQvxDirectories& directories,
                       const ConsoleRegistry& registry,
                       Prompter& prompter,
                       QStringList* bootLog) {
    try {
        directories.CurrentDataDir();
    } catch (const fs::filesystem_error&) {
        throw StartupError("Cannot create " + (directories.DataDir() / "CurrentData/").string());
    }
    const fs::path shipped = directories.ShippedDatabase();
    const fs::path working = directories.WorkingDatabase();
    const std::uint32_t stamp = DatabaseStamp(shipped);
    // The registry first: a hive that cannot be read stops the start here (StartupError).
    const std::optional<std::uint32_t> noted = registry.ShippedDatabase();
    const std::string lastDataPath = registry.ReadLastDataPath();
    // A working database this start makes goes again with a start that fails, which so leaves
    // nothing it made; whether the system refused that.
    const std::optional<MadeFile> made = CreateOwnerOnly(working);
    const auto leftEmpty = [&] { return made && !RemoveIfStillEmpty(working, *made); };
    Update update = Update::None;
    try {
        SqliteConnection db(QStringLiteral("prepare"), working, false);
        AttachShipped(db, shipped);
        const Previous previous = AttachPrevious(db, lastDataPath, working);
        // An installer's "FirstRun" asks for the refresh as well; read after the other values, as
        // it writes those of a key that lacks them. What is due as far as can be told without the
        // write lock: an update that cannot take it has failed.
        update = Decide(db, stamp, registry.ReadFirstRun(directories), noted);
        // One transaction: the refresh, the copy of the missing groups and the list stand or
        // fall together.
        db.Exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            // Decided again under the write lock, so of two consoles starting together only the
            // first refreshes.
            update = Decide(db, stamp, registry.ReadFirstRun(directories), noted);
            if (update == Update::Refresh) {
                RefreshWorkingTables(db, shipped, previous, noted);
            }
            CopyMissingGroups(db, shipped);
            if (update != Update::KeepNewer) {
                NoteMet(db, stamp);
            }
            db.Exec(QStringLiteral("COMMIT"));
        } catch (...) {
            RollBack(db);
            throw;
        }
    } catch (const FileFault& fault) {
        return Failed(update, fault.file, fault.error, leftEmpty(), prompter);
    } catch (const SqlError& error) {
        return Failed(update, working, error, leftEmpty(), prompter);
    } catch (...) {
        leftEmpty();
        throw;
    }
    if (update == Update::KeepNewer) {
        // The installer's request, if any, is answered: the next start does not ask again.
        registry.ClearFirstRun(directories);
        if (bootLog != nullptr) {
            *bootLog << KeptNewerText(stamp);
        }
        return true;
    }
    if (update == Update::Refresh) {
        registry.ClearFirstRun(directories);
    }
    registry.NoteShippedDatabase(stamp, directories);
    return true;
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
