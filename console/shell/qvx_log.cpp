#include "console/shell/qvx_log.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlDatabase>
#include <algorithm>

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
// not the database's state: SQLITE_CONSTRAINT, SQLITE_MISMATCH and SQLITE_TOOBIG.
bool RefusesTheRow(int code) {
    return code == 19 || code == 20 || code == 18;
}

// SQLITE_ERROR: a user's trigger failing on one row's content, or the database's state (its
// table gone); only the rows after it tell which.
constexpr int kPlainError = 1;

// The record of each taken file whose rows are written, or some of them: the digest of its rows
// as read, and the positions (from 0, joined by ",") of those not written, none when all are.
// Written in the transaction of the rows, so a start knows what an earlier one committed
// whatever stopped it. Made by the first start that writes a taken file; a refresh of the
// working database keeps it, as it keeps the event log's rows.
const QString kCreateWrittenFiles = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS WRITTEN_EVENT_FILES (Digest TEXT PRIMARY KEY, Unwritten TEXT NOT "
    "NULL)");

void AddField(QCryptographicHash& hash, const QByteArray& bytes) {
    hash.addData(QByteArray::number(bytes.size()) + ':');
    hash.addData(bytes);
}

// The identity of a file's rows, by their content: a later file of other rows never has it.
QString RowsDigest(const std::deque<LogRow>& rows) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    AddField(hash, QByteArray::number(static_cast<qulonglong>(rows.size())));
    for (const LogRow& row : rows) {
        AddField(hash, row.timestamp.toUtf8());
        AddField(hash, row.message.toUtf8());
        AddField(hash, QByteArray::number(row.eventCode));
        AddField(
            hash,
            row.extraData.isNull() ? QByteArray("-") : '+' + row.extraData.toString().toUtf8());
    }
    return QString::fromLatin1(hash.result().toHex());
}

// The positions a record's text names, each below `rows` and in order; none when it names any
// other way (then the file is written whole: a row twice rather than none).
std::optional<std::vector<std::size_t>> Positions(const QString& text, std::size_t rows) {
    std::vector<std::size_t> positions;
    if (text.isEmpty()) {
        return positions;
    }
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool number = false;
        const qulonglong position = part.toULongLong(&number);
        if (!number || position >= rows || (!positions.empty() && position <= positions.back())) {
            return std::nullopt;
        }
        positions.push_back(static_cast<std::size_t>(position));
    }
    return positions;
}

QString PositionsText(const std::vector<std::size_t>& positions) {
    QStringList parts;
    for (const std::size_t position : positions) {
        parts.append(QString::number(position));
    }
    // Empty, not null, when all are written.
    return parts.isEmpty() ? QStringLiteral("") : parts.join(QLatin1Char(','));
}

void Forget(SqliteConnection& database, const QString& digest) {
    database.Exec(QStringLiteral("DELETE FROM WRITTEN_EVENT_FILES WHERE Digest = ?"), {digest});
}

void RollBack(SqliteConnection& database) {
    database.Exec(QStringLiteral("ROLLBACK"));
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
    for (const TakenFile& file : m_taken) {
        rows += file.events.Rows().size();
    }
    return rows;
}

void TQvxLog::TakeUnwritten() {
    TakenUnwrittenEvents found = TakeUnwrittenEvents(m_folder);
    if (!found.unlisted.empty()) {
        m_textLog(QStringLiteral("The events earlier runs could not write to the event log cannot "
                                 "be looked for in %1 (%2); any files of them there are left for "
                                 "a later start")
                      .arg(QString::fromStdString(m_folder.string()),
                           QString::fromStdString(found.unlisted)));
    }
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
        QString digest = RowsDigest(file.Rows());
        m_taken.push_back({std::move(file), std::move(digest)});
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
    // In the place of the rows they stand for, which were older than every waiting one. One the
    // database refuses stays, to be kept at the end.
    for (const Dropped why : DroppedReasons()) {
        const Outcome outcome = Write(DroppedRow(why));
        if (outcome == Outcome::Doubtful) {
            CannotWrite(m_refusedWhy);
        }
        if (outcome == Outcome::Waits || outcome == Outcome::Doubtful) {
            return;
        }
        if (outcome == Outcome::Written) {
            m_dropped[static_cast<std::size_t>(why)] = {};
        }
    }
    if (WriteOwnRows()) {
        SetWait(Wait::None);
    }
}

