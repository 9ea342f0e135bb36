#include "console/shell/qvx_log.h"

#include <QDateTime>

namespace shell {

TQvxLog::TQvxLog(const TQvxDirectories& directories,
                 const std::function<void(const QString&)>& disabled)
    : m_file(directories.WorkingDatabase()) {
    try {
        m_database = Open();
    } catch (const SqlError& error) {
        m_disabled = true;
        disabled(QStringLiteral("The event log is disabled: ") +
                 QString::fromStdString(error.what()));
    }
}

std::unique_ptr<SqliteConnection> TQvxLog::Open() const {
    auto database = std::make_unique<SqliteConnection>(QString::fromLatin1(kDatabaseName), m_file, true);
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
    try {
        if (!m_database) {
            m_database = Open();
        }
        m_database->Exec(
            QStringLiteral("INSERT INTO Log (Timestamp, Message, EventCode, ExtraData) "
                           "VALUES (?, ?, ?, ?)"),
            {QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
             message.left(kMaxMessage),
             eventCode,
             extraData});
    } catch (const SqlError&) {
        m_database.reset();
    }
}

}  // namespace shell
