#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "manager/outcome.h"
#include "manager/program_runner.h"
#include "platform/log/logger.h"

namespace manager {

// The desktop's side of a document type: a shared-mime-info package that gives the extension a
// MIME type, and a desktop entry that opens files of that type with the program. Both lie under
// `dataHome` ($XDG_DATA_HOME) and are named after the document's class name.
class DesktopAssociation {
  public:
    explicit DesktopAssociation(std::filesystem::path dataHome);

    // "application/x-" and the class name in lower case with '-' for what is no letter or digit.
    static std::string MimeType(std::string_view className);

    std::filesystem::path MimePackageFile(std::string_view className) const;
    std::filesystem::path DesktopEntryFile(std::string_view className) const;

    // Writes both files (and their folders), replacing earlier ones. A program path that
    // holds a control character cannot be written into a desktop entry: it is refused.
    Outcome Write(std::string_view extension,
                  std::string_view className,
                  std::string_view description,
                  const std::filesystem::path& program) const;

    // Removes both files; files already gone are no failure.
    Outcome Remove(std::string_view className) const;

    // Rebuilds the desktop's caches of MIME types and desktop entries under `dataHome` with the
    // XDG tools, each only when installed. Failures go to `logger` only.
    void Refresh(ProgramRunner& runner, const platform::log::Logger& logger) const;

  private:
    std::filesystem::path m_dataHome;
};

}  // namespace manager
