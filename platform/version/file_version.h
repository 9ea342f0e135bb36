#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::version {

// The four-part file version a program or library carries (an ELF note written by the build),
// with its file flags.
struct FileVersion {
    static constexpr std::uint32_t kPreRelease = 2;
    static constexpr std::uint32_t kPrivateBuild = 8;

    std::array<std::uint16_t, 4> parts{};  // major, minor, release, build
    std::uint32_t flags = 0;
    std::uint32_t flagsMask = 0;

    // "major.minor.release.build" in decimal.
    std::string Text() const;

    // A flag counts when it is set in both the flags and their mask.
    bool HasFlag(std::uint32_t flag) const { return (flags & flagsMask & flag) != 0; }

    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// The version note of an ELF file; none when the file cannot be read, is no 64-bit
// little-endian ELF file, or has no well-formed note.
std::optional<FileVersion> ReadFileVersion(const std::filesystem::path& file);

}  // namespace platform::version
