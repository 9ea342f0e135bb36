#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/sync/clock.h"
#include "serial/comm_codes.h"
#include "serial/timing.h"

namespace serial {

class CQVXCommSerial;

// Receives every report of a transport, the reporting transport first. Reports of Open, Close,
// the thread control and a refused Write come on the caller's thread; everything the reader
// does (received chunks, packets written, its state changes and write errors) on the reader
// thread. A handler may call Close, or destroy the transport, from inside a report.
class CQVXCommEvtHandler {
  public:
    virtual void OnReadText(CQVXCommSerial& transport,
                            const std::uint8_t* bytes,
                            std::int32_t count) = 0;
    virtual void OnWriteText(CQVXCommSerial& transport,
                             const std::uint8_t* bytes,
                             std::int32_t count) = 0;
    virtual void OnReadBinary(CQVXCommSerial& transport,
                              const std::uint8_t* bytes,
                              std::int32_t count) = 0;
    virtual void OnWriteBinary(CQVXCommSerial& transport,
                               const std::uint8_t* bytes,
                               std::int32_t count) = 0;
    virtual void OnError(CQVXCommSerial& transport, eQVXCommError error) = 0;
    virtual void OnStateChange(CQVXCommSerial& transport, eQVXCommState state) = 0;

  protected:
    ~CQVXCommEvtHandler() = default;
};

// One serial port opened from an open text, with one reader thread that writes the queued
// packets (odd lengths padded with a zero byte), reads what arrives, sorts each chunk into text
// or binary and reports it. Every operation returns the last error (0 on success).
//
// Open, Close and the thread control belong to one caller thread at a time (and to the reader
// thread from inside a report); Write may come from any thread. Close from inside a report on
// the reader thread stops the reader without waiting for it; the next caller, or destruction,
// joins it. Destruction on the reader thread leaves the reader to end on its own, silently.
class CQVXCommSerial {
  public:
    // Size of the reader's receive buffer: the largest chunk one read collects.
    static constexpr std::size_t kReceiveSize = 4096;

    // `handler` and `clock` must outlive the transport; the reader pauses on `clock`.
    explicit CQVXCommSerial(CQVXCommEvtHandler& handler,
                            platform::sync::Clock& clock = platform::sync::RealClock(),
                            const Timing& timing = kTiming);
    ~CQVXCommSerial();
    CQVXCommSerial(const CQVXCommSerial&) = delete;
    CQVXCommSerial& operator=(const CQVXCommSerial&) = delete;

    // Opens and sets up the port of "port:baud,parity,data,stop[,flow]". Fewer than five parts:
    // QVXComm_NoInit without a report. QVXComm_NoOpen when the port cannot be opened or is held;
    // QVXComm_DCBError when the settings are refused (a baud rate that is not standard);
    // QVXComm_NoTimeouts. QVXComm_AlreadyOpen while the port is open.
    eQVXCommError Open(std::string_view openText);
    // Works from any state: stops the reader, drops unsent packets, closes the port, and ends
    // in Closed; returns 0.
    eQVXCommError Close();
    // Starts the reader (creating one when none exists, as after Close), or resumes a stopped
    // one. QVXComm_NoCommThd when no thread can be made.
    eQVXCommError StartReaderThread();
    // Parks the reader; writes then go out at once on the caller's thread until it is started
    // again. QVXComm_NoCommThd without a reader.
    eQVXCommError StopReaderThread();
    // With the reader started, queues a copy of the bytes (QVXComm_NoCommThd once it has been
    // stopped or closed). Otherwise writes them at once and reports what answers within a short
    // pause; QVXComm_WriteError when not every byte went out.
    eQVXCommError Write(const std::uint8_t* bytes, std::int32_t length);

    // Writes the bytes (padded to an even length) at once on the caller's thread, even while
    // the reader runs, and reports them as the reader reports its writes; QVXComm_WriteError
    // when nothing went out.
    eQVXCommError WriteNow(const std::uint8_t* bytes, std::int32_t length);

    // True on a reader thread of this transport.
    bool IsReaderThread() const;

    // No reports from now on: the handler is going away.
    void Silence();

    // A chunk of more than three bytes that starts "!!" is binary (a keypad image).
    static bool IsBinary(const std::uint8_t* bytes, std::size_t length);

    eQVXCommState State() const;
    eQVXCommError LastError() const;
    // Sets the state without a report: the serial object marks a connection Closing before it
    // closes it.
    void SetState(eQVXCommState state);

    class Core;
    struct ReaderControl;

  private:
    eQVXCommError CreateReaderThread();
    // Ends the current reader: joins it, or, on the reader thread itself, keeps it to be joined.
    void StopReader();
    // Joins a reader that was stopped from inside its own report.
    void JoinStoppedReader();

    std::shared_ptr<Core> m_core;
    mutable std::mutex m_threadMutex;
    std::thread m_reader;
    std::shared_ptr<ReaderControl> m_control;
    std::thread m_stopped;
};

}  // namespace serial
