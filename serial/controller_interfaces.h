#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"
#include "serial/comm_codes.h"
#include "serial/image_interfaces.h"

// The keypad controller: programming the keypad over a serial connection.

// A programming command, and the meaning of a programming reply.
enum eQVXController_CmdID : std::int32_t {
    QVXController_Error_ID = -1,
    QVXController_Unknown_ID = 0,
    QVXController_Upload_ID = 2,
    QVXController_Dnload_ID = 3,
    QVXController_Ack_ID = 4,
    QVXController_Proceed_ID = 5,
    QVXController_Verify_ID = 6,
    QVXController_Test_ID = 7,
    QVXController_Resume_ID = 8,
    QVXController_Default_ID = 9,
    QVXController_Heart_ID = 10,
};

inline constexpr CLSID CLSID_QVXController =
    com::MakeGuid("{667FDD6C-7360-46F8-9EF4-B2E6D0186846}");

// Events of the controller: every event of its serial connection passed on, and the keypad's
// programming replies. They come on the thread that raised the serial event: the reader thread
// for what the keypad sends and what is written, the caller's for opening and closing.
struct _IQVXControllerEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{58B9167B-D053-4246-BDAA-DC3C312FC3A2}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdOnQVXControllerReadText = 1;
    static constexpr DISPID kDispIdOnQVXControllerError = 2;
    static constexpr DISPID kDispIdOnQVXControllerUpdate = 3;
    static constexpr DISPID kDispIdOnQVXControllerWriteText = 4;
    static constexpr DISPID kDispIdOnQVXControllerReadBinary = 5;
    static constexpr DISPID kDispIdOnQVXControllerWriteBinary = 6;
    static constexpr DISPID kDispIdOnQVXControllerResponse = 7;
    static constexpr DISPID kDispIdOnQVXControllerHeartbeat = 8;

    virtual HRESULT OnQVXControllerReadText(const BSTR& readText, LONG lCount) = 0;
    virtual HRESULT OnQVXControllerError(const BSTR& commError, eQVXCommError error) = 0;
    virtual HRESULT OnQVXControllerUpdate(const BSTR& commUpdate, eQVXCommState state) = 0;
    virtual HRESULT OnQVXControllerWriteText(const BSTR& writeText, LONG lCount) = 0;
    // An image the controller accepted (a byte array of 1,958 bytes).
    virtual HRESULT OnQVXControllerReadBinary(const VARIANT& readBinary, LONG lCount) = 0;
    virtual HRESULT OnQVXControllerWriteBinary(const VARIANT& writeBinary, LONG lCount) = 0;
    // A programming reply, before the line's OnQVXControllerReadText.
    virtual HRESULT OnQVXControllerResponse(eQVXController_CmdID id) = 0;
    virtual HRESULT OnQVXControllerHeartbeat(const BSTR& heartbeat) = 0;
};

// Programs the keypad. The controller is also a serial connection (IQVXSerial): a client opens
// the port, sets and awaits the heartbeat through it. The programming members block their
// caller while they wait for the keypad; called on the connection's own reader thread (from an
// event) they fail at once with QVXComm_ControllerErr. Failures return the HRESULT of their
// eQVXCommError with the error info set.
struct IQVXController : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{4E728B11-C12B-4D3A-BBA0-B66156D3A3B9}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdFind = 1;
    static constexpr DISPID kDispIdSyncFromController = 2;
    static constexpr DISPID kDispIdSyncToController = 3;
    static constexpr DISPID kDispIdProgramController = 4;
    static constexpr DISPID kDispIdLastControllerError = 5;
    static constexpr DISPID kDispIdFireLastControllerError = 6;
    static constexpr DISPID kDispIdVerifyController = 7;

    // Finds the port and rate the keypad answers on (serial only; E_NOTIMPL for another type).
    virtual HRESULT Find(eQVXCommType commType, BSTR* openString) = 0;
    // Asks the keypad for its image; succeeds once an image was accepted (it reaches the client
    // by OnQVXControllerReadBinary) or the keypad acknowledged. A bad image is asked for again,
    // up to three times; the fourth gives QVXComm_BadPacketErr. Silence gives
    // QVXComm_ControllerErr.
    virtual HRESULT SyncFromController() = 0;
    // Sends the packet's image in chunks, each confirmed by the keypad; succeeds only when every
    // byte went out, or when the keypad acknowledged the request at once.
    virtual HRESULT SyncToController(IQVXControllerPacket* packet) = 0;
    // Sends one programming command (Upload, Dnload, Ack, Proceed, Verify or Default; any other
    // E_NOTIMPL with nothing sent) and gives the reply, 0 when none came.
    virtual HRESULT ProgramController(eQVXController_CmdID cmd, eQVXController_CmdID* response) = 0;
    virtual HRESULT get_LastControllerError(eQVXCommError* value) = 0;
    virtual HRESULT FireLastControllerError() = 0;
    // True when the keypad answers the verify request (in programming mode); false sets
    // QVXComm_ControllerErr. S_OK either way.
    virtual HRESULT get_VerifyController(VARIANT_BOOL* value) = 0;
};
