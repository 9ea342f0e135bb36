#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/sync/clock.h"
#include "platform/sync/event.h"
#include "serial/comm_codes.h"

namespace serial {

class CQVXCommSerial;

// Received text of a serial connection: cuts each chunk into lines, and answers the keypad's
// heartbeat line by echoing it through the transport. The serial object owns one. Chunks come on
// the reader thread; the heartbeat text, the flag and the signal may be used from any thread.
class ReceivedText {
  public:
    class Sink {
      public:
        // A heartbeat line arrived; its echo was queued with the result given.
        virtual void OnHeartbeat(std::string_view line, eQVXCommError echoResult) = 0;
        // A line of a chunk of `chunkCount` bytes, after its heartbeat handling.
        virtual void OnLine(std::string_view line, std::int32_t chunkCount) = 0;

      protected:
        ~Sink() = default;
    };

    explicit ReceivedText(Sink& sink) : m_sink(sink) {}

    // The line that counts as a heartbeat (case matters); empty matches nothing.
    void SetHeartbeatText(std::string text);
    std::string HeartbeatText() const;

    // True once a heartbeat line has arrived since the last Forget.
    bool HasHeartbeat() const { return m_hasHeartbeat; }

    // Empties the heartbeat text and clears the flag: the connection is gone.
    void Forget();

    void ResetSignal() { m_signal.Reset(); }

    // Waits at most `ms` of `clock`'s time for a heartbeat line; true when one came. The signal
    // stays set until ResetSignal.
    bool WaitForHeartbeat(platform::sync::Clock& clock, platform::sync::Tick ms) {
        return m_signal.Wait(clock, ms);
    }

    // One received text chunk: it ends at its first zero byte and is cut into lines at every CR
    // and LF, empty lines dropped. A heartbeat line is echoed (with CR LF) through `transport`,
    // reported, and sets the signal; then every line goes to the sink.
    void Receive(CQVXCommSerial& transport, const std::uint8_t* bytes, std::int32_t count);

  private:
    Sink& m_sink;
    mutable std::mutex m_mutex;
    std::string m_heartbeat;
    std::atomic<bool> m_hasHeartbeat{false};
    platform::sync::Event m_signal{platform::sync::EventReset::Manual};
};

}  // namespace serial
