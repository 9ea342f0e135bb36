#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/clock.h"
#include "serial/timing.h"
#include "tests/sim/keypad_faults.h"
#include "tests/sim/keypad_image.h"
#include "tests/sim/pseudo_terminal.h"
#include "tests/support/clock_floor.h"

namespace sim {

// Silence that ends a chunk at the serial library's reader on a loaded machine: the reader's
// chunk gap and the tests' floor of what such a machine may delay its reads.
inline constexpr platform::sync::Tick kChunkEndingSilenceMs =
    serial::kTiming.chunkGapMs + test::kLoadedMachineMs;

struct KeypadOptions {
    // Runs the keypad's pauses and the waits of its observers; must outlive the keypad.
    platform::sync::Clock* clock = &platform::sync::RealClock();
    platform::sync::Tick heartbeatPeriodMs = 0;  // 0: heartbeats only on demand
    bool configured = true;  // false: the factory-default state, which answers Verify with Error
    KeypadImage image = KeypadImage::Default();
    platform::sync::Tick quietMs = 100;  // silence before and after an image it sends
    // The pause inside a split image, which the reader takes as two chunks.
    platform::sync::Tick splitPauseMs = kChunkEndingSilenceMs;
    // Silence before an image after what the keypad sent unasked (a heartbeat, the second part
    // of a split image), so that the text ends a chunk of its own and the image begins one.
    platform::sync::Tick settleMs = kChunkEndingSilenceMs;
    KeypadFaults faults;
};

// The wall keypad's controller on a pseudo-terminal: the code under test opens Path() as its
// serial port. It answers the programming commands ("#.. PRGMWXC 1 <code>" lines), sends its
// image and takes one in chunks, sends its heartbeat "#.. UID" (never during a transfer), and
// records every line and byte it receives. Thread-safe; one thread plays the keypad.
class SimKeypad {
  public:
    using Image = std::array<std::uint8_t, KeypadImage::kSize>;

    explicit SimKeypad(KeypadOptions options = {});
    ~SimKeypad();
    SimKeypad(const SimKeypad&) = delete;
    SimKeypad& operator=(const SimKeypad&) = delete;

    const std::string& Path() const { return m_pty.SlavePath(); }

    // Sends the heartbeat line at the next moment no transfer runs.
    void SendHeartbeat();
    void SetFaults(const KeypadFaults& faults);

    // Every line received (ended by a zero byte, CR or LF; empty ones dropped), and every byte.
    std::vector<std::string> Lines() const;
    std::vector<std::uint8_t> Received() const;
    // The codes of the programming commands received, in order.
    std::string Commands() const;
    // Waits at most `ms` of the clock until `count` programming commands have come.
    bool WaitForCommands(std::size_t count, platform::sync::Tick ms) const;
    // Waits until a download has ended (taken or cut short).
    bool WaitForDownloads(std::size_t count, platform::sync::Tick ms) const;

    Image CurrentImage() const;
    bool Configured() const;
    // Images taken whole and valid by downloads.
    std::size_t ImagesTaken() const;
    std::size_t HeartbeatsSent() const;

  private:
    enum class Mode { Lines, Chunks };

    void Run();
    void Receive(const std::uint8_t* bytes, std::size_t count);
    void TakeLine(const std::string& line);
    // Takes download bytes until the download ends; returns how many it took.
    std::size_t TakeChunkBytes(const std::uint8_t* bytes, std::size_t count);
    void Command(char code);
    void Reply(char code);
    void SendImage();
    void EndDownload(bool take);
    void Write(const std::string& bytes);
    void Pause(platform::sync::Tick ms);
    bool Transferring() const;
    // Uses up a counted fault; true when it struck.
    static bool Strike(int& count);

    KeypadOptions m_options;
    PseudoTerminal m_pty;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::vector<std::uint8_t> m_received;
    std::string m_commands;
    Image m_image{};
    bool m_configured;
    std::size_t m_imagesTaken = 0;
    std::size_t m_downloads = 0;
    std::size_t m_heartbeats = 0;
    KeypadFaults m_faults;

    // The keypad's thread only.
    std::string m_line;
    Mode m_mode = Mode::Lines;
    bool m_downloadAccepted = false;  // Proceed sent: chunks follow
    std::vector<std::uint8_t> m_download;
    std::size_t m_chunk = 0;
    std::size_t m_chunkFilled = 0;
    bool m_imageOut = false;  // an image was sent and awaits Accept, Upload or Refuse
    platform::sync::Tick m_nextHeartbeat = 0;
    // When the keypad last sent something unasked; none yet when empty.
    std::optional<platform::sync::Tick> m_unaskedAt;

    std::atomic<bool> m_heartbeatDue{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace sim
