#pragma once

#include <filesystem>
#include <string>

namespace Settings {

// The file version of a program or library as "major.minor.release.build" in decimal; "0.0.0.0"
// for a file without a version note, and for one that cannot be read (the reader cannot tell
// the two apart).
std::string FileVersionText(const std::filesystem::path& file);

}  // namespace Settings
