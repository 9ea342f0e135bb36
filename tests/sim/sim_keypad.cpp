/*
 * Plays the controller of a keypad on a pseudo-terminal, with one thread that reads and writes the
 * port. Run hands each block read to Receive, which splits it into lines or, during a download,
 * into chunks; a line with a command code goes on to Command, which answers through Reply or
 * SendImage. Other threads read the records and set faults under m_mutex, and the waiting calls
 * sleep on m_changed. The line buffer, mode and download counters take no lock, so only the
 * keypad's thread may touch them.
 */
#include "tests/sim/sim_keypad.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace sim {

namespace {

using platform::sync::Tick;

constexpr std::size_t kChunkSize = 128;
constexpr std::string_view kHeartbeat = "#.. UID\r\n";
constexpr std::string_view kNoise = "%% keypad noise %%\r\n";
// How often the keypad's thread looks at its port and its stop flag (real time).
constexpr int kPollMs = 5;

std::string ReplyLine(char code) {
    return std::string("#.. PRGMWXC 1 ") + code + "\r\n";
}

// The command code of a programming line, or none.
std::optional<char> CommandCode(const std::string& line) {
    // Runs of blanks separate the pieces, so "#.. PRGMWXC 1 V" gives four and the code V. For the
    // last piece end is npos: substr takes the rest and the next search ends the loop.
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
        const std::size_t end = line.find_first_of(" \t", at);
        pieces.push_back(line.substr(at, end - at));
        at = end;
    }
    if (pieces.size() < 4 || pieces[1] != "PRGMWXC") {
        return std::nullopt;
    }
    return pieces[3].front();
}

}  // namespace

// The thread is the last member declared, so it starts once all the state Run uses is built. The
// initialisers read m_options because the argument has been moved from.
SimKeypad::SimKeypad(KeypadOptions options)
    : m_options(std::move(options)),
      m_image(m_options.image.bytes),
      m_configured(m_options.configured),
      m_faults(m_options.faults),
      m_nextHeartbeat(m_options.clock->Now() + m_options.heartbeatPeriodMs),
      m_thread([this] { Run(); }) {}

SimKeypad::~SimKeypad() {
    // Run looks at the flag only between rounds, so the join also waits out an image or a late
    // reply in progress, pauses included.
    m_stop = true;
    m_thread.join();
}

void SimKeypad::SendHeartbeat() {
    // Only a flag for Run to pick up, so several calls before the next heartbeat yield one.
    m_heartbeatDue = true;
}

