#pragma once

#include <QString>
#include <cstdint>

#include "service/idl/object_types.h"
#include "service/idl/property_ord.h"

namespace tools {

enum class CallStatus : std::uint8_t { Idle = 0, Ringing = 1, CallerId = 2, Call = 3 };

// "hh:nn:ss" of a call's seconds; a call of a day or more shows all its hours ("25:03:10").
QString CallTimeText(std::int64_t seconds);

// What ON/OFF does on a connected line.
enum class HookAction { HangUp, TakeLine, DialNumber };

HookAction HookActionFor(bool offHook, const QString& number);

// The dialer's state apart from its controls: the number typed or chosen and the part of it
// the display shows, the call status and the ring counter that turns ringing back to idle
// ten timer ticks after the last ring. GUI thread.
class DialerPresenter {
  public:
    static constexpr int kDisplayLimit = 44;
    static constexpr int kTextLimit = 90;
    static constexpr int kRingTicks = 10;

    const QString& Number() const { return m_number; }

    // The number display's text: the number while shorter than 44 characters; a longer one
    // leaves it as it was.
    const QString& Display() const { return m_display; }

    void Append(const QString& text);
    // Drops the last character.
    void ClearLast();
    void SetNumber(const QString& number);

    CallStatus Status() const { return m_status; }

    int RingCounter() const { return m_ringCounter; }

    void Ring();
    void CallerId();
    // The line went off hook (a call) or on hook (idle, number cleared).
    void Hook(bool offHook);
    // One timer tick: back to idle when the counter reached ten, then counts on.
    void Tick();

    // "[idle]", "Ringing", the caller id or "Call Time: hh:nn:ss".
    QString StatusText(const QString& callerId, std::int64_t callSeconds) const;

  private:
    void Show();

    QString m_number;
    QString m_display;
    CallStatus m_status = CallStatus::Idle;
    int m_ringCounter = 0;
};

}  // namespace tools
