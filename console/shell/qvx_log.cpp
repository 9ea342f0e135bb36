#include "console/shell/qvx_log.h"

#include <QDateTime>

namespace shell {

TQvxLog::TQvxLog(const TQvxDirectories& directories,
                 const std::function<void(const QString&)>& disabled)
    : m_file(directories.WorkingDatabase()) {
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
        WritePending();
    } catch (...) {
        // The program is ending: what cannot be written now is lost.
    }
}

std::unique_ptr<SqliteConnection> TQvxLog::Open() const {
    auto database = std::make_unique<SqliteConnection>(
        QString::fromLatin1(kDatabaseName), m_file, true, kBusyTimeoutMs);
    database->Exec(
        QStringLiteral("SELECT ID, Timestamp, Message, EventCode, SourceCode, "
                       "ExtraData FROM Log LIMIT 0"));
    return database;
}

void TQvxLog::Add(int eventCode, const QString& message) {
    Append(eventCode, message, QVariant());
}

void TQvxLog::AddDetails(int eventCode, const QString& message, const QStringList& details) {
    Append(eventCode, message, details.join(QLatin1Char(';')));
}

void TQvxLog::Append(int eventCode, const QString& message, const QVariant& extraData) {
    if (m_disabled) {
        return;
    }
    m_pending.push_back({QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                         message.left(kMaxMessage),
                         eventCode,
                         extraData});
    if (m_pending.size() > kMaxPending) {
        m_pending.pop_front();
    }
    WritePending();
}

void TQvxLog::WritePending() {
    while (!m_pending.empty()) {
        const Row& row = m_pending.front();
        try {
            if (!m_database) {
                m_database = Open();
            }
            m_database->Exec(
                QStringLiteral("INSERT INTO Log (Timestamp, Message, EventCode, ExtraData) "
                               "VALUES (?, ?, ?, ?)"),
                {row.timestamp, row.message, row.eventCode, row.extraData});
        } catch (const SqlError& error) {
            if (error.Busy()) {
                return;
            }
            m_database.reset();
        }
        m_pending.pop_front();
    }
}

}  // namespace shell
