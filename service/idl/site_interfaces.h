#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "service/idl/base_obj_interfaces.h"
#include "service/idl/connection_codes.h"
#include "service/idl/object_types.h"
#include "service/idl/property_ord.h"

inline constexpr CLSID CLSID_kwQVXSite = com::MakeGuid("{66230E10-664D-46ec-87D8-8415ED43040C}");

// The root of the device object tree of one installation: its units (at most one per unit type
// and device id, 56 addresses), its connection to them, its site commands and its document. A
// unit argument DeviceType of -1 (ID_QVXAll) matches every unit. Errors are 0x80040202 for a
// refused argument and 0x80040201 for a missing engine or a failed send, with the text in the
// error info. Property ordinals of the puts: PRP_NAME, PRP_AUTHOR, and so on.
struct IQVXSite : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{6E2EF243-6E0A-4260-A7B1-823D46D44490}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdName = 0x1;
    static constexpr DISPID kDispIdAuthor = 0x2;
    static constexpr DISPID kDispIdDescription = 0x3;
    static constexpr DISPID kDispIdFilePassword = 0x7;
    static constexpr DISPID kDispIdConnected = 0x8;
    static constexpr DISPID kDispIdAddUnit = 0x9;
    static constexpr DISPID kDispIdMacroUnit = 0xB;
    static constexpr DISPID kDispIdMacroRecord = 0xC;
    static constexpr DISPID kDispIdChildDeviceID = 0xF;
    static constexpr DISPID kDispIdChildName = 0x10;
    static constexpr DISPID kDispIdChildDeviceType = 0x12;
    static constexpr DISPID kDispIdMacroDeviceType = 0x13;
    static constexpr DISPID kDispIdTCPAddress = 0x18;
    static constexpr DISPID kDispIdTCPPort = 0x19;
    static constexpr DISPID kDispIdTCPUser = 0x1A;
    static constexpr DISPID kDispIdTCPPass = 0x1B;
    static constexpr DISPID kDispIdSafetyMute = 0x1D;
    static constexpr DISPID kDispIdQVXSiteRefSel = 0x1E;
    static constexpr DISPID kDispIdQVXSiteValues = 0x1F;
    static constexpr DISPID kDispIdHasUnit = 0x20;
    static constexpr DISPID kDispIdGetUnitCount = 0x21;
    static constexpr DISPID kDispIdGetFirstUnit = 0x22;
    static constexpr DISPID kDispIdGetNextUnit = 0x23;
    static constexpr DISPID kDispIdGetItemUnit = 0x24;
    static constexpr DISPID kDispIdRemoveUnit = 0x2F;
    static constexpr DISPID kDispIdAsyncConnect = 0x31;
    static constexpr DISPID kDispIdAsyncDisconnect = 0x32;
    static constexpr DISPID kDispIdAsyncQuery = 0x33;
    static constexpr DISPID kDispIdSwapUnitsByType = 0x34;
    static constexpr DISPID kDispIdSiteCommand = 0x38;
    static constexpr DISPID kDispIdChildGroup = 0x39;
    static constexpr DISPID kDispIdChildChannel = 0x3A;
    static constexpr DISPID kDispIdChildPropID = 0x3B;
    static constexpr DISPID kDispIdAuthentication = 0x3C;
    static constexpr DISPID kDispIdQVXMeterView = 0x3D;
    static constexpr DISPID kDispIdConnectedUnit = 0x3E;
    static constexpr DISPID kDispIdCurrentAccessLevel = 0x48;
    static constexpr DISPID kDispIdMetersEnabled = 0x49;
    static constexpr DISPID kDispIdUnitComm = 0x4A;
    static constexpr DISPID kDispIdReSync = 0x4B;
    static constexpr DISPID kDispIdQVXWebDesigner = 0x4C;

    // Texts: at most 64 characters (Description 511; TCPAddress, TCPUser and TCPPass 63).
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(const BSTR& value) = 0;
    virtual HRESULT get_Author(BSTR* value) = 0;
    virtual HRESULT put_Author(const BSTR& value) = 0;
    virtual HRESULT get_Description(BSTR* value) = 0;
    virtual HRESULT put_Description(const BSTR& value) = 0;
    // Kept in the document; nothing checks it when a document is opened.
    virtual HRESULT get_FilePassword(BSTR* value) = 0;
    virtual HRESULT put_FilePassword(const BSTR& value) = 0;
    virtual HRESULT get_Connected(VARIANT_BOOL* value) = 0;
    // Creates the unit at that address (unit type 50 to 55).
    virtual HRESULT get_AddUnit(eObjectType deviceType, short deviceId, IDispatch** value) = 0;
    // The device id addressed while a macro is recorded: within the model's range, and a unit
    // of MacroDeviceType must exist there.
    virtual HRESULT get_MacroUnit(int* value) = 0;
    virtual HRESULT put_MacroUnit(int value) = 0;
    // The macro being recorded, 0 to 255; below 1 nothing is recorded.
    virtual HRESULT get_MacroRecord(int* value) = 0;
    virtual HRESULT put_MacroRecord(int value) = 0;
    virtual HRESULT get_ChildDeviceID(short* value) = 0;
    virtual HRESULT get_ChildName(BSTR* value) = 0;
    virtual HRESULT get_ChildDeviceType(eObjectType* value) = 0;
    virtual HRESULT get_MacroDeviceType(eObjectType* value) = 0;
    virtual HRESULT put_MacroDeviceType(eObjectType value) = 0;
    virtual HRESULT get_TCPAddress(BSTR* value) = 0;
    virtual HRESULT put_TCPAddress(const BSTR& value) = 0;
    // The port the connection uses; 23 by default, kept in the document.
    virtual HRESULT get_TCPPort(short* value) = 0;
    virtual HRESULT put_TCPPort(short value) = 0;
    virtual HRESULT get_TCPUser(BSTR* value) = 0;
    virtual HRESULT put_TCPUser(const BSTR& value) = 0;
    // "{CANCEL}" in any case keeps the password and answers a credential request as cancelled.
    virtual HRESULT get_TCPPass(BSTR* value) = 0;
    virtual HRESULT put_TCPPass(const BSTR& value) = 0;
    virtual HRESULT get_SafetyMute(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_QVXSiteRefSel(IDispatch** value) = 0;
    virtual HRESULT get_QVXSiteValues(IDispatch** value) = 0;
    virtual HRESULT get_HasUnit(eObjectType deviceType, short deviceId, VARIANT_BOOL* value) = 0;
    virtual HRESULT get_GetUnitCount(eObjectType deviceType, int* value) = 0;
    // Walks the units in slot order; null after the last or for a unit not found.
    virtual HRESULT get_GetFirstUnit(eObjectType deviceType, IDispatch** value) = 0;
    virtual HRESULT get_GetNextUnit(eObjectType deviceType,
                                    IDispatch* lastObj,
                                    IDispatch** value) = 0;
    virtual HRESULT get_GetItemUnit(eObjectType deviceType, short deviceId, IDispatch** value) = 0;
    virtual HRESULT RemoveUnit(eObjectType deviceType, short deviceId) = 0;
    // Returns at once; the outcome comes as AsyncUpdate, AsyncFinish and AsyncError.
    virtual HRESULT AsyncConnect() = 0;
    virtual HRESULT AsyncDisconnect() = 0;
    // Asks every unit for its identity.
    virtual HRESULT AsyncQuery() = 0;
    virtual HRESULT SwapUnitsByType(eObjectType deviceType, short devIdA, short devIdB) = 0;
    // A text command ("#** RESET", "#** SFTYMUTE 1", "#** CLOCK d m y h m s w", ...).
    virtual HRESULT SiteCommand(const BSTR& protocolCommand) = 0;
    virtual HRESULT get_ChildGroup(eGroup* value) = 0;
    virtual HRESULT get_ChildChannel(short* value) = 0;
    virtual HRESULT get_ChildPropID(ePropertyOrd* value) = 0;
    virtual HRESULT put_ChildPropID(ePropertyOrd value) = 0;
    virtual HRESULT get_Authentication(eAuth* value) = 0;
    virtual HRESULT get_QVXMeterView(IDispatch** value) = 0;
    // S_FALSE and null when not connected.
    virtual HRESULT get_ConnectedUnit(IDispatch** value) = 0;
    virtual HRESULT get_CurrentAccessLevel(eAuth* value) = 0;
    virtual HRESULT get_MetersEnabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_MetersEnabled(VARIANT_BOOL value) = 0;
    // Whether packets from that address arrive; true for an address outside the table.
    virtual HRESULT get_UnitComm(eObjectType deviceType, short deviceId, VARIANT_BOOL* value) = 0;
    // Pulls every unit again, then the site-level values.
    virtual HRESULT ReSync() = 0;
    virtual HRESULT get_QVXWebDesigner(IDispatch** value) = 0;
    // Why the last connect failed, in words with the address and port ("Cannot connect to
    // 10.0.0.5:23: Connection refused."); empty before any connect and after one that did not
    // fail (a disconnect leaves it).
    virtual HRESULT get_LastConnectError(BSTR* value) = 0;
};

