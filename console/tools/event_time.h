#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>
#include <functional>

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

// Seconds since 1970-01-01 00:00:00 of the date and time as written, with no zone or daylight
// shift (a time the zone skips encodes like any other); milliseconds are dropped. Dates outside
// what 32 bits hold wrap as the unit's field does.
std::uint32_t EncodeEventTime(const QDate& date, const QTime& time);

std::uint32_t EncodeEventTime(const EventDateTime& at);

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
