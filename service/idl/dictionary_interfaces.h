#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

inline constexpr CLSID CLSID_kwQVXDictionary =
    com::MakeGuid("{9FB53AC8-61C7-4f92-9077-80DF6C24C4D2}");
inline constexpr CLSID CLSID_kwQVXCmdDesc = com::MakeGuid("{2D6123EE-1061-11D4-960D-00AA0036109E}");
inline constexpr CLSID CLSID_kwQVXArgDesc = com::MakeGuid("{0B855CE7-ABA7-4886-A66B-A81A97098B42}");

struct IQVXArgDesc;

// One command of the unit command table as a device type knows it. TypeID starts at 1 and
// CommandID at 1. Errors: 0x80040202 with the text in the error info.
struct IQVXCmdDesc : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{9EDB0933-868D-4044-A7F3-6ECB0977A764}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdArgumentCount = 1;
    static constexpr DISPID kDispIdDescription = 2;
    static constexpr DISPID kDispIdCommandID = 3;
    static constexpr DISPID kDispIdCommandName = 4;
    static constexpr DISPID kDispIdTypeID = 5;
    static constexpr DISPID kDispIdFirstArgument = 6;
    static constexpr DISPID kDispIdArgument = 7;
    static constexpr DISPID kDispIdNextArgument = 8;
    static constexpr DISPID kDispIdHasChannelGroupValue = 9;
    static constexpr DISPID kDispIdCanBeInMacro = 10;
    static constexpr DISPID kDispIdCanBeInPreset = 11;
    static constexpr DISPID kDispIdConstGroup = 12;
    static constexpr DISPID kDispIdGroupValue = 13;
    static constexpr DISPID kDispIdCanBeInGPIO = 14;
    static constexpr DISPID kDispIdIncrementArgument = 15;

    virtual HRESULT get_ArgumentCount(short* value) = 0;
    virtual HRESULT get_Description(BSTR* value) = 0;
    virtual HRESULT get_CommandID(short* value) = 0;
    // "Invalid command ID." for a number above 194 or one the device type does not know.
    virtual HRESULT put_CommandID(short value) = 0;
    virtual HRESULT get_CommandName(BSTR* value) = 0;
    virtual HRESULT get_TypeID(short* value) = 0;
    // Any value; a command the new type does not know moves to its first known command.
    virtual HRESULT put_TypeID(short value) = 0;
    virtual HRESULT get_FirstArgument(IQVXArgDesc** value) = 0;
    // "Invalid command argument." for an index not below ArgumentCount.
    virtual HRESULT get_Argument(short index, IQVXArgDesc** value) = 0;
    // Null after the last argument; 0x80040201 for a null argument.
    virtual HRESULT get_NextArgument(IQVXArgDesc* arg, IQVXArgDesc** value) = 0;
    virtual HRESULT get_HasChannelGroupValue(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_CanBeInMacro(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_CanBeInPreset(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_ConstGroup(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_GroupValue(short* value) = 0;
    virtual HRESULT get_CanBeInGPIO(VARIANT_BOOL* value) = 0;
    // Moves prev to the next argument: VARIANT_FALSE, unchanged, on the last one.
    virtual HRESULT get_IncrementArgument(IQVXArgDesc* prev, VARIANT_BOOL* value) = 0;
};

// One argument of one command as a device type knows it. TypeID 1, CommandID 1, Index 0 at
// start.
struct IQVXArgDesc : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{86DB87D6-7533-4963-95EA-F9857AD2AB0B}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdArgumentType = 1;
    static constexpr DISPID kDispIdDescription = 2;
    static constexpr DISPID kDispIdMin = 3;
    static constexpr DISPID kDispIdMax = 4;
    static constexpr DISPID kDispIdName = 5;
    static constexpr DISPID kDispIdSize = 6;
    static constexpr DISPID kDispIdCommandID = 7;
    static constexpr DISPID kDispIdIndex = 8;
    static constexpr DISPID kDispIdPossibleValues = 9;
    static constexpr DISPID kDispIdDefaultValue = 10;
    static constexpr DISPID kDispIdDependency = 11;
    static constexpr DISPID kDispIdPossiblesByDependency = 12;
    static constexpr DISPID kDispIdTypeID = 13;

    // The argument's kind (eArgType).
    virtual HRESULT get_ArgumentType(short* value) = 0;
    virtual HRESULT get_Description(VARIANT_BOOL isStatusPin, BSTR* value) = 0;
    virtual HRESULT get_Min(double* value) = 0;
    virtual HRESULT get_Max(double* value) = 0;
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT get_Size(short* value) = 0;
    virtual HRESULT get_CommandID(short* value) = 0;
    // S_FALSE, unchanged, for a number above 194 or one the device type does not know.
    virtual HRESULT put_CommandID(short value) = 0;
    virtual HRESULT get_Index(short* value) = 0;
    // S_FALSE, unchanged, for an index not below the command's argument count.
    virtual HRESULT put_Index(short value) = 0;
    virtual HRESULT get_PossibleValues(VARIANT_BOOL isStatusPin, BSTR* value) = 0;
    virtual HRESULT get_DefaultValue(BSTR* value) = 0;
    // The index of the argument whose value decides this one's possible values; 255 for none.
    virtual HRESULT get_Dependency(short* value) = 0;
    // The possible values when the argument it depends on holds depVal; S_FALSE with no text
    // for a channel letter that has no channels.
    virtual HRESULT get_PossiblesByDependency(const BSTR& depVal, BSTR* value) = 0;
    virtual HRESULT get_TypeID(short* value) = 0;
    virtual HRESULT put_TypeID(short value) = 0;
};

// All commands of one device type (TypeID, 1 at start) and the text forms of groups and
// channels. Errors: 0x80040201 or 0x80040202 with the text in the error info.
struct IQVXDictionary : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{C917FCA6-5FCE-4E9A-BCC6-01B458CD1A83}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdCommandCount = 1;
    static constexpr DISPID kDispIdFirstCommand = 2;
    static constexpr DISPID kDispIdNextCommand = 3;
    static constexpr DISPID kDispIdCommandByID = 4;
    static constexpr DISPID kDispIdCommandByName = 5;
    static constexpr DISPID kDispIdTypeID = 6;
    static constexpr DISPID kDispIdIncrementCommand = 7;
    static constexpr DISPID kDispIdGroupToString = 8;
    static constexpr DISPID kDispIdStringToGroup = 9;
    static constexpr DISPID kDispIdChannelToString = 10;
    static constexpr DISPID kDispIdStringToChannel = 11;

    virtual HRESULT get_CommandCount(short* value) = 0;
    virtual HRESULT get_FirstCommand(IQVXCmdDesc** value) = 0;
    // Null after the last known command; 0x80040201 for a null command.
    virtual HRESULT get_NextCommand(IQVXCmdDesc* cmd, IQVXCmdDesc** value) = 0;
    virtual HRESULT get_CommandByID(short cmdId, IQVXCmdDesc** value) = 0;
    virtual HRESULT get_CommandByName(const BSTR& name, IQVXCmdDesc** value) = 0;
    virtual HRESULT get_TypeID(short* value) = 0;
    virtual HRESULT put_TypeID(short value) = 0;
    // Moves prev to the next known command: VARIANT_FALSE, unchanged, after the last one.
    virtual HRESULT get_IncrementCommand(IQVXCmdDesc* prev, VARIANT_BOOL* value) = 0;
    virtual HRESULT get_GroupToString(short group, BSTR* value) = 0;
    virtual HRESULT get_StringToGroup(const BSTR& group, short* value) = 0;
    virtual HRESULT get_ChannelToString(short group, short channel, BSTR* value) = 0;
    // The whole text is read; a text that is no channel of the group gives 0.
    virtual HRESULT get_StringToChannel(short group, const BSTR& channel, short* value) = 0;
};
