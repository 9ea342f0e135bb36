#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace manager::testing {

// The whole file as text; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = ::test::FileBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

// `text` as the whole file, its folder created when missing.
inline void WriteText(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    ::test::WriteBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace manager::testing
