/*
 * Opens files by name without letting a FIFO or device hold the caller, and reads them whole or
 * only their head into a vector. The opening functions meet in OpenRegularFileAt, which opens in
 * non-blocking mode, checks the descriptor and only then restores blocking mode. A write goes
 * through FindWriteTarget first, so its open is relative to the folder found there. The readers
 * clear the vector first and leave it empty on every error.
 */
#include "platform/file/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file/descriptor.h"
#include "platform/file/write_target.h"

namespace platform::file {

namespace {

// Call it straight after the failing call, before another can change errno.
std::error_code ErrnoCode() {
    return {errno, std::generic_category()};
}

// Why an open descriptor is not one of a regular file it may use in blocking mode; 0 when it is.
int RefusalOf(int fd) {
    struct stat status {};

    // Asks the descriptor, not the name, so the answer holds for the very file opened even if the
    // name is replaced.
    if (::fstat(fd, &status) != 0) {
        return errno;
    }
    if (S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(status.st_mode)) {
        return EINVAL;
    }
    // F_SETFL replaces the flags as a set, so they are read first: a caller's O_APPEND must
    // survive when O_NONBLOCK goes.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return errno;
    }
    return 0;
}

// Reads until `size` bytes are in or the file ends: the count read, or -1 with errno set.
ssize_t ReadFully(int fd, std::uint8_t* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        // An early end is no error here: ReadFileHead accepts the short count, ReadWholeOpenFile
        // refuses it.
        if (n == 0) {
            break;
        }
        // A read may give less than asked: with `size` 10 and 4 bytes read, the next asks for 6 at
        // offset 4.
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

int OpenRegularFileAt(int folder, const char* name, int flags, mode_t mode) {
    // Without O_NONBLOCK the open of a FIFO waits for its other end, for ever if none comes.
    const int fd = ::openat(folder, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        return -1;
    }
    if (const int refusal = RefusalOf(fd); refusal != 0) {
        ::close(fd);
        // Set after the close, which may itself change errno.
        errno = refusal;
        return -1;
    }
    return fd;
}

int OpenRegularFile(const std::filesystem::path& path, int flags, mode_t mode) {
    return OpenRegularFileAt(AT_FDCWD, path.c_str(), flags, mode);
}

int OpenRegularFileToWrite(const std::filesystem::path& path, int flags, mode_t mode) {
    WriteTarget target;
    if (const std::error_code error = FindWriteTarget(path, target)) {
        // Only the number survives in errno, so a refused link reaches the caller as plain EACCES,
        // without its path or message.
        errno = error.value();
        return -1;
    }
    // O_NOFOLLOW: a link put at the name after it was looked at is refused, never followed.
    return OpenRegularFileAt(target.folder.Get(), target.name.c_str(), flags | O_NOFOLLOW, mode);
}

std::error_code ReadWholeFile(const std::filesystem::path& path,
                              std::vector<std::uint8_t>& bytes,
                              std::uint64_t maxBytes) {
    return ReadWholeFileAt(AT_FDCWD, path.c_str(), bytes, maxBytes);
}

std::error_code ReadWholeFileAt(int folder,
                                const char* name,
                                std::vector<std::uint8_t>& bytes,
                                std::uint64_t maxBytes,
                                int flags) {
    bytes.clear();
    const Descriptor fd(OpenRegularFileAt(folder, name, O_RDONLY | flags));
    if (fd.Get() < 0) {
        return ErrnoCode();
    }
    return ReadWholeOpenFile(fd.Get(), bytes, maxBytes);
}

std::error_code ReadWholeOpenFile(int fd,
                                  std::vector<std::uint8_t>& bytes,
                                  std::uint64_t maxBytes) {
    bytes.clear();

    struct stat status {};

    if (::fstat(fd, &status) != 0) {
        return ErrnoCode();
    }
    // The sign is tested before the cast, which would turn -1 into a huge size. A file of exactly
    // `maxBytes` passes.
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maxBytes) {
        return std::make_error_code(std::errc::file_too_large);
    }
    bytes.resize(static_cast<std::size_t>(status.st_size));
    const ssize_t read = ReadFully(fd, bytes.data(), bytes.size());
    // Bytes added after the fstat are not read, as the vector's size bounds the read.
    if (read < 0 || static_cast<std::size_t>(read) != bytes.size()) {
        bytes.clear();
        return std::make_error_code(std::errc::io_error);
    }
    return {};
}

std::error_code ReadFileHead(const std::filesystem::path& path,
                             std::size_t count,
                             std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const Descriptor fd(OpenRegularFile(path, O_RDONLY));
    if (fd.Get() < 0) {
        return ErrnoCode();
    }
    bytes.resize(count);
    const ssize_t read = ReadFully(fd.Get(), bytes.data(), count);
    if (read < 0) {
        bytes.clear();
        return std::make_error_code(std::errc::io_error);
    }
    // With `count` 16 and a file of 5 bytes, the vector is cut from 16 to 5.
    bytes.resize(static_cast<std::size_t>(read));
    return {};
}

}  // namespace platform::file
