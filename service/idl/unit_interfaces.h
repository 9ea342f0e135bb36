#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "service/idl/base_obj_interfaces.h"
#include "service/idl/object_types.h"

// The interfaces of a unit's channel and control objects, defined with their classes; the unit
// hands them out by their IIDs.
struct IQVXPreset;
struct IQVXMacro;
struct IQVXMIC;
struct IQVXMatrix;
struct IQVXEAudioChannel;
struct IQVXERefChannel;
struct IQVXProcBlock;
struct IQVXTelcoRX;
struct IQVXTelcoTX;
struct IQVXInput;
struct IQVXOutput;
struct IQVXGatingGroup;
struct IQVXGPIO;
struct IQVXSignalGenerator;
struct IQVXPhoneBook;
struct IQVXFader;
struct IQVXVirtualRef;
struct IQVXTimedEvents;

inline constexpr CLSID CLSID_kwQVXUnitObj = com::MakeGuid("{AED21AEC-A48F-4984-96A9-90A29B2AEBAB}");

// One mixer of a site: its identity, its settings record, the reported state and its channel and
// control objects. Members follow the rules of IQVXBaseObj: a refused value gives 0x80040202
// with the reason in the error info; a child kind the unit lacks 0x80040212 "Invalid argument.".
// Booleans are VARIANT_BOOL. Texts of the unit's record are 8-bit in the record and wide here.
struct IQVXUnitObj : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{AED21AEB-A48F-4984-96A9-90A29B2AEBAB}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdName = 0x83;
    static constexpr DISPID kDispIdUnitID = 0x84;
    static constexpr DISPID kDispIdDeviceID = 0x85;
    static constexpr DISPID kDispIdMacAddress = 0x86;
    static constexpr DISPID kDispIdDHCP = 0x87;
    static constexpr DISPID kDispIdIPAddr = 0x88;
    static constexpr DISPID kDispIdSubnet = 0x89;
    static constexpr DISPID kDispIdGateway = 0x8A;
    static constexpr DISPID kDispIdDNS = 0x8B;
    static constexpr DISPID kDispIdDNSAddr1 = 0x8C;
    static constexpr DISPID kDispIdBaudRate = 0x90;
    static constexpr DISPID kDispIdFlowControl = 0x91;
    static constexpr DISPID kDispIdRoom = 0x92;
    static constexpr DISPID kDispIdVersion = 0x93;
    static constexpr DISPID kDispIdDictionaryVer = 0x94;
    static constexpr DISPID kDispIdHostDSPDate = 0x95;
    static constexpr DISPID kDispIdSatDSPDate = 0x96;
    static constexpr DISPID kDispIdTelcoDSPDate = 0x97;
    static constexpr DISPID kDispIdFPGAVer = 0x98;
    static constexpr DISPID kDispIdAudioMaster = 0x99;
    static constexpr DISPID kDispIdTimeoutMeterChannel = 0x9A;
    static constexpr DISPID kDispIdTimeoutMeterGroup = 0x9B;
    static constexpr DISPID kDispIdTimeoutMeterPosition = 0x9C;
    static constexpr DISPID kDispIdFrontPanelTimeOut = 0x9D;
    static constexpr DISPID kDispIdLockFrontPanel = 0x9E;
    static constexpr DISPID kDispIdSignalGeneratorTimeout = 0x9F;
    static constexpr DISPID kDispIdLastPreset = 0xA0;
    static constexpr DISPID kDispIdLastMacro = 0xA1;
    static constexpr DISPID kDispIdProgramString = 0xA2;
    static constexpr DISPID kDispIdProgramStringIndex = 0xA3;
    static constexpr DISPID kDispIdLogMask = 0xA4;
    static constexpr DISPID kDispIdClock = 0xA5;
    static constexpr DISPID kDispIdChildGroup = 0xA6;
    static constexpr DISPID kDispIdChildChannel = 0xA7;
    static constexpr DISPID kDispIdChildName = 0xA8;
    static constexpr DISPID kDispIdChildPropID = 0xA9;
    static constexpr DISPID kDispIdChildLookup = 0xAA;
    static constexpr DISPID kDispIdGetChannelObject = 0xAB;
    static constexpr DISPID kDispIdChannelCount = 0xAC;
    static constexpr DISPID kDispIdFirstChannel = 0xAD;
    static constexpr DISPID kDispIdUploadFinished = 0xAE;
    static constexpr DISPID kDispIdUploadStatus = 0xAF;
    static constexpr DISPID kDispIdUploadPercent = 0xB0;
    static constexpr DISPID kDispIdUploadMsg = 0xB1;
    static constexpr DISPID kDispIdUploadGroup = 0xB2;
    static constexpr DISPID kDispIdUploadChannel = 0xB3;
    static constexpr DISPID kDispIdAsyncUploadHTMLSkin = 0xB4;
    static constexpr DISPID kDispIdAsyncUploadFirmware = 0xB5;
    static constexpr DISPID kDispIdAsyncDownloadLog = 0xB6;
    static constexpr DISPID kDispIdAsyncClearLog = 0xB7;
    static constexpr DISPID kDispIdAsyncCancelUpload = 0xB8;
    static constexpr DISPID kDispIdAsyncSysChecks = 0xB9;
    static constexpr DISPID kDispIdAsyncReset = 0xBA;
    static constexpr DISPID kDispIdTimeoutMeter = 0xBB;
    static constexpr DISPID kDispIdSetLastPreset = 0xBC;
    static constexpr DISPID kDispIdPresetMode = 0xBF;
    static constexpr DISPID kDispIdCtrlMaster = 0xC0;
    static constexpr DISPID kDispIdDNSAddr2 = 0xC1;
    static constexpr DISPID kDispIdDomainName = 0xC2;
    static constexpr DISPID kDispIdPresetListener = 0xC3;
    static constexpr DISPID kDispIdCreateUnit = 0xC4;
    static constexpr DISPID kDispIdUnitTypeName = 0xC5;
    static constexpr DISPID kDispIdQVXPreset = 0xC9;
    static constexpr DISPID kDispIdHasPreset = 0xCA;
    static constexpr DISPID kDispIdQVXMacro = 0xCB;
    static constexpr DISPID kDispIdHasMacro = 0xCC;
    static constexpr DISPID kDispIdQVXMIC = 0xCD;
    static constexpr DISPID kDispIdQVXMatrix = 0xCE;
    static constexpr DISPID kDispIdQVXEAudioChannel = 0xCF;
    static constexpr DISPID kDispIdQVXERefChannel = 0xD0;
    static constexpr DISPID kDispIdQVXProcBlock = 0xD1;
    static constexpr DISPID kDispIdQVXTelcoRX = 0xD2;
    static constexpr DISPID kDispIdQVXTelcoTX = 0xD3;
    static constexpr DISPID kDispIdQVXInput = 0xD4;
    static constexpr DISPID kDispIdQVXOutput = 0xD5;
    static constexpr DISPID kDispIdQVXGatingGroup = 0xD6;
    static constexpr DISPID kDispIdQVXGPIO = 0xD7;
    static constexpr DISPID kDispIdQVXSignalGenerator = 0xD8;
    static constexpr DISPID kDispIdQVXPhoneBook = 0xD9;
    static constexpr DISPID kDispIdQVXFader = 0xDA;
    static constexpr DISPID kDispIdQVXVirtualRef = 0xDB;
    static constexpr DISPID kDispIdGateStatus = 0xDC;
    static constexpr DISPID kDispIdGateStatusMask = 0xDD;
    static constexpr DISPID kDispIdQVXTimedEvents = 0xDF;
    static constexpr DISPID kDispIdInputPresence = 0xE4;
    static constexpr DISPID kDispIdInputPresenceMask = 0xE5;
    static constexpr DISPID kDispIdOutputPresence = 0xE6;
    static constexpr DISPID kDispIdOutputPresenceMask = 0xE7;
    static constexpr DISPID kDispIdProcBlockPresence = 0xE8;
    static constexpr DISPID kDispIdProcBlockPresenceMask = 0xE9;
    static constexpr DISPID kDispIdFaderPresence = 0xEA;
    static constexpr DISPID kDispIdFaderPresenceMask = 0xEB;
    static constexpr DISPID kDispIdTelcoTXPresence = 0xEC;
    static constexpr DISPID kDispIdTelcoRXPresence = 0xED;
    static constexpr DISPID kDispIdInputClip = 0xEE;
    static constexpr DISPID kDispIdInputClipMask = 0xEF;
    static constexpr DISPID kDispIdOutputClip = 0xF0;
    static constexpr DISPID kDispIdOutputClipMask = 0xF1;
    static constexpr DISPID kDispIdProcBlockClip = 0xF2;
    static constexpr DISPID kDispIdProcBlockClipMask = 0xF3;
    static constexpr DISPID kDispIdFaderClip = 0xF4;
    static constexpr DISPID kDispIdFaderClipMask = 0xF5;
    static constexpr DISPID kDispIdTelcoTXClip = 0xF6;
    static constexpr DISPID kDispIdTelcoRXClip = 0xF7;
    static constexpr DISPID kDispIdAMXDuet = 0xF8;
    static constexpr DISPID kDispIdSerEcho = 0xF9;
    static constexpr DISPID kDispIdDeviceTypeID = 0xFA;
    static constexpr DISPID kDispIdCountryCode = 0xFC;
    static constexpr DISPID kDispIdSysConfig = 0xFD;
    static constexpr DISPID kDispIdSysConfigTestState = 0xFE;
    static constexpr DISPID kDispIdSysConfigDevType = 0xFF;
    static constexpr DISPID kDispIdSysConfigDevID = 0x100;
    static constexpr DISPID kDispIdSysConfigChannel = 0x101;
    static constexpr DISPID kDispIdIPFilter = 0x102;
    static constexpr DISPID kDispIdUnitComm = 0x103;
    static constexpr DISPID kDispIdSafetyMute = 0x104;
    static constexpr DISPID kDispIdSaveAsPresetToFile = 0x105;
    static constexpr DISPID kDispIdSaveAsPresetToPreset = 0x106;
    static constexpr DISPID kDispIdFrontPanelPasscode = 0x107;

    // Identity and network. Name: the unit's host name (1 to 15 letters, digits and '-', no
    // digit first, no '-' first or last). IP texts are dotted quads.
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(const BSTR& value) = 0;
    // Eight upper-case hex digits.
    virtual HRESULT get_UnitID(BSTR* value) = 0;
    // The address device id; 0 to 15. A put while connected does nothing (S_FALSE); otherwise
    // the site swaps the device ids of the two units of the type.
    virtual HRESULT get_DeviceID(short* value) = 0;
    virtual HRESULT put_DeviceID(short value) = 0;
    virtual HRESULT get_MacAddress(BSTR* value) = 0;
    virtual HRESULT get_DHCP(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_DHCP(VARIANT_BOOL value) = 0;
    virtual HRESULT get_IPAddr(BSTR* value) = 0;
    virtual HRESULT put_IPAddr(const BSTR& value) = 0;
    virtual HRESULT get_Subnet(BSTR* value) = 0;
    virtual HRESULT put_Subnet(const BSTR& value) = 0;
    virtual HRESULT get_Gateway(BSTR* value) = 0;
    virtual HRESULT put_Gateway(const BSTR& value) = 0;
    virtual HRESULT get_DNS(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_DNS(VARIANT_BOOL value) = 0;
    virtual HRESULT get_DNSAddr1(BSTR* value) = 0;
    virtual HRESULT put_DNSAddr1(const BSTR& value) = 0;
    virtual HRESULT get_DNSAddr2(BSTR* value) = 0;
    virtual HRESULT put_DNSAddr2(const BSTR& value) = 0;
    // At most 63 characters.
    virtual HRESULT get_DomainName(BSTR* value) = 0;
    virtual HRESULT put_DomainName(const BSTR& value) = 0;

    // Serial port, front panel and the rest of the record.
    virtual HRESULT get_BaudRate(LONG* value) = 0;
    virtual HRESULT put_BaudRate(LONG value) = 0;
    virtual HRESULT get_FlowControl(LONG* value) = 0;
    virtual HRESULT put_FlowControl(LONG value) = 0;
    // At most 63 characters.
    virtual HRESULT get_Room(BSTR* value) = 0;
    virtual HRESULT put_Room(const BSTR& value) = 0;
    // "major.minor.build" while connected, empty otherwise.
    virtual HRESULT get_Version(BSTR* value) = 0;
    // -1 while not connected.
    virtual HRESULT get_DictionaryVer(short* value) = 0;
    virtual HRESULT get_HostDSPDate(BSTR* value) = 0;
    virtual HRESULT get_SatDSPDate(BSTR* value) = 0;
    virtual HRESULT get_TelcoDSPDate(BSTR* value) = 0;
    virtual HRESULT get_FPGAVer(BSTR* value) = 0;
    virtual HRESULT get_AudioMaster(LONG* value) = 0;
    virtual HRESULT put_AudioMaster(LONG value) = 0;
    virtual HRESULT get_TimeoutMeterChannel(short* value) = 0;
    virtual HRESULT put_TimeoutMeterChannel(short value) = 0;
    virtual HRESULT get_TimeoutMeterGroup(LONG* value) = 0;
    virtual HRESULT put_TimeoutMeterGroup(LONG value) = 0;
    // 0 to 4.
    virtual HRESULT get_TimeoutMeterPosition(short* value) = 0;
    virtual HRESULT put_TimeoutMeterPosition(short value) = 0;
    virtual HRESULT get_FrontPanelTimeOut(short* value) = 0;
    virtual HRESULT put_FrontPanelTimeOut(short value) = 0;
    virtual HRESULT get_LockFrontPanel(LONG* value) = 0;
    virtual HRESULT put_LockFrontPanel(LONG value) = 0;
    virtual HRESULT get_SignalGeneratorTimeout(short* value) = 0;
    virtual HRESULT put_SignalGeneratorTimeout(short value) = 0;
    virtual HRESULT get_LastPreset(short* value) = 0;
    // 1 to 255; connected: stored and sent, otherwise the macro runs locally.
    virtual HRESULT get_LastMacro(short* value) = 0;
    virtual HRESULT put_LastMacro(short value) = 0;
    // Index 1 to 8; at most 80 characters.
    virtual HRESULT get_ProgramString(short index, BSTR* value) = 0;
    virtual HRESULT put_ProgramString(short index, const BSTR& value) = 0;
    virtual HRESULT get_ProgramStringIndex(short* value) = 0;
    virtual HRESULT put_ProgramStringIndex(short value) = 0;
    virtual HRESULT get_LogMask(short* value) = 0;
    virtual HRESULT put_LogMask(short value) = 0;
    // Get: the unit's time "MM/DD/YYYY HH:MM:SS". Put: "D/M/YYYY H:M:S W" (day first, W the
    // weekday), sent to the unit; nothing is stored until the unit reports its clock.
    virtual HRESULT get_Clock(BSTR* value) = 0;
    virtual HRESULT put_Clock(const BSTR& value) = 0;

    // Plain fields for the client's own use.
    virtual HRESULT get_ChildGroup(LONG* value) = 0;
    virtual HRESULT put_ChildGroup(LONG value) = 0;
    virtual HRESULT get_ChildChannel(short* value) = 0;
    virtual HRESULT put_ChildChannel(short value) = 0;
    virtual HRESULT get_ChildName(BSTR* value) = 0;
    virtual HRESULT get_ChildPropID(LONG* value) = 0;
    virtual HRESULT put_ChildPropID(LONG value) = 0;

    // Children by group and channel.
    virtual HRESULT get_ChildLookup(LONG group, short channel, BSTR* value) = 0;
    virtual HRESULT put_ChildLookup(LONG group, short channel, const BSTR& value) = 0;
    virtual HRESULT get_GetChannelObject(short channel, LONG group, IDispatch** value) = 0;
    virtual HRESULT get_ChannelCount(LONG group, short* value) = 0;
    virtual HRESULT get_FirstChannel(LONG group, short* value) = 0;

    // Group, channel and position 0 to 4 of the time-out meter, stored together.
    virtual HRESULT TimeoutMeter(LONG group, short channel, short position) = 0;
    virtual HRESULT SetLastPreset(short index, VARIANT_BOOL comm) = 0;
    virtual HRESULT get_PresetMode(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_CtrlMaster(LONG* value) = 0;
    virtual HRESULT put_CtrlMaster(LONG value) = 0;
    virtual HRESULT get_PresetListener(short* value) = 0;
    // Sets the model once (unit types 50 to 55) and builds its children.
    virtual HRESULT CreateUnit(eObjectType typeId) = 0;
    virtual HRESULT get_UnitTypeName(BSTR* value) = 0;

    // Child getters: a child with a reference; a null interface (S_OK) for a single child the
    // model lacks; the range text for an index outside the kind's count.
    virtual HRESULT get_QVXPreset(short index, IQVXPreset** value) = 0;
    // Index 1 to 32 (255 for macros): that one holds data; 0 or -1: any does.
    virtual HRESULT get_HasPreset(short index, VARIANT_BOOL* value) = 0;
    virtual HRESULT get_QVXMacro(short index, IQVXMacro** value) = 0;
    virtual HRESULT get_HasMacro(short index, VARIANT_BOOL* value) = 0;
    virtual HRESULT get_QVXMIC(short index, IQVXMIC** value) = 0;
    virtual HRESULT get_QVXMatrix(IQVXMatrix** value) = 0;
    virtual HRESULT get_QVXEAudioChannel(short index, IQVXEAudioChannel** value) = 0;
    virtual HRESULT get_QVXERefChannel(short index, IQVXERefChannel** value) = 0;
    virtual HRESULT get_QVXProcBlock(short index, IQVXProcBlock** value) = 0;
    virtual HRESULT get_QVXTelcoRX(IQVXTelcoRX** value) = 0;
    virtual HRESULT get_QVXTelcoTX(IQVXTelcoTX** value) = 0;
    // Index: the line input's channel number, from the first line-input number.
    virtual HRESULT get_QVXInput(short index, IQVXInput** value) = 0;
    virtual HRESULT get_QVXOutput(short index, IQVXOutput** value) = 0;
    virtual HRESULT get_QVXGatingGroup(short index, IQVXGatingGroup** value) = 0;
    virtual HRESULT get_QVXGPIO(IQVXGPIO** value) = 0;
    virtual HRESULT get_QVXSignalGenerator(IQVXSignalGenerator** value) = 0;
    virtual HRESULT get_QVXPhoneBook(IQVXPhoneBook** value) = 0;
    virtual HRESULT get_QVXFader(short index, IQVXFader** value) = 0;
    virtual HRESULT get_QVXVirtualRef(short index, IQVXVirtualRef** value) = 0;
    virtual HRESULT get_QVXTimedEvents(IQVXTimedEvents** value) = 0;

    // Reported state; these only read, they never ask the unit.
    virtual HRESULT get_GateStatus(short index, VARIANT_BOOL* value) = 0;  // 1 to 12
    virtual HRESULT get_GateStatusMask(LONG* value) = 0;
    virtual HRESULT get_InputPresence(short index, VARIANT_BOOL* value) = 0;  // 1 to 12
    virtual HRESULT get_InputPresenceMask(LONG* value) = 0;
    virtual HRESULT get_OutputPresence(short index, VARIANT_BOOL* value) = 0;  // 1 to 13
    virtual HRESULT get_OutputPresenceMask(LONG* value) = 0;
    virtual HRESULT get_ProcBlockPresence(short index, VARIANT_BOOL* value) = 0;  // 1 to 8
    virtual HRESULT get_ProcBlockPresenceMask(LONG* value) = 0;
    virtual HRESULT get_FaderPresence(short index, VARIANT_BOOL* value) = 0;  // 1 to 4
    virtual HRESULT get_FaderPresenceMask(LONG* value) = 0;
    virtual HRESULT get_TelcoTXPresence(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_TelcoRXPresence(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_InputClip(short index, VARIANT_BOOL* value) = 0;
    virtual HRESULT get_InputClipMask(LONG* value) = 0;
    virtual HRESULT get_OutputClip(short index, VARIANT_BOOL* value) = 0;
    virtual HRESULT get_OutputClipMask(LONG* value) = 0;
    virtual HRESULT get_ProcBlockClip(short index, VARIANT_BOOL* value) = 0;
    virtual HRESULT get_ProcBlockClipMask(LONG* value) = 0;
    virtual HRESULT get_FaderClip(short index, VARIANT_BOOL* value) = 0;
    virtual HRESULT get_FaderClipMask(LONG* value) = 0;
    virtual HRESULT get_TelcoTXClip(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_TelcoRXClip(VARIANT_BOOL* value) = 0;

    // 0 off, 1 on, 2 toggle.
    virtual HRESULT get_AMXDuet(LONG* value) = 0;
    virtual HRESULT put_AMXDuet(LONG value) = 0;
    virtual HRESULT get_SerEcho(LONG* value) = 0;
    virtual HRESULT put_SerEcho(LONG value) = 0;
    // The device type of unit type oldVal (not the unit's own); 0x80040201 for another value.
    virtual HRESULT get_DeviceTypeID(LONG oldVal, LONG* value) = 0;
    virtual HRESULT get_CountryCode(LONG* value) = 0;
    virtual HRESULT put_CountryCode(LONG value) = 0;
    // System-check entries 1 to 10.
    virtual HRESULT SysConfig(
        short index, short testState, short device, short deviceId, short channel) = 0;
    virtual HRESULT get_SysConfigTestState(short index, short* value) = 0;
    virtual HRESULT put_SysConfigTestState(short index, short value) = 0;
    virtual HRESULT get_SysConfigDevType(short index, short* value) = 0;
    virtual HRESULT put_SysConfigDevType(short index, short value) = 0;
    virtual HRESULT get_SysConfigDevID(short index, short* value) = 0;
    virtual HRESULT put_SysConfigDevID(short index, short value) = 0;
    virtual HRESULT get_SysConfigChannel(short index, short* value) = 0;
    virtual HRESULT put_SysConfigChannel(short index, short value) = 0;
    // Index 1 to 8; addresses whose end octets are 0 are allowed.
    virtual HRESULT get_IPFilter(short index, BSTR* value) = 0;
    virtual HRESULT put_IPFilter(short index, const BSTR& value) = 0;
    // True once the unit's settings record arrived since the last refresh.
    virtual HRESULT get_UnitComm(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_SafetyMute(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_SafetyMute(VARIANT_BOOL value) = 0;
    // Four decimal digits.
    virtual HRESULT get_FrontPanelPasscode(BSTR* value) = 0;
    virtual HRESULT put_FrontPanelPasscode(const BSTR& value) = 0;

    // Uploads and other long-running work; each member queues its packets and returns at once.
    // The unit's progress reports update the upload state and fire DataChanged(PRP_UPLOADUPD);
    // a failed transfer or a closed connection ends the upload with UploadMsg "Failed" and
    // UploadStatus 0. System-check results come as AsyncSysResult events.
    virtual HRESULT get_UploadFinished(VARIANT_BOOL* value) = 0;
    // 254 not compatible, 255 done.
    virtual HRESULT get_UploadStatus(short* value) = 0;
    virtual HRESULT get_UploadPercent(short* value) = 0;
    virtual HRESULT get_UploadMsg(BSTR* value) = 0;
    virtual HRESULT get_UploadGroup(LONG* value) = 0;
    // 3 firmware, 2 skin.
    virtual HRESULT get_UploadChannel(short* value) = 0;
    // S_OK when the file was queued; S_FALSE for a file that cannot be read or is empty, or a
    // transfer the queue refuses.
    virtual HRESULT AsyncUploadHTMLSkin(const BSTR& archiveFile) = 0;
    virtual HRESULT AsyncUploadFirmware(const BSTR& firmwareFile) = 0;
    // The unit's log is written to the file when it arrives (DataChanged(PRP_LOG)). 0x80040201
    // when the request could not be queued.
    virtual HRESULT AsyncDownloadLog(const BSTR& fileName) = 0;
    virtual HRESULT AsyncClearLog() = 0;
    // Asks the unit to stop the upload of (group, channel); 0x80040202 when not queued.
    virtual HRESULT AsyncCancelUpload(short group, short channel) = 0;
    // The bits choose the unit's checks; 0x80040201 when not queued.
    virtual HRESULT AsyncSysChecks(short mask) = 0;
    // S_OK without sending while the unit is not connected; 0x80040201 when not queued.
    virtual HRESULT AsyncReset() = 0;
    // The unit's current matrix, control pins and gating as a preset document, or into a preset.
    virtual HRESULT SaveAsPresetToFile(const BSTR& fileName) = 0;
    virtual HRESULT SaveAsPresetToPreset(IQVXPreset* preset) = 0;
};
