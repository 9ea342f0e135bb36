#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"
#include "serial/comm_codes.h"

// The serial connection and the two lists that port finding walks, as the serial library's type
// library offers them.

inline constexpr CLSID CLSID_QVXBaudRate = com::MakeGuid("{8D018D89-28C9-4955-BD57-73A370AD1AEF}");
inline constexpr CLSID CLSID_QVXComPort = com::MakeGuid("{6CF48604-7EBE-476C-9159-919C4EEEB174}");
inline constexpr CLSID CLSID_QVXSerial = com::MakeGuid("{4C1334CE-2D63-4E33-9C56-9CDC0B117C9B}");

// Events of a serial connection. Received lines and chunks, heartbeats and the packets the
// reader writes come on the connection's reader thread; the reports of Open, Close, the writes,
// CreateSerialConnection, DestroySerialConnection and FindSerialPort on the caller's thread. A
// sink must accept calls from the reader thread (a Qt client hands them to its GUI thread).
struct _IQVXSerialEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{626A4D36-B243-41CC-8F2B-D424D9BD205D}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdOnQVXSerialReadText = 1;
    static constexpr DISPID kDispIdOnQVXSerialError = 2;
    static constexpr DISPID kDispIdOnQVXSerialUpdate = 3;
    static constexpr DISPID kDispIdOnQVXSerialWriteText = 4;
    static constexpr DISPID kDispIdOnQVXSerialReadBinary = 5;
    static constexpr DISPID kDispIdOnQVXSerialWriteBinary = 6;
    static constexpr DISPID kDispIdOnQVXSerialHeartbeat = 7;

    // One received line; lCount is the byte count of the whole chunk it came in.
    virtual HRESULT OnQVXSerialReadText(const BSTR& readText, LONG lCount) = 0;
    virtual HRESULT OnQVXSerialError(const BSTR& commError, eQVXCommError error) = 0;
    virtual HRESULT OnQVXSerialUpdate(const BSTR& commUpdate, eQVXCommState state) = 0;
    virtual HRESULT OnQVXSerialWriteText(const BSTR& writeText, LONG lCount) = 0;
    // A byte array.
    virtual HRESULT OnQVXSerialReadBinary(const VARIANT& readBinary, LONG lCount) = 0;
    virtual HRESULT OnQVXSerialWriteBinary(const VARIANT& writeBinary, LONG lCount) = 0;
    virtual HRESULT OnQVXSerialHeartbeat(const BSTR& heartbeat) = 0;
};

// The ports that open now, as a list with a cursor.
struct IQVXComPort : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{AD9FE7C6-5D01-40C1-AA8D-DA6A8073D21A}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdCount = 1;
    static constexpr DISPID kDispIdReset = 2;
    static constexpr DISPID kDispIdGetNextComPort = 3;

    virtual HRESULT get_Count(LONG* value) = 0;
    virtual HRESULT Reset() = 0;
    // The port at the cursor, then the cursor moves on; empty after the last.
    virtual HRESULT GetNextComPort(BSTR* comPort) = 0;
};

// Baud rates to try, as texts, with a cursor.
struct IQVXBaudRate : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{18BC7459-B85D-4C26-A67A-F6B70CD3173F}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdCount = 1;
    static constexpr DISPID kDispIdReset = 2;
    static constexpr DISPID kDispIdAddBaudRate = 3;
    static constexpr DISPID kDispIdRemoveBaudRate = 4;
    static constexpr DISPID kDispIdRemoveAll = 5;
    static constexpr DISPID kDispIdGetNextBaudRate = 6;

    virtual HRESULT get_Count(LONG* value) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT AddBaudRate(const BSTR& baudRate) = 0;
    // Removes the first equal text (case matters); S_FALSE when there is none.
    virtual HRESULT RemoveBaudRate(const BSTR& baudRate) = 0;
    virtual HRESULT RemoveAll() = 0;
    virtual HRESULT GetNextBaudRate(BSTR* baudRate) = 0;
};

// A serial connection to the keypad. Open, Close, writeText, writeBinary and
// CreateSerialConnection succeed with 0x00040201 (a success code, not S_OK); a failure returns
// the HRESULT of its eQVXCommError, keeps that error as LastSerialConnectionError and sets the
// error info. Open texts are "port:baud,parity,data,stop[,flow]" with flow "H" (hardware) or
// "S" (XON/XOFF); ports are device paths, or names under /dev.
struct IQVXSerial : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{37B5BCC8-B8C2-46DE-B571-BEB72F860FBC}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdOpen = 1;
    static constexpr DISPID kDispIdClose = 2;
    static constexpr DISPID kDispIdwriteText = 3;
    static constexpr DISPID kDispIdCreateSerialConnection = 4;
    static constexpr DISPID kDispIdDestroySerialConnection = 5;
    static constexpr DISPID kDispIdFindSerialPort = 6;
    static constexpr DISPID kDispIdwriteBinary = 7;
    static constexpr DISPID kDispIdHeartbeatOn = 8;
    static constexpr DISPID kDispIdheartbeat = 9;
    static constexpr DISPID kDispIdHasHeartbeat = 10;
    static constexpr DISPID kDispIdWaitForHeartbeat = 11;
    static constexpr DISPID kDispIdLastSerialConnectionError = 12;
    static constexpr DISPID kDispIdFireLastSerialConnectionError = 13;

    // Opens a New or Closed connection and starts its reader.
    virtual HRESULT Open(const BSTR& openString) = 0;
    // Closes an open connection; a non-empty message is written first.
    virtual HRESULT Close(const BSTR& closeMsg) = 0;
    // Queues a text; the reader writes it.
    virtual HRESULT writeText(const BSTR& str) = 0;
    virtual HRESULT CreateSerialConnection() = 0;
    // S_FALSE without a connection.
    virtual HRESULT DestroySerialConnection() = 0;
    // Tries each port at each rate with the probe until one answers with the reply; its open
    // text goes to `openString`, which stays untouched when none answers. S_OK in every case.
    virtual HRESULT FindSerialPort(IQVXComPort* ipComPorts,
                                   IQVXBaudRate* ipBaudRates,
                                   const BSTR& probe,
                                   const BSTR& probeReply,
                                   BSTR* openString) = 0;
    virtual HRESULT writeBinary(const std::uint8_t* buff, LONG size) = 0;
    virtual HRESULT get_HeartbeatOn(VARIANT_BOOL* value) = 0;
    // Stores true only for VARIANT_TRUE.
    virtual HRESULT put_HeartbeatOn(VARIANT_BOOL value) = 0;
    // The line that counts as the keypad's heartbeat; each one received is echoed back.
    virtual HRESULT get_heartbeat(BSTR* value) = 0;
    virtual HRESULT put_heartbeat(const BSTR& value) = 0;
    virtual HRESULT get_HasHeartbeat(VARIANT_BOOL* value) = 0;
    // Waits at most `timeToWait` ms for a heartbeat line; without one, occurred is false and the
    // last error QVXComm_NoHeartbeat. S_OK either way.
    virtual HRESULT WaitForHeartbeat(LONG timeToWait, VARIANT_BOOL* occurred) = 0;
    virtual HRESULT get_LastSerialConnectionError(eQVXCommError* value) = 0;
    virtual HRESULT FireLastSerialConnectionError() = 0;
};
