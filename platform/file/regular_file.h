#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform::file {

// The largest file the suite reads whole (documents, registry hives): the largest of them is a
// few megabytes, and a file far beyond that would only exhaust memory.
inline constexpr std::uint64_t kMaxWholeFileBytes = 256ull << 20;

// Opens `path` with `flags` (O_RDONLY, O_WRONLY | O_CREAT and the like; O_CLOEXEC is added)
// without ever waiting on what it names: a FIFO, a device or a socket is refused with EINVAL and
// a folder with EISDIR, at once, so a name given by a user never holds its caller. The
// descriptor of a regular file is in blocking mode; -1 with errno set on failure. `mode` is that
// of a file that O_CREAT makes.
int OpenRegularFile(const std::filesystem::path& path, int flags, mode_t mode = 0666);

// The same for `name` in the folder held as `folder` (a descriptor of a folder, O_PATH too;
// AT_FDCWD for the current folder).
int OpenRegularFileAt(int folder, const char* name, int flags, mode_t mode = 0666);

// Opens `path` as OpenRegularFile does, for a write (O_RDWR | O_CREAT and the like): its
// symbolic links are followed only as FindWriteTarget (write_target.h) follows them, so a link
// of another user in a shared sticky folder fails the open with EACCES and creates nothing.
int OpenRegularFileToWrite(const std::filesystem::path& path, int flags, mode_t mode = 0666);

// The whole of the regular file at `path` (opened as OpenRegularFile does). Errors: those of
// the open, EFBIG for a file above `maxBytes` (nothing read), and EIO for a file that shrank or
// failed while it was read; `bytes` is then empty.
std::error_code ReadWholeFile(const std::filesystem::path& path,
                              std::vector<std::uint8_t>& bytes,
                              std::uint64_t maxBytes = kMaxWholeFileBytes);

// The same for `name` in the folder held as `folder`, opened with `flags` added to O_RDONLY
// (O_NOFOLLOW, say).
std::error_code ReadWholeFileAt(int folder,
                                const char* name,
                                std::vector<std::uint8_t>& bytes,
                                std::uint64_t maxBytes = kMaxWholeFileBytes,
                                int flags = 0);

// The whole of the regular file open as `fd`, from where it stands (its start, for a descriptor
// just opened). Errors: EFBIG for a file above `maxBytes` (nothing read), and EIO for one that
// shrank or failed while it was read; `bytes` is then empty.
std::error_code ReadWholeOpenFile(int fd,
                                  std::vector<std::uint8_t>& bytes,
                                  std::uint64_t maxBytes = kMaxWholeFileBytes);

// At most the first `count` bytes of the regular file at `path` (fewer when it is shorter).
std::error_code ReadFileHead(const std::filesystem::path& path,
                             std::size_t count,
                             std::vector<std::uint8_t>& bytes);

}  // namespace platform::file