bool TQvxLog::WriteOwnRows() {
    // The rows at the front that failed with a plain error, with no row after them gone in yet.
    std::size_t doubtful = 0;
    while (doubtful < m_pending.size()) {
        const auto row = m_pending.begin() + static_cast<std::ptrdiff_t>(doubtful);
        switch (Write(*row)) {
            case Outcome::Waits:
                return false;
            case Outcome::Doubtful:
                ++doubtful;
                break;
            case Outcome::Refused:
                m_refused.push_back(std::move(*row));
                m_pending.erase(row);
                break;
            case Outcome::Written:
                if (doubtful > 0) {
                    // They failed alone: their own content, set aside as a refused row is.
                    Tell(Fault::Row, m_refusedWhy);
                    m_refused.insert(m_refused.end(),
                                     std::make_move_iterator(m_pending.begin()),
                                     std::make_move_iterator(row));
                }
                m_pending.erase(m_pending.begin(), row + 1);
                doubtful = 0;
                break;
        }
    }
    if (doubtful > 0) {
        // Nothing after them went in: the database's state, as far as can be told.
        CannotWrite(m_refusedWhy);
        return false;
    }
    return true;
}

bool TQvxLog::WriteTaken(TakenFile& file) {
    const std::deque<LogRow>& rows = file.events.Rows();
    enum class State : char { Open, Inserted, Committed, NotWritten, Doubtful };
    std::vector<State> state;
    bool recorded = false;
    // Where the next transaction begins, and where it commits short of the file's end: at a row
    // whose refusal took the transaction before with it.
    std::size_t from = 0;
    std::optional<std::size_t> commitAt;
    std::vector<std::size_t> doubtful;
    bool wentIn = false;
    const auto notWritten = [&state] {
        std::vector<std::size_t> positions;
        for (std::size_t row = 0; row < state.size(); ++row) {
            if (state[row] != State::Committed && state[row] != State::Inserted) {
                positions.push_back(row);
            }
        }
        return positions;
    };
    // Commits the rows inserted with the record of those not written.
    const auto record = [&](const std::vector<std::size_t>& positions) {
        m_database->Exec(
            QStringLiteral("INSERT OR REPLACE INTO WRITTEN_EVENT_FILES (Digest, Unwritten) VALUES "
                           "(?, ?)"),
            {file.digest, PositionsText(positions)});
        m_database->Exec(QStringLiteral("COMMIT"));
        std::replace(state.begin(), state.end(), State::Inserted, State::Committed);
        recorded = true;
    };
    std::vector<std::size_t> unwritten;
    for (;;) {
        bool began = false;
        try {
            if (!m_database) {
                m_database = Open();
            }
            m_database->Exec(QStringLiteral("BEGIN IMMEDIATE"));
            began = true;
            m_database->Exec(kCreateWrittenFiles);
            if (state.empty() && !rows.empty()) {
                // Read under the write lock: what an earlier start committed, and no more.
                state.assign(rows.size(), State::Open);
                const QVariant text = m_database->Value(
                    QStringLiteral("SELECT Unwritten FROM WRITTEN_EVENT_FILES WHERE Digest = ?"),
                    {file.digest});
                const std::optional<std::vector<std::size_t>> named =
                    text.isNull() ? std::nullopt : Positions(text.toString(), rows.size());
                if (named) {
                    recorded = true;
                    state.assign(rows.size(), State::Committed);
                    for (const std::size_t row : *named) {
                        state[row] = State::Open;
                    }
                }
            }
            const std::size_t stop = commitAt.value_or(rows.size());
            bool lost = false;
            for (std::size_t row = from; row < stop && !lost; ++row) {
                if (state[row] != State::Open) {
                    continue;
                }
                switch (InsertKept(rows[row])) {
                    case KeptRow::Written:
                        state[row] = State::Inserted;
                        wentIn = true;
                        if (!doubtful.empty()) {
                            // They failed alone: their own content.
                            Tell(Fault::Row, m_refusedWhy);
                            for (const std::size_t alone : doubtful) {
                                state[alone] = State::NotWritten;
                            }
                            doubtful.clear();
                        }
                        break;
                    case KeptRow::Refused:
                        state[row] = State::NotWritten;
                        break;
                    case KeptRow::Doubtful:
                        state[row] = State::Doubtful;
                        doubtful.push_back(row);
                        break;
                    case KeptRow::RefusedWithTheTransaction:
                        // The rows before it went with it: committed once more, without it.
                        state[row] = State::NotWritten;
                        std::replace(state.begin(), state.end(), State::Inserted, State::Open);
                        commitAt = row;
                        lost = true;
                        break;
                }
            }
            if (lost) {
                continue;
            }
            if (stop < rows.size()) {
                record(notWritten());
                from = stop + 1;
                commitAt.reset();
                continue;
            }
            unwritten = notWritten();
            if (!doubtful.empty()) {
                // Nothing after them went in: their own content when other rows did, else the
                // database's state. They stay in the file for a later start either way, so
                // they hold back neither the file's other rows nor the run's.
                Tell(wentIn ? Fault::Row : Fault::CannotWrite, m_refusedWhy);
            }
            if (!recorded && !unwritten.empty() && unwritten.size() == rows.size()) {
                // None of its rows is in the log: the file stays as it is.
                RollBack(*m_database);
                return true;
            }
            record(unwritten);
            break;
        } catch (const SqlError& error) {
            if (began && m_database) {
                try {
                    RollBack(*m_database);
                } catch (const SqlError&) {
                    // Rolled back by the refusal itself; else by closing the connection.
                    m_database.reset();
                }
            }
            // Not the row's own: InsertKept told those apart.
            Refusal(error, false);
            return false;
        }
    }
    Finish(file, unwritten);
    return true;
}

