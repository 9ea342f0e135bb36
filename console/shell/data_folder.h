#pragma once

#include <QStringList>
#include <cstdint>
#include <filesystem>

#include "console/shell/prompter.h"

namespace shell {

class ConsoleRegistry;
class TQvxDirectories;

// Makes CurrentData/ and its working database ready, in one transaction on the working file: after
// an update, the refresh of the working tables from the shipped database, keeping the operator's
// own device rows and the event log's rows with every column they have and every value as it is,
// each column declared as their table declared it (or as near to that as SQLite adds a column to
// a table; a column declared ANY in a STRICT table goes into one that is not without a type,
// which keeps its values as they are; a shipped column the user declared to keep every value as
// given is declared so in the refreshed table too); then every table group whose trigger table is
// missing is copied from the shipped database, and the shipped database is listed as met. The
// registry's values are read first: a hive that cannot be read stops the start before anything is
// decided or written. An update is an installer's "FirstRun", or a shipped database that the
// working database has not met (it lists those it has): a hive that lost its values changes
// nothing, nor does a switch back to a release met before. A working database that has met a newer
// shipped database is left as it is (an older release would drop what the newer one made), and the
// start-up trace says so. A refresh merges the operator's devices of the previous installation
// (LastDataPath) only into a data folder that has no working database of its own yet. The decision
// is taken again under the write lock, so two consoles starting together refresh once. A failure
// anywhere changes nothing (a working database the start made itself goes again): after an update
// the box "Failed to update database" says which file, the database's reason, what to do, that the
// update is tried again and, where the file may hold the user's own rows, not to delete it; false
// after it (the program ends). Lines for the start-up trace, which begins once the data folder is
// ready, are added to `bootLog` when given. Throws StartupError ("Cannot create ", "Cannot find "
// and the full path, "Cannot prepare the working database" with the same words, or the registry's).
// GUI thread.
bool PrepareDataFolder(const TQvxDirectories& directories,
                       const ConsoleRegistry& registry,
                       Prompter& prompter,
                       QStringList* bootLog = nullptr);

// PRAGMA user_version of a database file; throws StartupError ("Cannot find ") without it.
std::uint32_t DatabaseStamp(const std::filesystem::path& file);

}  // namespace shell
