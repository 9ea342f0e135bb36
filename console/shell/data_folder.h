#pragma once

#include <cstdint>
#include <filesystem>

#include "console/shell/prompter.h"

namespace shell {

class ConsoleRegistry;
class TQvxDirectories;

// Makes CurrentData/ and its working database ready, in this order: the folder; after an
// update ("FirstRun"), the refresh of the working tables from the shipped database, keeping
// the operator's own device rows; then every table group whose trigger table is missing is
// copied from the shipped database. False after the box "Failed to update database" (the
// refresh changed nothing and "FirstRun" stays set): the program ends. Throws StartupError
// ("Cannot create " or "Cannot find " and the full path). GUI thread.
bool PrepareDataFolder(const TQvxDirectories& directories,
                       const ConsoleRegistry& registry,
                       Prompter& prompter);

// The refresh after an update, in one transaction on the working file with the shipped and
// the previous installation's files attached: the groups other than the device rows are
// dropped; the device rows become the shipped ones, merged with the operator's own rows of the
// previous installation when its file (LastDataPath, a full path) has them. False when it failed and
// changed nothing; throws StartupError when the shipped file lacks the device table.
bool RefreshWorkingTables(const TQvxDirectories& directories, const ConsoleRegistry& registry);

// Copies every table group whose trigger table the working file lacks (all, for a new file).
// Throws StartupError.
void CopyMissingGroups(const TQvxDirectories& directories);

// PRAGMA user_version of a database file; throws StartupError ("Cannot find ") without it.
std::uint32_t DatabaseStamp(const std::filesystem::path& file);

}  // namespace shell
