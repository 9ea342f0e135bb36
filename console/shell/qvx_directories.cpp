/*
 * Builds paths under two roots set at construction, a data folder and a share folder. Folders
 * meant for writing go through Made, which creates them on each call; the other methods only join
 * names and leave the disk alone, so what they return may not exist yet.
 */
#include "console/shell/qvx_directories.h"

#include "platform/paths/paths.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgram = "dovrance-console";

}  // namespace

TQvxDirectories::TQvxDirectories()
    : TQvxDirectories(platform::paths::DataDir(kProgram), platform::paths::ShareDir(kProgram)) {}

TQvxDirectories::TQvxDirectories(fs::path dataDir, fs::path shareDir)
    : m_dataDir(std::move(dataDir)), m_shareDir(std::move(shareDir)) {}

// Missing parents are made too, so "CurrentData/Private" also creates CurrentData, and a folder
// already there is no error. The argument has to be relative: joining an absolute path would
// replace the data folder.
fs::path TQvxDirectories::Made(const fs::path& relative) const {
    fs::path folder = m_dataDir / relative;
    fs::create_directories(folder);
    return folder;
}

fs::path TQvxDirectories::CurrentDataDir() const {
    return Made("CurrentData");
}

fs::path TQvxDirectories::PrivateDir() const {
    return Made("CurrentData/Private");
}

fs::path TQvxDirectories::DocumentsDir() const {
    return Made("Documents");
}

fs::path TQvxDirectories::ObjectsDir() const {
    return Made("Objects");
}

fs::path TQvxDirectories::ObjectsPath() const {
    return m_dataDir / "Objects";
}

fs::path TQvxDirectories::ExportDir() const {
    return Made("Export");
}

fs::path TQvxDirectories::ExportObjectsDir() const {
    return Made("Export/Objects");
}

fs::path TQvxDirectories::AVDevicesExportDir() const {
    return Made("Export/AV Devices");
}

fs::path TQvxDirectories::FirmwareDir() const {
    return Made("Firmware");
}

fs::path TQvxDirectories::FlashDir() const {
    return Made("Flash");
}

// Does not make CurrentData, so code that creates the database has to call CurrentDataDir first.
fs::path TQvxDirectories::WorkingDatabase() const {
    return m_dataDir / "CurrentData" / "qvxDefault.db";
}

fs::path TQvxDirectories::BootLogFile() const {
    return m_dataDir / "bootlog.txt";
}

fs::path TQvxDirectories::UnwrittenEventsFolder() const {
    return m_dataDir / "CurrentData";
}

fs::path TQvxDirectories::ShippedDatabase() const {
    return m_shareDir / "Database" / "qvxDefault.db";
}

fs::path TQvxDirectories::ResourceFile() const {
    return m_shareDir / "Orrisk.rcc";
}

}  // namespace shell
