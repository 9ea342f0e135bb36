/*
 * Holds the rules for timed events apart from any widget: which slots are used, whether two
 * records match, how a repeat interval is stored, what a row shows and when the buttons are
 * enabled. An event counts as used when its command text is non-empty, and as single when its four
 * interval fields are all zero. One table ties each interval unit to its record field and maximum,
 * and reading, writing and limits all go through it.
 */
#include "console/tools/event_scheduler_presenter.h"

#include <algorithm>

#include "console/tools/event_time.h"

namespace tools {

namespace {

// Times are stored signed but compared and shown unsigned, so a stored -1 reads as 4294967295, the
// latest time, not one before zero.
std::uint32_t Seconds(LONG value) {
    return static_cast<std::uint32_t>(value);
}

// Zero on either side matches anything: 0 and 500 are the same, 400 and 500 are not.
bool SameTime(LONG a, LONG b) {
    return a == b || a == 0 || b == 0;
}

struct IntervalField {
    IntervalUnit unit;
    short sTimedEv::*field;
    int maximum;
};

// In the order a loaded event's interval is looked for.
constexpr std::array<IntervalField, 4> kIntervalFields{{
    {IntervalUnit::Minutes, &sTimedEv::ReoccurMin, 59},
    {IntervalUnit::Hours, &sTimedEv::ReoccurHour, 23},
    {IntervalUnit::Days, &sTimedEv::ReoccurDay, 31},
    {IntervalUnit::Weeks, &sTimedEv::ReoccurWeek, 12},
}};

// Indexes by the enumerator's value, so the table's order must follow IntervalUnit; at() throws
// for a value past its end.
const IntervalField& FieldOf(IntervalUnit unit) {
    return kIntervalFields.at(static_cast<std::size_t>(unit));
}

QString Number(long long value) {
    return QString::number(value);
}

}  // namespace

bool IsUsed(const sTimedEv& event) {
    return !event.InEvent.empty();
}

bool IsSingle(const sTimedEv& event) {
    return !IntervalOf(event).has_value();
}

// NumOccur is left out, so a differing occurrence count alone does not make two events differ.
bool SameEvent(const sTimedEv& a, const sTimedEv& b) {
    return a.InEvent == b.InEvent && SameTime(a.StartTime, b.StartTime) &&
           SameTime(a.EndTime, b.EndTime) && a.EndOccur == b.EndOccur &&
           a.ReoccurWeek == b.ReoccurWeek && a.ReoccurDay == b.ReoccurDay &&
           a.ReoccurHour == b.ReoccurHour && a.ReoccurMin == b.ReoccurMin;
}

// Searches from `from` itself and wraps: with 8 and 9 used and 0 free, 8 gives 0. When all are
// used the start index comes back, so the result may be a used slot.
int SelectNextFreeEvent(const TimedEvents& events, int from) {
    const int start = from >= kTimedEventCount || from < 0 ? 0 : from;
    for (int step = 0; step < kTimedEventCount; ++step) {
        const int index = (start + step) % kTimedEventCount;
        if (!IsUsed(events[static_cast<std::size_t>(index)])) {
            return index;
        }
    }
    return start;
}

int IntervalMaximum(IntervalUnit unit) {
    return FieldOf(unit).maximum;
}

std::optional<Interval> IntervalOf(const sTimedEv& event) {
    for (const IntervalField& field : kIntervalFields) {
        // The first non-zero field wins: 30 minutes with 2 hours set reads as 30 minutes.
        if (event.*field.field != 0) {
            return Interval{field.unit, event.*field.field};
        }
    }
    return std::nullopt;
}

void SetInterval(sTimedEv& event, std::optional<Interval> interval) {
    // Clearing all four first keeps an old smaller unit from hiding the new one in IntervalOf; no
    // interval leaves the event single.
    for (const IntervalField& field : kIntervalFields) {
        event.*field.field = 0;
    }
    if (interval) {
        event.*FieldOf(interval->unit).field = static_cast<short>(interval->value);
    }
}

std::array<QString, kEventRowTexts> EventRowTexts(const sTimedEv& event) {
    std::array<QString, kEventRowTexts> texts;
    if (!IsUsed(event)) {
        return texts;
    }
    texts[0] = QString::fromStdU16String(event.InEvent);
    texts[1] = EventTimeText(Seconds(event.StartTime));
    // A single event leaves the recurrence columns blank rather than showing zeros.
    if (IsSingle(event)) {
        return texts;
    }
    texts[2] = Number(event.EndOccur);
    texts[3] = EventTimeText(Seconds(event.EndTime));
    texts[4] = Number(event.ReoccurMin);
    texts[5] = Number(event.ReoccurHour);
    texts[6] = Number(event.ReoccurDay);
    texts[7] = Number(event.ReoccurWeek);
    texts[8] = Number(Seconds(event.NumOccur));
    return texts;
}

std::optional<QString> EventTimesError(const sTimedEv& event) {
    const std::uint32_t end = Seconds(event.EndTime);
    // An end of zero means no end time; an end equal to the start is accepted.
    if (end != 0 && end < Seconds(event.StartTime)) {
        return QStringLiteral("End Date / Time must not be before Start Date / Time.");
    }
    return std::nullopt;
}

bool EventSchedulerPresenter::ApplyEnabled(const sTimedEv& stored) const {
    if (m_dirty) {
        return true;
    }
    return IsUsed(m_edited) && !SameEvent(m_edited, stored);
}

bool EventSchedulerPresenter::ClearAllEnabled(const TimedEvents& events) {
    return std::any_of(events.begin(), events.end(), [](const sTimedEv& e) { return IsUsed(e); });
}

}  // namespace tools
