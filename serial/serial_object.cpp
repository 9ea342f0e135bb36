/*
 * Implements the COM object for one serial connection: client calls go down to a shared transport,
 * and the transport's callbacks come back up as events. Creating, destroying, opening and closing
 * are serialized by a recursive mutex, while writes only take a counted copy of the transport
 * pointer. Received text passes through m_text, which returns it line by line through OnHeartbeat
 * and OnLine. CreateSerialConnection has to come before Open, Close or a write; FindSerialPort
 * needs no connection, as it opens the ports itself.
 */
#include "serial/serial_object.h"

#include <cstring>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/text/code_page.h"
#include "serial/port_probe.h"
#include "serial/report_reference.h"

namespace serial {

namespace {

constexpr std::u16string_view kSerialSource = u"QVXSerial";

// Received bytes as event text: up to their first zero byte, through the units' code page.
BSTR TextOf(const std::uint8_t* bytes, std::int32_t count) {
    const auto* chars = reinterpret_cast<const char*>(bytes);
    return AnsiToWide(std::string_view(chars, ::strnlen(chars, static_cast<std::size_t>(count))));
}

const std::uint8_t* BytesOf(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Relies on the order of the enum: a state placed between these two counts as open.
bool IsOpenState(eQVXCommState state) {
    return state >= QVXComm_Open && state <= QVXComm_WriteComplete;
}

}  // namespace

QVXSerial::QVXSerial(platform::sync::Clock& clock, const Timing& timing)
    : m_clock(clock), m_timing(timing) {}

QVXSerial::~QVXSerial() {
    // Recorded before the teardown: no new reference can be taken by now, and this id is what
    // still lets Raise deliver the closing events, on this thread only.
    m_destroyingOn = std::this_thread::get_id();
    DestroySerialConnection();
}

template <typename Call>
void QVXSerial::Raise(Call&& call) {
    // Giving this reference back may destroy the object. A caller that holds no reference of its
    // own must not touch a member after Raise returns.
    const ReportReference reporting(*this, m_destroyingOn.load());
    if (reporting.Allowed()) {
        Fire<_IQVXSerialEvents>(std::forward<Call>(call));
    }
}

void QVXSerial::RaiseError(eQVXCommError error) {
    const BSTR text(CommErrorText(error).begin(), CommErrorText(error).end());
    Raise([&](_IQVXSerialEvents* sink) { return sink->OnQVXSerialError(text, error); });
}

void QVXSerial::RaiseUpdate(std::u16string_view text, eQVXCommState state) {
    const BSTR update(text);
    Raise([&](_IQVXSerialEvents* sink) { return sink->OnQVXSerialUpdate(update, state); });
}

// Records the error, raises it as an event if asked, and returns its HRESULT. The error info is
// set last, because a sink may call back into the object and set error info of its own.
HRESULT QVXSerial::Fail(eQVXCommError error, bool raise) {
    m_lastError = error;
    if (raise) {
        RaiseError(error);
    }
    const std::string_view text = CommErrorText(error);
    return com::ReportError(
        CommErrorToHResult(error), BSTR(text.begin(), text.end()), IQVXSerial::kIid, kSerialSource);
}

// The code returned is a success but not S_OK, so callers have to test it with SUCCEEDED.
HRESULT QVXSerial::Succeed() {
    return CommErrorToHResult(QVXComm_NoError);
}

// The copy keeps the transport alive for the length of a call, even if DestroySerialConnection
// takes it out of the object meanwhile.
std::shared_ptr<CQVXCommSerial> QVXSerial::Transport() const {
    std::lock_guard lock(m_transportMutex);
    return m_transport;
}

bool QVXSerial::OnReaderThread() const {
    const std::shared_ptr<CQVXCommSerial> transport = Transport();
    return transport && transport->IsReaderThread();
}

// The reader thread only tries the lock: the thread holding it may be waiting for the reader to
// finish, and blocking here would then hang both. Callers must check that the result owns the
// lock. The mutex is recursive so that a sink may call back on a thread that already holds it.
std::unique_lock<std::recursive_mutex> QVXSerial::LockControl() {
    if (OnReaderThread()) {
        return std::unique_lock(m_control, std::try_to_lock);
    }
    return std::unique_lock(m_control);
}

HRESULT QVXSerial::CreateSerialConnection() {
    const auto control = LockControl();
    if (!control) {
        return Fail(QVXComm_InstanceStateError, false);
    }
    if (Transport()) {
        return Fail(QVXComm_InstanceExists, true);
    }
    CQVXCommEvtHandler& handler = *this;
    auto transport = std::make_shared<CQVXCommSerial>(handler, m_clock, m_timing);
    m_lastError = transport->LastError();
    // Taken for the assignment only; m_control already keeps a second creation out while the
    // transport is being built.
    std::lock_guard lock(m_transportMutex);
    m_transport = std::move(transport);
    return Succeed();
}

HRESULT QVXSerial::DestroySerialConnection() {
    const auto control = LockControl();
    if (!control) {
        return Fail(QVXComm_InstanceStateError, false);
    }
    std::shared_ptr<CQVXCommSerial> transport;
    {
        std::lock_guard lock(m_transportMutex);
        // The move leaves the member null, so later calls find no connection. Closing happens
        // after this mutex is free, since a callback during it may call Transport, which locks the
        // same mutex.
        transport = std::move(m_transport);
    }
    if (!transport) {
        return S_FALSE;
    }
    m_text.Forget();
    m_heartbeatOn = false;
    transport->Close();
    // A writer on another thread may still hold the transport for a moment; it reports nothing
    // more to this object.
    transport->Silence();
    transport.reset();
    // Set after closing, so an error recorded during the teardown does not outlast the connection.
    m_lastError = QVXComm_NoError;
    return S_OK;
}

// Common check of Open and Close: S_OK when control is held and there is a transport. The lock is
// judged first, so a call refused on the reader thread reports a state error and not a missing
// instance.
HRESULT QVXSerial::Refuse(const std::unique_lock<std::recursive_mutex>& control,
                          const std::shared_ptr<CQVXCommSerial>& transport) {
    if (!control) {
        return Fail(QVXComm_InstanceStateError, false);
    }
    return transport ? S_OK : Fail(QVXComm_NoInstance, false);
}

HRESULT QVXSerial::Open(const BSTR& openString) {
    const auto control = LockControl();
    const std::shared_ptr<CQVXCommSerial> transport = Transport();
    if (const HRESULT refused = Refuse(control, transport); FAILED(refused)) {
        return refused;
    }
    const eQVXCommState state = transport->State();
    if (state != QVXComm_New && state != QVXComm_Closed) {
        return Fail(QVXComm_InstanceStateError, false);
    }
    const std::optional<std::string> text = com::Utf16ToUtf8(openString);
    if (!text) {
        return Fail(QVXComm_OpenStringErr, false);
    }
    if (const eQVXCommError error = transport->Open(*text); error != QVXComm_NoError) {
        return Fail(error, false);
    }
    // Falls between opening and starting the reader: a signal left from the last connection cannot
    // satisfy a wait, and a heartbeat that comes right after the start is not wiped out.
    m_text.ResetSignal();
    if (const eQVXCommError error = transport->StartReaderThread(); error != QVXComm_NoError) {
        return Fail(error, false);
    }
    m_lastError = QVXComm_NoError;
    // Raised with m_control still held; a sink that calls back on this thread gets the lock again.
    RaiseUpdate(openString, QVXComm_Opened);
    return Succeed();
}

HRESULT QVXSerial::Close(const BSTR& closeMsg) {
    const auto control = LockControl();
    const std::shared_ptr<CQVXCommSerial> transport = Transport();
    if (const HRESULT refused = Refuse(control, transport); FAILED(refused)) {
        return refused;
    }
    if (!IsOpenState(transport->State())) {
        return Fail(QVXComm_InstanceStateError, false);
    }
    // The closing message goes out before the connection is marked Closing, which would refuse
    // it, and is written at once, since closing drops what is still queued.
    if (!closeMsg.empty()) {
        const std::string message = WideToAnsi(closeMsg);
        const eQVXCommError error =
            transport->WriteNow(BytesOf(message), static_cast<std::int32_t>(message.size()));
        // A failed closing message is recorded and raised but does not stop the closing, and the
        // call still reports success.
        if (error != QVXComm_NoError) {
            m_lastError = error;
            RaiseError(error);
        }
    }
    transport->SetState(QVXComm_Closing);
    transport->Close();
    return Succeed();
}

// Does not take m_control, so a write need not wait for an Open or Close on another thread. Unlike
// those two, it raises its failures as events as well as returning them.
HRESULT QVXSerial::writeText(const BSTR& str) {
    const std::shared_ptr<CQVXCommSerial> transport = Transport();
    if (!transport) {
        return Fail(QVXComm_NoInstance, true);
    }
    const eQVXCommState state = transport->State();
    if (state == QVXComm_Closing || state == QVXComm_Closed) {
        return Fail(QVXComm_InstanceStateError, true);
    }
    const std::string text = WideToAnsi(str);
    const auto length = static_cast<std::int32_t>(text.size());
    const eQVXCommError error = transport->Write(BytesOf(text), length);
    m_lastError = error;
    if (error != QVXComm_NoError) {
        return Fail(error, true);
    }
    // Converted back from the bytes queued, so sinks see the text as the code page rendered it;
    // the length given with it counts bytes, not characters.
    const BSTR written = AnsiToWide(text);
    Raise([&](_IQVXSerialEvents* sink) { return sink->OnQVXSerialWriteText(written, length); });
    return Succeed();
}

HRESULT QVXSerial::writeBinary(const std::uint8_t* buff, LONG size) {
    if (size < 0) {
        return E_INVALIDARG;
    }
    // A null buffer is accepted with size 0 and goes on to the transport, whose result then
    // decides.
    if (!buff && size > 0) {
        return E_POINTER;
    }
    const std::shared_ptr<CQVXCommSerial> transport = Transport();
    if (!transport) {
        return Fail(QVXComm_NoInstance, true);
    }
    const eQVXCommError error = transport->Write(buff, size);
    m_lastError = error;
    if (error != QVXComm_NoError) {
        return Fail(error, true);
    }
    const VARIANT bytes = com::Variant::FromBytes(std::span(buff, static_cast<std::size_t>(size)));
    Raise([&](_IQVXSerialEvents* sink) { return sink->OnQVXSerialWriteBinary(bytes, size); });
    return Succeed();
}

// Blocks the caller while it tries every rate on a port before the next port. With up to two
// attempts per pair, 3 ports and 4 rates can take 3 * 4 * 2 = 24 attempts. The first answer ends
// the search.
HRESULT QVXSerial::FindSerialPort(IQVXComPort* ipComPorts,
                                  IQVXBaudRate* ipBaudRates,
                                  const BSTR& probe,
                                  const BSTR& probeReply,
                                  BSTR* openString) {
    if (!ipComPorts || !ipBaudRates || !openString) {
        return E_POINTER;
    }
    const std::string probeText = WideToAnsi(probe) + "\r\n";
    const std::string reply = WideToAnsi(probeReply);
    ipComPorts->Reset();
    for (BSTR port; SUCCEEDED(ipComPorts->GetNextComPort(&port)) && !port.empty();) {
        RaiseUpdate(u"Testing connection on " + port, QVXComm_BeginDiscover);
        // The rate list has one cursor, which the previous port left at its end; without the
        // reset, later ports would be tried at no rate.
        ipBaudRates->Reset();
        for (BSTR baud; SUCCEEDED(ipBaudRates->GetNextBaudRate(&baud)) && !baud.empty();) {
            const std::optional<std::string> found = ProbePort(com::Utf16ToUtf8Lossy(port),
                                                               com::Utf16ToUtf8Lossy(baud),
                                                               probeText,
                                                               reply,
                                                               m_timing);
            if (found) {
                const BSTR text = com::Utf8ToUtf16Lossy(*found);
                RaiseUpdate(text, QVXComm_FoundDiscover);
                RaiseUpdate(u"Connected on " + text, QVXComm_EndDiscover);
                *openString = text;
                return S_OK;
            }
        }
        // Closes the BeginDiscover of this port; the not-found report comes once, after the last
        // port.
        RaiseUpdate(u"Unable to connect on " + port, QVXComm_EndDiscover);
    }
    RaiseUpdate(u"No connection found", QVXComm_NotFoundDiscover);
    return S_OK;
}

HRESULT QVXSerial::get_HeartbeatOn(VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = com::ToVariantBool(m_heartbeatOn);
    return S_OK;
}

HRESULT QVXSerial::put_HeartbeatOn(VARIANT_BOOL value) {
    m_heartbeatOn = value == VARIANT_TRUE;
    return S_OK;
}

HRESULT QVXSerial::get_heartbeat(BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = AnsiToWide(m_text.HeartbeatText());
    return S_OK;
}

HRESULT QVXSerial::put_heartbeat(const BSTR& value) {
    // Stored as code page bytes, the form in which received lines are compared with it.
    m_text.SetHeartbeatText(WideToAnsi(value));
    return S_OK;
}

HRESULT QVXSerial::get_HasHeartbeat(VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = com::ToVariantBool(m_text.HasHeartbeat());
    return S_OK;
}

HRESULT QVXSerial::WaitForHeartbeat(LONG timeToWait, VARIANT_BOOL* occurred) {
    if (!occurred) {
        return E_POINTER;
    }
    // Waits without m_control, so other threads can still close or write. A heartbeat that came
    // since the last reset satisfies the wait at once.
    const bool came = m_text.WaitForHeartbeat(m_clock, timeToWait);
    *occurred = com::ToVariantBool(came);
    m_lastError = came ? QVXComm_NoError : QVXComm_NoHeartbeat;
    // Makes the next wait need a new heartbeat; HasHeartbeat stays true.
    m_text.ResetSignal();
    return S_OK;
}

HRESULT QVXSerial::get_LastSerialConnectionError(eQVXCommError* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = m_lastError;
    return S_OK;
}

HRESULT QVXSerial::FireLastSerialConnectionError() {
    // Raises whatever is stored, QVXComm_NoError included.
    RaiseError(m_lastError);
    return S_OK;
}

void QVXSerial::OnReadText(CQVXCommSerial& t, const std::uint8_t* bytes, std::int32_t count) {
    // Held over the whole chunk: its later lines still reach the sinks when one of them lets go
    // of the object.
    const ReportReference reporting(*this, m_destroyingOn.load());
    // Once the last reference has gone, a chunk on another thread than the destroying one is
    // dropped whole, without a heartbeat echo.
    if (reporting.Allowed()) {
        m_text.Receive(t, bytes, count);
    }
}

// Comes before OnLine for the same line, so a heartbeat gives sinks two events. The echo's result
// replaces the last error even when it is a success.
void QVXSerial::OnHeartbeat(std::string_view line, eQVXCommError echoResult) {
    m_lastError = echoResult;
    const BSTR text = AnsiToWide(line);
    Raise([&](_IQVXSerialEvents* sink) { return sink->OnQVXSerialHeartbeat(text); });
}

void QVXSerial::OnLine(std::string_view line, std::int32_t chunkCount) {
    const BSTR text = AnsiToWide(line);
    Raise([&](_IQVXSerialEvents* sink) { return sink->OnQVXSerialReadText(text, chunkCount); });
}

void QVXSerial::OnWriteText(CQVXCommSerial&, const std::uint8_t* bytes, std::int32_t count) {
    // The text ends at the first zero byte but the count does not: five bytes "ab", 0, "cd" are
    // reported as "ab" with count 5.
    const BSTR text = TextOf(bytes, count);
    Raise([&](_IQVXSerialEvents* sink) { return sink->OnQVXSerialWriteText(text, count); });
}

void QVXSerial::OnReadBinary(CQVXCommSerial&, const std::uint8_t* bytes, std::int32_t count) {
    // Carries all the bytes, zeros included, unlike the text events.
    const VARIANT chunk =
        com::Variant::FromBytes(std::span(bytes, static_cast<std::size_t>(count)));
    Raise([&](_IQVXSerialEvents* sink) { return sink->OnQVXSerialReadBinary(chunk, count); });
}

void QVXSerial::OnWriteBinary(CQVXCommSerial&, const std::uint8_t* bytes, std::int32_t count) {
    const VARIANT chunk =
        com::Variant::FromBytes(std::span(bytes, static_cast<std::size_t>(count)));
    Raise([&](_IQVXSerialEvents* sink) { return sink->OnQVXSerialWriteBinary(chunk, count); });
}

void QVXSerial::OnError(CQVXCommSerial&, eQVXCommError error) {
    RaiseError(error);
}

void QVXSerial::OnStateChange(CQVXCommSerial&, eQVXCommState state) {
    const std::string_view text = CommStateText(state);
    // Widens each char by itself, which is right only while the state texts are ASCII.
    RaiseUpdate(BSTR(text.begin(), text.end()), state);
}

}  // namespace serial