void TQvxLog::Finish(TakenFile& file, const std::vector<std::size_t>& unwritten) {
    const QString name = QString::fromStdString(file.events.File().string());
    std::optional<std::string> notDone;
    if (unwritten.empty()) {
        notDone = file.events.Remove();
        if (notDone) {
            m_textLog(QStringLiteral("The events a run before kept in %1 are written to the event "
                                     "log, but the file cannot be removed (%2); the next start "
                                     "removes it without writing them again")
                          .arg(name, QString::fromStdString(*notDone)));
        }
    } else {
        std::deque<LogRow> left;
        for (const std::size_t row : unwritten) {
            left.push_back(file.events.Rows()[row]);
        }
        notDone = WriteUnwrittenEvents(file.events.File(), left);
        if (notDone) {
            m_textLog(QStringLiteral("%1 that a run before kept in %2 %3 not written to the event "
                                     "log; the file cannot be rewritten to hold only %4 (%5), and "
                                     "a later start writes only %4 from it")
                          .arg(Events(left.size()),
                               name,
                               left.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                               left.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                               QString::fromStdString(*notDone)));
        }
    }
    if (notDone) {
        return;
    }
    try {
        Forget(*m_database, file.digest);
    } catch (const SqlError&) {
        // A record left names rows no later file has.
    }
}

