#pragma once

#include <filesystem>

#include "manager/release_table.h"
#include "platform/registry/registry.h"

namespace manager {

// Where the releases lie: each in the folder named after its ID under one root folder. Every
// call reads the registry and the file system afresh.
class ReleaseFolders {
  public:
    // `registry` holds the root folder; `managerProgram` is the manager's own program file,
    // whose installation prefix (the folder above its bin/) is the root when the registry
    // names none.
    explicit ReleaseFolders(platform::registry::Registry registry = {},
                            std::filesystem::path managerProgram = DefaultManagerProgram());

    static std::filesystem::path DefaultManagerProgram();

    // "RootDir" under HKEY_CURRENT_USER\Software\Tessaryn\Dovrance Console (the key is created
    // when missing, nothing is written into it), as stored; without the value, the manager's
    // installation prefix; empty when the key cannot be opened.
    std::filesystem::path GetRootDir() const;

    // The root joined with the release's ID as a folder, whether or not the root ends in '/';
    // empty for a number that is no release or when there is no root.
    std::filesystem::path ReleaseFolder(ReleaseNumber number) const;

    // ReleaseFolder joined with the file the field names; empty when the folder is.
    std::filesystem::path ReleaseFilePath(ReleaseNumber number, ReleaseFile file) const;

    // A release is installed exactly when its console's file exists.
    bool IsInstalled(ReleaseNumber number) const;

  private:
    platform::registry::Registry m_registry;
    std::filesystem::path m_managerProgram;
};

}  // namespace manager
