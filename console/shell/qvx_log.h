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
// the table cannot be opened at its start the writer stays disabled for the run, every append
// does nothing, and the files that earlier runs kept are left for a later start.
//
// Rows are written in order, each as it comes. While another program holds the database the
// window never stalls on the log: the write that finds it held waits only briefly, and from then
// on rows wait (with the time of their event) and are tried without waiting, at each new row and
// on a timer, until the database is free. A row the database cannot write now (a full disk, a
// read-only or damaged file) waits the same way. A row it refuses for its own content (a rule
// the row does not meet) is set aside, so the rows behind it go on, and is kept at the end with
// the rest. The first refusal of a run is told to the text log with the database's reason.
// Beyond kMaxPending waiting and set-aside rows the oldest are dropped; one row then says how
// many, and why.
//
// At its start the writer takes the files of unwritten events that earlier runs kept in the data
// folder and that no other run holds (unwritten_events.h), and writes their rows before any of
// its own: the rows of a file in one transaction, and the file goes only once they are
// committed (those of its rows the database refused for their content kept before in a new
// file). A file that cannot be read is set aside under a name that says so, and the text log
// says so. A file it took and could not write is left, when the run ends or dies, for the next
// start. At its end the writer gives its own rows one last try, bounded as a first write is;
// those it could not write it keeps in a new file of its own, never over another run's and
// within what a start reads, and the console's text log says how many, where, and each of them.
// One per run, made at the program's start; `timers` outlives it. GUI thread.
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
    // How often waiting rows are tried again.
    static constexpr platform::sync::Tick kRetryMs = 1'000;
    // Rows of the run waiting or set aside; beyond them the oldest is dropped.
    static constexpr std::size_t kMaxPending = 100;

    // `textLog` writes a line to the console's text log: why the writer is disabled (once), the
    // first refusal of the database, a file of unwritten events it cannot take, and the rows it
    // could not write at its end. `onOpen` runs on each connection the writer opens (tests make
    // the database refuse writes with it).
    TQvxLog(const TQvxDirectories& directories,
            TimerSource& timers,
            std::function<void(const QString&)> textLog,
            std::function<void(SqliteConnection&)> onOpen = {});
    // The last try: writes what is still waiting, waiting as a first write does, keeps the run's
    // rows left for the next start and tells the text log.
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

    // Rows not written yet: those taken from earlier runs, those waiting and those set aside.
    std::size_t Pending() const;

  private:
    enum class Outcome { Written, Waits, Refused };
    // Why rows wait.
    enum class Wait { None, Held, CannotWrite };
    // Why rows were dropped.
    enum class Dropped { Held, CannotWrite, Refused };

    // The connection with the table checked; throws SqlError.
    std::unique_ptr<SqliteConnection> Open();
    void Append(int eventCode,
                const QString& message,
                const QVariant& extraData,
                const QDateTime& at);
    // Takes the files earlier runs kept, before any row of this run.
    void TakeUnwritten();
    // Writes the taken files, then the row about dropped ones, then the waiting rows, in order,
    // until one must wait.
    void WritePending();
    // Writes the rows of a taken file in one transaction, those refused for their content kept
    // in a new file (else set aside), and removes the file; false when they must wait.
    bool WriteTaken(TakenEvents& file);
    // Writes one row.
    Outcome Write(const LogRow& row);
    void Insert(const LogRow& row);
    // Inserts a row of a taken file within its transaction; false when the database refused it
    // for its content and the transaction goes on without it. Throws SqlError for any other
    // refusal, or one that took the transaction with it.
    bool InsertOrSetAside(const LogRow& row);
    // What a refusal means for the rows; `ofRow` when the statement refused wrote a row. Tells
    // the first refusal of the run.
    Outcome Refusal(const SqlError& error, bool ofRow);
    void SetWait(Wait wait);
    // Drops the oldest rows beyond kMaxPending, counting them.
    void Bound();
    // Drops the oldest of `rows`, counting it.
    void Drop(std::deque<LogRow>& rows, Dropped why);
    // The row that stands for those dropped.
    LogRow DroppedRow() const;
    // Keeps the run's rows left at the end (the row about dropped ones, those set aside, then
    // the waiting ones) for the next start and tells the text log of them and of the taken files
    // left.
    void KeepLeft();
    // Tells the text log how many events are `left`, where they are kept (or why not), and
    // each of them.
    void TellLeft(const std::deque<LogRow>& left, const KeptEvents& kept) const;

    std::filesystem::path m_file;
    std::filesystem::path m_folder;
    std::function<void(const QString&)> m_textLog;
    std::function<void(SqliteConnection&)> m_onOpen;
    bool m_disabled = false;
    // The files taken from earlier runs, not written yet.
    std::deque<TakenEvents> m_taken;
    std::deque<LogRow> m_pending;
    // Rows the database refused for their content, older than every waiting one.
    std::deque<LogRow> m_refused;
    // Rows dropped beyond kMaxPending and not told yet, with the time of the first of them and
    // why they were not logged.
    std::size_t m_dropped = 0;
    QString m_droppedSince;
    Dropped m_droppedFor = Dropped::Held;
    QString m_droppedReason;
    Wait m_wait = Wait::None;
    // The database's words for the last refusal.
    QString m_refusedWhy;
    bool m_toldRefusal = false;
    // None after a write the database could not take, until the next one.
    std::unique_ptr<SqliteConnection> m_database;
    std::unique_ptr<ConsoleTimer> m_retry;
};

}  // namespace shell
