#include "console/shell/unwritten_events.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>
#include <system_error>
#include <tuple>
#include <variant>

#include "platform/file/atomic_write.h"
#include "platform/file/regular_file.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

const QString kTimestamp = QStringLiteral("Timestamp");
const QString kMessage = QStringLiteral("Message");
const QString kEventCode = QStringLiteral("EventCode");
const QString kExtraData = QStringLiteral("ExtraData");

constexpr std::string_view kStem = "UnwrittenEvents";
constexpr std::string_view kExtension = ".json";
constexpr std::string_view kUnreadable = ".unreadable.json";

// 0 when the file open as `fd` (read and write) is locked for that open file description alone,
// else why not: EAGAIN or EACCES while another one holds it. An open file description's lock,
// not flock: on NFS flock is emulated by a lock that a descriptor opened read-only cannot take
// exclusively, and fails where this one holds.
int LockEvents(int fd) {
    struct flock lock {};

    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

std::atomic<EventsLock> g_lock{LockEvents};

std::optional<LogRow> RowOf(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const QJsonValue extraData = object.value(kExtraData);
    if (!value.isObject() || !object.value(kTimestamp).isString() ||
        !object.value(kMessage).isString() || !object.value(kEventCode).isDouble() ||
        !(extraData.isString() || extraData.isNull() || extraData.isUndefined())) {
        return std::nullopt;
    }
    return LogRow{object.value(kTimestamp).toString(),
                  object.value(kMessage).toString(),
                  object.value(kEventCode).toInt(),
                  extraData.isString() ? QVariant(extraData.toString()) : QVariant()};
}

QJsonObject ObjectOf(const LogRow& row) {
    return QJsonObject{
        {kTimestamp, row.timestamp},
        {kMessage, row.message},
        {kEventCode, row.eventCode},
        {kExtraData, row.extraData.isNull() ? QJsonValue() : row.extraData.toString()}};
}

std::string ErrnoText() {
    return std::strerror(errno);
}

// A file of unwritten events that a start may take: the release before's one file, or one that
// NewName made for a run. Any other name, however like theirs, is no file of the console's
// (a user's copy or notes), nor is one set aside as unreadable.
bool Takeable(const std::string& name) {
    static const QRegularExpression kName(QRegularExpression::anchoredPattern(
        QStringLiteral("UnwrittenEvents(-[1-9][0-9]*-(0|[1-9a-f][0-9a-f]*))?\\.json")));
    return kName.match(QString::fromStdString(name)).hasMatch();
}

// Why `file` cannot be opened to be taken, the open having failed with `error`: what stands at
// its name when that is no regular file (a start neither follows nor opens such a thing), else
// the system's reason.
std::string OpenFailure(const fs::path& file, int error) {
    struct stat status {};

    if (::lstat(file.c_str(), &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            return "it is a symbolic link";
        }
        if (S_ISDIR(status.st_mode)) {
            return "it is a folder";
        }
        if (!S_ISREG(status.st_mode)) {
            return "it is no regular file (a FIFO, a device or a socket)";
        }
    }
    return "cannot open it to read and write: " + std::string(std::strerror(error));
}

// The rows in `bytes`, or why they are not such rows.
UnwrittenEvents EventsOf(const std::vector<std::uint8_t>& bytes) {
    QJsonParseError parse{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<qsizetype>(bytes.size())),
                                &parse);
    if (!document.isArray()) {
        return {{},
                parse.error != QJsonParseError::NoError ? parse.errorString().toStdString()
                                                        : "not a list of events"};
    }
    UnwrittenEvents events;
    for (const QJsonValue& value : document.array()) {
        const std::optional<LogRow> row = RowOf(value);
        if (!row) {
            return {{}, "event " + std::to_string(events.rows.size() + 1) + " is not one"};
        }
        events.rows.push_back(*row);
    }
    return events;
}

// A name in `folder` that no file has, for a file of this run: `suffix` after the stem, the
// process and a random number.
fs::path NewName(const fs::path& folder, std::string_view suffix) {
    for (;;) {
        const fs::path file =
            folder / (std::string(kStem) + "-" + std::to_string(::getpid()) + "-" +
                      QString::number(QRandomGenerator::system()->generate64(), 16).toStdString() +
                      std::string(suffix));

        struct stat status {};

        // Taken only when it is there: any other failure is the write's to tell.
        if (::lstat(file.c_str(), &status) != 0) {
            return file;
        }
    }
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct Found {
    fs::file_time_type written;
    fs::path file;
};

// The takeable files of `folder`, oldest first, with whatever else stands at such a name: those
// found before the listing failed, when it fails (`error`, which a missing folder leaves clear).
std::vector<Found> TakeableFiles(const fs::path& folder, std::error_code& error) {
    std::vector<Found> found;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (!Takeable(it->path().filename().string())) {
            continue;
        }
        found.push_back({it->last_write_time(entryError), it->path()});
    }
    if (error == std::errc::no_such_file_or_directory) {
        error.clear();
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.written, a.file) < std::tie(b.written, b.file);
    });
    return found;
}