// Events of a site. Fired on the thread that caused them, never while the service holds a lock
// of the site: a sink may call back into the service.
struct _IQVXSiteEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{1A8689F6-00C7-4DB8-A4AF-8EBBEBE02423}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdQualityChanged = 0xB;
    static constexpr DISPID kDispIdDataChanged = 0xC;
    static constexpr DISPID kDispIdAsyncUpdate = 0xD;
    static constexpr DISPID kDispIdAsyncFinish = 0xE;
    static constexpr DISPID kDispIdAsyncError = 0xF;
    static constexpr DISPID kDispIdAnimateComm = 0x10;
    static constexpr DISPID kDispIdAsyncUnitFound = 0x11;
    static constexpr DISPID kDispIdAsyncUnitLost = 0x12;
    static constexpr DISPID kDispIdAsyncReceive = 0x13;
    static constexpr DISPID kDispIdAsyncRequestPassword = 0x14;
    static constexpr DISPID kDispIdAsyncRequestUserPassword = 0x16;
    static constexpr DISPID kDispIdConversionError = 0x17;
    static constexpr DISPID kDispIdError = 0x18;
    static constexpr DISPID kDispIdDirtyChanged = 0x19;

    virtual HRESULT QualityChanged(eQuality newQuality) = 0;
    virtual HRESULT DataChanged(ePropertyOrd propertyOrd) = 0;
    virtual HRESULT AsyncUpdate(const BSTR& asyncMsg, int percent) = 0;
    virtual HRESULT AsyncFinish(eAsyncFinish asyncFinishCode) = 0;
    virtual HRESULT AsyncError(int asyncErrNo, const BSTR& asyncMessage) = 0;
    virtual HRESULT AnimateComm() = 0;
    // unitId: eight upper-case hexadecimal digits, or empty; conditionCode 0 new, 1 known.
    virtual HRESULT AsyncUnitFound(eObjectType deviceType,
                                   int deviceId,
                                   const BSTR& unitId,
                                   int conditionCode) = 0;
    virtual HRESULT AsyncUnitLost(eObjectType deviceType, int deviceId, const BSTR& unitId) = 0;
    virtual HRESULT AsyncReceive(const BSTR& bytesReceived) = 0;
    virtual HRESULT AsyncRequestPassword() = 0;
    // The units ask for credentials: the sink may put TCPUser and TCPPass before it returns.
    virtual HRESULT AsyncRequestUserPassword() = 0;
    virtual HRESULT ConversionError(int conversionErrNo, const BSTR& conversionMessage) = 0;
    virtual HRESULT Error(int asyncErrNo, const BSTR& asyncMessage) = 0;
    virtual HRESULT DirtyChanged(VARIANT_BOOL dirty) = 0;
};

// Ordinals of the site's own properties. The site never sends them and fires no DataChanged
// for its own puts, so they only name the property a put changed.
inline constexpr ePropertyOrd PRP_AUTHOR = static_cast<ePropertyOrd>(2);
inline constexpr ePropertyOrd PRP_TCPADDRESS = static_cast<ePropertyOrd>(4);
inline constexpr ePropertyOrd PRP_TCPPORT = static_cast<ePropertyOrd>(7);
inline constexpr ePropertyOrd PRP_TCPUSER = static_cast<ePropertyOrd>(9);
inline constexpr ePropertyOrd PRP_TCPPASS = static_cast<ePropertyOrd>(10);
inline constexpr ePropertyOrd PRP_FILEPASSWORD = static_cast<ePropertyOrd>(11);
