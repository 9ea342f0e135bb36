#pragma once

#include <filesystem>
#include <string_view>

#include "manager/outcome.h"

namespace manager {

// Replaces the file at `path` with `text`, whole or not at all (platform::file's atomic write),
// creating its folder when missing.
Outcome WriteWholeFile(const std::filesystem::path& path, std::string_view text);

}  // namespace manager
