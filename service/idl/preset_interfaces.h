#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "service/idl/matrix_interfaces.h"
#include "service/idl/object_types.h"

inline constexpr CLSID CLSID_kwQVXPreset = com::MakeGuid("{2277D7B9-CE10-4415-AAA0-265EF95D7A86}");

// The state a control pin must have for a preset to run.
enum ePinCondition : int {
    PC_DONTCARE = 0,
    PC_LOW = 1,
    PC_HIGH = 2,
};

// One preset of a unit (kwQVXPreset): a stored partial state of the unit (matrix rows, records of
// selected channels, control-pin commands, macros and program strings to run), edited in a
// transaction on the unit's live objects, recalled on the unit or locally, and shown through the
// matrix members: crosspoint states, row inclusion and levels are the preset's own.
struct IQVXPreset : IQVXMatrix {
    static constexpr IID kIid = com::MakeGuid("{663E1FDE-DD06-45AD-B3FC-D69301AAEDA3}");
    using BaseInterface = IQVXMatrix;

    static constexpr DISPID kDispIdName = 0x1E;
    static constexpr DISPID kDispIdPresetNo = 0x1F;
    static constexpr DISPID kDispIdPresetMode = 0x20;
    static constexpr DISPID kDispIdCrossPointRow = 0x21;
    static constexpr DISPID kDispIdSetCrossPointRow = 0x22;
    static constexpr DISPID kDispIdPinMask = 0x23;
    static constexpr DISPID kDispIdMixerSelect = 0x24;
    static constexpr DISPID kDispIdMacroSelect = 0x25;
    static constexpr DISPID kDispIdBeginTrans = 0x26;
    static constexpr DISPID kDispIdCommit = 0x27;
    static constexpr DISPID kDispIdRollBack = 0x28;
    static constexpr DISPID kDispIdGPIO = 0x29;
    static constexpr DISPID kDispIdGetCrossPointRow = 0x2A;
    static constexpr DISPID kDispIdPresetDirty = 0x2B;
    static constexpr DISPID kDispIdExecute = 0x2C;
    static constexpr DISPID kDispIdContextRow = 0x2D;
    static constexpr DISPID kDispIdHasGPIO = 0x2E;
    static constexpr DISPID kDispIdDescription = 0x2F;
    static constexpr DISPID kDispIdGetChannelObject = 0x30;
    static constexpr DISPID kDispIdStringSelect = 0x31;
    static constexpr DISPID kDispIdSetPresetDirty = 0x32;

    // At most 16 characters.
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(const BSTR& value) = 0;
    virtual HRESULT get_PresetNo(short* value) = 0;
    // 1 while a transaction runs.
    virtual HRESULT get_PresetMode(short* value) = 0;
    virtual HRESULT get_CrossPointRow(short row, sCrossPoint* value) = 0;
    virtual HRESULT put_CrossPointRow(short row, const sCrossPoint* value) = 0;
    virtual HRESULT SetCrossPointRow(short index, const sCrossPoint* value) = 0;
    // Pin conditions 1 to 10.
    virtual HRESULT get_PinMask(short index, ePinCondition* value) = 0;
    virtual HRESULT put_PinMask(short index, ePinCondition value) = 0;
    // Gating groups 1 to 8 and macros 1 to 255 the preset includes; -1 includes.
    virtual HRESULT get_MixerSelect(short index, short* value) = 0;
    virtual HRESULT put_MixerSelect(short index, short value) = 0;
    virtual HRESULT get_MacroSelect(short index, short* value) = 0;
    virtual HRESULT put_MacroSelect(short index, short value) = 0;
    virtual HRESULT BeginTrans() = 0;
    virtual HRESULT Commit() = 0;
    virtual HRESULT RollBack() = 0;
    // The command of pin 1-25 in a state (Active non-zero) on port 2 (PortNum 2) or 1, as text.
    virtual HRESULT get_GPIO(short pin, short active, short portNum, BSTR* value) = 0;
    virtual HRESULT put_GPIO(short pin, short active, short portNum, const BSTR& value) = 0;
    virtual HRESULT GetCrossPointRow(short index, sCrossPoint* value) = 0;
    virtual HRESULT get_PresetDirty(short* value) = 0;
    virtual HRESULT Execute() = 0;
    virtual HRESULT get_ContextRow(short* value) = 0;
    virtual HRESULT get_HasGPIO(short pin, short active, short portNum, short* value) = 0;
    virtual HRESULT put_HasGPIO(short pin, short active, short portNum, short value) = 0;
    // At most 31 characters.
    virtual HRESULT get_Description(BSTR* value) = 0;
    virtual HRESULT put_Description(const BSTR& value) = 0;
    virtual HRESULT get_GetChannelObject(short channel, LONG group, IDispatch** value) = 0;
    // Program strings 1 to 8.
    virtual HRESULT get_StringSelect(short index, short* value) = 0;
    virtual HRESULT put_StringSelect(short index, short value) = 0;
    virtual HRESULT SetPresetDirty() = 0;
};
