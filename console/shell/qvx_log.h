#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
// the rest; so is a row that fails with a plain error (a user's trigger failing on it) once a
// row after it goes in: until then it waits as one the database cannot write now. The first
// refusal of each kind in a run (a row refused, the database unable to write) is told to the
// text log with the database's reason. Beyond kMaxPending waiting and set-aside rows the oldest
// are dropped, and so are the oldest that do not fit in the file kept at the end; one row for
// each reason then says how many, since when, and why.
//
// At its start the writer takes the files of unwritten events that earlier runs kept in the data
// folder and that no other run holds (unwritten_events.h), and writes their rows before any of
// its own: the rows of a file in one transaction, with a record of the file (the digest of its
// rows, and which of them are not written) in the same transaction, in a table of the console's
// own in the working database. A file goes only once each of its rows is committed; the rows the
// database refused, or that failed alone, stay, the file rewritten to hold only them, for a
// later start. A start that takes a file its record names writes only the rows the record says
// are not written, so a run that dies between a commit and the file's removal or rewrite (or
// cannot remove it) never has a row written twice. A refusal that takes the transaction with it
// commits the rows before it once more and goes on after it, so a file costs work in proportion
// to its rows. A file that cannot be read is set aside under a name that says so, and the text
// log says so. A file it took and could not write is left, when the run ends or dies, for the
// next start. At its end the writer gives its own rows one last try, bounded as a first write is;
// those it could not write it keeps in a new file of its own, never over another run's and
// within what a start reads, and the console's text log says how many, where, and each of them,
// and each it could not keep.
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
    // The code of a row that says how many rows were dropped, and why.
    static constexpr int kEventsDropped = 102;
    // How long a write waits for another program's write to end, until one has found the
    // database held.
    static constexpr int kBusyTimeoutMs = 250;
    // How often waiting rows are tried again.
    static constexpr platform::sync::Tick kRetryMs = 1'000;
    // Rows of the run waiting or set aside; beyond them the oldest is dropped.
    static constexpr std::size_t kMaxPending = 100;

    // `textLog` writes a line to the console's text log: why the writer is disabled (once), the
    // first refusal of each kind, a file of unwritten events it cannot take, a data folder it
    // cannot list to find them, and the rows it could not write at its end. `onOpen` runs on each
    // connection the writer opens (tests make the database refuse writes with it).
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
    enum class Outcome { Written, Waits, Refused, Doubtful };
    // What a refusal of the database means for a row.
    enum class Fault {
        // Another program holds the database.
        Held,
        // The row's own content (a rule it does not meet).
        Row,
        // A plain error: the row's own when a row after it goes in, else the database's.
        Doubtful,
        // The database's state (a full disk, a read-only or damaged file).
        CannotWrite,
    };
    // What became of a row of a taken file inserted within the file's transaction.
    enum class KeptRow { Written, Refused, Doubtful, RefusedWithTheTransaction };
    // Why rows wait.
    enum class Wait { None, Held, CannotWrite };
    // Why rows were dropped.
    enum class Dropped { Held, CannotWrite, Refused, TooLarge };
    static constexpr std::size_t kDroppedReasons = 4;

    // Rows dropped for one reason and not told yet: how many, the time of the first of them,
    // and the database's words at the first.
    struct DroppedRows {
        std::size_t count = 0;
        QString since;
        QString reason;
    };

    // A file taken from an earlier run, with the digest of its rows that its record goes by.
    struct TakenFile {
        TakenEvents events;
        QString digest;
    };

    // The connection with the table checked; throws SqlError.
    std::unique_ptr<SqliteConnection> Open();
    void Append(int eventCode,
                const QString& message,
                const QVariant& extraData,
                const QDateTime& at);
    // Takes the files earlier runs kept, before any row of this run.
    void TakeUnwritten();
    // Writes the taken files, then the rows about dropped ones, then the waiting rows, in order,
    // until one must wait.
    void WritePending();
    // Writes the run's waiting rows in order; false when they must wait.
    bool WriteOwnRows();
    // Writes the rows of a taken file that its record does not name as written, in one
    // transaction with the record, and removes the file, or rewrites it to hold the rows not
    // written; false when they must wait.
    bool WriteTaken(TakenFile& file);
    // The file written as far as the record `unwritten` says: removed, or rewritten to hold
    // those rows, and its record forgotten once it is; the text log says what could not be done.
    void Finish(TakenFile& file, const std::vector<std::size_t>& unwritten);
    // Writes one row.
    Outcome Write(const LogRow& row);
    void Insert(const LogRow& row);
    // Inserts a row of a taken file within its transaction, the rows before it kept when it
    // fails for its content. Throws SqlError when the database cannot write now.
    KeptRow InsertKept(const LogRow& row);
    // What `error` means; `ofRow` when the statement refused wrote a row.
    static Fault Classify(const SqlError& error, bool ofRow);
    // What a refusal means for the rows, telling it; `ofRow` as for Classify.
    Outcome Refusal(const SqlError& error, bool ofRow);
    // The database cannot write now: the connection goes, and rows wait.
    void CannotWrite(const QString& why);
    // Tells the text log of the first refusal of each kind (Row or CannotWrite) of the run.
    void Tell(Fault fault, const QString& why);
    void SetWait(Wait wait);
    // Drops the oldest rows beyond kMaxPending, counting them.
    void Bound();
    // Drops the oldest of `rows`, counting it.
    void Drop(std::deque<LogRow>& rows, Dropped why);
    // The reasons rows were dropped for and not told yet, by the time of the first dropped.
    std::vector<Dropped> DroppedReasons() const;
    // The row that stands for those dropped for `why`.
    LogRow DroppedRow(Dropped why) const;
    // Keeps the run's rows left at the end (the rows about dropped ones, those set aside, then
    // the waiting ones) for the next start and tells the text log of them and of the taken files
    // left.
    void KeepLeft();
    // Tells the text log how many events are `left` (`notes` of them the rows about dropped
    // ones), where they are kept (or why not), and each of them; then each row `unkept`, which
    // did not fit in the file.
    void TellLeft(const std::deque<LogRow>& left,
                  std::size_t notes,
                  const std::deque<LogRow>& unkept,
                  const KeptEvents& kept) const;

    std::filesystem::path m_file;
    std::filesystem::path m_folder;
    std::function<void(const QString&)> m_textLog;
    std::function<void(SqliteConnection&)> m_onOpen;
    bool m_disabled = false;
    // The files taken from earlier runs, not written yet.
    std::deque<TakenFile> m_taken;
    std::deque<LogRow> m_pending;
    // Rows the database refused for their content, older than every waiting one.
    std::deque<LogRow> m_refused;
    // Rows dropped, by reason (Dropped), not told yet.
    std::array<DroppedRows, kDroppedReasons> m_dropped;
    Wait m_wait = Wait::None;
    // The database's words for the last refusal.
    QString m_refusedWhy;
    // Whether the first refusal of a row, and the first time the database could not write, were
    // told.
    bool m_toldRow = false;
    bool m_toldCannotWrite = false;
    // None after a write the database could not take, until the next one.
    std::unique_ptr<SqliteConnection> m_database;
    std::unique_ptr<ConsoleTimer> m_retry;
};

}  // namespace shell
