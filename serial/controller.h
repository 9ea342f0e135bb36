#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "platform/sync/clock.h"
#include "serial/controller_event_sink.h"
#include "serial/controller_interfaces.h"
#include "serial/serial_interfaces.h"
#include "serial/serial_object.h"
#include "serial/timing.h"

namespace serial {

// The reply a received line carries: a line of more than three pieces (cut at blanks, tabs, CR
// and LF) whose second piece is "PRGMWXC"; the first character of the fourth piece gives Error
// ('E'), Upload ('1'), Dnload ('2'), Ack ('G') or Proceed ('P'). Anything else is no reply (0).
eQVXController_CmdID ParseControllerReply(std::string_view line);

// What can answer a programming request: Ack or Error (verify, reset); Proceed, Ack or Error
// (a download request, each chunk); the image, Ack or Error (an upload request); any reply line
// (a single Ack or Proceed, which the keypad need not answer).
enum class AwaitedAnswer { Nothing, Verdict, Step, Image, AnyLine };

// The keypad controller (QVXController). It contains a serial object and offers its IQVXSerial
// by forwarding each member, listens to its events, recognises the keypad's replies and images,
// and passes every event on under _IQVXControllerEvents. The programming members may come from
// any thread but the connection's reader thread; one at a time is the keypad's pace.
class QVXController final
    : public com::Object<com::DispatchImpl<IQVXController>,
                         com::DispatchImpl<IQVXSerial>,
                         com::SupportErrorInfoImpl<IQVXController, IQVXSerial>,
                         com::ConnectionPointContainerImpl<_IQVXControllerEvents>> {
  public:
    // `clock` (which must outlive the object) runs the reply waits and the serial object.
    explicit QVXController(platform::sync::Clock& clock = platform::sync::RealClock(),
                           const Timing& timing = kTiming);
    // The reply waits on `replyClock`, the serial object (reader pauses, heartbeat wait) on
    // `serialClock`: a test can run the keypad's time-outs on a fake clock while the transport
    // keeps the real pace of its device. Both must outlive the object.
    QVXController(platform::sync::Clock& replyClock,
                  platform::sync::Clock& serialClock,
                  const Timing& timing);
    ~QVXController() override;

    // IQVXController
    HRESULT Find(eQVXCommType commType, BSTR* openString) override;
    HRESULT SyncFromController() override;
    HRESULT SyncToController(IQVXControllerPacket* packet) override;
    HRESULT ProgramController(eQVXController_CmdID cmd, eQVXController_CmdID* response) override;
    HRESULT get_LastControllerError(eQVXCommError* value) override;
    HRESULT FireLastControllerError() override;
    HRESULT get_VerifyController(VARIANT_BOOL* value) override;

    // IQVXSerial, the serial object's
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

    // The serial object's events, from the listener.
    void OnSerialReadText(const BSTR& line, LONG count);
    void OnSerialReadBinary(const VARIANT& chunk, LONG count);
    template <typename Call>
    void PassOn(Call&& call);

  private:
    // What woke a waiting member: a reply line, an accepted image, a rejected image asked for
    // again, the last rejected image refused; none after a time-out.
    enum class Outcome { None, Reply, Image, AskedAgain, Refused };

    HRESULT Fail(eQVXCommError error);
    bool OnReaderThread() const;
    void SendCommand(char code);
    // Before a request is written: nothing received earlier answers it, and a reply still owed
    // to an earlier request whose wait ran out is let come first, for as long as it can come.
    void BeginRequest(AwaitedAnswer awaited);
    // A reply or image the request waited on wakes it; one that cannot answer it, or that
    // answers an earlier request whose wait ran out, is dropped.
    void Signal(Outcome outcome, std::string reply = {});
    // Waits for the signal at most `ms`, then resets it.
    Outcome Wait(platform::sync::Tick ms, std::string* reply = nullptr);
    // The reply value of what woke the wait; 0 for anything but a reply line.
    eQVXController_CmdID WaitForReply(platform::sync::Tick ms);
    // A new connection: no earlier request's answer can come any more.
    void ForgetOwedAnswers();
    HRESULT SendChunks(std::span<const std::uint8_t> image);

    platform::sync::Clock& m_clock;
    const Timing m_timing;
    std::atomic<eQVXCommError> m_lastError{QVXComm_NoError};

    // Guards the signal, the last reply, the request waited on, the answer still owed and the
    // count of rejections.
    std::mutex m_replyMutex;
    std::condition_variable m_replyCv;
    bool m_signalled = false;
    Outcome m_outcome = Outcome::None;
    std::string m_lastReply;
    AwaitedAnswer m_awaited = AwaitedAnswer::Nothing;
    // A request whose wait ran out may still be answered, until m_owedUntil on the reply clock
    // (as long again as its wait): the keypad answers in order, so the next answer is its own.
    // Past that its answer is taken never to come, and the next request has the line to itself.
    bool m_owing = false;
    platform::sync::Tick m_owedUntil = 0;
    int m_rejected = 0;

    // The listener is declared after the serial object, so it is disconnected first.
    com::ComPtr<QVXSerial> m_serial;
    EventConnection<_IQVXSerialEvents, QVXController> m_listener;
};

}  // namespace serial
