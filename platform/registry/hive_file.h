#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/registry/key_store.h"

namespace platform::registry {

// The largest hive file read. The suite's hives hold some hundreds of keys, tens of kilobytes;
// 4 MiB leaves a hundred times that room and is still read and parsed in a fraction of a second
// (bench/registry_bench), where a file of the size of any document would hold a caller for a
// minute and take gigabytes.
inline constexpr std::uint64_t kMaxHiveBytes = 4ull << 20;

// The read of a hive file's bytes (file::ReadWholeFileAt): a test may put a reader that fails
// in its place, to meet errors of the system that it cannot make (ESTALE, EIO and the like).
using HiveReader = std::error_code (*)(int folder,
                                       const char* name,
                                       std::vector<std::uint8_t>& bytes,
                                       std::uint64_t maxBytes);

// Puts `reader` in place of the read (nullptr: the real one again); answers the one before.
HiveReader ReplaceHiveReaderForTests(HiveReader reader);

// The file of one hive, read whole for every call and rewritten whole for every change. A
// change runs under an exclusive flock on "<file>.lock" beside the hive and starts from the
// hive as it is on disk then, so changes of several processes (or threads) never overwrite one
// another; the new text goes to a temporary file that is synced and renamed over the hive, so
// readers, which take no lock, see the old or the new hive and nothing between.
//
// Each call finds the registry folder once, holds it open and does the lock, the read, the
// setting aside and the write in that very folder, whatever its path names meanwhile. A ".."
// in the folder's path goes up from where the names before it lead, as the system goes. The
// folder, the hive and the lock file follow a symbolic link only as the platform's atomic write
// does: a link of another user in a shared sticky folder is neither read, written nor moved, and
// the call fails with Io naming the link. So does a call whose folder cannot be had through a
// link on its path (one to a file, into a folder the user may not search, round a loop).
//
// A file whose content cannot be a hive (one that does not parse, one above kMaxHiveBytes, a
// FIFO, a device, a socket, a folder, a loop of symbolic links) is renamed
// "<file>.damaged-<UTC time>" and the call that met it goes on with an empty hive, as on a new
// one, and succeeds; the damage is told through the registry's teller (damage_teller.h), once.
// A damaged file that cannot be moved aside is read as an empty hive and never written over (a
// change fails with Io); so is one in a folder where the user may not make the lock file (one
// the user may read but not write, a read-only mount), which a read leaves where it is. A change
// that cannot lock a damaged hive fails naming the damage and the lock it could not make, and so
// does a read where the lock is refused for another reason (a folder at its name, say). A read
// that fails for a reason of the system (no permission, a stale or timed-out network file, an
// open the file system refuses, no lock, an I/O error, no descriptors or memory left) is no
// damage: the call fails with Io naming the file and the reason, and nothing is moved or
// written. A change that would make the hive larger than kMaxHiveBytes is refused (Io) and the
// hive left as it was. A missing file or folder is an empty hive. A thread that holds the lock
// and asks for it again gets an Io error instead of waiting for itself.
class HiveFile final : public KeyStore {
  public:
    HiveFile(const std::filesystem::path& folder, Hive hive);

    Hive GetHive() const override { return m_hive; }

    // Runs `read` on the hive as it is now.
    Status Read(const std::function<Status(KeyNode&)>& read) const override;

    // Runs `edit` on the hive under the lock; when it succeeds and changed the hive, writes it.
    // Creates the registry folder when missing, with the folders above it, as "mkdir -p" does:
    // never through a symbolic link that leads nowhere, which fails the change naming the link.
    Status Write(const std::function<Status(KeyNode&)>& edit) const override;

    // How often this process has set this hive's file aside.
    std::uint64_t SetAsideCount() const override;

  private:
    struct Snapshot {
        KeyNode root;
        std::string text;
        // Why the damaged file there could not be moved aside; then nothing may be written.
        std::string unmoved;
    };

    struct Place;

    Status HoldFolder(bool create, Place& place) const;
    Result<Snapshot> Load(const Place& place) const;
    Result<Snapshot> LoadLocked(const Place& place) const;
    Result<Snapshot> SetAside(const Place& place, const std::string& reason) const;
    Status Replace(const Place& place, const std::string& text) const;
    std::string LockName() const;
    std::string DamageText(const std::string& reason) const;
    // The damage of a file that stays where it is, as `why` it could not be moved aside.
    std::string UnmovedText(const std::string& reason, const std::string& why) const;
    // The failure of a call that could not lock the hive for `error`: where the hive is damaged
    // (`damage`, the reason its load gave), that it stays where it is and why, noted as lasting
    // damage; else the lock's own error.
    Status LockFailed(const std::optional<std::string>& damage,
                      const std::error_code& error,
                      const std::filesystem::path& refusedLink) const;
    // "<what> <file>: <reason>", naming the link through which it failed where that is the
    // reason: one refused, one that leads nowhere or to no folder.
    static std::string FailureText(std::string_view what,
                                   const std::filesystem::path& file,
                                   const std::error_code& error,
                                   const std::filesystem::path& refusedLink);
    Status IoError(std::string_view what,
                   const std::filesystem::path& file,
                   const std::error_code& error,
                   const std::filesystem::path& refusedLink = {}) const;

    std::filesystem::path m_folder;
    std::filesystem::path m_path;
    Hive m_hive;
};

}  // namespace platform::registry
