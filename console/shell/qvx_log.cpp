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

void SetBusyTimeout(SqliteConnection& database, int ms) {
    database.Exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms));
}

}  // namespace

TQvxLog::TQvxLog(const TQvxDirectories& directories,
                 TimerSource& timers,
                 const std::function<void(const QString&)>& disabled)
    : m_file(directories.WorkingDatabase()),
      m_retry(timers.CreateTimer([this] { WritePending(); }, false)) {
    try {
        m_database = Open();
    } catch (const SqlError& error) {
        // Held by another program for now: the first write opens it.
        if (error.Busy()) {
            return;
        }
        m_disabled = true;
        disabled(QStringLiteral("The event log is disabled: ") +
                 QString::fromStdString(error.what()));
    }
}

TQvxLog::~TQvxLog() {
    try {
        SetHeld(false);
        WritePending();
    } catch (...) {
        // The program is ending: what cannot be written now is lost.
    }
    m_retry->Stop();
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
        m_pending.pop_front();
    }
    WritePending();
}

void TQvxLog::WritePending() {
    try {
        if (m_dropped > 0) {
            // In the place of the rows it stands for, which were older than every kept one.
            const Row dropped{m_droppedSince, DroppedText(m_dropped), kEventsDropped, QVariant()};
            if (!Write(dropped)) {
                return;
            }
            m_dropped = 0;
        }
        while (!m_pending.empty()) {
            if (!Write(m_pending.front())) {
                return;
            }
            m_pending.pop_front();
        }
        SetHeld(false);
    } catch (const SqlError&) {
        // Not written, and the connection with it (see Write).
    }
}

bool TQvxLog::Write(const Row& row) {
    try {
        if (!m_database) {
            m_database = Open();
        }
        m_database->Exec(
            QStringLiteral("INSERT INTO Log (Timestamp, Message, EventCode, ExtraData) "
                           "VALUES (?, ?, ?, ?)"),
            {row.timestamp, row.message, row.eventCode, row.extraData});
        return true;
    } catch (const SqlError& error) {
        if (error.Busy()) {
            SetHeld(true);
            return false;
        }
        // Refused: the row is skipped, and the next write opens the log afresh.
        m_database.reset();
        return true;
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
