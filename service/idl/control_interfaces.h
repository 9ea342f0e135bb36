#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "service/idl/base_obj_interfaces.h"

// The interfaces of a unit's control objects: its control pins, its timed events and its
// macros. Errors are 0x80040202 (0x80040201 where a member says so) with the reason in the
// error info; command texts are single command lines ("#30 MUTE * M 1").

inline constexpr CLSID CLSID_kwQVXGPIO = com::MakeGuid("{5B3487EC-540C-43C1-B429-C66C2C058E0E}");

// The control pins of a unit (kwQVXGPIO): for every pin of its two ports a command run when the
// pin becomes active and one run when it becomes inactive. Clients work through a context (pin,
// port, active) that the context puts set; they neither mark the object dirty nor send.
struct IQVXGPIO : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{5B3487EB-540C-43C1-B429-C66C2C058E0E}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdContextPin = 1;
    static constexpr DISPID kDispIdContextActive = 2;
    static constexpr DISPID kDispIdContextGPIO = 3;
    static constexpr DISPID kDispIdGPIO = 4;
    static constexpr DISPID kDispIdNumPins = 5;
    static constexpr DISPID kDispIdNumPorts = 6;
    static constexpr DISPID kDispIdContextPort = 7;
    static constexpr DISPID kDispIdContextProgrammable = 8;
    static constexpr DISPID kDispIdContextStatus = 9;

    // 1 to NumPins.
    virtual HRESULT get_ContextPin(short* value) = 0;
    virtual HRESULT put_ContextPin(short value) = 0;
    virtual HRESULT get_ContextActive(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_ContextActive(VARIANT_BOOL value) = 0;
    // The context's command as text; empty for a pin without a command. A put compiles the text
    // ("Invalid command.", "Valid command, but uses more than 1 binary argument."), stores it and
    // sends the pin; an empty text clears the pin ("No valid Pin/Active designation." for a
    // context that names none).
    virtual HRESULT get_ContextGPIO(BSTR* value) = 0;
    virtual HRESULT put_ContextGPIO(const BSTR& value) = 0;
    // Sets ContextPin and ContextActive, then as ContextGPIO; ContextPort stays.
    virtual HRESULT get_GPIO(short pin, VARIANT_BOOL active, BSTR* value) = 0;
    virtual HRESULT put_GPIO(short pin, VARIANT_BOOL active, const BSTR& value) = 0;
    virtual HRESULT get_NumPins(short* value) = 0;
    virtual HRESULT get_NumPorts(short* value) = 0;
    // 1 to NumPorts.
    virtual HRESULT get_ContextPort(short* value) = 0;
    virtual HRESULT put_ContextPort(short value) = 0;
    // Whether the unit's model lets the context pin run a programmed command.
    virtual HRESULT get_ContextProgrammable(VARIANT_BOOL* value) = 0;
    // Whether the context pin is a status pin (active and inactive commands) rather than an edge
    // pin (High2Low and Low2High commands).
    virtual HRESULT get_ContextStatus(VARIANT_BOOL* value) = 0;
};

inline constexpr CLSID CLSID_kwQVXTimedEvents =
    com::MakeGuid("{8F6E4323-0883-4D8F-84BD-AC610D704172}");

// One timed event as clients see it: the command as text and the times and repetition the
// service stores and passes on without reading them.
struct sTimedEv {
    BSTR InEvent;
    LONG StartTime = 0;
    LONG EndTime = 0;  // 0: no end
    short EndOccur = 0;
    short ReoccurWeek = 0;
    short ReoccurDay = 0;
    short ReoccurHour = 0;
    short ReoccurMin = 0;
    LONG NumOccur = 0;  // as the unit reports it; a put ignores it
};

// The ten timed events of a unit (kwQVXTimedEvents).
struct IQVXTimedEvents : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{3E0C6A52-7B1D-4F7E-9C2A-61D84B5E0F13}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdClear = 1;
    static constexpr DISPID kDispIdTimedEvent = 2;
    static constexpr DISPID kDispIdContextEvent = 3;

    // Empties every event and sends the whole table.
    virtual HRESULT Clear() = 0;
    // Events 1 to 10. A put compiles the command ("Invalid command.", "Valid command, but uses
    // more than 1 binary argument.", the event left as it was), stores the event and sends it.
    virtual HRESULT get_TimedEvent(short index, sTimedEv* value) = 0;
    virtual HRESULT put_TimedEvent(short index, const sTimedEv& value) = 0;
    // The event last written by a client or changed by the unit.
    virtual HRESULT get_ContextEvent(LONG* value) = 0;
};

inline constexpr CLSID CLSID_kwQVXMacro = com::MakeGuid("{109324E0-64F6-42BC-A0D8-C439CD4D7F14}");

// One macro of a unit (kwQVXMacro): a list of unit commands, at most 3,052 bytes of them, edited
// line by line as command text, recorded from live changes within a transaction, executed on
// the unit (or, without a connection, on the service's own objects) and transferred to and from
// the unit.
struct IQVXMacro : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{6B1F0E27-94C3-4A58-8D2E-07A9C4E1B35D}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdName = 1;
    static constexpr DISPID kDispIdMacroNo = 2;
    static constexpr DISPID kDispIdCommandCount = 3;
    static constexpr DISPID kDispIdCommand = 4;
    static constexpr DISPID kDispIdAddCommand = 5;
    static constexpr DISPID kDispIdRemoveCommand = 6;
    static constexpr DISPID kDispIdClear = 7;
    static constexpr DISPID kDispIdBeginTrans = 8;
    static constexpr DISPID kDispIdCommit = 9;
    static constexpr DISPID kDispIdRollBack = 10;
    static constexpr DISPID kDispIdExecute = 11;
    static constexpr DISPID kDispIdDescription = 12;
    static constexpr DISPID kDispIdMacroSpace = 13;

    // At most 16 characters are kept.
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(const BSTR& value) = 0;
    virtual HRESULT get_MacroNo(short* value) = 0;
    virtual HRESULT get_CommandCount(LONG* value) = 0;
    // Command `index` (1 to CommandCount) as text; S_FALSE with an empty text where there is no
    // command or it has no text form. A put replaces it ("Error Parsing Data" for a text that does
    // not compile; 0x80040201 "Out of Macro Storage Space, ..." when it does not fit).
    virtual HRESULT get_Command(short index, BSTR* value) = 0;
    virtual HRESULT put_Command(short index, const BSTR& value) = 0;
    // Inserts before `index` (-1 or past the end: appends); S_FALSE and nothing changed for an
    // index outside 1 to 255.
    virtual HRESULT AddCommand(const BSTR& command, short index) = 0;
    virtual HRESULT RemoveCommand(short index) = 0;
    virtual HRESULT Clear() = 0;
    // A transaction records the unit's changes into the macro; Commit keeps and downloads them,
    // RollBack drops them. Both put the site's objects back as they were at BeginTrans.
    virtual HRESULT BeginTrans() = 0;
    virtual HRESULT Commit() = 0;
    virtual HRESULT RollBack() = 0;
    // Runs the macro on the unit, or without a connection on the service's own objects.
    virtual HRESULT Execute() = 0;
    // At most 255 characters ("Value must be 1-255 characters."); kept in documents only.
    virtual HRESULT get_Description(BSTR* value) = 0;
    virtual HRESULT put_Description(const BSTR& value) = 0;
    // Whether `command` fits beside `usedSpace` bytes: when it does, its size is added and
    // `fits` is true. The macro does not change.
    virtual HRESULT MacroSpace(LONG* usedSpace, const BSTR& command, VARIANT_BOOL* fits) = 0;
};
