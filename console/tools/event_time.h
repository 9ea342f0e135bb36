#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>
#include <functional>
#include <optional>

namespace tools {

// The PC's date and time of day as the console reads them; the program's is the system's wall
// clock, tests inject their own.
using WallClock = std::function<QDateTime()>;

WallClock SystemWallClock();

// A date and a time of day with no zone: what a timed event's seconds stand for.
struct EventDateTime {
    QDate date;
    QTime time;

    friend bool operator==(const EventDateTime&, const EventDateTime&) = default;
};

// The first and the last date and time a set event time stands for: 1970-01-01 00:00:01 (0
// means "not set") and 2106-02-07 06:28:15, the largest value of the unit's 32-bit field.
EventDateTime FirstEventTime();
EventDateTime LastEventTime();

// Seconds since 1970-01-01 00:00:00 of the date and time as written, with no zone or daylight
// shift (a time the zone skips encodes like any other); milliseconds are dropped. Nothing for a
// date and time before 1970 or after the last the unit's field holds.
std::optional<std::uint32_t> EncodeEventTime(const QDate& date, const QTime& time);

// Why the date and time chosen for `field` ("Start Date / Time") cannot be an event's: it lies
// outside FirstEventTime to LastEventTime. None when it can.
std::optional<QString> EventTimeRangeError(const QString& field,
                                           const QDate& date,
                                           const QTime& time);

// The date and time `seconds` (read unsigned) stand for.
EventDateTime DecodeEventTime(std::uint32_t seconds);

// A row's text of an event time: "MM/dd/yyyy hh:mm:ss AP" in US English; empty for 0.
QString EventTimeText(std::uint32_t seconds);

// The date and time a new event starts from: the unit's `clockText`, read in the service's
// fixed form "MM/dd/yyyy HH:mm:ss", unless it lies more than one hour before `pcNow`, then
// `pcNow`. An unreadable text throws std::invalid_argument with
// "'<text>' is not a valid date and time".
EventDateTime DefaultEventTime(const QString& clockText, const QDateTime& pcNow);

}  // namespace tools
