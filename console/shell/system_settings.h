#pragma once

#include <QSqlDatabase>

#include "console/shell/qvx_directories.h"
#include "console/shell/resource_file.h"
#include "console/shell/sqlite_connection.h"
#include "console/shell/user_interface.h"

namespace shell {

// The settings object: the user-interface set, the folders, the settings' own handle of the
// resource file, and the working database through which every window opens its tables, as
// the connection "qvxDefault". One per run, made by the context on first use. GUI thread.
class TSystemSettings {
  public:
    static constexpr const char* kDatabaseName = "qvxDefault";
    // The value columns SYSTEM_SETTINGS must have.
    static constexpr std::array<const char*, 6> kValueColumns{
        "AsBoolean", "AsString", "AsFloat", "AsMemo", "AsDateTime", "AsInteger"};

    // Makes CurrentData/Private/, opens the working database and checks its settings table.
    // Throws StartupError naming a missing table or column, or why the database cannot open.
    explicit TSystemSettings(const TQvxDirectories& directories);

    TResourceFile& ResourceFile() { return m_resourceFile; }

    const TUserInterface& UserInterface() const { return m_userInterface; }

    const TQvxDirectories& Directories() const { return m_directories; }

    QSqlDatabase& Database() { return m_database->Database(); }

    // The AsString value of the setting `name`; empty when there is none.
    QString ReadString(const QString& name);

  private:
    TQvxDirectories m_directories;
    TUserInterface m_userInterface;
    TResourceFile m_resourceFile;
    std::unique_ptr<SqliteConnection> m_database;
};

}  // namespace shell
