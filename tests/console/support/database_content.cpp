/*
 * Turns SQLite files into plain text that tests can compare, and damages a file on purpose.
 * DatabaseContent lists the schema and then appends TableRows for each table, so two files can be
 * compared as two strings. The functions that take a path open a connection of their own and close
 * it on return; LoggedMessages works on the caller's open connection.
 */
#include "tests/console/support/database_content.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <algorithm>
#include <vector>

#include "console/shell/sqlite_connection.h"
#include "tests/support/temp_dir.h"

namespace test {

std::string TableRows(const std::filesystem::path& file,
                      const QString& table,
                      QStringList columns) {
    shell::SqliteConnection db(QStringLiteral("table rows"), file, false);
    // No columns given means all of them, in the table's own order; field 1 of a table_info row is
    // the column's name.
    if (columns.isEmpty()) {
        QSqlQuery info(db.Database());
        EXPECT_TRUE(
            info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(shell::QuotedName(table))));
        while (info.next()) {
            columns << info.value(1).toString();
        }
    }
    // quote() keeps types apart, so the number 1 gives 1 and the text 1 gives '1'. It also turns
    // NULL into the text NULL; a bare NULL would make the whole || chain NULL and hide the row's
    // other values.
    QStringList quoted;
    for (const QString& column : columns) {
        quoted << QStringLiteral("quote(%1)").arg(shell::QuotedName(column));
    }
    QSqlQuery rows(db.Database());
    EXPECT_TRUE(
        rows.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                      .arg(quoted.join(QLatin1String(" || ',' || ")), shell::QuotedName(table))));
    std::string content;
    while (rows.next()) {
        content += rows.value(0).toString().toStdString() + '\n';
    }
    return content;
}

std::string DatabaseContent(const std::filesystem::path& file) {
    // The names are gathered first and the connection is closed at the end of the block, before
    // TableRows opens its own on the same file.
    std::vector<QString> tables;
    std::string content;
    {
        shell::SqliteConnection db(QStringLiteral("tables"), file, false);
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
        content += table.toStdString() + ":\n" + TableRows(file, table);
    }
    return content;
}

std::vector<std::uint8_t> DamageFirstPage(const std::filesystem::path& file, const QString& table) {
    qint64 pageSize = 0;
    // The connection lives in the block below, so it is closed before the file is read and
    // rewritten as raw bytes.
    qint64 page = 0;
    {
        shell::SqliteConnection db(QStringLiteral("damage"), file, false);
        pageSize = db.Value(QStringLiteral("PRAGMA page_size")).toLongLong();
        page =
            db.Value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {table})
                .toLongLong();
    }
    const std::vector<std::uint8_t> whole = FileBytes(file);
    std::vector<std::uint8_t> damaged = whole;
    EXPECT_GE(static_cast<qint64>(damaged.size()), page * pageSize);
    // SQLite numbers pages from 1, so with 4096-byte pages page 3 covers bytes 8192 to 12287. Page
    // 0 is passed over, as its start would lie before the buffer.
    if (page > 0 && static_cast<qint64>(damaged.size()) >= page * pageSize) {
        std::fill_n(damaged.begin() + (page - 1) * pageSize, pageSize, 0xee);
    }
    WriteBytes(file, damaged);
    return whole;
}

QStringList LoggedMessages(shell::SqliteConnection& db) {
    QSqlQuery rows(db.Database());
    EXPECT_TRUE(rows.exec(QStringLiteral("SELECT Message FROM Log ORDER BY ID")));
    QStringList messages;
    while (rows.next()) {
        messages.append(rows.value(0).toString());
    }
    return messages;
}

}  // namespace test
