#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/registry/key_store.h"

namespace platform::registry {

// The largest hive file read. The suite's hives hold some hundreds of keys, tens of kilobytes;
// 4 MiB leaves a hundred times that room and is still read and parsed in a fraction of a second
// (bench/registry_bench), where a file of the size of any document would hold a caller for a
// minute and take gigabytes.
inline constexpr std::uint64_t kMaxHiveBytes = 4ull << 20;

// The file of one hive, read whole for every call and rewritten whole for every change. A
// change runs under an exclusive flock on "<file>.lock" beside the hive and starts from the
// hive as it is on disk then, so changes of several processes (or threads) never overwrite one
// another; the new text goes to a temporary file that is synced and renamed over the hive, so
// readers, which take no lock, see the old or the new hive and nothing between. A file that
// cannot be a hive (one that does not parse, one above kMaxHiveBytes, a FIFO, a device, a
// socket, a folder, a loop of symbolic links or a file that cannot be read for any reason but
// a passing one: a lack of descriptors or memory, an I/O error) is renamed
// "<file>.damaged-<UTC time>" and reported as Damaged with both names, by the one call that met
// it; the hive then starts empty. A change that would make the hive larger than kMaxHiveBytes
// is refused (Io) and the hive left as it was. A missing file or folder is an empty hive. A
// thread that holds the lock and asks for it again gets an Io error instead of waiting for
// itself. The lock file and the hive follow a symbolic link only as the platform's atomic
// write does: one of another user in a shared sticky folder is not followed (Io).
class HiveFile final : public KeyStore {
  public:
    HiveFile(const std::filesystem::path& folder, Hive hive);

    Hive GetHive() const override { return m_hive; }

    // Runs `read` on the hive as it is now.
    Status Read(const std::function<Status(KeyNode&)>& read) const override;

    // Runs `edit` on the hive under the lock; when it succeeds and changed the hive, writes it.
    // Creates the registry folder when missing.
    Status Write(const std::function<Status(KeyNode&)>& edit) const override;

  private:
    struct Snapshot {
        KeyNode root;
        std::string text;
    };

    Result<Snapshot> LoadLocked() const;
    Status Damaged(const std::string& reason) const;
    Status Replace(const std::string& text) const;
    std::filesystem::path LockPath() const;
    Status IoError(std::string_view what,
                   const std::filesystem::path& file,
                   const std::string& reason) const;

    std::filesystem::path m_folder;
    std::filesystem::path m_path;
    Hive m_hive;
};

}  // namespace platform::registry