// `file`, which no other run holds, locked, read and renamed to a name of this run; none when
// another run holds it or it is gone, else the untaken file and why. Only content that is not
// such rows is damage, set aside; a file that cannot be opened, locked or read (another user's,
// a system's error of the moment), is no regular file or is too large is left under its name for
// a later start.
std::variant<std::monostate, TakenEvents, UntakenEvents> Take(const fs::path& file) {
    platform::file::Descriptor lock(platform::file::OpenRegularFile(file, O_RDWR | O_NOFOLLOW));
    if (lock.Get() < 0) {
        if (errno == ENOENT) {
            return {};
        }
        return UntakenEvents{file, false, {}, OpenFailure(file, errno)};
    }
    if (const int error = g_lock.load()(lock.Get()); error != 0) {
        if (error == EAGAIN || error == EACCES) {
            return {};
        }
        // Without the lock a live run may still hold the file to write it: both would.
        return UntakenEvents{
            file, false, {}, "cannot lock it: " + std::string(std::strerror(error))};
    }

    struct stat held {};

    struct stat named {};

    if (::fstat(lock.Get(), &held) != 0 || ::lstat(file.c_str(), &named) != 0 ||
        !SameFile(held, named)) {
        // Taken by another start, and perhaps written and removed, before the lock.
        return {};
    }
    std::vector<std::uint8_t> bytes;
    if (const std::error_code error =
            platform::file::ReadWholeOpenFile(lock.Get(), bytes, kMaxUnwrittenEventsBytes)) {
        return UntakenEvents{
            file,
            false,
            {},
            error == std::errc::file_too_large
                ? "it is larger than " + std::to_string(kMaxUnwrittenEventsBytes) + " bytes"
                : "cannot read it: " + error.message()};
    }
    UnwrittenEvents events = EventsOf(bytes);
    if (!events.error.empty()) {
        UntakenEvents untaken{file, true, {}, events.error};
        const fs::path aside = NewName(file.parent_path(), kUnreadable);
        if (::rename(file.c_str(), aside.c_str()) == 0) {
            platform::file::SyncFolder(file.parent_path());
            untaken.setAside = aside;
        }
        return untaken;
    }
    const fs::path taken = NewName(file.parent_path(), kExtension);
    if (::rename(file.c_str(), taken.c_str()) != 0) {
        return UntakenEvents{file, false, {}, "cannot rename it: " + ErrnoText()};
    }
    platform::file::SyncFolder(file.parent_path());
    return TakenEvents(taken, std::move(lock), std::move(events.rows));
}

}  // namespace

EventsLock ReplaceEventsLockForTests(EventsLock lock) {
    return g_lock.exchange(lock ? lock : LockEvents);
}

UnwrittenEvents ReadUnwrittenEvents(const fs::path& file) {
    std::vector<std::uint8_t> bytes;
    if (const std::error_code error =
            platform::file::ReadWholeFile(file, bytes, kMaxUnwrittenEventsBytes)) {
        if (error == std::errc::no_such_file_or_directory) {
            return {};
        }
        return {{}, error.message()};
    }
    return EventsOf(bytes);
}

std::uint64_t UnwrittenEventBytes(const LogRow& row) {
    // With the comma before it.
    return static_cast<std::uint64_t>(
               QJsonDocument(QJsonArray{ObjectOf(row)}).toJson(QJsonDocument::Compact).size()) -
           1;
}

std::optional<std::string> WriteUnwrittenEvents(const fs::path& file,
                                                const std::deque<LogRow>& rows) {
    QJsonArray array;
    for (const LogRow& row : rows) {
        array.append(ObjectOf(row));
    }
    const QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Compact);
    if (static_cast<std::uint64_t>(text.size()) > kMaxUnwrittenEventsBytes) {
        return "the events take " + std::to_string(text.size()) + " bytes, more than the " +
               std::to_string(kMaxUnwrittenEventsBytes) + " a start reads";
    }
    return platform::file::WriteAtomicallyOrSayWhy(
        file,
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                  static_cast<std::size_t>(text.size())),
        platform::file::Access::OwnerOnly);
}

KeptEvents KeepUnwrittenEvents(const fs::path& folder, const std::deque<LogRow>& rows) {
    KeptEvents kept{NewName(folder, kExtension), std::nullopt};
    kept.error = WriteUnwrittenEvents(kept.file, rows);
    return kept;
}

TakenEvents::TakenEvents(fs::path file, platform::file::Descriptor lock, std::deque<LogRow> rows)
    : m_file(std::move(file)), m_lock(std::move(lock)), m_rows(std::move(rows)) {}

std::optional<std::string> TakenEvents::Remove() {
    if (::unlink(m_file.c_str()) != 0 && errno != ENOENT) {
        return ErrnoText();
    }
    platform::file::SyncFolder(m_file.parent_path());
    return std::nullopt;
}

TakenUnwrittenEvents TakeUnwrittenEvents(const fs::path& folder) {
    TakenUnwrittenEvents result;
    std::error_code error;
    const std::vector<Found> files = TakeableFiles(folder, error);
    if (error) {
        result.unlisted = "cannot list it: " + error.message();
    }
    for (const Found& found : files) {
        auto outcome = Take(found.file);
        if (auto* taken = std::get_if<TakenEvents>(&outcome)) {
            result.taken.push_back(std::move(*taken));
        } else if (auto* untaken = std::get_if<UntakenEvents>(&outcome)) {
            result.untaken.push_back(std::move(*untaken));
        }
    }
    return result;
}

}  // namespace shell
