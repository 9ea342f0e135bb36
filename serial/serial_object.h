#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "platform/sync/clock.h"
#include "serial/comm_serial.h"
#include "serial/received_text.h"
#include "serial/serial_interfaces.h"
#include "serial/timing.h"

namespace serial {

// A serial connection to the keypad as a COM object (QVXSerial): it owns one transport, raises
// the transport's reports as _IQVXSerialEvents, cuts received text into lines and answers the
// keypad's heartbeat. Any thread may call it. Open, Close, CreateSerialConnection and
// DestroySerialConnection are serialised; called from a sink on the connection's reader thread
// while another thread is inside one of them, they fail at once with QVXComm_InstanceStateError
// instead of waiting for a reader that waits for them. Events come on the reader thread or the
// caller's (see _IQVXSerialEvents).
class QVXSerial final : public com::Object<com::DispatchImpl<IQVXSerial>,
                                           com::SupportErrorInfoImpl<IQVXSerial>,
                                           com::ConnectionPointContainerImpl<_IQVXSerialEvents>>,
                        private CQVXCommEvtHandler,
                        private ReceivedText::Sink {
  public:
    // `clock` (which must outlive the object) runs the heartbeat wait and the reader's pauses.
    explicit QVXSerial(platform::sync::Clock& clock = platform::sync::RealClock(),
                       const Timing& timing = kTiming);
    ~QVXSerial() override;

    HRESULT Open(const BSTR& openString) override;
    HRESULT Close(const BSTR& closeMsg) override;
    HRESULT writeText(const BSTR& str) override;
    HRESULT CreateSerialConnection() override;
    HRESULT DestroySerialConnection() override;
    HRESULT FindSerialPort(IQVXComPort* ipComPorts,
                           IQVXBaudRate* ipBaudRates,
                           const BSTR& probe,
                           const BSTR& probeReply,
                           BSTR* openString) override;
    HRESULT writeBinary(const std::uint8_t* buff, LONG size) override;
    HRESULT get_HeartbeatOn(VARIANT_BOOL* value) override;
    HRESULT put_HeartbeatOn(VARIANT_BOOL value) override;
    HRESULT get_heartbeat(BSTR* value) override;
    HRESULT put_heartbeat(const BSTR& value) override;
    HRESULT get_HasHeartbeat(VARIANT_BOOL* value) override;
    HRESULT WaitForHeartbeat(LONG timeToWait, VARIANT_BOOL* occurred) override;
    HRESULT get_LastSerialConnectionError(eQVXCommError* value) override;
    HRESULT FireLastSerialConnectionError() override;

    // True on the reader thread of the current connection.
    bool OnReaderThread() const;

  private:
    // CQVXCommEvtHandler
    void OnReadText(CQVXCommSerial& t, const std::uint8_t* bytes, std::int32_t count) override;
    void OnWriteText(CQVXCommSerial& t, const std::uint8_t* bytes, std::int32_t count) override;
    void OnReadBinary(CQVXCommSerial& t, const std::uint8_t* bytes, std::int32_t count) override;
    void OnWriteBinary(CQVXCommSerial& t, const std::uint8_t* bytes, std::int32_t count) override;
    void OnError(CQVXCommSerial& t, eQVXCommError error) override;
    void OnStateChange(CQVXCommSerial& t, eQVXCommState state) override;

    // ReceivedText::Sink
    void OnHeartbeat(std::string_view line, eQVXCommError echoResult) override;
    void OnLine(std::string_view line, std::int32_t chunkCount) override;

    std::shared_ptr<CQVXCommSerial> Transport() const;
    // Takes the control lock: waits for it, except on the reader thread, which only tries.
    std::unique_lock<std::recursive_mutex> LockControl();
    // For Open and Close: a failure when the control lock or the connection is missing.
    HRESULT Refuse(const std::unique_lock<std::recursive_mutex>& control,
                   const std::shared_ptr<CQVXCommSerial>& transport);
    // Last error := error, the error info set; with `raise`, OnQVXSerialError too.
    HRESULT Fail(eQVXCommError error, bool raise);
    HRESULT Succeed();
    void RaiseError(eQVXCommError error);
    void RaiseUpdate(std::u16string_view text, eQVXCommState state);
    template <typename Call>
    void Raise(Call&& call);

    platform::sync::Clock& m_clock;
    const Timing m_timing;
    std::recursive_mutex m_control;
    mutable std::mutex m_transportMutex;  // guards the pointer only; never held in a call out
    std::shared_ptr<CQVXCommSerial> m_transport;
    std::atomic<eQVXCommError> m_lastError{QVXComm_NoError};
    std::atomic<bool> m_heartbeatOn{false};
    ReceivedText m_text{*this};
    std::atomic<std::thread::id> m_destroyingOn{};
};

}  // namespace serial
