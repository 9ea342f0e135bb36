#include "console/tools/event_time.h"

#include <QLocale>
#include <QStringList>
#include <stdexcept>

namespace tools {

namespace {

// The Julian day of 1970-01-01.
constexpr std::int64_t kEpochJulianDay = 2440588;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kSecondsPerHour = 3600;

}  // namespace

WallClock SystemWallClock() {
    return [] { return QDateTime::currentDateTime(); };
}

std::uint32_t EncodeEventTime(const QDate& date, const QTime& time) {
    const std::int64_t days = date.toJulianDay() - kEpochJulianDay;
    const std::int64_t seconds = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
    return static_cast<std::uint32_t>(days * kSecondsPerDay + seconds);
}

std::uint32_t EncodeEventTime(const EventDateTime& at) {
    return EncodeEventTime(at.date, at.time);
}

EventDateTime DecodeEventTime(std::uint32_t seconds) {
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
    const std::int64_t lag = static_cast<std::int64_t>(EncodeEventTime(pc)) -
                             static_cast<std::int64_t>(EncodeEventTime(unit));
    if (lag > kSecondsPerHour) {
        return {pc.date, QTime(pc.time.hour(), pc.time.minute(), pc.time.second())};
    }
    return unit;
}

}  // namespace tools
