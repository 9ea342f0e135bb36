#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace platform::file {

enum class Access {
    Default,    // read and write for everyone the umask allows, as a newly created file gets
    OwnerOnly,  // 0600: for files that hold what only their owner may read
};

// Replaces the file at `path` with `bytes`, whole or not at all. The bytes go to a new temporary
// file beside it, named `<name>.tmp-` and six letters or digits, unique among writers, which is
// flushed to the disk, renamed over `path`, and whose folder is flushed after the rename. On
// failure (a path without a file name is one) the old file is unchanged, the temporary file is
// removed and the error is returned; only a writer that dies before its rename leaves one behind. A
// file of any other name, such as
// `<name>.tmp`, is never touched. Any thread; two writers of one path end with one of their
// contents whole.
std::error_code WriteAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes,
                                Access access = Access::Default);

// Flushes `folder` to the disk, so that a rename or removal in it survives a crash; best effort.
void SyncFolder(const std::filesystem::path& folder);

}  // namespace platform::file
