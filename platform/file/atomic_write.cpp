#include "platform/file/atomic_write.h"

#include <dirent.h>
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
#include "platform/file/write_target.h"

namespace platform::file {

namespace {

namespace fs = std::filesystem;

constexpr int kNameAttempts = 100;
constexpr std::size_t kSuffixLength = 6;
// A temporary file is hidden and named after no document: no listing or file dialog offers it,
// and what a dead writer left is known as such by a writer of any file in the folder.
constexpr std::string_view kPrefix = ".tessaryn-save-";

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

bool IsSuffixCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether `name` is that of a temporary file of this suite's writers: the hidden prefix and six
// letters or digits, nothing else. Only such a file is ever swept: a name the user may have given
// a file of theirs, `<name>.tmp-backup` say, never is.
bool IsTemporaryName(std::string_view name) {
    if (name.size() != kPrefix.size() + kSuffixLength || !name.starts_with(kPrefix)) {
        return false;
    }
    const std::string_view suffix = name.substr(kPrefix.size());
    return std::all_of(suffix.begin(), suffix.end(), IsSuffixCharacter);
}

std::string TemporaryName() {
    return std::string(kPrefix) + UniqueSuffix();
}

// The mode the new file takes: an existing file's own (no more than the owner's for
// OwnerOnly); none for a new file, which gets the mode of `access` less the umask.
std::optional<mode_t> KeptMode(int folder, const std::string& name, Access access) {
    struct stat status {};

    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<mode_t>(status.st_mode & (access == Access::OwnerOnly ? 0700 : 0777));
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `fd` is still the file that `name` names in `folder`.
bool StillNamed(int fd, int folder, const std::string& name) {
    struct stat open {};

    struct stat named {};

    return ::fstat(fd, &open) == 0 &&
           ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(open, named);
}

// Whether a save may remove the file of status `file` from the folder of status `folder`: in a
// folder that is sticky and writable by others only what this user's own writers left, as the
// sticky bit has it for everyone but the superuser, whom it does not bind.
bool MayRemove(const struct stat& folder, const struct stat& file) {
    return !IsSharedSticky(folder) || file.st_uid == ::geteuid();
}

// Every writer holds an exclusive flock on its temporary file until its rename is done, so a
// temporary file nobody holds is one whose writer died before it got there.
void RemoveIfUnheld(int folder, const struct stat& folderStatus, const std::string& leftover) {
    constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    // A temporary file takes the mode of the file it was to replace, which may be write-only.
    int opened = ::openat(folder, leftover.c_str(), O_RDONLY | kFlags);
    if (opened < 0 && errno == EACCES) {
        opened = ::openat(folder, leftover.c_str(), O_WRONLY | kFlags);
    }
    const Descriptor fd(opened);

    struct stat status {};

    if (fd.Get() < 0 || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !MayRemove(folderStatus, status) || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    if (StillNamed(fd.Get(), folder, leftover)) {
        ::unlinkat(folder, leftover.c_str(), 0);
    }
}

// Removes what writers in `folder` left when they died mid-save; best effort.
void RemoveLeftovers(int folder) {
    struct stat folderStatus {};

    if (::fstat(folder, &folderStatus) != 0) {
        return;
    }
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (entries == nullptr) {
        if (listing >= 0) {
            ::close(listing);
        }
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (IsTemporaryName(name)) {
            RemoveIfUnheld(folder, folderStatus, name);
        }
    }
    ::closedir(entries);
}

// An unnamed file in `folder`, held by this writer; -1 where the file system has none.
int OpenUnnamed(int folder, mode_t mode) {
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A new file in `folder` that no other writer holds (O_EXCL, then flock), or -1 with errno set.
// A file that another writer's clean-up took between the two is given up for another name.
int CreateNamed(int folder, mode_t mode, std::string& temporary) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary = TemporaryName();
        const int fd =
            ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) {
            return fd;
        }
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, folder, temporary)) {
                return fd;
            }
            ::close(fd);
        }
    }
    errno = EEXIST;
    return -1;
}