void SimKeypad::SetFaults(const KeypadFaults& faults) {
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

std::vector<std::string> SimKeypad::Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::vector<std::uint8_t> SimKeypad::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::string SimKeypad::Commands() const {
    std::lock_guard lock(m_mutex);
    return m_commands;
}

// The count runs from construction, not from the call. A command counts before it is acted on, so
// its reply may still be to come.
bool SimKeypad::WaitForCommands(std::size_t count, Tick ms) const {
    std::unique_lock lock(m_mutex);
    return platform::sync::WaitUntil(
        *m_options.clock, lock, m_changed, ms, [&] { return m_commands.size() >= count; });
}

bool SimKeypad::WaitForDownloads(std::size_t count, Tick ms) const {
    std::unique_lock lock(m_mutex);
    return platform::sync::WaitUntil(
        *m_options.clock, lock, m_changed, ms, [&] { return m_downloads >= count; });
}

SimKeypad::Image SimKeypad::CurrentImage() const {
    std::lock_guard lock(m_mutex);
    return m_image;
}

bool SimKeypad::Configured() const {
    std::lock_guard lock(m_mutex);
    return m_configured;
}

std::size_t SimKeypad::ImagesTaken() const {
    std::lock_guard lock(m_mutex);
    return m_imagesTaken;
}

std::size_t SimKeypad::HeartbeatsSent() const {
    std::lock_guard lock(m_mutex);
    return m_heartbeats;
}

void SimKeypad::Run() {
    while (!m_stop) {
        pollfd entry{.fd = m_pty.Master(), .events = POLLIN, .revents = 0};
        if (::poll(&entry, 1, kPollMs) > 0 && (entry.revents & POLLIN) != 0) {
            std::uint8_t buffer[4096];
            const ssize_t count = ::read(m_pty.Master(), buffer, sizeof buffer);
            if (count > 0) {
                Receive(buffer, static_cast<std::size_t>(count));
            }
        }
        const Tick now = m_options.clock->Now();
        const bool periodic = m_options.heartbeatPeriodMs > 0 && now >= m_nextHeartbeat;
        if ((periodic || m_heartbeatDue) && !Transferring()) {
            // Cleared before the write, so that a request made during it brings another heartbeat.
            // The next periodic one counts from this sending: with a period of 1000, one due at
            // 5000 but held back until 7300 is followed by one at 8300.
            m_heartbeatDue = false;
            m_nextHeartbeat = now + m_options.heartbeatPeriodMs;
            Write(std::string(kHeartbeat));
            m_unaskedAt = m_options.clock->Now();
            std::lock_guard lock(m_mutex);
            ++m_heartbeats;
        }
    }
}

bool SimKeypad::Transferring() const {
    return m_mode == Mode::Chunks || m_downloadAccepted || m_imageOut;
}

void SimKeypad::Receive(const std::uint8_t* bytes, std::size_t count) {
    {
        std::lock_guard lock(m_mutex);
        m_received.insert(m_received.end(), bytes, bytes + count);
    }
    m_changed.notify_all();
    for (std::size_t i = 0; i < count;) {
        if (m_mode == Mode::Chunks) {
            i += TakeChunkBytes(bytes + i, count - i);
            continue;
        }
        const char c = static_cast<char>(bytes[i++]);
        if (c == '\0' || c == '\r' || c == '\n') {
            // CR LF gives an empty line at its second byte, dropped here. An unended line stays in
            // the buffer for the next block.
            if (!m_line.empty()) {
                TakeLine(std::exchange(m_line, {}));
            }
        } else {
            m_line.push_back(c);
        }
    }
    // Chunks come only once the download request's Proceed is out, so never in the block that
    // held the request: the rest of that block is the request line's end and padding.
    if (m_downloadAccepted) {
        m_downloadAccepted = false;
        m_mode = Mode::Chunks;
        m_download.clear();
        m_chunk = 0;
        m_chunkFilled = 0;
    }
}

void SimKeypad::TakeLine(const std::string& line) {
    const std::optional<char> code = CommandCode(line);
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
        if (code) {
            m_commands.push_back(*code);
        }
    }
    m_changed.notify_all();
    if (code) {
        Command(*code);
    }
}

void SimKeypad::Command(char code) {
    // A copy, since Reply and Configured lock m_mutex again and would deadlock if it were still
    // held.
    KeypadFaults faults;
    {
        std::lock_guard lock(m_mutex);
        faults = m_faults;
    }
    auto step = [&](KeypadStep s) {
        return faults.silentAt.count(s) ? 'S' : faults.errorAt.count(s) ? 'E' : 0;
    };
    switch (code) {
        case 'V': {
            const char fault = step(KeypadStep::Verify);
            if (fault != 'S') {
                Reply(fault == 'E' || !Configured() ? 'E' : 'G');
            }
            break;
        }
        case '1': {
            const char fault = step(KeypadStep::Upload);
            if (fault == 'E') {
                Reply('E');
            } else if (fault != 'S') {
                SendImage();
            }
            break;
        }
        case 'G':
        case 'E':
            // The image sent was accepted, or refused for good.
            m_imageOut = false;
            break;
        case '2': {
            const char fault = step(KeypadStep::Download);
            if (fault == 'S') {
                break;
            }
            // With ackAfterChunk at 0 the request itself is answered with G and no chunk phase
            // begins; otherwise P invites the chunks.
            if (fault == 'E') {
                Reply('E');
            } else if (faults.ackAfterChunk == 0) {
                Reply('G');
            } else {
                m_downloadAccepted = true;
                Reply('P');
            }
            break;
        }
        case '0': {
            const char fault = step(KeypadStep::Reset);
            {
                // The reset takes effect before the reply and whatever the fault, which changes
                // only what the peer hears.
                std::lock_guard lock(m_mutex);
                m_image = KeypadImage::Default().bytes;
                m_configured = false;
            }
            if (fault != 'S') {
                Reply(fault == 'E' ? 'E' : 'G');
            }
            break;
        }
        default:
            break;
    }
}

