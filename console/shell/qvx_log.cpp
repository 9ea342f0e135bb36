#include "console/shell/qvx_log.h"

#include <QDateTime>
#include <QSqlDatabase>

namespace shell {

namespace {

QString LocalTimestamp(const QDateTime& at) {
    return (at.isValid() ? at.toLocalTime() : QDateTime::currentDateTime())
        .toString(Qt::ISODateWithMs);
}

// One line of the text log.
QString OneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

void SetBusyTimeout(SqliteConnection& database, int ms) {
    database.Exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms));
}

// A refusal that is the row's own (a constraint, a value of the wrong type, a value too large),
// not the database's state: SQLITE_CONSTRAINT, SQLITE_MISMATCH and SQLITE_TOOBIG. Anything
// else may pass once the database can write again.
bool RefusesTheRow(int code) {
    return code == 19 || code == 20 || code == 18;
}

// The name of a new connection: "SystemLog", unless another writer has it.
QString ConnectionName() {
    QString name = QString::fromLatin1(TQvxLog::kDatabaseName);
    for (int other = 2; QSqlDatabase::contains(name); ++other) {
        name = QStringLiteral("%1 %2").arg(QString::fromLatin1(TQvxLog::kDatabaseName)).arg(other);
    }
    return name;
}

QString Events(std::size_t count) {
    return count == 1 ? QStringLiteral("1 event") : QStringLiteral("%1 events").arg(count);
}

QString RowLine(const LogRow& row) {
    QString line = QStringLiteral("%1  %2  %3")
                       .arg(row.timestamp)
                       .arg(row.eventCode)
                       .arg(OneLine(row.message));
    if (!row.extraData.isNull()) {
        line += QStringLiteral("  (") + OneLine(row.extraData.toString()) + QLatin1Char(')');
    }
    return line;
}

}  // namespace

TQvxLog::TQvxLog(const TQvxDirectories& directories,
                 TimerSource& timers,
                 std::function<void(const QString&)> textLog,
                 std::function<void(SqliteConnection&)> onOpen)
    : m_file(directories.WorkingDatabase()),
      m_folder(directories.UnwrittenEventsFolder()),
      m_textLog(std::move(textLog)),
      m_onOpen(std::move(onOpen)),
      m_retry(timers.CreateTimer([this] { WritePending(); }, false)) {
    try {
        m_database = Open();
    } catch (const SqlError& error) {
        // Held by another program for now: the first write opens it.
        if (!error.Busy()) {
            m_disabled = true;
            m_textLog(QStringLiteral("The event log is disabled: ") +
                      QString::fromStdString(error.what()));
            return;
        }
    }
    TakeUnwritten();
}

TQvxLog::~TQvxLog() {
    try {
        SetWait(Wait::None);
        WritePending();
        m_retry->Stop();
        KeepLeft();
    } catch (...) {
        // The program is ending, and the text log cannot take it either.
    }
}

std::size_t TQvxLog::Pending() const {
    std::size_t rows = m_pending.size() + m_refused.size();
    for (const TakenEvents& file : m_taken) {
        rows += file.Rows().size();
    }
    return rows;
}

void TQvxLog::TakeUnwritten() {
    TakenUnwrittenEvents found = TakeUnwrittenEvents(m_folder);
    for (const UntakenEvents& file : found.untaken) {
        const QString lead =
            QStringLiteral(
                "The events a run before could not write to the event log "
                "cannot be %1 from %2 (%3); ")
                .arg(file.unreadable ? QStringLiteral("read") : QStringLiteral("taken"),
                     QString::fromStdString(file.file.string()),
                     QString::fromStdString(file.error));
        m_textLog(lead + (file.setAside.empty()
                              ? QStringLiteral("the file is left as it is")
                              : QStringLiteral("the file is set aside as %1")
                                    .arg(QString::fromStdString(file.setAside.string()))));
    }
    for (TakenEvents& file : found.taken) {
        m_taken.push_back(std::move(file));
    }
    WritePending();
}

std::unique_ptr<SqliteConnection> TQvxLog::Open() {
    auto database = std::make_unique<SqliteConnection>(
        ConnectionName(), m_file, true, m_wait == Wait::Held ? 0 : kBusyTimeoutMs);
    if (m_onOpen) {
        m_onOpen(*database);
    }
    database->Exec(
        QStringLiteral("SELECT ID, Timestamp, Message, EventCode, SourceCode, "
                       "ExtraData FROM Log LIMIT 0"));
    return database;
}

void TQvxLog::Add(int eventCode, const QString& message, const QDateTime& at) {
    Append(eventCode, message, QVariant(), at);
}

void TQvxLog::AddDetails(int eventCode,
                         const QString& message,
                         const QStringList& details,
                         const QDateTime& at) {
    Append(eventCode, message, details.join(QLatin1Char(';')), at);
}

