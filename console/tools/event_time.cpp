/*
 * Converts between the 32-bit second counts of timed events and calendar dates and times, with no
 * time zone taking part. Encoding works in signed 64-bit arithmetic and narrows the result only
 * after a range check; decoding splits the count back into days and a rest. The row text and the
 * range message build on decoding. DefaultEventTime instead parses the unit's clock text and
 * weighs it against the PC's time. The functions share no state.
 */
#include "console/tools/event_time.h"

#include <QLocale>
#include <QStringList>
#include <limits>
#include <stdexcept>

namespace tools {

namespace {

// The Julian day of 1970-01-01.
constexpr std::int64_t kEpochJulianDay = 2440588;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kSecondsPerHour = 3600;

// Days times 86400 plus the seconds of the day: 1970-01-02 00:00:10 gives 86410. An invalid time
// counts as midnight.
std::int64_t SecondsSinceEpoch(const QDate& date, const QTime& time) {
    const std::int64_t days = date.toJulianDay() - kEpochJulianDay;
    const std::int64_t seconds = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
    return days * kSecondsPerDay + seconds;
}

std::int64_t SecondsSinceEpoch(const EventDateTime& at) {
    return SecondsSinceEpoch(at.date, at.time);
}

}  // namespace

WallClock SystemWallClock() {
    return [] { return QDateTime::currentDateTime(); };
}

EventDateTime FirstEventTime() {
    return DecodeEventTime(1);
}

EventDateTime LastEventTime() {
    return DecodeEventTime(std::numeric_limits<std::uint32_t>::max());
}

std::optional<std::uint32_t> EncodeEventTime(const QDate& date, const QTime& time) {
    const std::int64_t seconds = SecondsSinceEpoch(date, time);
    if (seconds < 0 || seconds > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(seconds);
}

std::optional<QString> EventTimeRangeError(const QString& field,
                                           const QDate& date,
                                           const QTime& time) {
    const std::optional<std::uint32_t> seconds = EncodeEventTime(date, time);
    // Midnight of 1970-01-01 encodes to 0, which would read as "not set", so it is refused along
    // with what does not encode at all.
    if (seconds && *seconds != 0) {
        return std::nullopt;
    }
    return QStringLiteral("%1 must lie between %2 and %3.")
        .arg(field, EventTimeText(1), EventTimeText(std::numeric_limits<std::uint32_t>::max()));
}

EventDateTime DecodeEventTime(std::uint32_t seconds) {
    // 4294967295 gives 49710 days and a rest of 23295 seconds, which is 06:28:15. The rest is less
    // than a day, so addSecs cannot wrap past midnight.
    const auto days = static_cast<std::int64_t>(seconds / kSecondsPerDay);
    const auto rest = static_cast<int>(seconds % kSecondsPerDay);
    return {QDate::fromJulianDay(kEpochJulianDay + days), QTime(0, 0).addSecs(rest)};
}

QString EventTimeText(std::uint32_t seconds) {
    if (seconds == 0) {
        return {};
    }
    const EventDateTime at = DecodeEventTime(seconds);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    return us.toString(at.date, QStringLiteral("MM/dd/yyyy")) + u' ' +
           us.toString(at.time, QStringLiteral("hh:mm:ss AP"));
}

EventDateTime DefaultEventTime(const QString& clockText, const QDateTime& pcNow) {
    // Read as the service writes it, whatever the system's conventions; the parts are taken
    // as they stand, so a time the zone skips is still the unit's time.
    const QStringList parts = clockText.trimmed().split(u' ', Qt::SkipEmptyParts);
    const QDate date =
        parts.size() == 2 ? QDate::fromString(parts[0], QStringLiteral("MM/dd/yyyy")) : QDate();
    const QTime time =
        parts.size() == 2 ? QTime::fromString(parts[1], QStringLiteral("HH:mm:ss")) : QTime();
    if (!date.isValid() || !time.isValid()) {
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid date and time").arg(clockText).toStdString());
    }
    const EventDateTime unit{date, time};
    const EventDateTime pc{pcNow.date(), pcNow.time()};
    // Positive when the unit is behind. A unit at 10:00:00 is kept while the PC says 11:00:00
    // (3600) and replaced at 11:00:01; a unit ahead of the PC gives a negative lag and is kept.
    const std::int64_t lag = SecondsSinceEpoch(pc) - SecondsSinceEpoch(unit);
    if (lag > kSecondsPerHour) {
        return {pc.date, QTime(pc.time.hour(), pc.time.minute(), pc.time.second())};
    }
    return unit;
}

}  // namespace tools
