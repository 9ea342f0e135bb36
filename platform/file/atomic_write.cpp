#include "platform/file/atomic_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file/descriptor.h"

namespace platform::file {

namespace {

namespace fs = std::filesystem;

constexpr int kNameAttempts = 100;
// Symbolic links followed to the file a save replaces, as many as the kernel follows in a path.
constexpr int kMaxLinks = 40;
constexpr std::size_t kSuffixLength = 6;
// A temporary file is hidden and named after no document: no listing or file dialog offers it,
// and what a dead writer left is known as such by a writer of any file in the folder.
constexpr std::string_view kPrefix = ".tessaryn-save-";
// Earlier writers named their temporary files `<name>.tmp-` and six letters or digits.
constexpr std::string_view kEarlierMark = ".tmp-";

std::error_code LastError() {
    return {errno, std::generic_category()};
}

fs::path FolderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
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

bool IsSuffixCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether `name` is `head` and six letters or digits, nothing else.
bool IsHeadAndSuffix(std::string_view name, std::string_view head) {
    if (name.size() != head.size() + kSuffixLength || !name.starts_with(head)) {
        return false;
    }
    const std::string_view suffix = name.substr(head.size());
    return std::all_of(suffix.begin(), suffix.end(), IsSuffixCharacter);
}

// Whether `name` is that of a temporary file that a writer in the folder of `target` may have
// left: one of any writer there, or one that an earlier writer of `target` named after it.
bool IsTemporaryName(std::string_view name, std::string_view target) {
    return IsHeadAndSuffix(name, kPrefix) ||
           (name.size() > target.size() && name.starts_with(target) &&
            IsHeadAndSuffix(name.substr(target.size()), kEarlierMark));
}

fs::path TemporaryName(const fs::path& path) {
    return FolderOf(path) / (std::string(kPrefix) + UniqueSuffix());
}

// The file that a save of `path` replaces: `path` itself, or where its symbolic links lead, so
// that a link stays a link. A link that leads nowhere leads to the file the save creates.
std::error_code FollowLinks(fs::path& path) {
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat status {};

        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            // A name that cannot be looked at is tried as it stands: the open tells why it fails.
            return {};
        }
        std::error_code error;
        const fs::path next = fs::read_symlink(path, error);
        if (error) {
            return error;
        }
        path = next.is_absolute() ? next : FolderOf(path) / next;
    }
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

// The mode the new file takes: an existing file's own (no more than the owner's for
// OwnerOnly); none for a new file, which gets the mode of `access` less the umask.
std::optional<mode_t> KeptMode(const fs::path& path, Access access) {
    struct stat status {};

    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<mode_t>(status.st_mode & (access == Access::OwnerOnly ? 0700 : 0777));
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `fd` is still the file that `name` names.
bool StillNamed(int fd, const fs::path& name) {
    struct stat open {};

    struct stat named {};

    return ::fstat(fd, &open) == 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(open, named);
}

// Every writer holds an exclusive flock on its temporary file until its rename is done, so a
// temporary file nobody holds is one whose writer died before it got there.
void RemoveIfUnheld(const fs::path& leftover) {
    constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    // A temporary file takes the mode of the file it was to replace, which may be write-only.
    int opened = ::open(leftover.c_str(), O_RDONLY | kFlags);
    if (opened < 0 && errno == EACCES) {
        opened = ::open(leftover.c_str(), O_WRONLY | kFlags);
    }
    const Descriptor fd(opened);

    struct stat status {};

    if (fd.Get() < 0 || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    if (StillNamed(fd.Get(), leftover)) {
        ::unlink(leftover.c_str());
    }
}

// Removes what writers in the folder of `path` left when they died mid-save; best effort.
void RemoveLeftovers(const fs::path& path) {
    const std::string target = path.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(FolderOf(path), ec), end; !ec && it != end; it.increment(ec)) {
        if (IsTemporaryName(it->path().filename().string(), target)) {
            RemoveIfUnheld(it->path());
        }
    }
}

// An unnamed file in the folder of `path`, held by this writer; -1 where the file system has
// none.
int OpenUnnamed(const fs::path& path, mode_t mode) {
    const int fd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A new file beside `path` that no other writer holds (O_EXCL, then flock), or -1 with errno
// set. A file that another writer's clean-up took between the two is given up for another name.
int CreateNamed(const fs::path& path, mode_t mode, fs::path& temporary) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary = TemporaryName(path);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) {
            return fd;
        }
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, temporary)) {
                return fd;
            }
            ::close(fd);
        }
    }
    errno = EEXIST;
    return -1;
}

// The temporary file of a writer of `path`: unnamed where the file system allows it (a writer
// that dies then leaves nothing), else named beside `path`; -1 with `error` set. `path` becomes
// the file the save replaces, where its links lead.
int OpenTemporary(fs::path& path, Access access, fs::path& temporary, std::error_code& error) {
    temporary.clear();
    if (!path.has_filename()) {
        error = std::make_error_code(std::errc::invalid_argument);
        return -1;
    }
    error = FollowLinks(path);
    if (error) {
        return -1;
    }
    if (!path.has_filename()) {
        error = std::make_error_code(std::errc::is_a_directory);
        return -1;
    }
    RemoveLeftovers(path);
    const std::optional<mode_t> kept = KeptMode(path, access);
    // Made no wider than the file it replaces, then given that file's mode whatever the umask
    // took away; a file system without modes (FAT) refuses the change, which costs nothing.
    const mode_t mode = kept.value_or(access == Access::OwnerOnly ? 0600 : 0666);
    int fd = OpenUnnamed(path, mode);
    if (fd < 0) {
        fd = CreateNamed(path, mode, temporary);
    }
    if (fd < 0) {
        error = LastError();
        temporary.clear();
        return fd;
    }
    if (kept) {
        ::fchmod(fd, *kept);
    }
    return fd;
}

// Gives the unnamed file `fd` a temporary name beside `path`, for the rename.
bool LinkUnnamed(int fd, const fs::path& path, fs::path& temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary = TemporaryName(path);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT &&
             ::linkat(fd, "", AT_FDCWD, temporary.c_str(), AT_EMPTY_PATH) == 0)) {
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    temporary.clear();
    return false;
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
    if (!m_error && (::fsync(m_fd.Get()) != 0 ||
                     (m_temporary.empty() && !LinkUnnamed(m_fd.Get(), m_path, m_temporary)) ||
                     ::rename(m_temporary.c_str(), m_path.c_str()) != 0)) {
        m_error = LastError();
    }
    if (m_error) {
        Discard();
        return m_error;
    }
    m_temporary.clear();
    // Closed only now: the flock keeps other writers' clean-up off the file until it is in
    // place. The bytes are on the disk since the fsync, so the close cannot lose them.
    Descriptor closing(m_fd.Release());
    // The new content is in place whatever the flush of the folder returns, so a folder that
    // cannot be flushed (some file systems refuse) does not turn the write into a failure.
    SyncFolder(FolderOf(m_path));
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
