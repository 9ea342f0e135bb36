#include "serial/comm_serial.h"

#include <atomic>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/sync/event.h"
#include "serial/comm_packet.h"
#include "serial/open_text.h"
#include "serial/serial_port.h"

namespace serial {

namespace {

using platform::sync::Event;
using platform::sync::EventReset;

enum ReaderMode : int { kNoReader = 0, kReaderParked = 1, kReaderRunning = 2 };

// A parked reader looks at its signals at least this often; it is woken at once anyway.
constexpr platform::sync::Tick kParkedWaitMs = 1000;

}  // namespace

// The signals of one reader thread: each thread has its own, so a reader that was stopped from
// inside its own report can finish while a new one starts.
struct CQVXCommSerial::ReaderControl {
    Event stop{EventReset::Manual};
    Event run{EventReset::Manual};
};

// Everything the reader thread touches. The thread holds it, so it stays valid when the
// transport is destroyed from inside one of the reader's reports; Forget then silences it.
class CQVXCommSerial::Core {
  public:
    Core(CQVXCommSerial& transport,
         CQVXCommEvtHandler& handler,
         platform::sync::Clock& clock,
         const Timing& timing)
        : m_transport(&transport), m_handler(&handler), m_clock(clock), m_timing(timing) {}

    std::atomic<eQVXCommState> state{QVXComm_New};
    std::atomic<eQVXCommError> lastError{QVXComm_NoError};
    std::atomic<int> readerMode{kNoReader};
    std::atomic<bool> running{false};
    CQVXCommPacketQueue queue;

    // Closing and Closed silence the state reports of reading and writing.
    bool Quiet() const {
        const eQVXCommState s = state;
        return s == QVXComm_Closing || s == QVXComm_Closed;
    }

    void EnterState(eQVXCommState s) {
        state = s;
        if (CQVXCommEvtHandler* handler = m_handler) {
            handler->OnStateChange(*m_transport, s);
        }
    }

    void ReportError(eQVXCommError error) {
        if (CQVXCommEvtHandler* handler = m_handler) {
            handler->OnError(*m_transport, error);
        }
    }

    // Last error := error, state := HasError, reported in that order.
    eQVXCommError Fail(eQVXCommError error) {
        state = QVXComm_HasError;
        lastError = error;
        ReportError(error);
        EnterState(QVXComm_HasError);
        return error;
    }

    // Last error := none, state := s, reported in that order.
    eQVXCommError Settle(eQVXCommState s) {
        lastError = QVXComm_NoError;
        ReportError(QVXComm_NoError);
        EnterState(s);
        return QVXComm_NoError;
    }

    void Forget() {
        m_handler = nullptr;
        m_transport = nullptr;
    }

    bool OpenPort(const std::string& path) {
        std::lock_guard lock(m_portMutex);
        return m_port.Open(path);
    }

    bool PortIsOpen() {
        std::lock_guard lock(m_portMutex);
        return m_port.IsOpen();
    }

    void ClosePort() {
        std::lock_guard lock(m_portMutex);
        m_port.Close();
    }

    // Applies the open text and the fixed settings; QVXComm_NoError, or the step that failed.
    eQVXCommError SetUpPort(const OpenText& text) {
        std::optional<termios> settings = m_port.Settings();
        if (!settings || !ApplyOpenText(*settings, text) || !m_port.Apply(*settings) ||
            !m_port.SetRts(true)) {
            return QVXComm_DCBError;
        }
        // Reads return at once with what has arrived. Set on what the device holds now: a
        // pseudo-terminal, for one, keeps no parity and only 8 data bits.
        settings = m_port.Settings();
        if (!settings) {
            return QVXComm_NoTimeouts;
        }
        settings->c_cc[VMIN] = 0;
        settings->c_cc[VTIME] = 0;
        if (!m_port.Apply(*settings)) {
            return QVXComm_NoTimeouts;
        }
        m_port.Purge();
        return QVXComm_NoError;
    }

    void RunReader(ReaderControl& control);
    eQVXCommError WriteDirect(const std::uint8_t* bytes, std::int32_t length);
    // Writes one packet and reports it as the reader does: its bytes, or a write error.
    eQVXCommError WritePacket(const CQVXCommPacket& packet);

