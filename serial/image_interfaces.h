#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

// The keypad configuration image as the serial library's type library offers it: the packet
// (the whole 1,958-byte image), its eight user keys, and each key's two command records and two
// response records. Changes made through a record travel up by events: record, key, packet,
// the packet's clients. The objects have no lock: one thread at a time, and every event is
// delivered on the thread that made the change before the change returns.

// Unit types as one character of a record.
enum eTypeID : std::int32_t {
    NO_UNIT_TYPE = 0,
    DOVRANCE_JYR = 1,
    DOVRANCE_PLUX = 2,
    DOVRANCE_MERQ = 3,
    FOSTREL = 4,
    QVX_QAR = 5,
    QVX_WYZ = 6,
    QVX_TYK = 7,
    DOVRANCE_QZ = 10,
    DOVRANCE_SARN = 13,
    QVX_NET = 15,
    DOVRANCE_MORK = 16,
    MASTER = 254,
    GLOBAL = 255,
};

enum eQVXControllerUserKeys : std::int32_t {
    QVXControllerUserKey_Mute = 0,
    QVXControllerUserKey_VolUp = 1,
    QVXControllerUserKey_VolDown = 2,
    QVXControllerUserKey_User1 = 3,
    QVXControllerUserKey_User2 = 4,
    QVXControllerUserKey_User3 = 5,
    QVXControllerUserKey_User4 = 6,
    QVXControllerUserKey_User5 = 7,
};

// Which record of a key a change comes from; 0 the packet itself, 1 a whole key.
enum eQVXControllerCmdContext : std::int32_t {
    QVXControllerCmdContext_Packet = 0,
    QVXControllerCmdContext_UserKey = 1,
    QVXControllerCmdContext_Command = 2,
    QVXControllerCmdContext_CommandRelease = 3,
    QVXControllerCmdContext_CmdResponseEnable = 4,
    QVXControllerCmdContext_CmdResponseDisable = 5,
};

inline constexpr CLSID CLSID_QVXControllerCommand =
    com::MakeGuid("{96B5B509-2974-41A5-ACA9-F0CB20EFF870}");
inline constexpr CLSID CLSID_QVXControllerCmdResponse =
    com::MakeGuid("{116CEC7B-5994-412E-BA3F-437B18C6FA95}");
inline constexpr CLSID CLSID_QVXControllerUserKey =
    com::MakeGuid("{D6B1AD0C-33B4-49CB-8342-72D46D3E2C24}");
inline constexpr CLSID CLSID_QVXControllerPacket =
    com::MakeGuid("{76E83ABA-2E4A-45C8-AA9E-7FCB7B71D737}");

struct _IQVXControllerCommandEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{CF001CE0-DE6C-4F7F-9A93-75207BB70898}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdOnCommandPropChange = 1;
    static constexpr DISPID kDispIdOnCommandValidEntry = 2;

    virtual HRESULT OnCommandPropChange(short keyIndex, eQVXControllerCmdContext cmdContext) = 0;
    virtual HRESULT OnCommandValidEntry(short keyIndex, VARIANT_BOOL validEntry) = 0;
};

struct _IQVXControllerCmdResponseEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{6AF192E6-CBCD-44AE-83DE-BB9E4BC32B02}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdOnCmdResponsePropChange = 1;

    virtual HRESULT OnCmdResponsePropChange(short keyIndex,
                                            eQVXControllerCmdContext cmdContext) = 0;
};

struct _IQVXControllerUserKeyEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{FE70A938-2C13-4DE6-BF86-3B41CE00FA8E}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdOnUserKeyPropChange = 1;
    static constexpr DISPID kDispIdOnUserKeyValidEntry = 2;

    virtual HRESULT OnUserKeyPropChange(short keyIndex, eQVXControllerCmdContext cmdContext) = 0;
    virtual HRESULT OnUserKeyValidEntry(short keyIndex, VARIANT_BOOL validEntry) = 0;
};

struct _IQVXControllerPacketEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{C38E20B6-E07E-4478-B2F9-FADAC3CC5480}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdOnQVXControllerPropChange = 1;
    static constexpr DISPID kDispIdOnQVXControllerUserKeyValidEntry = 2;

    // keyIndex -1 with context 0: the dial settings changed.
    virtual HRESULT OnQVXControllerPropChange(short keyIndex,
                                              eQVXControllerCmdContext cmdContext) = 0;
    virtual HRESULT OnQVXControllerUserKeyValidEntry(short keyIndex, VARIANT_BOOL validEntry) = 0;
};

