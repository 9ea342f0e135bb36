#pragma once

#include <QString>
#include <filesystem>
#include <memory>

#include "console/shell/resource_library.h"

namespace shell {

// The settings object's own handle of the resource file, loaded on first use, for the object
// library's windows; it sees the same resources as TDLLRes. GUI thread.
class TResourceFile {
  public:
    // The longest string LoadStr returns.
    static constexpr qsizetype kMaxString = 1023;

    explicit TResourceFile(std::filesystem::path fileName);

    // Loads the file on the first call; false when it cannot be loaded.
    bool Handle();

    // The string `ident` cut at 1023 characters; empty when the file has none or is not loaded.
    QString LoadStr(int ident);

  private:
    std::filesystem::path m_fileName;
    std::unique_ptr<ResourceLibrary> m_library;
};

}  // namespace shell
