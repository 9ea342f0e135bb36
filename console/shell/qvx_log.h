#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstddef>
#include <deque>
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
// the log) and the next write opens the log afresh. While another program holds the database a
// write waits only briefly, so the window never stalls on the log: the row is kept (with the
// time of its event) and written before the next one. One per run, made by the context on first
// use. GUI thread.
class TQvxLog {
  public:
    static constexpr const char* kDatabaseName = "SystemLog";
    // The longest message stored.
    static constexpr qsizetype kMaxMessage = 256;
    // The code of a failure that reached the event loop.
    static constexpr int kProgramError = 100;
    // How long a write waits for another program's write to end.
    static constexpr int kBusyTimeoutMs = 250;
    // Rows kept while the database is held elsewhere; beyond them the oldest is dropped.
    static constexpr std::size_t kMaxPending = 100;

    // `disabled` is told, once, why the writer is disabled.
    TQvxLog(const TQvxDirectories& directories,
            const std::function<void(const QString&)>& disabled);
    // Writes what is still pending, once more.
    ~TQvxLog();
    TQvxLog(const TQvxLog&) = delete;
    TQvxLog& operator=(const TQvxLog&) = delete;

    bool IsEnabled() const { return !m_disabled; }

    // Appends a row: the local time, `message` (cut at 256 characters) and `eventCode`.
    void Add(int eventCode, const QString& message);

    // The same with the details joined by ";" as its extra data (one detail stays as it is).
    void AddDetails(int eventCode, const QString& message, const QStringList& details);

    // Rows not yet written because the database was held elsewhere.
    std::size_t Pending() const { return m_pending.size(); }

  private:
    struct Row {
        QString timestamp;
        QString message;
        int eventCode = 0;
        QVariant extraData;
    };

    // The connection with the table checked; throws SqlError.
    std::unique_ptr<SqliteConnection> Open() const;
    void Append(int eventCode, const QString& message, const QVariant& extraData);
    // Writes the pending rows in order, until the database is found held elsewhere.
    void WritePending();

    std::filesystem::path m_file;
    bool m_disabled = false;
    std::deque<Row> m_pending;
    // None after a refused write, until the next one.
    std::unique_ptr<SqliteConnection> m_database;
};

}  // namespace shell