// The temporary file of a writer of `name` in `folder`: unnamed where the file system allows
// it (a writer that dies then leaves nothing), else named there; -1 with `error` set.
int OpenTemporary(int folder,
                  const std::string& name,
                  Access access,
                  std::string& temporary,
                  std::error_code& error) {
    temporary.clear();
    RemoveLeftovers(folder);
    const std::optional<mode_t> kept = KeptMode(folder, name, access);
    // Made no wider than the file it replaces, then given that file's mode whatever the umask
    // took away; a file system without modes (FAT) refuses the change, which costs nothing.
    const mode_t mode = kept.value_or(access == Access::OwnerOnly ? 0600 : 0666);
    int fd = OpenUnnamed(folder, mode);
    if (fd < 0) {
        fd = CreateNamed(folder, mode, temporary);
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

// Gives the unnamed file `fd` a temporary name in `folder`, for the rename.
bool LinkUnnamed(int fd, int folder, std::string& temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary = TemporaryName();
        if (::linkat(AT_FDCWD, self.c_str(), folder, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && ::linkat(fd, "", folder, temporary.c_str(), AT_EMPTY_PATH) == 0)) {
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

void SyncHeldFolder(int folder) {
    const Descriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) {
        ::fsync(fd.Get());
    }
}

std::error_code WriteAtomically(const fs::path& path,
                                std::span<const std::uint8_t> bytes,
                                Access access,
                                fs::path* refusedLink) {
    AtomicFileWriter writer(path, access);
    writer.Write(bytes);
    const std::error_code error = writer.Commit();
    if (refusedLink != nullptr) {
        *refusedLink = writer.RefusedLink();
    }
    return error;
}

std::optional<std::string> WriteAtomicallyOrSayWhy(const fs::path& path,
                                                   std::span<const std::uint8_t> bytes,
                                                   Access access) {
    fs::path refusedLink;
    if (const std::error_code error = WriteAtomically(path, bytes, access, &refusedLink)) {
        return WriteErrorText(error, refusedLink);
    }
    return std::nullopt;
}

std::error_code WriteAtomicallyAt(int folder,
                                  const std::string& name,
                                  std::span<const std::uint8_t> bytes,
                                  Access access) {
    AtomicFileWriter writer(folder, name, access);
    writer.Write(bytes);
    return writer.Commit();
}

AtomicFileWriter::AtomicFileWriter(const fs::path& path, Access access) {
    WriteTarget target;
    m_error = FindWriteTarget(path, target);
    if (m_error) {
        m_refusedLink = std::move(target.refusedLink);
        return;
    }
    m_folder = std::move(target.folder);
    m_name = std::move(target.name);
    OpenTemporaryFile(access);
}

AtomicFileWriter::AtomicFileWriter(int folder, std::string name, Access access)
    : m_folder(::fcntl(folder, F_DUPFD_CLOEXEC, 0)), m_name(std::move(name)) {
    if (m_folder.Get() < 0) {
        m_error = LastError();
        return;
    }
    if (m_name.empty() || m_name == "." || m_name == ".." ||
        m_name.find('/') != std::string::npos) {
        m_error = std::make_error_code(std::errc::invalid_argument);
        return;
    }
    OpenTemporaryFile(access);
}

void AtomicFileWriter::OpenTemporaryFile(Access access) {
    m_fd = Descriptor(OpenTemporary(m_folder.Get(), m_name, access, m_temporary, m_error));
}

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
    const int folder = m_folder.Get();
    if (!m_error && (::fsync(m_fd.Get()) != 0 ||
                     (m_temporary.empty() && !LinkUnnamed(m_fd.Get(), folder, m_temporary)) ||
                     ::renameat(folder, m_temporary.c_str(), folder, m_name.c_str()) != 0)) {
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
    SyncHeldFolder(folder);
    return {};
}

void AtomicFileWriter::Discard() {
    Descriptor closing(m_fd.Release());
    if (!m_temporary.empty()) {
        ::unlinkat(m_folder.Get(), m_temporary.c_str(), 0);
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