void TQvxLog::Append(int eventCode,
                     const QString& message,
                     const QVariant& extraData,
                     const QDateTime& at) {
    if (m_disabled) {
        return;
    }
    m_pending.push_back({LocalTimestamp(at), message.left(kMaxMessage), eventCode, extraData});
    Bound();
    WritePending();
}

void TQvxLog::WritePending() {
    while (!m_taken.empty()) {
        if (!WriteTaken(m_taken.front())) {
            return;
        }
        m_taken.pop_front();
    }
    if (m_dropped > 0) {
        // In the place of the rows it stands for, which were older than every waiting one. One
        // the database refuses stays, to be kept at the end.
        const Outcome outcome = Write(DroppedRow());
        if (outcome == Outcome::Waits) {
            return;
        }
        if (outcome == Outcome::Written) {
            m_dropped = 0;
        }
    }
    while (!m_pending.empty()) {
        const Outcome outcome = Write(m_pending.front());
        if (outcome == Outcome::Waits) {
            return;
        }
        if (outcome == Outcome::Refused) {
            m_refused.push_back(std::move(m_pending.front()));
        }
        m_pending.pop_front();
    }
    SetWait(Wait::None);
}

bool TQvxLog::WriteTaken(TakenEvents& file) {
    std::deque<LogRow> rows = file.Rows();
    std::deque<LogRow> refused;
    for (;;) {
        bool began = false;
        bool inserting = false;
        std::size_t row = 0;
        try {
            if (!m_database) {
                m_database = Open();
            }
            m_database->Exec(QStringLiteral("BEGIN IMMEDIATE"));
            began = true;
            while (row < rows.size()) {
                inserting = true;
                if (InsertOrSetAside(rows[row])) {
                    ++row;
                } else {
                    refused.push_back(std::move(rows[row]));
                    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(row));
                }
                inserting = false;
            }
            m_database->Exec(QStringLiteral("COMMIT"));
            break;
        } catch (const SqlError& error) {
            if (began && m_database) {
                try {
                    m_database->Exec(QStringLiteral("ROLLBACK"));
                } catch (const SqlError&) {
                    // Rolled back by the refusal itself; else by closing the connection.
                    m_database.reset();
                }
            }
            if (Refusal(error, inserting) == Outcome::Waits) {
                return false;
            }
            // A refusal of the row that took the transaction with it: the others again.
            refused.push_back(std::move(rows[row]));
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(row));
        }
    }
    if (!refused.empty() && !KeepUnwrittenEvents(m_folder, refused).error) {
        // Kept again before the file goes, for a later start: no row of it lives only here.
        refused.clear();
    }
    if (const std::optional<std::string> notRemoved = file.Remove()) {
        m_textLog(QStringLiteral("The events a run before kept in %1 are written to the event log, "
                                 "but the file cannot be removed (%2)")
                      .arg(QString::fromStdString(file.File().string()),
                           QString::fromStdString(*notRemoved)));
    }
    m_refused.insert(m_refused.end(), refused.begin(), refused.end());
    Bound();
    return true;
}

bool TQvxLog::InsertOrSetAside(const LogRow& row) {
    m_database->Exec(QStringLiteral("SAVEPOINT kept_row"));
    bool written = true;
    try {
        Insert(row);
    } catch (const SqlError& error) {
        if (error.Busy() || !RefusesTheRow(error.Code())) {
            throw;
        }
        try {
            m_database->Exec(QStringLiteral("ROLLBACK TO kept_row"));
        } catch (const SqlError&) {
            // The transaction went with the row.
            throw error;
        }
        Refusal(error, true);
        written = false;
    }
    m_database->Exec(QStringLiteral("RELEASE kept_row"));
    return written;
}

TQvxLog::Outcome TQvxLog::Write(const LogRow& row) {
    try {
        if (!m_database) {
            m_database = Open();
        }
    } catch (const SqlError& error) {
        return Refusal(error, false);
    }
    try {
        Insert(row);
        return Outcome::Written;
    } catch (const SqlError& error) {
        return Refusal(error, true);
    }
}

void TQvxLog::Insert(const LogRow& row) {
    m_database->Exec(QStringLiteral("INSERT INTO Log (Timestamp, Message, EventCode, ExtraData) "
                                    "VALUES (?, ?, ?, ?)"),
                     {row.timestamp, row.message, row.eventCode, row.extraData});
}

TQvxLog::Outcome TQvxLog::Refusal(const SqlError& error, bool ofRow) {
    if (error.Busy()) {
        SetWait(Wait::Held);
        return Outcome::Waits;
    }
    m_refusedWhy = QString::fromStdString(error.Reason());
    const bool rowRefused = ofRow && RefusesTheRow(error.Code());
    if (!m_toldRefusal) {
        m_toldRefusal = true;
        m_textLog(rowRefused ? QStringLiteral("The event log refuses an event (%1): it is kept "
                                              "for the next start, and the events after it go on")
                                   .arg(m_refusedWhy)
                             : QStringLiteral("The event log cannot write now (%1): events wait "
                                              "until it can, or are kept for the next start")
                                   .arg(m_refusedWhy));
    }
    if (rowRefused) {
        return Outcome::Refused;
    }
    // The next write opens the log afresh.
    m_database.reset();
    SetWait(Wait::CannotWrite);
    return Outcome::Waits;
}