TQvxLog::KeptRow TQvxLog::InsertKept(const LogRow& row) {
    m_database->Exec(QStringLiteral("SAVEPOINT kept_row"));
    try {
        Insert(row);
    } catch (const SqlError& error) {
        const Fault fault = Classify(error, true);
        if (fault == Fault::Held || fault == Fault::CannotWrite) {
            throw;
        }
        m_refusedWhy = QString::fromStdString(error.Reason());
        try {
            m_database->Exec(QStringLiteral("ROLLBACK TO kept_row"));
        } catch (const SqlError&) {
            // The transaction went with the row.
            if (fault != Fault::Row) {
                throw error;
            }
            Tell(Fault::Row, m_refusedWhy);
            return KeptRow::RefusedWithTheTransaction;
        }
        m_database->Exec(QStringLiteral("RELEASE kept_row"));
        if (fault == Fault::Row) {
            Tell(Fault::Row, m_refusedWhy);
            return KeptRow::Refused;
        }
        return KeptRow::Doubtful;
    }
    m_database->Exec(QStringLiteral("RELEASE kept_row"));
    return KeptRow::Written;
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

TQvxLog::Fault TQvxLog::Classify(const SqlError& error, bool ofRow) {
    if (error.Busy()) {
        return Fault::Held;
    }
    if (ofRow && RefusesTheRow(error.Code())) {
        return Fault::Row;
    }
    return ofRow && error.Code() == kPlainError ? Fault::Doubtful : Fault::CannotWrite;
}

TQvxLog::Outcome TQvxLog::Refusal(const SqlError& error, bool ofRow) {
    const Fault fault = Classify(error, ofRow);
    if (fault == Fault::Held) {
        SetWait(Wait::Held);
        return Outcome::Waits;
    }
    m_refusedWhy = QString::fromStdString(error.Reason());
    switch (fault) {
        case Fault::Row:
            Tell(Fault::Row, m_refusedWhy);
            return Outcome::Refused;
        case Fault::Doubtful:
            return Outcome::Doubtful;
        default:
            CannotWrite(m_refusedWhy);
            return Outcome::Waits;
    }
}

void TQvxLog::CannotWrite(const QString& why) {
    Tell(Fault::CannotWrite, why);
    // The next write opens the log afresh.
    m_database.reset();
    SetWait(Wait::CannotWrite);
}

void TQvxLog::Tell(Fault fault, const QString& why) {
    bool& told = fault == Fault::Row ? m_toldRow : m_toldCannotWrite;
    if (told) {
        return;
    }
    told = true;
    m_textLog(fault == Fault::Row
                  ? QStringLiteral("The event log refuses an event (%1): it is kept for the next "
                                   "start, and the events after it go on")
                        .arg(why)
                  : QStringLiteral("The event log cannot write now (%1): events wait until it "
                                   "can, or are kept for the next start")
                        .arg(why));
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
    DroppedRows& dropped = m_dropped[static_cast<std::size_t>(why)];
    if (dropped.count++ == 0) {
        dropped.since = rows.front().timestamp;
        dropped.reason = m_refusedWhy;
    }
    rows.pop_front();
}

std::vector<TQvxLog::Dropped> TQvxLog::DroppedReasons() const {
    std::vector<Dropped> reasons;
    for (std::size_t why = 0; why < kDroppedReasons; ++why) {
        if (m_dropped[why].count > 0) {
            reasons.push_back(static_cast<Dropped>(why));
        }
    }
    std::stable_sort(reasons.begin(), reasons.end(), [this](Dropped a, Dropped b) {
        return m_dropped[static_cast<std::size_t>(a)].since <
               m_dropped[static_cast<std::size_t>(b)].since;
    });
    return reasons;
}

LogRow TQvxLog::DroppedRow(Dropped why) const {
    const DroppedRows& dropped = m_dropped[static_cast<std::size_t>(why)];
    const QString them = dropped.count == 1 ? QStringLiteral("it") : QStringLiteral("them");
    const QString reason =
        dropped.reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(OneLine(dropped.reason));
    QString because;
    switch (why) {
        case Dropped::Held:
            because = QStringLiteral("another program held the database");
            break;
        case Dropped::CannotWrite:
            because = QStringLiteral("the database could not write ") + them + reason;
            break;
        case Dropped::Refused:
            because = QStringLiteral("the database refused ") + them + reason;
            break;
        case Dropped::TooLarge:
            because = (dropped.count == 1 ? QStringLiteral("it did") : QStringLiteral("they did")) +
                      QStringLiteral(" not fit in the file kept for the next start");
            break;
    }
    const QString message =
        Events(dropped.count) +
        (dropped.count == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
        QStringLiteral(" not logged: ") + because;
    return {dropped.since, message.left(kMaxMessage), kEventsDropped, QVariant()};
}

void TQvxLog::KeepLeft() {
    std::deque<LogRow> left = m_refused;
    left.insert(left.end(), m_pending.begin(), m_pending.end());
    // Within what a start reads: the oldest go first, told in the text log, and a row says how
    // many.
    std::uint64_t bytes = 2;
    for (const LogRow& row : left) {
        bytes += UnwrittenEventBytes(row);
    }
    const auto notesBytes = [this] {
        std::uint64_t notes = 0;
        for (const Dropped why : DroppedReasons()) {
            notes += UnwrittenEventBytes(DroppedRow(why));
        }
        return notes;
    };
    std::deque<LogRow> unkept;
    while (!left.empty() && bytes + notesBytes() > kMaxUnwrittenEventsBytes) {
        bytes -= UnwrittenEventBytes(left.front());
        unkept.push_back(left.front());
        Drop(left, Dropped::TooLarge);
    }
    const std::vector<Dropped> reasons = DroppedReasons();
    for (auto why = reasons.rbegin(); why != reasons.rend(); ++why) {
        left.push_front(DroppedRow(*why));
    }
    if (!left.empty()) {
        TellLeft(left, reasons.size(), unkept, KeepUnwrittenEvents(m_folder, left));
    }
    for (const TakenFile& file : m_taken) {
        const std::size_t rows = file.events.Rows().size();
        m_textLog(QStringLiteral("%1 that a run before kept %2 not written to the event log; "
                                 "the next start writes %3 from %4")
                      .arg(Events(rows),
                           rows == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                           rows == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                           QString::fromStdString(file.events.File().string())));
    }
}

void TQvxLog::TellLeft(const std::deque<LogRow>& left,
                       std::size_t notes,
                       const std::deque<LogRow>& unkept,
                       const KeptEvents& kept) const {
    // The events themselves: the rows about dropped ones are the writer's own.
    const std::size_t events = left.size() - notes + (kept.error ? unkept.size() : 0);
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
    if (unkept.empty()) {
        return;
    }
    if (!kept.error) {
        m_textLog(QStringLiteral("%1 did not fit in %2 and %3 not kept:")
                      .arg(Events(unkept.size()),
                           file,
                           unkept.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
    }
    for (const LogRow& row : unkept) {
        m_textLog(RowLine(row));
    }
}

}  // namespace shell
