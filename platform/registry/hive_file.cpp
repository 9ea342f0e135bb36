#include "platform/registry/hive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "platform/file/atomic_write.h"
#include "platform/file/descriptor.h"
#include "platform/file/regular_file.h"
#include "platform/file/write_target.h"
#include "platform/registry/damage_teller.h"
#include "platform/registry/hive_text.h"

namespace platform::registry {

namespace fs = std::filesystem;

// The registry folder held open for one call, and its path without links.
struct HiveFile::Place {
    file::Descriptor folder{-1};  // O_PATH; none while the folder is missing
    fs::path path;
};

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::error_code ErrorOf(int error) {
    return {error, std::generic_category()};
}

// Whether what stands at `name` in `folder` is a FIFO, a device or a socket, which no hive is.
bool IsSpecialFile(int folder, const std::string& name) {
    struct stat status {};

    if (name.empty() || ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    return S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ||
           S_ISSOCK(status.st_mode);
}

// Why a read of `target` that failed with `error` shows that the file's content cannot be a
// hive; none for an error of the system, which says nothing of the file.
std::optional<std::string> DamageOf(const std::error_code& error, const file::WriteTarget& target) {
    if (error.category() != std::generic_category()) {
        return std::nullopt;
    }
    switch (error.value()) {
        case ELOOP:
            return "a loop of symbolic links";
        case EISDIR:
            return "a folder";
        case EINVAL:
        case ENXIO:
            // The read refuses a FIFO or a device with EINVAL, and the open of a socket fails
            // with ENXIO; but some network and FUSE file systems refuse an open itself with
            // EINVAL. Only what stands there tells the one from the other.
            if (IsSpecialFile(target.folder.Get(), target.name)) {
                return "no regular file (a FIFO, a device or a socket)";
            }
            return std::nullopt;
        case EFBIG:
            return "larger than " + std::to_string(kMaxHiveBytes) + " bytes";
        default:
            return std::nullopt;
    }
}

std::error_code ReadHive(int folder,
                         const char* name,
                         std::vector<std::uint8_t>& bytes,
                         std::uint64_t maxBytes) {
    // O_NOFOLLOW: a link put at the name after it was looked at is refused, never followed.
    return file::ReadWholeFileAt(folder, name, bytes, maxBytes, O_NOFOLLOW);
}

std::atomic<HiveReader> g_reader{ReadHive};

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

// How often this process set each hive file aside, by the file's path.
class SetAsideCounts {
  public:
    std::uint64_t Count(const fs::path& hive) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_counts.find(hive);
        return found == m_counts.end() ? 0 : found->second;
    }

    void Add(const fs::path& hive) {
        const std::lock_guard lock(m_mutex);
        ++m_counts[hive];
    }

  private:
    std::mutex m_mutex;
    std::map<fs::path, std::uint64_t> m_counts;
};

SetAsideCounts& Counts() {
    static SetAsideCounts counts;
    return counts;
}

// The folder a path without names starts from, held as `held`: the current one for "", the
// root for "/".
std::error_code HoldStart(const fs::path& start, file::Descriptor& held, fs::path& heldPath) {
    std::error_code error;
    heldPath = start.empty() ? fs::current_path(error) : start;
    if (error) {
        return error;
    }
    held = file::Descriptor(::open(start.empty() ? "." : start.c_str(), kFolderFlags));
    return held.Get() < 0 ? ErrorOf(errno) : std::error_code();
}

std::error_code MakeFolderAt(fs::path path,
                             file::Descriptor& held,
                             fs::path& heldPath,
                             fs::path& refusedLink);

// The folder at `path`, its links followed only as a write follows them (write_target.h), held
// as `held`; made, with the folders above it, when missing and `create` is set. A path that ends
// in ".." names the folder above the one the path before it leads to, as the system takes it,
// never the one its text names without its last two parts: "s/l/.." lies above where l leads;
// so does a link whose text ends so, or in "/" or ".", as "ln -s /data/registry/ l" makes it.
std::error_code HoldFolderAt(const fs::path& path,
                             bool create,
                             file::Descriptor& held,
                             fs::path& heldPath,
                             fs::path& refusedLink) {
    file::WriteFolder found;
    const std::error_code error = file::FindWriteFolder(path, found);
    refusedLink = found.refusedLink;
    if (error == std::errc::no_such_file_or_directory && create) {
        return MakeFolderAt(path, held, heldPath, refusedLink);
    }
    if (!error) {
        held = std::move(found.folder);
        heldPath = found.path;
    }
    return error;
}

// The missing folder at `path` made, as "mkdir -p" makes it, and held as HoldFolderAt holds it.
std::error_code MakeFolderAt(fs::path path,
                             file::Descriptor& held,
                             fs::path& heldPath,
                             fs::path& refusedLink) {
    if (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();  // "registry/" names the folder "registry"
    }
    const fs::path before = path.parent_path();
    file::Descriptor above(-1);
    fs::path abovePath;
    if (const std::error_code error =
            before.has_relative_path() ? HoldFolderAt(before, true, above, abovePath, refusedLink)
                                       : HoldStart(before, above, abovePath)) {
        return error;
    }
    const std::string name = path.filename();
    if (name == ".") {
        held = std::move(above);
        heldPath = abovePath;
        return {};
    }
    if (name == "..") {
        held = file::Descriptor(::openat(above.Get(), "..", kFolderFlags));
        heldPath = abovePath.parent_path();
        return held.Get() < 0 ? ErrorOf(errno) : std::error_code();
    }
    if (::mkdirat(above.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        return ErrorOf(errno);
    }

    // A link there leads nowhere, or the folder would have been found: "mkdir -p" makes no
    // folder through it, and neither does the registry, which would else make one wherever the
    // link's text points.
    struct stat status {};

    if (::fstatat(above.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
        refusedLink = abovePath / name;
        return ErrorOf(EEXIST);
    }
    // O_NOFOLLOW (kFolderFlags): a link put there meanwhile is refused, never followed.
    held = file::Descriptor(::openat(above.Get(), name.c_str(), kFolderFlags));
    if (held.Get() < 0) {
        return ErrorOf(errno);
    }
    heldPath = abovePath / name;
    return {};
}

// The symbolic link through which the folder at `path` could not be found: the last name of the
// path that can still be looked at, when it is a link (one that leads to what is no folder, into
// a folder this user may not search, round a loop), as a path without links; else none. A "/",
// "." or ".." at the end is passed over: it is where that name leads that fails.
fs::path LinkOnTheWay(fs::path path) {
    while (path.has_relative_path()) {
        const std::string name = path.filename();
        const fs::path before = path.parent_path();
        if (!name.empty() && name != "." && name != "..") {
            file::Descriptor above(-1);
            fs::path abovePath;
            fs::path ignored;
            const std::error_code error =
                before.has_relative_path() ? HoldFolderAt(before, false, above, abovePath, ignored)
                                           : HoldStart(before, above, abovePath);
            if (!error) {
                struct stat status {};

                const bool link =
                    ::fstatat(above.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(status.st_mode);
                return link ? abovePath / name : fs::path();
            }
        }
        path = before;
    }
    return {};
}

// An exclusive flock held for the life of the object (closing the descriptor releases it).
// flock excludes every other open of the lock file, this thread's own included, so a thread
// asking again for a lock it holds would wait forever: it fails with EDEADLK instead.
class HiveLock {
  public:
    HiveLock(int folder, const fs::path& folderPath, const std::string& name) {
        file::WriteTarget target;
        m_error = file::FindWriteTargetAt(folder, folderPath, name, target);
        m_refusedLink = target.refusedLink;
        if (m_error) {
            return;
        }
        m_path = target.path;
        if (HeldByThisThread().contains(m_path)) {
            m_error = ErrorOf(EDEADLK);
            return;
        }
        // O_NOFOLLOW: a link put at the name after it was looked at is refused, never followed.
        m_fd = file::OpenRegularFileAt(
            target.folder.Get(), target.name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            m_error = ErrorOf(errno);
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_error = ErrorOf(errno);
                ::close(m_fd);
                m_fd = -1;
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

    const std::error_code& Error() const { return m_error; }

    const fs::path& RefusedLink() const { return m_refusedLink; }

    // Whether this thread holds the lock of any hive.
    static bool AnyHeld() { return !HeldByThisThread().empty(); }

  private:
    static std::set<fs::path>& HeldByThisThread() {
        thread_local std::set<fs::path> held;
        return held;
    }

    fs::path m_path;
    std::error_code m_error;
    fs::path m_refusedLink;
    int m_fd = -1;
};

// Whether a lock that could not be had shows that this user may not write in the hive's folder
// (one it may only read, a read-only mount), where no file can be moved aside either. A link the
// rule refused is no such sign: it is named as the error it is.
bool ClosedToWrites(const std::error_code& error) {
    return error != file::LinkRefusedError() &&
           (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
            error == std::errc::read_only_file_system);
}

// Tells the damage noted meanwhile as a call ends, after its lock is given back; a call made
// while the thread holds a hive's lock leaves it to the call that holds it.
struct TellDamageOnExit {
    TellDamageOnExit() = default;
    TellDamageOnExit(const TellDamageOnExit&) = delete;
    TellDamageOnExit& operator=(const TellDamageOnExit&) = delete;

    ~TellDamageOnExit() {
        if (!HiveLock::AnyHeld()) {
            TellNotedDamage();
        }
    }
};

}  // namespace

HiveReader ReplaceHiveReaderForTests(HiveReader reader) {
    return g_reader.exchange(reader ? reader : ReadHive);
}

HiveFile::HiveFile(const fs::path& folder, Hive hive)
    : m_folder(folder), m_path(folder / HiveFileName(hive)), m_hive(hive) {}

std::uint64_t HiveFile::SetAsideCount() const {
    return Counts().Count(m_path);
}

Status HiveFile::Read(const std::function<Status(KeyNode&)>& read) const {
    const TellDamageOnExit tell;
    Place place;
    if (Status held = HoldFolder(false, place); !held) {
        return held;
    }
    if (place.folder.Get() < 0) {
        KeyNode empty;
        return read(empty);
    }
    auto snapshot = Load(place);
    if (!snapshot && snapshot.Code() == Error::Damaged) {
        // Moving the damaged file aside must not race with a writer that replaces it.
        const HiveLock lock(place.folder.Get(), place.path, LockName());
        if (!lock.Held()) {
            const Status failed =
                LockFailed(snapshot.GetStatus().Message(), lock.Error(), lock.RefusedLink());
            if (!ClosedToWrites(lock.Error())) {
                return failed;
            }
            // A user who may not make the lock may not rename the file either: it stays where
            // it is and reads as an empty hive.
            KeyNode empty;
            return read(empty);
        }
        snapshot = LoadLocked(place);
        if (!snapshot) {
            return snapshot.GetStatus();
        }
        return read(snapshot.Value().root);
    }
    if (!snapshot) {
        return snapshot.GetStatus();
    }
    return read(snapshot.Value().root);
}

Status HiveFile::Write(const std::function<Status(KeyNode&)>& edit) const {
    const TellDamageOnExit tell;
    Place place;
    if (Status held = HoldFolder(true, place); !held) {
        return held;
    }
    const HiveLock lock(place.folder.Get(), place.path, LockName());
    if (!lock.Held()) {
        // A damaged hive is the first thing its user has to hear of: it is why nothing can be
        // changed there until the file is moved aside.
        const auto found = Load(place);
        const bool damaged = !found && found.Code() == Error::Damaged;
        return LockFailed(damaged ? std::optional(found.GetStatus().Message()) : std::nullopt,
                          lock.Error(),
                          lock.RefusedLink());
    }
    auto snapshot = LoadLocked(place);
    if (!snapshot) {
        return snapshot.GetStatus();
    }
    if (!snapshot.Value().unmoved.empty()) {
        return Status(Error::Io, snapshot.Value().unmoved);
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
    return Replace(place, text);
}

Status HiveFile::HoldFolder(bool create, Place& place) const {
    fs::path refusedLink;
    const std::error_code error =
        HoldFolderAt(m_folder, create, place.folder, place.path, refusedLink);
    if (error == std::errc::no_such_file_or_directory && !create) {
        return {};
    }
    if (error) {
        return IoError(create ? "cannot create the folder" : "cannot open the folder",
                       m_folder,
                       error,
                       refusedLink.empty() ? LinkOnTheWay(m_folder) : refusedLink);
    }
    return {};
}

// The hive as it is now; Damaged, with the reason, when its content cannot be a hive.
Result<HiveFile::Snapshot> HiveFile::Load(const Place& place) const {
    file::WriteTarget target;
    std::error_code error = file::FindWriteTargetAt(
        place.folder.Get(), place.path, std::string(HiveFileName(m_hive)), target);
    std::vector<std::uint8_t> bytes;
    if (!error) {
        error = g_reader.load()(target.folder.Get(), target.name.c_str(), bytes, kMaxHiveBytes);
    }
    if (error == std::errc::no_such_file_or_directory) {
        return Snapshot{};
    }
    if (error) {
        if (const auto damage = DamageOf(error, target)) {
            return Status(Error::Damaged, "it is " + *damage);
        }
        return IoError("cannot read", m_path, error, target.refusedLink);
    }
    std::string text(bytes.begin(), bytes.end());
    auto parsed = ParseHive(text);
    if (!parsed) {
        return Status(Error::Damaged, parsed.GetStatus().Message());
    }
    return Snapshot{std::move(parsed).Value(), std::move(text), {}};
}

// Load under the lock: a damaged file is set aside and the hive starts empty.
Result<HiveFile::Snapshot> HiveFile::LoadLocked(const Place& place) const {
    auto snapshot = Load(place);
    if (!snapshot && snapshot.Code() == Error::Damaged) {
        return SetAside(place, snapshot.GetStatus().Message());
    }
    return snapshot;
}

Result<HiveFile::Snapshot> HiveFile::SetAside(const Place& place, const std::string& reason) const {
    const int folder = place.folder.Get();
    const std::string name(HiveFileName(m_hive));

    struct stat entry {};

    struct stat folderStatus {};

    if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(folder, &folderStatus) != 0) {
        if (errno == ENOENT) {
            return Snapshot{};  // gone meanwhile: a new hive
        }
        return IoError("cannot read", m_path, ErrorOf(errno));
    }
    // Only the user's own things are moved: never another user's link in a shared folder.
    if (S_ISLNK(entry.st_mode) && !file::MayFollowLink(folderStatus, entry)) {
        return IoError("cannot read", m_path, file::LinkRefusedError(), m_path);
    }
    const std::string base = name + ".damaged-" + UtcStamp();
    std::string aside = base;

    struct stat taken {};

    for (int n = 2; ::fstatat(folder, aside.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0; ++n) {
        aside = base + "-" + std::to_string(n);
    }
    Snapshot empty;
    if (::renameat(folder, name.c_str(), folder, aside.c_str()) != 0) {
        empty.unmoved = UnmovedText(reason, ErrorOf(errno).message());
        NoteLastingDamage(empty.unmoved);
        return empty;
    }
    file::SyncHeldFolder(folder);
    Counts().Add(m_path);
    NoteDamage(DamageText(reason) + "; it was kept as " + (m_folder / aside).string() +
               " and the hive starts empty");
    return empty;
}

std::string HiveFile::DamageText(const std::string& reason) const {
    return "registry: " + std::string(HiveName(m_hive)) + ": the hive file " + m_path.string() +
           " cannot be read as a hive (" + reason + ")";
}

std::string HiveFile::UnmovedText(const std::string& reason, const std::string& why) const {
    return DamageText(reason) + " and could not be moved aside: " + why +
           "; nothing was written to it";
}

Status HiveFile::Replace(const Place& place, const std::string& text) const {
    file::WriteTarget target;
    std::error_code error = file::FindWriteTargetAt(
        place.folder.Get(), place.path, std::string(HiveFileName(m_hive)), target);
    if (!error) {
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        error = file::WriteAtomicallyAt(
            target.folder.Get(), target.name, bytes, file::Access::OwnerOnly);
    }
    if (error) {
        return IoError("cannot write", m_path, error, target.refusedLink);
    }
    return {};
}

std::string HiveFile::LockName() const {
    return std::string(HiveFileName(m_hive)) + ".lock";
}

Status HiveFile::LockFailed(const std::optional<std::string>& damage,
                            const std::error_code& error,
                            const fs::path& refusedLink) const {
    if (!damage) {
        return IoError("cannot lock", m_folder / LockName(), error, refusedLink);
    }
    const std::string unmoved =
        UnmovedText(*damage, FailureText("cannot lock", m_folder / LockName(), error, refusedLink));
    NoteLastingDamage(unmoved);
    return Status(Error::Io, unmoved);
}

std::string HiveFile::FailureText(std::string_view what,
                                  const fs::path& file,
                                  const std::error_code& error,
                                  const fs::path& refusedLink) {
    // The link is named: it may stand anywhere on the way to the file. Where it is the file
    // itself, only the rule's refusal tells of the link in its own words.
    const bool named =
        !refusedLink.empty() && (refusedLink != file || error != file::LinkRefusedError());
    const std::string reason =
        named ? "the symbolic link " + refusedLink.string() + ": " + error.message()
              : error.message();
    return std::string(what) + " " + file.string() + ": " + reason;
}

Status HiveFile::IoError(std::string_view what,
                         const fs::path& file,
                         const std::error_code& error,
                         const fs::path& refusedLink) const {
    return Status(Error::Io,
                  "registry: " + std::string(HiveName(m_hive)) + ": " +
                      FailureText(what, file, error, refusedLink));
}

}  // namespace platform::registry
