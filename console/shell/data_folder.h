#pragma once

#include <cstdint>
#include <filesystem>

#include "console/shell/prompter.h"

namespace shell {

class ConsoleRegistry;
class TQvxDirectories;

// Makes CurrentData/ and its working database ready, in this order: the folder; after an
// update, the refresh of the working tables from the shipped database, keeping the operator's
// own device rows and the event log's rows; then every table group whose trigger table is
// missing is copied from the shipped database. An update is an installer's "FirstRun", or a
// shipped database that the working database has not met (it lists those it has): a hive that
// lost its values changes nothing, nor does a switch back to a release met before. False after
// the box "Failed to update database" (the refresh changed nothing and will be tried again):
// the program ends. Throws StartupError ("Cannot create ", "Cannot find " and the full path,
// or "Cannot prepare the working database: " and why). GUI thread.
bool PrepareDataFolder(const TQvxDirectories& directories,
                       const ConsoleRegistry& registry,
                       Prompter& prompter);

// The refresh after an update, in one transaction on the working file with the shipped and
// the previous installation's files attached: the groups other than the device rows are
// dropped; the device rows become the shipped ones, merged with the operator's own rows of the
// working file and then of the previous installation's file (LastDataPath, a full path) when it
// is another; the event log becomes the shipped one with the working file's rows carried over;
// the shipped database is listed as met. False when it failed and changed nothing; throws
// StartupError when the shipped file lacks the device or the event log's table.
bool RefreshWorkingTables(const TQvxDirectories& directories, const ConsoleRegistry& registry);

// Copies every table group whose trigger table the working file lacks (all, for a new file),
// and lists the shipped database as met. Throws StartupError.
void CopyMissingGroups(const TQvxDirectories& directories);

// PRAGMA user_version of a database file; throws StartupError ("Cannot find ") without it.
std::uint32_t DatabaseStamp(const std::filesystem::path& file);

}  // namespace shell
