#pragma once

#include <cstdint>
#include <string_view>

#include "platform/com/hresult.h"

// The error and state numbers of the serial library's events and last-error properties. They
// are part of its type library, so clients (the keypad editor among them) see these numbers.

enum eQVXCommError : std::int32_t {
    QVXComm_NoError = 0,
    QVXComm_COMError = 1,
    QVXComm_BadParam = 2,
    QVXComm_NoInit = 3,
    QVXComm_NoImplement = 4,
    QVXComm_NoInstance = 5,
    QVXComm_InstanceExists = 6,
    QVXComm_InstanceStateError = 7,
    QVXComm_NoMode = 8,
    QVXComm_NoIO = 9,
    QVXComm_OpenStringErr = 10,
    QVXComm_NoCommThd = 11,
    QVXComm_NoOpen = 12,
    QVXComm_WriteError = 13,
    QVXComm_ReadError = 14,
    QVXComm_CommBufferError = 15,
    QVXComm_DCBError = 16,
    QVXComm_NoTimeouts = 17,
    QVXComm_WinsockErr = 18,
    QVXComm_NoIPAddr = 19,
    QVXComm_NoPort = 20,
    QVXComm_NoTHAvailable = 21,
    QVXComm_NoAuthenticate = 22,
    QVXComm_AlreadyOpen = 23,
    QVXComm_BadPacketErr = 24,
    QVXComm_ControllerErr = 25,
    QVXComm_NoHeartbeat = 26,
};

enum eQVXCommState : std::int32_t {
    QVXComm_NoState = 0,
    QVXComm_HasError = 1,
    QVXComm_New = 2,
    QVXComm_ParamsSet = 3,
    QVXComm_InitCall_Complete = 4,
    QVXComm_InitMicMute_Complete = 5,
    QVXComm_InitGainOut_Complete = 6,
    QVXComm_InitSpeedDial_Complete = 7,
    QVXComm_Opening = 8,
    QVXComm_Open = 9,
    QVXComm_Reading = 10,
    QVXComm_ReadComplete = 11,
    QVXComm_Writing = 12,
    QVXComm_WriteComplete = 13,
    QVXComm_Closing = 14,
    QVXComm_Closed = 15,
    QVXComm_OnHook = 16,
    QVXComm_OffHook = 17,
    QVXComm_Calling = 18,
    QVXComm_InCall = 19,
    QVXComm_CallEnded = 20,
    QVXComm_MicsMuteChg = 21,
    QVXComm_GainOutChg = 22,
    QVXComm_SpeedDialChg = 23,
    QVXComm_BeginDiscover = 24,
    QVXComm_FoundDiscover = 25,
    QVXComm_NotFoundDiscover = 26,
    QVXComm_EndDiscover = 27,
    QVXComm_Opened = 28,
};

enum eQVXCommType : std::int32_t {
    QVXComm_None = 0,
    QVXComm_Any = 0,
    QVXComm_Serial = 1,
    QVXComm_Modem = 2,
    QVXComm_UDP = 3,
    QVXComm_TCP = 4,
    QVXComm_USB = 5,
};

namespace serial {

// The success code of the serial members: not S_OK, but a success by its sign.
inline constexpr HRESULT kCommSuccess = MakeHresult(0x00040201u);

// The fixed text of an error or a state; "Unknown error" or "Unknown state" for a number
// outside the enumeration.
std::string_view CommErrorText(std::int32_t error);
std::string_view CommStateText(std::int32_t state);

// The HRESULT a member returns for the error; E_NOTIMPL outside the enumeration.
HRESULT CommErrorToHResult(std::int32_t error);

// Symbolic names; numbers without a name of their own give "QVXCOMM_E_UNKNOWNERROR" and
// "QVXCOMM_S_UNKNOWNSTATE".
std::string_view CommErrorName(std::int32_t error);
std::string_view CommStateName(std::int32_t state);

// The name of a result: kCommSuccess and the error results that have a name of their own give
// that name, every other result "QVXCOMM_E_UNKNOWNERROR".
std::string_view CommHResultName(HRESULT result);

}  // namespace serial
