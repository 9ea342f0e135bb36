#pragma once

#include <filesystem>
#include <string_view>

#include "manager/outcome.h"

namespace manager {

// Writes `text` as the whole content of `path`, creating its folder when missing. Stands in
// until the suite's one atomic file write is in the tree.
Outcome WriteWholeFile(const std::filesystem::path& path, std::string_view text);

}  // namespace manager
