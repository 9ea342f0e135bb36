/*
 * Cuts received chunks into lines, echoes those that equal the heartbeat text and passes each line
 * to the sink. The mutex guards only the heartbeat text; the flag is atomic and the signal wakes
 * waiters.
 */
#include "serial/received_text.h"

#include <cstring>

#include "serial/comm_serial.h"
#include "serial/comm_serial_list.h"

namespace serial {

void ReceivedText::SetHeartbeatText(std::string text) {
    std::lock_guard lock(m_mutex);
    m_heartbeat = std::move(text);
}

std::string ReceivedText::HeartbeatText() const {
    std::lock_guard lock(m_mutex);
    return m_heartbeat;
}

void ReceivedText::Forget() {
    m_hasHeartbeat = false;
    SetHeartbeatText({});
}

void ReceivedText::Receive(CQVXCommSerial& transport,
                           const std::uint8_t* bytes,
                           std::int32_t count) {
    if (bytes == nullptr || count <= 0) {
        return;
    }
    const auto* chars = reinterpret_cast<const char*>(bytes);
    const std::string_view chunk(chars, ::strnlen(chars, static_cast<std::size_t>(count)));
    CQVXCommSerialList lines;
    lines.Parse(chunk, "\r\n");
    // Copied once per chunk, so the mutex is not held while the sink runs and a text set meanwhile
    // counts from the next chunk.
    const std::string heartbeat = HeartbeatText();
    lines.Reset();
    for (std::string line = lines.GetNext(); !line.empty(); line = lines.GetNext()) {
        if (line == heartbeat) {
            // Set before the signal, so a thread woken by it already finds the flag true.
            m_hasHeartbeat = true;
            const std::string echo = heartbeat + "\r\n";
            const eQVXCommError result =
                transport.Write(reinterpret_cast<const std::uint8_t*>(echo.data()),
                                static_cast<std::int32_t>(echo.size()));
            m_sink.OnHeartbeat(line, result);
            m_signal.Set();
        }
        m_sink.OnLine(line, count);
    }
}

}  // namespace serial
