#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/shell/qvx_directories.h"
#include "platform/registry/registry.h"

namespace shell {

// The console's values under HKEY_CURRENT_USER\Software\Tessaryn\Dovrance Console that start-up
// reads and writes: "FirstRun" (0 or 1: the next start is the first after an update),
// "LastDataPath" (the working-data folder of the installation that ran last, with a trailing
// '/') and "ShippedDatabase" (the stamp of the shipped database last seen). A hive file that
// cannot be read (no permission, a stale network file, an I/O error) is never taken for a
// missing value: the call throws StartupError, saying which file and why, that it was left as
// it was, what to do (for a file or folder this user may not read, whose it must be and its
// mode) and that the console ends; so does a value that cannot be written. A hive found damaged
// is set aside and told by the registry itself, and the call goes on with the hive that starts
// empty. Each call opens the key anew: a hive found damaged while the console runs starts
// without it.
class ConsoleRegistry {
  public:
    explicit ConsoleRegistry(platform::registry::Registry registry = {});

    // "ShippedDatabase"; none without the key or the value. Only a data folder that keeps no
    // list of the shipped databases it has met goes by it: a hive that lost its values must not
    // make a release look new.
    std::optional<std::uint32_t> ShippedDatabase() const;

    // Records `stamp` as "ShippedDatabase" when it differs, once the data folder is ready; a key
    // without "FirstRun" (a new hive, or one that lost its values) gets it as ClearFirstRun
    // writes it.
    void NoteShippedDatabase(std::uint32_t stamp, const TQvxDirectories& directories) const;

    // "FirstRun"; false without the key. With the key but without the value, writes
    // "FirstRun" 0 and "LastDataPath" first.
    bool ReadFirstRun(const TQvxDirectories& directories) const;

    // Writes "FirstRun" 0 and "LastDataPath" (this installation's CurrentData/).
    void ClearFirstRun(const TQvxDirectories& directories) const;

    // "LastDataPath"; empty without it.
    std::string ReadLastDataPath() const;

    // The console's key, made when missing; the registry's failure otherwise.
    platform::registry::Result<platform::registry::Key> MakeKey() const;

    // MakeKey's key; its failure throws StartupError.
    platform::registry::Key Key() const;

    // The console's key; NotFound when missing.
    platform::registry::Result<platform::registry::Key> OpenKey() const;

  private:
    // The console's key; none when missing.
    std::optional<platform::registry::Key> ExistingKey() const;
    // Throws StartupError when a write failed.
    void Require(const platform::registry::Status& status) const;

    platform::registry::Registry m_registry;
};

}  // namespace shell