// The 60-byte command record of a key: the command line sent when the key is pressed or
// released. Texts longer than their field (name 15 characters, channel and group 3, options 31)
// leave the field empty. A value outside a property's characters gives E_INVALIDARG and changes
// nothing.
struct IQVXControllerCommand : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{11DA1571-7E2F-41DA-8BAF-6BFCCE0C21F5}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdTypeID = 1;
    static constexpr DISPID kDispIdDeviceID = 2;
    static constexpr DISPID kDispIdCommand = 3;
    static constexpr DISPID kDispIdOptions = 4;
    static constexpr DISPID kDispIdSerialCommand = 5;
    static constexpr DISPID kDispIdUserKeyIndex = 6;
    static constexpr DISPID kDispIdDefault = 7;
    static constexpr DISPID kDispIdChannel = 8;
    static constexpr DISPID kDispIdGroup = 9;
    static constexpr DISPID kDispIdcmdContext = 10;

    // 0 to 35 as one character ('0'-'9', 'A'-'Z'), MASTER as '.', GLOBAL as '*'.
    virtual HRESULT get_TypeID(eTypeID* value) = 0;
    virtual HRESULT put_TypeID(eTypeID value) = 0;
    // -1 this device ('.'), -2 all devices ('*'), else one upper-case character.
    virtual HRESULT get_DeviceID(short* value) = 0;
    virtual HRESULT put_DeviceID(short value) = 0;
    // "NONE" when there is none; setting "" or "NONE" (any case) clears the name, channel,
    // group and options. A press command reports whether it holds a name (OnCommandValidEntry).
    virtual HRESULT get_Command(BSTR* value) = 0;
    virtual HRESULT put_Command(const BSTR& value) = 0;
    // Trimmed of white space when set.
    virtual HRESULT get_Options(BSTR* value) = 0;
    virtual HRESULT put_Options(const BSTR& value) = 0;
    // The 60 bytes as a byte array; put needs exactly 60 and raises no event.
    virtual HRESULT get_SerialCommand(VARIANT* value) = 0;
    virtual HRESULT put_SerialCommand(const VARIANT& value) = 0;
    // Setting a key index (0 to 7) fills the key's defaults; no PropChange.
    virtual HRESULT get_UserKeyIndex(short* value) = 0;
    virtual HRESULT put_UserKeyIndex(short value) = 0;
    virtual HRESULT Default() = 0;
    virtual HRESULT get_Channel(BSTR* value) = 0;
    virtual HRESULT put_Channel(const BSTR& value) = 0;
    virtual HRESULT get_Group(BSTR* value) = 0;
    virtual HRESULT put_Group(const BSTR& value) = 0;
    virtual HRESULT get_cmdContext(eQVXControllerCmdContext* value) = 0;
    virtual HRESULT put_cmdContext(eQVXControllerCmdContext value) = 0;
};

// The 56-byte response record of a key: a command with a value and an LCD text for the key's
// active or inactive state. As the command record; the value (7 characters) is trimmed, the LCD
// text (19 characters) is not.
struct IQVXControllerCmdResponse : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{5A2E4825-7889-41F7-8FF7-228F2C8E63AB}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdTypeID = 1;
    static constexpr DISPID kDispIdDeviceID = 2;
    static constexpr DISPID kDispIdCommand = 3;
    static constexpr DISPID kDispIdChannel = 4;
    static constexpr DISPID kDispIdGroup = 5;
    static constexpr DISPID kDispIdValue = 6;
    static constexpr DISPID kDispIdLCDText = 7;
    static constexpr DISPID kDispIdSerialResponse = 8;
    static constexpr DISPID kDispIdUserKeyIndex = 9;
    static constexpr DISPID kDispIdcmdContext = 10;
    static constexpr DISPID kDispIdDefault = 11;

    // 0 to 35 as one character.
    virtual HRESULT get_TypeID(eTypeID* value) = 0;
    virtual HRESULT put_TypeID(eTypeID value) = 0;
    virtual HRESULT get_DeviceID(short* value) = 0;
    virtual HRESULT put_DeviceID(short value) = 0;
    virtual HRESULT get_Command(BSTR* value) = 0;
    virtual HRESULT put_Command(const BSTR& value) = 0;
    virtual HRESULT get_Channel(BSTR* value) = 0;
    virtual HRESULT put_Channel(const BSTR& value) = 0;
    virtual HRESULT get_Group(BSTR* value) = 0;
    virtual HRESULT put_Group(const BSTR& value) = 0;
    virtual HRESULT get_Value(BSTR* value) = 0;
    virtual HRESULT put_Value(const BSTR& value) = 0;
    virtual HRESULT get_LCDText(BSTR* value) = 0;
    virtual HRESULT put_LCDText(const BSTR& value) = 0;
    virtual HRESULT get_SerialResponse(VARIANT* value) = 0;
    virtual HRESULT put_SerialResponse(const VARIANT& value) = 0;
    virtual HRESULT get_UserKeyIndex(short* value) = 0;
    virtual HRESULT put_UserKeyIndex(short value) = 0;
    virtual HRESULT get_cmdContext(eQVXControllerCmdContext* value) = 0;
    virtual HRESULT put_cmdContext(eQVXControllerCmdContext value) = 0;
    virtual HRESULT Default() = 0;
};

