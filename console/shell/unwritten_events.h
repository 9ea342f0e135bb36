#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file/descriptor.h"

namespace shell {

// One row of the event log: the local time of its event (ISO 8601 with milliseconds), its
// message, its code and its details (null without).
struct LogRow {
    QString timestamp;
    QString message;
    int eventCode = 0;
    QVariant extraData;
};

// The rows of the event log that a run of the console could not write as it ended, kept in files
// of the data folder for a later start to write: each a JSON array of objects ("Timestamp",
// "Message", "EventCode", "ExtraData": a text or null), one per row, in their order. A run keeps
// its rows in a new file of its own, "UnwrittenEvents-<process>-<random>.json", and never writes
// over another's; the release before kept them all in "UnwrittenEvents.json", which a start
// takes as any other.
struct UnwrittenEvents {
    std::deque<LogRow> rows;
    // Why the file cannot be read as such rows; empty when it was read, or is missing.
    std::string error;
};

// The largest file of unwritten events: the reader takes none larger, the writer writes none.
inline constexpr std::uint64_t kMaxUnwrittenEventsBytes = 4ull << 20;

// The rows of `file`; none without it. A file that is not such rows whole gives none of them.
UnwrittenEvents ReadUnwrittenEvents(const std::filesystem::path& file);

// The bytes `row` takes in a file of unwritten events.
std::uint64_t UnwrittenEventBytes(const LogRow& row);

// Replaces `file` with `rows`, whole or not at all (owner-only, as the working database); none
// when written, else why not (rows beyond kMaxUnwrittenEventsBytes too).
std::optional<std::string> WriteUnwrittenEvents(const std::filesystem::path& file,
                                                const std::deque<LogRow>& rows);

// A new file of unwritten events in `folder` holding `rows`.
struct KeptEvents {
    // The file written, or the one that could not be.
    std::filesystem::path file;
    // Why it could not be written; none when it was.
    std::optional<std::string> error;
};

KeptEvents KeepUnwrittenEvents(const std::filesystem::path& folder, const std::deque<LogRow>& rows);

// A file of unwritten events that this run took, held (a lock of its open file description, read
// and write) so that no other run takes it. A run that ends, or dies, before removing it leaves
// it to the next start under the name it took it by.
class TakenEvents {
  public:
    TakenEvents(std::filesystem::path file,
                platform::file::Descriptor lock,
                std::deque<LogRow> rows);

    const std::filesystem::path& File() const { return m_file; }

    const std::deque<LogRow>& Rows() const { return m_rows; }

    // Removes the file, once its rows are in the event log; none when it is gone, else why not.
    std::optional<std::string> Remove();

  private:
    std::filesystem::path m_file;
    platform::file::Descriptor m_lock;
    std::deque<LogRow> m_rows;
};

// A file of unwritten events that a start did not take: one whose content is not such rows, or
// one left as it is for a later start: it could not be opened to read and write (another
// user's), locked other than by a run that holds it, read or renamed, is larger than
// kMaxUnwrittenEventsBytes, or is no regular file (a link, a folder, a FIFO).
struct UntakenEvents {
    std::filesystem::path file;
    // Its content is not such rows.
    bool unreadable = false;
    // Where it was set aside as unreadable; empty when it is left where it is.
    std::filesystem::path setAside;
    std::string error;
};

struct TakenUnwrittenEvents {
    // Oldest first.
    std::vector<TakenEvents> taken;
    std::vector<UntakenEvents> untaken;
    // Why the folder could not be listed, or not to its end; empty when it was, or is missing.
    std::string unlisted;
};

// Takes the files of unwritten events in `folder` that no other run holds, oldest first: only
// "UnwrittenEvents.json" and the names KeepUnwrittenEvents gives; every other file is left as it
// is, unread. Each is locked, read and renamed to a new name of this run, so two starts never
// take one file; where the lock cannot be had for another reason than a run holding it, the file
// is left. One whose content is not such rows is set aside as
// "UnwrittenEvents-<process>-<random>.unreadable.json" (no start takes such a file), never
// removed; every other file not taken is left under its name. A folder that cannot be listed
// (one the user may write in but not read) leaves its files for a later start and says why; a
// listing that fails midway takes those it found.
TakenUnwrittenEvents TakeUnwrittenEvents(const std::filesystem::path& folder);

// The lock a start takes on a file of unwritten events open as `fd`: 0, else the errno of the
// failure (EAGAIN or EACCES while another run holds the file). Tests put another in its place
// (none for the real one); the one before is returned.
using EventsLock = int (*)(int fd);
EventsLock ReplaceEventsLockForTests(EventsLock lock);

}  // namespace shell
