#pragma once

#include <filesystem>

namespace shell {

// The console's folders. Writable ones lie in the data folder and are made when first asked
// for (a std::filesystem::filesystem_error when that fails); shipped, read-only ones lie in
// the share folder. Cheap to copy.
class TQvxDirectories {
  public:
    // The program's own folders (platform::paths::DataDir and ShareDir).
    TQvxDirectories();
    TQvxDirectories(std::filesystem::path dataDir, std::filesystem::path shareDir);

    const std::filesystem::path& DataDir() const { return m_dataDir; }

    const std::filesystem::path& ShareDir() const { return m_shareDir; }

    // Writable.
    std::filesystem::path CurrentDataDir() const;
    std::filesystem::path PrivateDir() const;
    std::filesystem::path DocumentsDir() const;
    std::filesystem::path ObjectsDir() const;
    std::filesystem::path ExportDir() const;
    std::filesystem::path ExportObjectsDir() const;
    std::filesystem::path AVDevicesExportDir() const;
    std::filesystem::path FirmwareDir() const;
    std::filesystem::path FlashDir() const;
    // ObjectsDir's path, not made: the object library shows the folder gone.
    std::filesystem::path ObjectsPath() const;
    // Files in the data folder, not made here.
    std::filesystem::path WorkingDatabase() const;
    std::filesystem::path BootLogFile() const;
    // The folder of the files of event-log rows that runs could not write as they ended: the
    // working database's.
    std::filesystem::path UnwrittenEventsFolder() const;

    // Shipped.
    std::filesystem::path ShippedDatabase() const;
    std::filesystem::path ResourceFile() const;

  private:
    std::filesystem::path Made(const std::filesystem::path& relative) const;

    std::filesystem::path m_dataDir;
    std::filesystem::path m_shareDir;
};

}  // namespace shell
