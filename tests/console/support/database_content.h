#pragma once

#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace shell {
class SqliteConnection;
}

namespace test {

// The messages of the event log (the table Log) of `db`, in the order they were written.
QStringList LoggedMessages(shell::SqliteConnection& db);

// The rows of `table` in the SQLite file `file`, a line each, every value as SQL quotes it, in
// the order they are stored; `columns` (all when empty) are those given.
std::string TableRows(const std::filesystem::path& file,
                      const QString& table,
                      QStringList columns = {});

// Every table of the SQLite file `file`, with the definitions of its tables and indexes and the
// rows of every table: equal only for the same content.
std::string DatabaseContent(const std::filesystem::path& file);

// Overwrites the first page of `table` in the SQLite file `file` with bytes no page has, as a
// failing disk leaves it; answers the whole file as it was before.
std::vector<std::uint8_t> DamageFirstPage(const std::filesystem::path& file, const QString& table);

}  // namespace test
