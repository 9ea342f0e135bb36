/*
 * Prepares the folder and database that the settings live in and reads single settings from them.
 * The constructor checks everything up front and turns each failure it catches into a
 * StartupError, so an object that exists has an open database with the expected columns.
 */
#include "console/shell/system_settings.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "console/shell/startup_error.h"

namespace shell {

TSystemSettings::TSystemSettings(const TQvxDirectories& directories)
    : m_directories(directories), m_resourceFile(directories.ResourceFile()) {
    try {
        m_directories.PrivateDir();
    } catch (const std::filesystem::filesystem_error& error) {
        throw StartupError("Cannot create " +
                           (directories.DataDir() / "CurrentData/Private/").string());
    }
    try {
        m_database = std::make_unique<SqliteConnection>(
            QString::fromLatin1(kDatabaseName), m_directories.WorkingDatabase(), true);
    } catch (const SqlError& error) {
        throw StartupError(std::string("Cannot open the working database: ") + error.what());
    }
    // Qt returns an empty record for a table it does not find, so no separate query for its
    // existence is needed.
    const QSqlRecord settings = m_database->Database().record(QStringLiteral("SYSTEM_SETTINGS"));
    if (settings.isEmpty()) {
        throw StartupError("Table SYSTEM_SETTINGS not found");
    }
    for (const char* column : kValueColumns) {
        if (settings.indexOf(QLatin1String(column)) < 0) {
            throw StartupError(std::string("SYSTEM_SETTINGS: Field '") + column + "' not found");
        }
    }
}

QString TSystemSettings::ReadString(const QString& name) {
    QSqlQuery query(Database());
    query.prepare(QStringLiteral("SELECT AsString FROM SYSTEM_SETTINGS WHERE Name = ?"));
    query.addBindValue(name);
    // A failed statement and a missing row give the same empty string, so a caller cannot tell
    // them apart.
    if (!query.exec() || !query.next()) {
        return {};
    }
    return query.value(0).toString();
}

}  // namespace shell
