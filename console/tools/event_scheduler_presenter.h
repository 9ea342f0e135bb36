#pragma once

#include <QMetaType>
#include <QString>
#include <array>
#include <optional>

#include "service/idl/control_interfaces.h"

namespace tools {

inline constexpr int kTimedEventCount = 10;
// Columns of an event's row after its number: command, start, end occurrence, end time, the
// four intervals and the count the service keeps.
inline constexpr int kEventRowTexts = 9;

using TimedEvents = std::array<sTimedEv, kTimedEventCount>;

enum class IntervalUnit { Minutes, Hours, Days, Weeks };

struct Interval {
    IntervalUnit unit = IntervalUnit::Minutes;
    int value = 0;
};

// An event holds a command (used) or none (free).
bool IsUsed(const sTimedEv& event);
// No interval set: the event runs once.
bool IsSingle(const sTimedEv& event);

// Equal commands, intervals and end count; start and end equal or either not set (0). The
// service's count is not compared.
bool SameEvent(const sTimedEv& a, const sTimedEv& b);

// The index (0 to 9) of the first free event from `from` on (10 counts as 0), wrapping from 9
// to 0; `from` itself when every event is used.
int SelectNextFreeEvent(const TimedEvents& events, int from);

// The most an interval of that unit may be: 59 minutes, 23 hours, 31 days, 12 weeks.
int IntervalMaximum(IntervalUnit unit);
// The first interval set, minutes first; none for a single event.
std::optional<Interval> IntervalOf(const sTimedEv& event);
// Clears the four intervals, then sets the one of `interval`.
void SetInterval(sTimedEv& event, std::optional<Interval> interval);

// The row's texts: empty for a free event; command and start for a single one; every column
// for a recurring one. Times as "MM/dd/yyyy hh:mm:ss AP", a time of 0 empty.
std::array<QString, kEventRowTexts> EventRowTexts(const sTimedEv& event);

// The service's own text for an event whose end (not 0) lies before its start; none when the
// event may be written.
std::optional<QString> EventTimesError(const sTimedEv& event);

// What the event scheduler decides apart from its controls: the event being edited, its
// index, the dirty flag, and which actions are open. GUI thread.
class EventSchedulerPresenter {
  public:
    int Index() const { return m_index; }

    void SetIndex(int index) { m_index = index; }

    sTimedEv& Edited() { return m_edited; }

    const sTimedEv& Edited() const { return m_edited; }

    void SetEdited(const sTimedEv& event) { m_edited = event; }

    bool Dirty() const { return m_dirty; }

    void SetDirty(bool dirty) { m_dirty = dirty; }

    // Dirty, or a used record that differs from what the unit holds for the current event.
    bool ApplyEnabled(const sTimedEv& stored) const;

    bool ClearEnabled() const { return IsUsed(m_edited); }

    static bool ClearAllEnabled(const TimedEvents& events);

  private:
    int m_index = 0;
    sTimedEv m_edited;
    bool m_dirty = false;
};

}  // namespace tools

Q_DECLARE_METATYPE(sTimedEv)
