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
#include <optional>
#include <string>

#include "console/shell/qvx_directories.h"
#include "console/shell/sqlite_connection.h"
#include "console/shell/timer_source.h"
#include "console/shell/unwritten_events.h"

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
// writer gives the rows still kept one last try, bounded as a first write is; those it could not
// write are kept in the data folder's file of unwritten events (after those another run kept
// there), and the console's text log says how many, where, and each of them. The next writer
// takes the rows of that file before any of its own and writes them, in their order and with
// their own times, as soon as it can; once they are all written the file goes. A file that
// cannot be read is left as it is, and the text log says so. One per run, made by the context on
// first use; `timers` outlives it. GUI thread.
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

    // `textLog` writes a line to the console's text log: why the writer is disabled (once), a
    // file of unwritten events it cannot read, and the rows it could not write at its end.
    TQvxLog(const TQvxDirectories& directories,
            TimerSource& timers,
            std::function<void(const QString&)> textLog);
    // The last try: writes what is still pending, waiting as a first write does, keeps what is
    // left for the next start and tells the text log.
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
    // The connection with the table checked; throws SqlError.
    std::unique_ptr<SqliteConnection> Open() const;
    void Append(int eventCode,
                const QString& message,
                const QVariant& extraData,
                const QDateTime& at);
    enum class Outcome { Written, Held, Refused };

    // Writes the pending rows in order (after the row about dropped ones), until the database
    // is found held elsewhere; from then on tries without waiting, on the timer too. A row the
    // database refuses is skipped, or, at the last try, moved to `refused` to be kept.
    void WritePending(std::deque<LogRow>* refused = nullptr);
    // Writes one row.
    Outcome Write(const LogRow& row);
    // Takes the rows a run before could not write, before any of this run.
    void TakeUnwritten();
    // Drops the oldest pending row; the file of unwritten events goes with the last of its rows.
    void PopPending();
    // The row that stands for those dropped.
    LogRow DroppedRow() const;
    // Keeps the rows left at the end (those `refused` at the last try, then the pending ones)
    // for the next start and tells the text log of them.
    void KeepLeft(const std::deque<LogRow>& refused) const;
    // Keeps `rows` in the file of unwritten events; none when kept, else why not.
    std::optional<std::string> Keep(std::deque<LogRow> rows) const;
    // Tells the text log how many events are `left`, where they are kept (or why not), and
    // each of them.
    void TellLeft(const std::deque<LogRow>& left, const std::optional<std::string>& notKept) const;

    void SetHeld(bool held);

    std::filesystem::path m_file;
    std::filesystem::path m_unwrittenFile;
    // The oldest pending rows that came from the file of unwritten events, which is this run's
    // while any is left.
    std::size_t m_carried = 0;
    std::function<void(const QString&)> m_textLog;
    bool m_disabled = false;
    std::deque<LogRow> m_pending;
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
