#include "console/shell/sqlite_connection.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSqlError>
#include <QSqlQuery>

namespace shell {

namespace {

constexpr int kBusyTimeoutMs = 5'000;

QSqlQuery Run(QSqlDatabase& db, const QString& statement, const QVariantList& values) {
    QSqlQuery query(db);
    if (!query.prepare(statement)) {
        throw SqlError(query.lastError().text().toStdString());
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw SqlError(query.lastError().text().toStdString());
    }
    return query;
}

}  // namespace

SqliteConnection::SqliteConnection(const QString& name,
                                   const std::filesystem::path& file,
                                   bool writeAhead)
    : m_name(name), m_db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name)) {
    CreateOwnerOnly(file);
    m_db.setDatabaseName(QString::fromStdString(file.string()));
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!m_db.open()) {
        const std::string error = m_db.lastError().text().toStdString();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw SqlError(error);
    }
    if (writeAhead) {
        Exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
}

SqliteConnection::~SqliteConnection() {
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void SqliteConnection::Exec(const QString& statement, const QVariantList& values) {
    Run(m_db, statement, values);
}

QVariant SqliteConnection::Value(const QString& statement, const QVariantList& values) {
    QSqlQuery query = Run(m_db, statement, values);
    return query.next() ? query.value(0) : QVariant();
}

bool SqliteConnection::HasTable(const QString& schema, const QString& table) {
    return Value(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND "
                                "name = ?")
                     .arg(QuotedName(schema)),
                 {table})
               .toInt() > 0;
}

void CreateOwnerOnly(const std::filesystem::path& file) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
    }
}

QString QuotedName(QString name) {
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

}  // namespace shell
