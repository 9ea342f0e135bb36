#include "platform/file/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <string_view>

#include "platform/file/descriptor.h"

namespace platform::file {

namespace {

namespace fs = std::filesystem;

constexpr int kNameAttempts = 100;
constexpr std::size_t kSuffixLength = 6;

std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::string UniqueSuffix() {
    static constexpr std::string_view kCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kCharacters.size() - 1);
    std::string suffix(kSuffixLength, ' ');
    for (char& c : suffix) {
        c = kCharacters[pick(random)];
    }
    return suffix;
}

// A new file beside `path` that no other writer holds (O_EXCL), or -1 with errno set. The mode
// passes through the umask like that of any new file.
int CreateTemporary(const fs::path& path, mode_t mode, fs::path& temporary) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary = path;
        temporary += ".tmp-" + UniqueSuffix();
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::error_code WriteAtomically(const fs::path& path,
                                std::span<const std::uint8_t> bytes,
                                Access access) {
    if (!path.has_filename()) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    const mode_t mode = access == Access::OwnerOnly ? 0600 : 0666;
    fs::path temporary;
    Descriptor fd(CreateTemporary(path, mode, temporary));
    if (fd.Get() < 0) {
        return LastError();
    }
    if (!WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0 ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::error_code error = LastError();
        ::unlink(temporary.c_str());
        return error;
    }
    // The new content is in place whatever the flush of the folder returns, so a folder that
    // cannot be flushed (some file systems refuse) does not turn the write into a failure.
    SyncFolder(path.has_parent_path() ? path.parent_path() : fs::path("."));
    return {};
}

void SyncFolder(const fs::path& folder) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) {
        ::fsync(fd.Get());
    }
}

}  // namespace platform::file
