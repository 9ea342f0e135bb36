#include "platform/file/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <string_view>
#include <utility>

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

// The temporary file of a writer of `path`, or -1 with `error` set and `temporary` empty.
int OpenTemporary(const fs::path& path,
                  Access access,
                  fs::path& temporary,
                  std::error_code& error) {
    if (!path.has_filename()) {
        error = std::make_error_code(std::errc::invalid_argument);
        return -1;
    }
    const int fd = CreateTemporary(path, access == Access::OwnerOnly ? 0600 : 0666, temporary);
    if (fd < 0) {
        error = LastError();
        temporary.clear();
    }
    return fd;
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
    AtomicFileWriter writer(path, access);
    writer.Write(bytes);
    return writer.Commit();
}

AtomicFileWriter::AtomicFileWriter(fs::path path, Access access)
    : m_path(std::move(path)), m_fd(OpenTemporary(m_path, access, m_temporary, m_error)) {}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

bool AtomicFileWriter::Write(std::span<const std::uint8_t> bytes) {
    if (m_error) {
        return false;
    }
    if (m_fd.Get() < 0) {
        m_error = std::make_error_code(std::errc::bad_file_descriptor);
        return false;
    }
    if (!WriteAll(m_fd.Get(), bytes)) {
        m_error = LastError();
        return false;
    }
    return true;
}

std::error_code AtomicFileWriter::Commit() {
    if (!m_error && m_fd.Get() < 0) {
        m_error = std::make_error_code(std::errc::bad_file_descriptor);
    }
    if (!m_error && (::fsync(m_fd.Get()) != 0 || ::close(m_fd.Release()) != 0 ||
                     ::rename(m_temporary.c_str(), m_path.c_str()) != 0)) {
        m_error = LastError();
    }
    if (m_error) {
        Discard();
        return m_error;
    }
    m_temporary.clear();
    // The new content is in place whatever the flush of the folder returns, so a folder that
    // cannot be flushed (some file systems refuse) does not turn the write into a failure.
    SyncFolder(m_path.has_parent_path() ? m_path.parent_path() : fs::path("."));
    return {};
}

void AtomicFileWriter::Discard() {
    Descriptor closing(m_fd.Release());
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

void SyncFolder(const fs::path& folder) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) {
        ::fsync(fd.Get());
    }
}

}  // namespace platform::file
