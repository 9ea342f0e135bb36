#pragma once

#include <QString>
#include <QVariant>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

namespace shell {

// One row of the event log: the local time of its event (ISO 8601 with milliseconds), its
// message, its code and its details (null without).
struct LogRow {
    QString timestamp;
    QString message;
    int eventCode = 0;
    QVariant extraData;
};

// The rows of the event log that a run of the console could not write as it ended, kept in a
// file of the data folder for the next start to write: a JSON array of objects ("Timestamp",
// "Message", "EventCode", "ExtraData": a text or null), one per row, in their order.
struct UnwrittenEvents {
    std::deque<LogRow> rows;
    // Why the file cannot be read as such rows; empty when it was read, or is missing.
    std::string error;
};

// The rows of `file`; none without it. A file that is not such rows whole gives none of them.
UnwrittenEvents ReadUnwrittenEvents(const std::filesystem::path& file);

// Replaces `file` with `rows`, whole or not at all (owner-only, as the working database); none
// when written, else why not.
std::optional<std::string> WriteUnwrittenEvents(const std::filesystem::path& file,
                                                const std::deque<LogRow>& rows);

}  // namespace shell
