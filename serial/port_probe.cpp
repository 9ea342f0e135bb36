/*
 * Finds out whether a device answers on a port at a given baud rate. ProbePort opens the port,
 * prepares raw 8N1 settings and runs up to two attempts that differ in how RTS is held. Each
 * attempt drains old input, writes the probe and reads until a chunk matches or nothing more
 * comes. The first success decides the open text returned.
 */
#include "serial/port_probe.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "serial/hex_text.h"
#include "serial/open_text.h"
#include "serial/serial_port.h"

namespace serial {

namespace {

constexpr std::size_t kProbeChunk = 64;
// A device that answers this slowly is set to the keypad's own rate with hardware flow.
constexpr std::uint32_t kSlowBaud = 9600;

std::atomic<std::uint64_t> g_probesWritten{0};

// Keeps views and references only, so the port, both texts and the timing must outlive it;
// ProbePort uses it as a local.
class Probe {
  public:
    Probe(SerialPort& port, std::string_view probe, std::string_view reply, const Timing& timing)
        : m_port(port), m_probe(probe), m_reply(reply), m_timing(timing) {}

    // One attempt with these settings; true when the device answered.
    bool Attempt(const termios& settings, bool holdRts) {
        if (!m_port.Apply(settings) || !m_port.RaiseDtr() || !m_port.SetRts(true)) {
            return false;
        }
        // Old input is read away while RTS is still on, so a late reply to an earlier probe is not
        // taken for the answer to this one.
        while (ReadChunk() > 0) {
        }
        if (!holdRts) {
            m_port.SetRts(false);
        }
        const bool answered = WriteProbe() && Answered();
        // Purged whether or not the device answered, so the next attempt does not start with this
        // one's leftovers.
        m_port.Purge();
        return answered;
    }

  private:
    std::size_t ReadChunk() {
        return QuickRead(
            m_port, m_chunk.data(), kProbeChunk, static_cast<int>(m_timing.probeReadWaitMs), [] {});
    }

    bool WriteProbe() {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_probe.data());
        // Counted before it goes out: a device that has read the probe finds it counted.
        ++g_probesWritten;
        if (m_port.Write(bytes, m_probe.size(), static_cast<int>(m_timing.writeWaitMs)) > 0) {
            return true;
        }
        --g_probesWritten;
        return false;
    }

    bool Answered() {
        for (std::size_t count = ReadChunk(); count > 0; count = ReadChunk()) {
            const std::string_view chunk(reinterpret_cast<const char*>(m_chunk.data()), count);
            // Each chunk is compared by itself; one that does not match is dropped and reading
            // goes on until a read brings nothing.
            if (ProbeReplyMatches(chunk, m_reply)) {
                return true;
            }
        }
        return false;
    }

    SerialPort& m_port;
    std::string_view m_probe;
    std::string_view m_reply;
    const Timing& m_timing;
    std::array<std::uint8_t, kProbeChunk> m_chunk{};
};

}  // namespace

std::optional<std::string> ProbePort(std::string_view port,
                                     std::string_view baud,
                                     std::string_view probe,
                                     std::string_view reply,
                                     const Timing& timing) {
    SerialPort serialPort;
    if (!serialPort.Open(PortPath(port))) {
        return std::nullopt;
    }
    std::optional<termios> settings = serialPort.Settings();
    const OpenText text{.port = std::string(port),
                        .baud = std::string(baud),
                        .parity = "N",
                        .dataBits = "8",
                        .stopBits = "1",
                        .flow = ""};
    // Only the baud text can make ApplyOpenText fail here, as the other parts are fixed: "fast"
    // reads as 0, which is not a listed rate.
    if (!settings || !ApplyOpenText(*settings, text)) {
        return std::nullopt;
    }
    // With both at zero a read returns at once with what is there, so the waiting is governed by
    // the timing values and not by the terminal driver.
    settings->c_cc[VMIN] = 0;
    settings->c_cc[VTIME] = 0;
    Probe attempt(serialPort, probe, reply, timing);
    const std::string openText = std::string(port) + ":" + std::string(baud);
    for (const bool holdRts : {false, true}) {
        if (!attempt.Attempt(*settings, holdRts)) {
            continue;
        }
        // An answer from ttyS0 at 9600 therefore gives "ttyS0:38400,N,8,1,H" whichever attempt
        // succeeded, while 19200 keeps its rate.
        if (DecimalValue(baud) <= kSlowBaud) {
            return std::string(port) + ":38400,N,8,1,H";
        }
        return openText + (holdRts ? ",N,8,1,H" : ",N,8,1");
    }
    return std::nullopt;
}

std::uint64_t ProbesWritten() {
    return g_probesWritten.load();
}

bool ProbeReplyMatches(std::string_view chunk, std::string_view reply) {
    const std::string_view text = Trimmed(chunk.substr(0, ::strnlen(chunk.data(), chunk.size())));
    const std::string_view wanted = Trimmed(reply);
    // An empty wanted text is refused first, because every text starts with the empty one.
    return !wanted.empty() && text.starts_with(wanted);
}

}  // namespace serial
