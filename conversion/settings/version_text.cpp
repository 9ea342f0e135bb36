/*
 * Formats the version the platform reader returns, falling back on a default-constructed
 * FileVersion when it returns none.
 */
#include "conversion/settings/version_text.h"

#include "platform/version/file_version.h"

namespace Settings {

std::string FileVersionText(const std::filesystem::path& file) {
    const auto version = platform::version::ReadFileVersion(file);
    return version ? version->Text() : platform::version::FileVersion{}.Text();
}

}  // namespace Settings
