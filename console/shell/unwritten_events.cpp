#include "console/shell/unwritten_events.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <algorithm>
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

// A file of unwritten events that a start may take: not one set aside as unreadable.
bool Takeable(const std::string& name) {
    return name.starts_with(kStem) && name.ends_with(kExtension) && !name.ends_with(kUnreadable);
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

// The takeable files of `folder`, oldest first.
std::vector<Found> TakeableFiles(const fs::path& folder) {
    std::vector<Found> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (it->symlink_status(entryError).type() != fs::file_type::regular ||
            !Takeable(it->path().filename().string())) {
            continue;
        }
        found.push_back({it->last_write_time(entryError), it->path()});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.written, a.file) < std::tie(b.written, b.file);
    });
    return found;
}

// `file`, which no other run holds, renamed to a name of this run and locked; none when another
// run holds it or it is gone, else the untaken file and why.
std::variant<std::monostate, TakenEvents, UntakenEvents> Take(const fs::path& file) {
    platform::file::Descriptor lock(platform::file::OpenRegularFile(file, O_RDONLY));
    if (lock.Get() < 0) {
        if (errno == ENOENT) {
            return {};
        }
        UntakenEvents untaken{file, true, {}, ErrnoText()};
        // No run can hold what cannot be opened: set aside unlocked.
        const fs::path aside = NewName(file.parent_path(), kUnreadable);
        if (::rename(file.c_str(), aside.c_str()) == 0) {
            untaken.setAside = aside;
        }
        return untaken;
    }
    // Without flock on the file system the rename alone keeps two starts off one file.
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        return {};
    }

    struct stat held {};

    struct stat named {};

    if (::fstat(lock.Get(), &held) != 0 || ::lstat(file.c_str(), &named) != 0 ||
        !SameFile(held, named)) {
        // Taken by another start, and perhaps written and removed, before the lock.
        return {};
    }
    const fs::path taken = NewName(file.parent_path(), kExtension);
    if (::rename(file.c_str(), taken.c_str()) != 0) {
        return UntakenEvents{file, false, {}, ErrnoText()};
    }
    platform::file::SyncFolder(file.parent_path());
    UnwrittenEvents events = ReadUnwrittenEvents(taken);
    if (events.error.empty()) {
        return TakenEvents(taken, std::move(lock), std::move(events.rows));
    }
    UntakenEvents untaken{file, true, {}, events.error};
    std::string aside = taken.string();
    aside.replace(aside.size() - kExtension.size(), kExtension.size(), kUnreadable);
    if (::rename(taken.c_str(), aside.c_str()) == 0) {
        untaken.setAside = aside;
    } else {
        untaken.file = taken;
    }
    return untaken;
}

}  // namespace

UnwrittenEvents ReadUnwrittenEvents(const fs::path& file) {
    std::vector<std::uint8_t> bytes;
    if (const std::error_code error =
            platform::file::ReadWholeFile(file, bytes, kMaxUnwrittenEventsBytes)) {
        if (error == std::errc::no_such_file_or_directory) {
            return {};
        }
        return {{}, error.message()};
    }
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
    for (const Found& found : TakeableFiles(folder)) {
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
