#include "console/shell/qvx_log.h"

#include <QDateTime>

namespace shell {

TQvxLog::TQvxLog(const TQvxDirectories& directories,
                 const std::function<void(const QString&)>& disabled) {
    try {
        auto database = std::make_unique<SqliteConnection>(
            QString::fromLatin1(kDatabaseName), directories.WorkingDatabase(), true);
        database->Exec(
            QStringLiteral("SELECT ID, Timestamp, Message, EventCode, SourceCode, "
                           "ExtraData FROM Log LIMIT 0"));
        m_database = std::move(database);
    } catch (const SqlError& error) {
        disabled(QStringLiteral("The event log is disabled: ") +
                 QString::fromStdString(error.what()));
    }
}

void TQvxLog::Add(int eventCode, const QString& message) {
    Append(eventCode, message, QVariant());
}

void TQvxLog::AddDetails(int eventCode, const QString& message, const QStringList& details) {
    Append(eventCode, message, details.join(QLatin1Char(';')));
}

void TQvxLog::Append(int eventCode, const QString& message, const QVariant& extraData) {
    if (!m_database) {
        return;
    }
    m_database->Exec(QStringLiteral("INSERT INTO Log (Timestamp, Message, EventCode, ExtraData) "
                                    "VALUES (?, ?, ?, ?)"),
                     {QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                      message.left(kMaxMessage),
                      eventCode,
                      extraData});
}

}  // namespace shell
