#pragma once

#include "platform/sync/clock.h"
#include "serial/timing.h"
#include "service/codec/bin_packet.h"
#include "service/link/timing.h"

// The one floor of every sped-up clock of the tests, scaled or fake and moved by a loop: the
// least real time that a limit of the connection engine, the serial library or the locator may
// come to on it. It is what an answer of a simulated peer (the units over loopback, the keypad
// on its pseudo-terminal) may take on a loaded machine: sanitizers, twice as many tests at once
// as cores, and a compile on every core beside them. A clock runs at most as fast as the
// shortest limit it meets over this floor; each speed below says which limit that is.
namespace test {

inline constexpr platform::sync::Tick kLoadedMachineMs = 1000;

// The connection engine while a site connects: the text discovery's 2.5 s, then the connect's
// and the login's 3 s.
inline constexpr int kConnectingSpeed =
    static_cast<int>(core::kTiming.discoveryTimeoutMs / kLoadedMachineMs);
// Once connected, where a reply's 10 s is the shortest limit that an answer must beat
// (ScaledClock::SetFactor); a disconnect's 3 s for the safety mutes' replies goes on without them.
inline constexpr int kConnectedSpeed = static_cast<int>(kReplyTimeoutMs / kLoadedMachineMs);
// The serial library: the keypad's 2 s to answer a programming request.
inline constexpr int kSerialSpeed =
    static_cast<int>(serial::kTiming.replyWaitMs / kLoadedMachineMs);
// The locator sets no limit: its one time is the 250 ms between two requests, which only paces
// them, so a pump of its clock may run at any speed.

static_assert(kConnectingSpeed >= 1 && kConnectedSpeed >= kConnectingSpeed && kSerialSpeed >= 1);
static_assert(core::kTiming.connectTimeoutMs >= kLoadedMachineMs * kConnectingSpeed &&
              core::kTiming.loginTimeoutMs >= kLoadedMachineMs * kConnectingSpeed &&
              core::kTiming.discoveryTimeoutMs >= kLoadedMachineMs * kConnectingSpeed);
static_assert(kReplyTimeoutMs >= kLoadedMachineMs * kConnectedSpeed);
static_assert(serial::kTiming.replyWaitMs >= kLoadedMachineMs * kSerialSpeed &&
              serial::kTiming.commandReplyWaitMs >= kLoadedMachineMs * kSerialSpeed &&
              serial::kTiming.chunkReplyWaitMs >= kLoadedMachineMs * kSerialSpeed);

}  // namespace test