std::size_t SimKeypad::TakeChunkBytes(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    for (; i < count && m_mode == Mode::Chunks; ++i) {
        m_download.push_back(bytes[i]);
        // The last chunk holds what is left: an image of 300 bytes would come as 128, 128 and 44.
        // A chunk may arrive in pieces, so m_chunkFilled carries over between calls.
        const std::size_t chunk = std::min(kChunkSize, KeypadImage::kSize - m_chunk * kChunkSize);
        if (++m_chunkFilled < chunk) {
            continue;
        }
        m_chunkFilled = 0;
        ++m_chunk;
        KeypadFaults faults;
        {
            std::lock_guard lock(m_mutex);
            faults = m_faults;
        }
        const bool last = m_download.size() == KeypadImage::kSize;
        if (faults.silentAt.count(KeypadStep::Chunk)) {
            continue;
        }
        // m_chunk already counts the chunk just filled, so ackAfterChunk 2 strikes after the
        // second. The download ends before the reply goes out, so a peer that has read the reply
        // finds the new state in place. Ending it also stops the loop, and Receive treats the
        // remaining bytes as lines.
        if (faults.errorAt.count(KeypadStep::Chunk)) {
            EndDownload(false);
            Reply('E');
        } else if (faults.ackAfterChunk == static_cast<int>(m_chunk)) {
            EndDownload(false);
            Reply('G');
        } else {
            if (last) {
                EndDownload(true);
            }
            Reply('P');
        }
    }
    return i;
}

void SimKeypad::EndDownload(bool take) {
    m_mode = Mode::Lines;
    {
        std::lock_guard lock(m_mutex);
        ++m_downloads;
        KeypadImage received;
        std::copy(m_download.begin(), m_download.end(), received.bytes.begin());
        // The copy has its checksum computed afresh, so it equals the received bytes only when
        // they carried the right one. A refused download leaves the image and the configured state
        // alone.
        const KeypadImage check = [&] {
            KeypadImage copy = received;
            copy.Checksum();
            return copy;
        }();
        // Taken only whole, with the checksum it claims.
        if (take && m_download.size() == KeypadImage::kSize && received.bytes == check.bytes) {
            m_image = received.bytes;
            m_configured = true;
            ++m_imagesTaken;
        }
    }
    m_changed.notify_all();
}

void SimKeypad::SendImage() {
    Image image;
    bool bad;
    bool shortened;
    bool split;
    {
        std::lock_guard lock(m_mutex);
        image = m_image;
        // One image uses up one count of each fault, and several can strike together. SetFaults
        // shares the counts, hence the lock.
        bad = Strike(m_faults.badChecksums);
        shortened = Strike(m_faults.shortImages);
        split = Strike(m_faults.splitImages);
    }
    if (bad) {
        // Whatever the byte was, it changes: '1' becomes '2' and anything else '1'. Only the copy
        // being sent is altered.
        image[1952] = image[1952] == '1' ? '2' : '1';
    }
    std::string bytes(image.begin(), image.end());
    if (shortened) {
        bytes.pop_back();
    }
    m_imageOut = true;
    // Silence on both sides keeps the image one chunk of its own at the reader.
    Pause(m_options.quietMs);
    // Tops up the quiet time just spent: with a heartbeat at 1000, a settle time of 300 and the
    // clock at 1150, it waits 150 more. At 1400 the result is -100 and Pause returns at once.
    if (m_unaskedAt) {
        Pause(*m_unaskedAt + m_options.settleMs - m_options.clock->Now());
    }
    if (split) {
        const std::size_t half = bytes.size() / 2;
        Write(bytes.substr(0, half));
        Pause(m_options.splitPauseMs);
        Write(bytes.substr(half));
        m_unaskedAt = m_options.clock->Now();
    } else {
        Write(bytes);
    }
    Pause(m_options.quietMs);
}

void SimKeypad::Reply(char code) {
    KeypadFaults faults;
    {
        std::lock_guard lock(m_mutex);
        faults = m_faults;
    }
    Pause(faults.lateMs);
    if (faults.garbage) {
        Write(std::string(kNoise));
    }
    Write(ReplyLine(code));
}

void SimKeypad::Write(const std::string& bytes) {
    m_pty.Write(bytes);
}

void SimKeypad::Pause(Tick ms) {
    if (ms > 0) {
        m_options.clock->SleepFor(ms);
    }
}

// The caller must hold m_mutex, as the counts live in m_faults. A count of 2 strikes twice, then
// stays at 0.
bool SimKeypad::Strike(int& count) {
    if (count <= 0) {
        return false;
    }
    --count;
    return true;
}

}  // namespace sim
