#pragma once

#include "platform/sync/clock.h"

namespace serial {

// The serial library's pauses and waits in one place, in milliseconds. Pauses run on the clock
// the owner passes in; the bounds of a single read or write on the device stay real time.
struct Timing {
    // The reader's pause before it reads, once per cycle: it paces the port.
    platform::sync::Tick cyclePauseMs;
    // Pause between the pieces of one read: a silence this long ends a received chunk.
    platform::sync::Tick chunkGapMs;
    // A write issued while no reader runs: pause before the answer is read.
    platform::sync::Tick answerPauseMs;
    // Longest a write waits for the device to take its bytes (real time).
    platform::sync::Tick writeWaitMs;
    // Port finding: longest a read waits for the first byte of a piece (real time).
    platform::sync::Tick probeReadWaitMs;
    // The keypad's programming replies: to an upload, download or verify request, to a single
    // programming command, and to each chunk of a download.
    platform::sync::Tick replyWaitMs;
    platform::sync::Tick commandReplyWaitMs;
    platform::sync::Tick chunkReplyWaitMs;
};

inline constexpr Timing kTiming{
    .cyclePauseMs = 25,
    .chunkGapMs = 50,
    .answerPauseMs = 50,
    .writeWaitMs = 100,
    .probeReadWaitMs = 50,
    .replyWaitMs = 2000,
    .commandReplyWaitMs = 3000,
    .chunkReplyWaitMs = 3000,
};

}  // namespace serial
