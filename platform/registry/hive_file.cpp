#include "platform/registry/hive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <set>
#include <span>
#include <system_error>
#include <vector>

#include "platform/file/atomic_write.h"
#include "platform/file/regular_file.h"
#include "platform/registry/hive_text.h"

namespace platform::registry {

namespace fs = std::filesystem;

namespace {

// The whole file, or an empty text when it does not exist; nullopt with errno set otherwise (a
// FIFO, a device or a folder is refused at once, a file above the size of any hive unread).
std::optional<std::string> ReadWhole(const fs::path& path) {
    std::vector<std::uint8_t> bytes;
    if (const std::error_code error = file::ReadWholeFile(path, bytes, kMaxHiveBytes)) {
        if (error == std::errc::no_such_file_or_directory) {
            return std::string();
        }
        errno = error.value();
        return std::nullopt;
    }
    return std::string(bytes.begin(), bytes.end());
}

// The errors of a read that may succeed another time: the process or the system ran short of
// something, or the disk failed this once.
constexpr int kPassingErrors[] = {EMFILE, ENFILE, ENOMEM, ENOBUFS, EINTR, EAGAIN, EIO};

// Why the file at `path`, whose read failed with `error`, can never be read as a hive; none when
// there is no file there or it may be read another time.
std::optional<std::string> Unfit(const fs::path& path, int error) {
    struct stat status {};

    if (std::ranges::find(kPassingErrors, error) != std::end(kPassingErrors) ||
        ::lstat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    if (::stat(path.c_str(), &status) != 0) {
        return std::string("a symbolic link that cannot be followed: ") + std::strerror(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return "a folder";
    }
    if (!S_ISREG(status.st_mode)) {
        return "no regular file";
    }
    if (static_cast<std::uint64_t>(status.st_size) > kMaxHiveBytes) {
        return "larger than " + std::to_string(kMaxHiveBytes) + " bytes";
    }
    return std::string("unreadable: ") + std::strerror(error);
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

// An exclusive flock held for the life of the object (closing the descriptor releases it).
// flock excludes every other open of the lock file, this thread's own included, so a thread
// asking again for a lock it holds would wait forever: it fails with EDEADLK instead.
class HiveLock {
  public:
    explicit HiveLock(fs::path path) : m_path(std::move(path)) {
        if (HeldByThisThread().contains(m_path)) {
            errno = EDEADLK;
            return;
        }
        m_fd = file::OpenRegularFileToWrite(m_path, O_RDWR | O_CREAT, 0600);
        if (m_fd < 0) {
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int error = errno;
                ::close(m_fd);
                m_fd = -1;
                errno = error;
                return;
            }
        }
        HeldByThisThread().insert(m_path);
    }

    ~HiveLock() {
        if (m_fd >= 0) {
            HeldByThisThread().erase(m_path);
            ::close(m_fd);
        }
    }

    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

    bool Held() const { return m_fd >= 0; }

  private:
    static std::set<fs::path>& HeldByThisThread() {
        thread_local std::set<fs::path> held;
        return held;
    }

    fs::path m_path;
    int m_fd = -1;
};

}  // namespace

HiveFile::HiveFile(const fs::path& folder, Hive hive)
    : m_folder(folder), m_path(folder / HiveFileName(hive)), m_hive(hive) {}

Status HiveFile::Read(const std::function<Status(KeyNode&)>& read) const {
    if (const auto text = ReadWhole(m_path); text) {
        if (auto parsed = ParseHive(*text)) {
            return read(parsed.Value());
        }
    } else if (const int error = errno; !Unfit(m_path, error)) {
        return IoError("cannot read", m_path, std::strerror(error));
    }
    // Moving the damaged file aside must not race with a writer that replaces it.
    HiveLock lock(LockPath());
    if (const int error = errno; !lock.Held()) {
        return IoError("cannot lock", LockPath(), std::strerror(error));
    }
    auto snapshot = LoadLocked();
    if (!snapshot) {
        return snapshot.GetStatus();
    }
    return read(snapshot.Value().root);
}

Status HiveFile::Write(const std::function<Status(KeyNode&)>& edit) const {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (ec) {
        return Status(
            Error::Io,
            "registry: cannot create the folder " + m_folder.string() + ": " + ec.message());
    }
    HiveLock lock(LockPath());
    if (const int error = errno; !lock.Held()) {
        return IoError("cannot lock", LockPath(), std::strerror(error));
    }
    auto snapshot = LoadLocked();
    if (!snapshot) {
        return snapshot.GetStatus();
    }
    if (Status status = edit(snapshot.Value().root); !status) {
        return status;
    }
    const std::string text =
        FormatHive(snapshot.Value().root,
                   std::string("registry hive ") + std::string(HiveName(m_hive)) +
                       ", rewritten by the programs of the suite");
    if (text == snapshot.Value().text) {
        return {};
    }
    // The next read would set such a hive aside, and every key in it with it.
    if (text.size() > kMaxHiveBytes) {
        return Status(Error::Io,
                      "registry: " + std::string(HiveName(m_hive)) + ": the change would make " +
                          m_path.string() + " larger than " + std::to_string(kMaxHiveBytes) +
                          " bytes; nothing was written");
    }
    return Replace(text);
}

Result<HiveFile::Snapshot> HiveFile::LoadLocked() const {
    auto text = ReadWhole(m_path);
    if (!text) {
        const int error = errno;
        if (const auto unfit = Unfit(m_path, error)) {
            return Damaged("it is " + *unfit);
        }
        return IoError("cannot read", m_path, std::strerror(error));
    }
    auto parsed = ParseHive(*text);
    if (!parsed) {
        return Damaged(parsed.GetStatus().Message());
    }
    return Snapshot{std::move(parsed).Value(), std::move(*text)};
}

Status HiveFile::Damaged(const std::string& reason) const {
    const std::string base = m_path.string() + ".damaged-" + UtcStamp();
    std::string aside = base;
    for (int n = 2; fs::exists(fs::symlink_status(aside)); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    std::string message = "registry: " + std::string(HiveName(m_hive)) + ": the hive file " +
                          m_path.string() + " cannot be read as a hive (" + reason + ")";
    if (::rename(m_path.c_str(), aside.c_str()) != 0) {
        return Status(Error::Damaged,
                      message + " and could not be moved aside: " + std::strerror(errno) +
                          "; nothing was written to it");
    }
    file::SyncFolder(m_folder);
    return Status(Error::Damaged,
                  message + "; it was kept as " + aside + " and the hive starts empty");
}

Status HiveFile::Replace(const std::string& text) const {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (const std::error_code error =
            file::WriteAtomically(m_path, bytes, file::Access::OwnerOnly)) {
        return IoError("cannot write", m_path, error.message());
    }
    return {};
}

fs::path HiveFile::LockPath() const {
    return m_path.string() + ".lock";
}

Status HiveFile::IoError(std::string_view what,
                         const fs::path& file,
                         const std::string& reason) const {
    return Status(Error::Io,
                  "registry: " + std::string(HiveName(m_hive)) + ": " + std::string(what) + " " +
                      file.string() + ": " + reason);
}

}  // namespace platform::registry
