#pragma once

#include <string>

#include "platform/sync/clock.h"

namespace core {

// Every time-out and wait step of the connection layers in one place, in milliseconds. Waits
// that the layers do themselves run on the clock their owner passes in; the socket's kernel
// time-outs run on real time.
struct Timing {
    // Step of the default thread body's wait on its stop event.
    platform::sync::Tick threadIdleWaitMs;
    // Longest a receive blocks before the receive thread looks at its stop flag again.
    platform::sync::Tick receiveTimeoutMs;
    // Longest a send may block on a peer that reads nothing; the write then fails.
    platform::sync::Tick sendTimeoutMs;

    // Poll steps of the connection engine's waits; every wait also watches the abort flag.
    platform::sync::Tick pollStepMs;        // connect, login, discovery, quiet periods, busy waits
    platform::sync::Tick replyStepMs;       // a send waiting for its reply
    platform::sync::Tick safetyMuteStepMs;  // a disconnect waiting for safety-mute replies

    // Longest a connect waits for the unit to accept the connection.
    platform::sync::Tick connectTimeoutMs;

    // Login and discovery.
    platform::sync::Tick loginTimeoutMs;      // one login attempt, from its start
    platform::sync::Tick textPauseMs;         // a '~' in a text sent to the units
    platform::sync::Tick reportsOffPauseMs;   // after turning the units' reports off
    platform::sync::Tick discoveryTimeoutMs;  // one attempt of the text discovery

    // Disconnect.
    platform::sync::Tick busyWaitLimitMs;        // longest wait for a running exchange to end
    platform::sync::Tick disconnectSettleMs;     // before the safety mutes are released
    platform::sync::Tick safetyMuteWaitLimitMs;  // longest wait for safety-mute replies
    platform::sync::Tick connectAbortPulseMs;    // abort raised against a waiting connect

    // Sending.
    platform::sync::Tick quietAfterUidMs;      // no send this soon after an identity reply
    platform::sync::Tick quietAfterReportMs;   // ... nor after a report of the units
    platform::sync::Tick quietWaitLimitMs;     // longest wait for those quiet periods
    platform::sync::Tick otherUnitExtraMs;     // reply time-out added when the unit changes
    platform::sync::Tick echoWindowMs;         // an echo of a set this old still answers it
    platform::sync::Tick blockEchoWindowMs;    // ... of a PUTGET or MMASK set
    platform::sync::Tick refreshWarningGapMs;  // between two refresh-rate warnings

    // The watchdog: silence this long while connected is a lost connection.
    platform::sync::Tick watchdogSilenceMs;
};

inline constexpr Timing kTiming{
    .threadIdleWaitMs = 5000,
    .receiveTimeoutMs = 100,
    .sendTimeoutMs = 1000,
    .pollStepMs = 25,
    .replyStepMs = 50,
    .safetyMuteStepMs = 100,
    .connectTimeoutMs = 3000,
    .loginTimeoutMs = 3000,
    .textPauseMs = 1000,
    .reportsOffPauseMs = 200,
    .discoveryTimeoutMs = 2500,
    .busyWaitLimitMs = 9000,
    .disconnectSettleMs = 500,
    .safetyMuteWaitLimitMs = 3000,
    .connectAbortPulseMs = 500,
    .quietAfterUidMs = 2500,
    .quietAfterReportMs = 2500,
    .quietWaitLimitMs = 60000,
    .otherUnitExtraMs = 5000,
    .echoWindowMs = 10000,
    .blockEchoWindowMs = 20000,
    .refreshWarningGapMs = 20000,
    .watchdogSilenceMs = 90000,
};

// A wait as the reasons of failures give it: "3 s" for whole seconds, else "250 ms".
inline std::string DurationText(platform::sync::Tick ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace core
