#pragma once

#include <filesystem>

#include "platform/registry/key_store.h"

namespace platform::registry {

// The file of one hive, read whole for every call and rewritten whole for every change. A
// change runs under an exclusive flock on "<file>.lock" beside the hive and starts from the
// hive as it is on disk then, so changes of several processes (or threads) never overwrite one
// another; the new text goes to a temporary file that is synced and renamed over the hive, so
// readers, which take no lock, see the old or the new hive and nothing between. A file that
// does not parse is renamed "<file>.damaged-<UTC time>" and reported as Damaged with both
// names; the hive then starts empty. A missing file or folder is an empty hive. A thread that
// holds the lock and asks for it again gets an Io error instead of waiting for itself.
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
    Status IoError(std::string_view what, int error) const;

    std::filesystem::path m_folder;
    std::filesystem::path m_path;
    Hive m_hive;
};

}  // namespace platform::registry
