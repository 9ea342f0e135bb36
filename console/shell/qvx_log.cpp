#include "console/shell/qvx_log.h"

#include <QDateTime>

namespace shell {

namespace {

QString LocalTimestamp(const QDateTime& at) {
    return (at.isValid() ? at.toLocalTime() : QDateTime::currentDateTime())
        .toString(Qt::ISODateWithMs);
}

QString DroppedText(std::size_t rows) {
    return rows == 1
               ? QStringLiteral("1 event was not logged: another program held the database")
               : QStringLiteral("%1 events were not logged: another program held the database")
                     .arg(rows);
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

}  // namespace

TQvxLog::TQvxLog(const TQvxDirectories& directories,
                 TimerSource& timers,
                 std::function<void(const QString&)> textLog)
    : m_file(directories.WorkingDatabase()),
      m_unwrittenFile(directories.UnwrittenEventsFile()),
      m_textLog(std::move(textLog)),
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
    std::deque<LogRow> refused;
    try {
        SetHeld(false);
    } catch (const SqlError&) {
        // The last try opens the log afresh.
        m_database.reset();
    }
    WritePending(&refused);
    m_retry->Stop();
    try {
        KeepLeft(refused);
    } catch (...) {
        // The program is ending, and the text log cannot take it either.
    }
}

void TQvxLog::TakeUnwritten() {
    UnwrittenEvents unwritten = ReadUnwrittenEvents(m_unwrittenFile);
    if (!unwritten.error.empty()) {
        m_textLog(QStringLiteral("The events a run before could not write to the event log cannot "
                                 "be read from %1 (%2); the file is left as it is")
                      .arg(QString::fromStdString(m_unwrittenFile.string()),
                           QString::fromStdString(unwritten.error)));
        return;
    }
    m_carried = unwritten.rows.size();
    m_pending = std::move(unwritten.rows);
    WritePending();
}

void TQvxLog::PopPending() {
    m_pending.pop_front();
    if (m_carried > 0 && --m_carried == 0) {
        std::error_code ignored;
        std::filesystem::remove(m_unwrittenFile, ignored);
    }
}

LogRow TQvxLog::DroppedRow() const {
    return {m_droppedSince, DroppedText(m_dropped), kEventsDropped, QVariant()};
}

std::unique_ptr<SqliteConnection> TQvxLog::Open() const {
    auto database = std::make_unique<SqliteConnection>(
        QString::fromLatin1(kDatabaseName), m_file, true, m_held ? 0 : kBusyTimeoutMs);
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
    if (m_pending.size() > kMaxPending) {
        if (m_dropped++ == 0) {
            m_droppedSince = m_pending.front().timestamp;
        }
        PopPending();
    }
    WritePending();
}

void TQvxLog::WritePending(std::deque<LogRow>* refused) {
    try {
        if (m_dropped > 0) {
            // In the place of the rows it stands for, which were older than every kept one.
            const Outcome outcome = Write(DroppedRow());
            if (outcome == Outcome::Held) {
                return;
            }
            if (outcome == Outcome::Written || refused == nullptr) {
                m_dropped = 0;
            }
        }
        while (!m_pending.empty()) {
            const Outcome outcome = Write(m_pending.front());
            if (outcome == Outcome::Held) {
                return;
            }
            if (outcome == Outcome::Refused && refused != nullptr) {
                refused->push_back(std::move(m_pending.front()));
            }
            PopPending();
        }
        SetHeld(false);
    } catch (const SqlError&) {
        // Not written, and the connection with it (see Write).
    }
}

TQvxLog::Outcome TQvxLog::Write(const LogRow& row) {
    try {
        if (!m_database) {
            m_database = Open();
        }
        m_database->Exec(
            QStringLiteral("INSERT INTO Log (Timestamp, Message, EventCode, ExtraData) "
                           "VALUES (?, ?, ?, ?)"),
            {row.timestamp, row.message, row.eventCode, row.extraData});
        return Outcome::Written;
    } catch (const SqlError& error) {
        if (error.Busy()) {
            SetHeld(true);
            return Outcome::Held;
        }
        // Refused: the next write opens the log afresh.
        m_database.reset();
        return Outcome::Refused;
    }
}

void TQvxLog::KeepLeft(const std::deque<LogRow>& refused) const {
    std::deque<LogRow> left;
    if (m_dropped > 0) {
        left.push_back(DroppedRow());
    }
    left.insert(left.end(), refused.begin(), refused.end());
    left.insert(left.end(), m_pending.begin(), m_pending.end());
    if (!left.empty()) {
        TellLeft(left, Keep(left));
    }
}

std::optional<std::string> TQvxLog::Keep(std::deque<LogRow> rows) const {
    // The file holds this run's rows while any it took is left; otherwise the rows another run
    // kept there meanwhile come first, and a file that cannot be read is not written over.
    if (m_carried == 0) {
        const UnwrittenEvents earlier = ReadUnwrittenEvents(m_unwrittenFile);
        if (!earlier.error.empty()) {
            return "it cannot be read: " + earlier.error;
        }
        rows.insert(rows.begin(), earlier.rows.begin(), earlier.rows.end());
    }
    return WriteUnwrittenEvents(m_unwrittenFile, rows);
}

void TQvxLog::TellLeft(const std::deque<LogRow>& left,
                       const std::optional<std::string>& notKept) const {
    // The row about dropped ones stands for as many events.
    const std::size_t events = left.size() + (m_dropped > 0 ? m_dropped - 1 : 0);
    const QString file = QString::fromStdString(m_unwrittenFile.string());
    QString lead = events == 1 ? QStringLiteral(
                                     "1 event was not written to the event log as the "
                                     "console ended")
                               : QStringLiteral(
                                     "%1 events were not written to the event log as "
                                     "the console ended")
                                     .arg(events);
    lead += notKept ? QStringLiteral(", nor kept in %1 for the next start (%2):")
                          .arg(file, QString::fromStdString(*notKept))
                    : QStringLiteral("; the next start writes %1 from %2:")
                          .arg(events == 1 ? QStringLiteral("it") : QStringLiteral("them"), file);
    m_textLog(lead);
    for (const LogRow& row : left) {
        QString line = QStringLiteral("%1  %2  %3")
                           .arg(row.timestamp)
                           .arg(row.eventCode)
                           .arg(OneLine(row.message));
        if (!row.extraData.isNull()) {
            line += QStringLiteral("  (") + OneLine(row.extraData.toString()) + QLatin1Char(')');
        }
        m_textLog(line);
    }
}

void TQvxLog::SetHeld(bool held) {
    if (held == m_held) {
        return;
    }
    m_held = held;
    if (held) {
        m_retry->Start(kRetryMs);
    } else {
        m_retry->Stop();
    }
    if (m_database) {
        SetBusyTimeout(*m_database, held ? 0 : kBusyTimeoutMs);
    }
}

}  // namespace shell
