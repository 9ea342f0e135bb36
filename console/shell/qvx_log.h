#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>

#include "console/shell/qvx_directories.h"
#include "console/shell/sqlite_connection.h"

namespace shell {

// The writer of the console's event log: one row of the table Log per event (time, message,
// code, details), through a connection of its own, "SystemLog", to the working database. When
// the table cannot be opened the writer stays disabled for the run and every append does
// nothing. A write the database refuses is skipped without a word (its callers never learn of
// the log) and the next write opens the log afresh. One per run, made by the context on first
// use. GUI thread.
class TQvxLog {
  public:
    static constexpr const char* kDatabaseName = "SystemLog";
    // The longest message stored.
    static constexpr qsizetype kMaxMessage = 256;
    // The code of a failure that reached the event loop.
    static constexpr int kProgramError = 100;

    // `disabled` is told, once, why the writer is disabled.
    TQvxLog(const TQvxDirectories& directories,
            const std::function<void(const QString&)>& disabled);

    bool IsEnabled() const { return !m_disabled; }

    // Appends a row: the local time, `message` (cut at 256 characters) and `eventCode`.
    void Add(int eventCode, const QString& message);

    // The same with the details joined by ";" as its extra data (one detail stays as it is).
    void AddDetails(int eventCode, const QString& message, const QStringList& details);

  private:
    // The connection with the table checked; throws SqlError.
    std::unique_ptr<SqliteConnection> Open() const;
    void Append(int eventCode, const QString& message, const QVariant& extraData);

    std::filesystem::path m_file;
    bool m_disabled = false;
    // None after a refused write, until the next one.
    std::unique_ptr<SqliteConnection> m_database;
};

}  // namespace shell
