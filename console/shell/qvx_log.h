#pragma once

#include <QDateTime>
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
#include "console/shell/timer_source.h"

namespace shell {

// The writer of the console's event log: one row of the table Log per event (time, message,
// code, details), through a connection of its own, "SystemLog", to the working database. When
// the table cannot be opened the writer stays disabled for the run and every append does
// nothing. A write the database refuses is skipped without a word (its callers never learn of
// the log) and the next write opens the log afresh. While another program holds the database
// the window never stalls on the log: the write that finds it held waits only briefly, and from
// then on rows are kept (with the time of their event) and tried without waiting, at each new
// row and on a timer, until the database is free and they are written in order. Beyond
// kMaxPending kept rows the oldest are dropped; one row then says how many. At its end the
// writer gives the rows still kept one last try, bounded as a first write is, and tells the
// console's text log how many it could not write, and each of them. One per run, made by the
// context on first use; `timers` outlives it. GUI thread.
class TQvxLog {
  public:
    static constexpr const char* kDatabaseName = "SystemLog";
    // The longest message stored.
    static constexpr qsizetype kMaxMessage = 256;
    // The code of a failure that reached the event loop.
    static constexpr int kProgramError = 100;
    // The code of the console's registry values set aside as damaged; the registry's message,
    // naming the file kept, is the row's details.
    static constexpr int kSettingsDamaged = 101;
    // The code of the row that says how many rows were dropped while the database was held.
    static constexpr int kEventsDropped = 102;
    // How long a write waits for another program's write to end, until one has found the
    // database held.
    static constexpr int kBusyTimeoutMs = 250;
    // How often kept rows are tried again while the database is held elsewhere.
    static constexpr platform::sync::Tick kRetryMs = 1'000;
    // Rows kept while the database is held elsewhere; beyond them the oldest is dropped.
    static constexpr std::size_t kMaxPending = 100;

    // `textLog` writes a line to the console's text log: why the writer is disabled (once), and
    // the rows it could not write at its end.
    TQvxLog(const TQvxDirectories& directories,
            TimerSource& timers,
            std::function<void(const QString&)> textLog);
    // The last try: writes what is still pending, waiting as a first write does, and tells the
    // text log what is left.
    ~TQvxLog();
    TQvxLog(const TQvxLog&) = delete;
    TQvxLog& operator=(const TQvxLog&) = delete;

    bool IsEnabled() const { return !m_disabled; }

    // Appends a row: the local time of the event, `at` (now when invalid), `message` (cut at
    // 256 characters) and `eventCode`.
    void Add(int eventCode, const QString& message, const QDateTime& at = {});

    // The same with the details joined by ";" as its extra data (one detail stays as it is).
    void AddDetails(int eventCode,
                    const QString& message,
                    const QStringList& details,
                    const QDateTime& at = {});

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
    void Append(int eventCode,
                const QString& message,
                const QVariant& extraData,
                const QDateTime& at);
    enum class Outcome { Written, Held, Refused };

    // Writes the pending rows in order (after the row about dropped ones), until the database
    // is found held elsewhere; from then on tries without waiting, on the timer too. A row the
    // database refuses is skipped, or, at the last try, moved to `refused` for the text log.
    void WritePending(std::deque<Row>* refused = nullptr);
    // Writes one row.
    Outcome Write(const Row& row);
    // Tells the text log of the rows left at the end.
    void TellLeft(const std::deque<Row>& refused) const;
    void SetHeld(bool held);

    std::filesystem::path m_file;
    std::function<void(const QString&)> m_textLog;
    bool m_disabled = false;
    std::deque<Row> m_pending;
    // Rows dropped beyond kMaxPending and not told yet, with the time of the first of them.
    std::size_t m_dropped = 0;
    QString m_droppedSince;
    // Another program held the database at the last try.
    bool m_held = false;
    // None after a refused write, until the next one.
    std::unique_ptr<SqliteConnection> m_database;
    std::unique_ptr<ConsoleTimer> m_retry;
};

}  // namespace shell
