#pragma once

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
};

inline constexpr Timing kTiming{
    .threadIdleWaitMs = 5000,
    .receiveTimeoutMs = 100,
    .sendTimeoutMs = 1000,
};

}  // namespace core
