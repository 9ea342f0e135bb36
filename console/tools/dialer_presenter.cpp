/*
 * Holds the dialer's number, call status and ring countdown without calling the service. The
 * window reports digits, rings, caller ids, hook changes and ticks, then reads back the display
 * and status texts.
 */
#include "console/tools/dialer_presenter.h"

namespace tools {

// 3725 seconds give "01:02:05"; a negative count reads as zero.
QString CallTimeText(std::int64_t seconds) {
    const std::int64_t value = seconds < 0 ? 0 : seconds;
    return QStringLiteral("%1:%2:%3")
        .arg(value / 3600, 2, 10, QChar(u'0'))
        .arg(value / 60 % 60, 2, 10, QChar(u'0'))
        .arg(value % 60, 2, 10, QChar(u'0'));
}

HookAction HookActionFor(bool offHook, const QString& number) {
    if (offHook) {
        return HookAction::HangUp;
    }
    return number.isEmpty() ? HookAction::TakeLine : HookAction::DialNumber;
}

// Typing past 43 characters keeps extending the number while the display stays at the first 43.
void DialerPresenter::Show() {
    if (m_number.size() < kDisplayLimit) {
        m_display = m_number;
    }
}

void DialerPresenter::Append(const QString& text) {
    m_number += text;
    Show();
}

void DialerPresenter::ClearLast() {
    m_number.chop(1);
    Show();
}

void DialerPresenter::SetNumber(const QString& number) {
    m_number = number;
    Show();
}

// Each ring restarts the countdown, but a caller id or a call in progress keeps its place on the
// status line.
void DialerPresenter::Ring() {
    m_ringCounter = 1;
    if (m_status != CallStatus::CallerId && m_status != CallStatus::Call) {
        m_status = CallStatus::Ringing;
    }
}

void DialerPresenter::CallerId() {
    if (m_ringCounter == 0) {
        m_ringCounter = 1;
    }
    m_status = CallStatus::CallerId;
}

void DialerPresenter::Hook(bool offHook) {
    m_ringCounter = 0;
    if (offHook) {
        m_status = CallStatus::Call;
        return;
    }
    m_status = CallStatus::Idle;
    SetNumber({});
}

// A ring sets the counter to 1, nine ticks raise it to 10, and the tenth returns the status to
// idle.
void DialerPresenter::Tick() {
    if (m_ringCounter == kRingTicks) {
        m_status = CallStatus::Idle;
        m_ringCounter = 0;
    }
    if (m_ringCounter > 0) {
        ++m_ringCounter;
    }
}

QString DialerPresenter::StatusText(const QString& callerId, std::int64_t callSeconds) const {
    switch (m_status) {
        case CallStatus::Ringing:
            return QStringLiteral("Ringing");
        case CallStatus::CallerId:
            return callerId;
        case CallStatus::Call:
            return QStringLiteral("Call Time: ") + CallTimeText(callSeconds);
        case CallStatus::Idle:
            break;
    }
    return QStringLiteral("[idle]");
}

}  // namespace tools
