#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace shell {

// A column as a CREATE TABLE statement declares it.
struct ColumnDefinition {
    QString name;         // unquoted
    QString text;         // from its name to the end of its last constraint, as written
    QString collation;    // the name its own COLLATE clause gives, as written; empty without one
    qsizetype begin = 0;  // where `text` begins in the statement
};

// The column definitions of `createTable`, a CREATE TABLE statement as SQLite keeps it in
// sqlite_master, in their order; the table's constraints are left out. Names and texts may be
// quoted in any of SQLite's ways and hold comments. Empty when the column list cannot be found
// or does not end.
std::vector<ColumnDefinition> ColumnDefinitions(const QString& createTable);

// `definition`, the text of a column's definition, without its type `type` (as SQLite keeps it,
// unquoted) where that is the one word after the column's name, as every type of a STRICT table
// is; empty where it is not.
QString WithoutType(const QString& definition, QStringView type);

// `definition` with its type `type`, as WithoutType takes it, given as `newType` instead; empty
// where WithoutType's would be.
QString Retyped(const QString& definition, QStringView type, QStringView newType);

// Whether SQLite takes `a` and `b` for one name (of a column, a table, a keyword): it ignores
// the case of the ASCII letters only, so "Ärger" and "ärger" are two names.
bool SameName(QStringView a, QStringView b);

}  // namespace shell