  private:
    bool WaitForRun(ReaderControl& control);
    // Pauses on the clock; true when the reader was stopped. A stopped reader never looks at the
    // clock again: its transport, and the clock with it, may be gone.
    bool Pause(ReaderControl& control, platform::sync::Tick ms);
    void Cycle(ReaderControl& control, std::vector<std::uint8_t>& buffer);
    std::size_t ReadChunk(ReaderControl& control, std::uint8_t* bytes, std::size_t size);
    std::size_t QuickRead(std::uint8_t* bytes, std::size_t size);
    std::size_t WriteBlock(const std::uint8_t* bytes, std::size_t size);
    // Reports a received chunk as binary or text; `bytes` has room for a terminating zero.
    void Deliver(std::uint8_t* bytes, std::size_t count);

    std::atomic<CQVXCommSerial*> m_transport;
    std::atomic<CQVXCommEvtHandler*> m_handler;
    platform::sync::Clock& m_clock;
    const Timing m_timing;
    std::mutex m_portMutex;   // guards opening and closing
    std::mutex m_writeMutex;  // one write on the port at a time: the reader's, or WriteNow's
    SerialPort m_port;
};

bool CQVXCommSerial::Core::WaitForRun(ReaderControl& control) {
    while (!control.run.Wait(platform::sync::RealClock(), kParkedWaitMs)) {
    }
    return !control.stop.IsSet();
}

bool CQVXCommSerial::Core::Pause(ReaderControl& control, platform::sync::Tick ms) {
    return control.stop.IsSet() || control.stop.Wait(m_clock, ms);
}

void CQVXCommSerial::Core::RunReader(ReaderControl& control) {
    if (!WaitForRun(control)) {
        return;
    }
    // What arrived before the reader started belongs to nobody.
    m_port.Purge();
    std::vector<std::uint8_t> buffer(kReceiveSize + 1);
    while (m_port.Read(buffer.data(), kReceiveSize, 0) > 0) {
    }
    while (!control.stop.IsSet()) {
        if (!control.run.IsSet()) {
            WaitForRun(control);
            continue;
        }
        Cycle(control, buffer);
    }
}

void CQVXCommSerial::Core::Cycle(ReaderControl& control, std::vector<std::uint8_t>& buffer) {
    if (std::unique_ptr<CQVXCommPacket> packet = queue.Pop()) {
        WritePacket(*packet);
    }
    if (Pause(control, m_timing.cyclePauseMs)) {
        return;
    }
    const std::size_t count = ReadChunk(control, buffer.data(), kReceiveSize);
    if (count == 0) {
        return;
    }
    Deliver(buffer.data(), count);
    if (!Quiet()) {
        EnterState(QVXComm_Open);
    }
}

eQVXCommError CQVXCommSerial::Core::WritePacket(const CQVXCommPacket& packet) {
    const std::size_t written =
        WriteBlock(packet.Data(), static_cast<std::size_t>(packet.Length()));
    if (written > 0) {
        CQVXCommEvtHandler* handler = m_handler;
        if (handler == nullptr) {
            return QVXComm_NoError;
        }
        const auto count = static_cast<std::int32_t>(written);
        if (IsBinary(packet.Data(), written)) {
            handler->OnWriteBinary(*m_transport, packet.Data(), count);
        } else {
            handler->OnWriteText(*m_transport, packet.Data(), count);
        }
        return QVXComm_NoError;
    }
    if (!Quiet()) {
        EnterState(QVXComm_HasError);
        lastError = QVXComm_WriteError;
        ReportError(QVXComm_WriteError);
    }
    return QVXComm_WriteError;
}

std::size_t CQVXCommSerial::Core::ReadChunk(ReaderControl& control,
                                            std::uint8_t* bytes,
                                            std::size_t size) {
    std::size_t total = 0;
    while (total < size) {
        const std::size_t count = m_port.Read(bytes + total, size - total, 0);
        if (count == 0) {
            break;
        }
        total += count;
        if (!Quiet()) {
            EnterState(QVXComm_ReadComplete);
        }
        // A chunk goes on while its pieces come closer than the gap.
        if (Pause(control, m_timing.chunkGapMs)) {
            break;
        }
    }
    return total;
}

std::size_t CQVXCommSerial::Core::QuickRead(std::uint8_t* bytes, std::size_t size) {
    return serial::QuickRead(m_port, bytes, size, 0, [this] {
        if (!Quiet()) {
            EnterState(QVXComm_ReadComplete);
        }
    });
}

std::size_t CQVXCommSerial::Core::WriteBlock(const std::uint8_t* bytes, std::size_t size) {
    if (!Quiet()) {
        EnterState(QVXComm_Writing);
    }
    std::size_t written;
    {
        std::lock_guard lock(m_writeMutex);
        written = m_port.Write(bytes, size, static_cast<int>(m_timing.writeWaitMs));
    }
    if (written > 0 && !Quiet()) {
        EnterState(QVXComm_WriteComplete);
    }
    return written;
}

void CQVXCommSerial::Core::Deliver(std::uint8_t* bytes, std::size_t count) {
    CQVXCommEvtHandler* handler = m_handler;
    if (handler == nullptr) {
        return;
    }
    const auto length = static_cast<std::int32_t>(count);
    if (IsBinary(bytes, count)) {
        handler->OnReadBinary(*m_transport, bytes, length);
        return;
    }
    // Terminated behind the data, so a full buffer keeps its last byte.
    bytes[count] = 0;
    handler->OnReadText(*m_transport, bytes, length);
}

eQVXCommError CQVXCommSerial::Core::WriteDirect(const std::uint8_t* bytes, std::int32_t length) {
    const CQVXCommPacket packet(bytes, length);
    const auto size = static_cast<std::size_t>(packet.Length());
    // A write that sent nothing, or not all, is an error, never a success.
    if (size == 0 || WriteBlock(packet.Data(), size) < size) {
        EnterState(QVXComm_HasError);
        lastError = QVXComm_WriteError;
        ReportError(QVXComm_WriteError);
        return QVXComm_WriteError;
    }
    m_clock.SleepFor(m_timing.answerPauseMs);
    std::vector<std::uint8_t> buffer(kReceiveSize + 1);
    const std::size_t count = QuickRead(buffer.data(), kReceiveSize);
    if (count > 0) {
        Deliver(buffer.data(), count);
        EnterState(QVXComm_Open);
    }
    return QVXComm_NoError;
}

CQVXCommSerial::CQVXCommSerial(CQVXCommEvtHandler& handler,
                               platform::sync::Clock& clock,
                               const Timing& timing)
    : m_core(std::make_shared<Core>(*this, handler, clock, timing)) {}

CQVXCommSerial::~CQVXCommSerial() {
    Close();
    std::thread stopped;
    {
        std::lock_guard lock(m_threadMutex);
        stopped = std::move(m_stopped);
    }
    if (stopped.joinable()) {
        if (stopped.get_id() == std::this_thread::get_id()) {
            // Destroyed from inside a report of the reader: it holds the core and ends on its
            // own once the report returns, silenced, so it reports nothing to what is gone.
            stopped.detach();
        } else {
            stopped.join();
        }
    }
    Silence();
}

eQVXCommError CQVXCommSerial::Open(std::string_view openText) {
    JoinStoppedReader();
    Core& core = *m_core;
    if (core.PortIsOpen()) {
        core.lastError = QVXComm_AlreadyOpen;
        return QVXComm_AlreadyOpen;
    }
    core.lastError = QVXComm_NoInit;
    const std::optional<OpenText> text = ParseOpenText(openText);
    if (!text) {
        return QVXComm_NoInit;
    }
    core.EnterState(QVXComm_Opening);
    if (!core.OpenPort(PortPath(text->port))) {
        return core.Fail(QVXComm_NoOpen);
    }
    core.state = QVXComm_Open;
    if (const eQVXCommError error = core.SetUpPort(*text); error != QVXComm_NoError) {
        Close();
        return core.Fail(error);
    }
    core.queue.Clear();
    return core.Settle(QVXComm_Open);
}

eQVXCommError CQVXCommSerial::Close() {
    Core& core = *m_core;
    if (core.state == QVXComm_Open) {
        core.state = QVXComm_Closing;
    }
    core.ReportError(core.lastError);
    core.EnterState(core.state);
    StopReader();
    core.queue.Clear();
    core.ClosePort();
    return core.Settle(QVXComm_Closed);
}

eQVXCommError CQVXCommSerial::CreateReaderThread() {
    Core& core = *m_core;
    core.readerMode = kReaderParked;
    core.running = true;
    auto control = std::make_shared<ReaderControl>();
    try {
        std::thread reader([core = m_core, control] { core->RunReader(*control); });
        std::lock_guard lock(m_threadMutex);
        m_reader = std::move(reader);
        m_control = std::move(control);
    } catch (const std::system_error&) {
        core.running = false;
        return core.Fail(QVXComm_NoCommThd);
    }
    return QVXComm_NoError;
}

eQVXCommError CQVXCommSerial::StartReaderThread() {
    JoinStoppedReader();
    bool exists;
    {
        std::lock_guard lock(m_threadMutex);
        exists = m_reader.joinable();
    }
    if (!exists && CreateReaderThread() != QVXComm_NoError) {
        return QVXComm_NoCommThd;
    }
    std::lock_guard lock(m_threadMutex);
    m_core->readerMode = kReaderRunning;
    m_core->running = true;
    m_control->run.Set();
    return QVXComm_NoError;
}

eQVXCommError CQVXCommSerial::StopReaderThread() {
    {
        std::lock_guard lock(m_threadMutex);
        if (m_reader.joinable()) {
            m_core->readerMode = kReaderParked;
            // Parked before the flag clears, so the reader never mistakes the stop for an end.
            m_control->run.Reset();
            m_core->running = false;
            return QVXComm_NoError;
        }
    }
    return m_core->Fail(QVXComm_NoCommThd);
}

eQVXCommError CQVXCommSerial::Write(const std::uint8_t* bytes, std::int32_t length) {
    Core& core = *m_core;
    if (core.readerMode != kReaderRunning) {
        return core.WriteDirect(bytes, length);
    }
    if (!core.running) {
        return core.Fail(QVXComm_NoCommThd);
    }
    core.queue.Push(std::make_unique<CQVXCommPacket>(bytes, length));
    return QVXComm_NoError;
}

eQVXCommError CQVXCommSerial::WriteNow(const std::uint8_t* bytes, std::int32_t length) {
    return m_core->WritePacket(CQVXCommPacket(bytes, length));
}

bool CQVXCommSerial::IsReaderThread() const {
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard lock(m_threadMutex);
    return m_reader.get_id() == self || m_stopped.get_id() == self;
}

void CQVXCommSerial::Silence() {
    m_core->Forget();
}

bool CQVXCommSerial::IsBinary(const std::uint8_t* bytes, std::size_t length) {
    return length > 3 && bytes[0] == '!' && bytes[1] == '!';
}

eQVXCommState CQVXCommSerial::State() const {
    return m_core->state;
}

eQVXCommError CQVXCommSerial::LastError() const {
    return m_core->lastError;
}

void CQVXCommSerial::SetState(eQVXCommState state) {
    m_core->state = state;
}

void CQVXCommSerial::StopReader() {
    std::thread reader;
    std::shared_ptr<ReaderControl> control;
    {
        std::lock_guard lock(m_threadMutex);
        reader = std::move(m_reader);
        control = std::move(m_control);
    }
    m_core->running = false;
    if (control) {
        control->stop.Set();
        control->run.Set();
    }
    if (!reader.joinable()) {
        return;
    }
    if (reader.get_id() != std::this_thread::get_id()) {
        reader.join();
        return;
    }
    std::thread older;
    {
        std::lock_guard lock(m_threadMutex);
        older = std::exchange(m_stopped, std::move(reader));
    }
    if (older.joinable()) {
        older.join();
    }
}

void CQVXCommSerial::JoinStoppedReader() {
    std::thread stopped;
    {
        std::lock_guard lock(m_threadMutex);
        if (!m_stopped.joinable() || m_stopped.get_id() == std::this_thread::get_id()) {
            return;
        }
        stopped = std::move(m_stopped);
    }
    stopped.join();
}

}  // namespace serial