// One key's 240-byte block with its four records.
struct IQVXControllerUserKey : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{087C9619-A000-4E5A-BE57-91CB7A1EACD8}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdkeyIndex = 1;
    static constexpr DISPID kDispIdQVXControllerCommand = 2;
    static constexpr DISPID kDispIdQVXControllerCmdResponseEnable = 3;
    static constexpr DISPID kDispIdQVXControllerCmdResponseDisable = 4;
    static constexpr DISPID kDispIdUserKey = 5;
    static constexpr DISPID kDispIdDefault = 6;
    static constexpr DISPID kDispIdvalidEntry = 7;
    static constexpr DISPID kDispIdQVXControllerCommandRelease = 8;
    static constexpr DISPID kDispIdEmptyUserKey = 9;

    // Setting it fills the four records with the key's defaults.
    virtual HRESULT get_keyIndex(short* value) = 0;
    virtual HRESULT put_keyIndex(short value) = 0;
    virtual HRESULT get_QVXControllerCommand(IQVXControllerCommand** value) = 0;
    virtual HRESULT get_QVXControllerCmdResponseEnable(IQVXControllerCmdResponse** value) = 0;
    virtual HRESULT get_QVXControllerCmdResponseDisable(IQVXControllerCmdResponse** value) = 0;
    // The 240 bytes as a byte array; put needs exactly 240 and sets the four records from them
    // without events.
    virtual HRESULT get_UserKey(VARIANT* value) = 0;
    virtual HRESULT put_UserKey(const VARIANT& value) = 0;
    virtual HRESULT Default() = 0;
    virtual HRESULT get_validEntry(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_validEntry(VARIANT_BOOL value) = 0;
    virtual HRESULT get_QVXControllerCommandRelease(IQVXControllerCommand** value) = 0;
    // Keeps only the unit type and device id of each record in the block; the records stay.
    virtual HRESULT EmptyUserKey() = 0;
};

// The whole configuration image, which is also the content of a keypad file (".qcf").
struct IQVXControllerPacket : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{ECB64FEF-FACB-486A-B9EF-F8D3F97D4B9D}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdDialTypeID = 1;
    static constexpr DISPID kDispIdDialDeviceID = 2;
    static constexpr DISPID kDispIdQVXControllerUserKey = 3;
    static constexpr DISPID kDispIdSave = 4;
    static constexpr DISPID kDispIdLoad = 5;
    static constexpr DISPID kDispIdDefault = 6;
    static constexpr DISPID kDispIdSerialPacket = 7;
    static constexpr DISPID kDispIdPacketSize = 8;

    // 0 to 35 as one character.
    virtual HRESULT get_DialTypeID(eTypeID* value) = 0;
    virtual HRESULT put_DialTypeID(eTypeID value) = 0;
    virtual HRESULT get_DialDeviceID(short* value) = 0;
    virtual HRESULT put_DialDeviceID(short value) = 0;
    // S_FALSE and no object for a key outside 0 to 7.
    virtual HRESULT get_QVXControllerUserKey(eQVXControllerUserKeys key,
                                             IQVXControllerUserKey** value) = 0;
    // Replaces the file whole, or leaves it as it was: E_FAIL when no temporary file can be
    // made beside it, S_FALSE when the bytes could not all be written; either with error info
    // naming the file and the system's reason ("<file>: Permission denied"), or the link where
    // the link rule of the suite's writes refused one.
    virtual HRESULT Save(const BSTR& fileName) = 0;
    // Takes a file of exactly the image's size that passes ValidateControllerImage; S_FALSE for
    // any other (the image stays as it was), E_ACCESSDENIED when it cannot be opened.
    virtual HRESULT Load(const BSTR& fileName) = 0;
    virtual HRESULT Default() = 0;
    // The 1,958 bytes as a byte array; put needs exactly 1,958 (else E_INVALIDARG) and is taken
    // as it is, without validation or a new checksum.
    virtual HRESULT get_SerialPacket(VARIANT* value) = 0;
    virtual HRESULT put_SerialPacket(const VARIANT& value) = 0;
    virtual HRESULT get_PacketSize(LONG* value) = 0;
};