void TQvxLog::SetWait(Wait wait) {
    if (wait == m_wait) {
        return;
    }
    const bool wasHeld = m_wait == Wait::Held;
    m_wait = wait;
    if (wait == Wait::None) {
        m_retry->Stop();
    } else if (!m_retry->IsActive()) {
        m_retry->Start(kRetryMs);
    }
    if (m_database && wasHeld != (wait == Wait::Held)) {
        try {
            SetBusyTimeout(*m_database, wait == Wait::Held ? 0 : kBusyTimeoutMs);
        } catch (const SqlError&) {
            // Opened afresh, with the time-out of the moment.
            m_database.reset();
        }
    }
}

void TQvxLog::Bound() {
    while (m_refused.size() + m_pending.size() > kMaxPending) {
        if (!m_refused.empty()) {
            Drop(m_refused, Dropped::Refused);
        } else {
            Drop(m_pending, m_wait == Wait::Held ? Dropped::Held : Dropped::CannotWrite);
        }
    }
}

void TQvxLog::Drop(std::deque<LogRow>& rows, Dropped why) {
    if (m_dropped++ == 0) {
        m_droppedSince = rows.front().timestamp;
        m_droppedFor = why;
        m_droppedReason = m_refusedWhy;
    }
    rows.pop_front();
}

LogRow TQvxLog::DroppedRow() const {
    const QString them = m_dropped == 1 ? QStringLiteral("it") : QStringLiteral("them");
    const QString reason = m_droppedReason.isEmpty()
                               ? QString()
                               : QStringLiteral(" (%1)").arg(OneLine(m_droppedReason));
    QString why;
    switch (m_droppedFor) {
        case Dropped::Held:
            why = QStringLiteral("another program held the database");
            break;
        case Dropped::CannotWrite:
            why = QStringLiteral("the database could not write ") + them + reason;
            break;
        case Dropped::Refused:
            why = QStringLiteral("the database refused ") + them + reason;
            break;
    }
    const QString message = Events(m_dropped) +
                            (m_dropped == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
                            QStringLiteral(" not logged: ") + why;
    return {m_droppedSince, message.left(kMaxMessage), kEventsDropped, QVariant()};
}

void TQvxLog::KeepLeft() {
    std::deque<LogRow> left = m_refused;
    left.insert(left.end(), m_pending.begin(), m_pending.end());
    // Within what a start reads: the oldest go first, and the row about dropped ones says so.
    std::uint64_t bytes = 2;
    for (const LogRow& row : left) {
        bytes += UnwrittenEventBytes(row);
    }
    const auto droppedBytes = [this] {
        return m_dropped > 0 ? UnwrittenEventBytes(DroppedRow()) : 0;
    };
    std::size_t refused = m_refused.size();
    while (!left.empty() && bytes + droppedBytes() > kMaxUnwrittenEventsBytes) {
        bytes -= UnwrittenEventBytes(left.front());
        Dropped why = m_wait == Wait::Held ? Dropped::Held : Dropped::CannotWrite;
        if (refused > 0) {
            --refused;
            why = Dropped::Refused;
        }
        Drop(left, why);
    }
    if (m_dropped > 0) {
        left.push_front(DroppedRow());
    }
    if (!left.empty()) {
        TellLeft(left, KeepUnwrittenEvents(m_folder, left));
    }
    for (const TakenEvents& file : m_taken) {
        m_textLog(QStringLiteral("%1 that a run before kept %2 not written to the event log; "
                                 "the next start writes %3 from %4")
                      .arg(Events(file.Rows().size()),
                           file.Rows().size() == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                           file.Rows().size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                           QString::fromStdString(file.File().string())));
    }
}

void TQvxLog::TellLeft(const std::deque<LogRow>& left, const KeptEvents& kept) const {
    // The row about dropped ones stands for as many events.
    const std::size_t events = left.size() + (m_dropped > 0 ? m_dropped - 1 : 0);
    const QString file = QString::fromStdString(kept.file.string());
    QString lead = Events(events) +
                   (events == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
                   QStringLiteral(" not written to the event log as the console ended");
    lead += kept.error
                ? QStringLiteral(", nor kept in %1 for the next start (%2):")
                      .arg(file, QString::fromStdString(*kept.error))
                : QStringLiteral("; the next start writes %1 from %2:")
                      .arg(events == 1 ? QStringLiteral("it") : QStringLiteral("them"), file);
    m_textLog(lead);
    for (const LogRow& row : left) {
        m_textLog(RowLine(row));
    }
}

}  // namespace shell
