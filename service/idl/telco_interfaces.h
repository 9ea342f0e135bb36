#pragma once

#include <cstdint>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "service/idl/base_obj_interfaces.h"
#include "service/idl/channel_interfaces.h"
#include "service/idl/object_types.h"

// The telephone line of a unit: its receive and transmit channels and its phone book.

// How the line's talk-around works.
enum eTAMode : std::int32_t {
    TA_AUTO = 0,
    TA_BURST = 1,
};

// What ends a call on its own.
enum eAutoDiscType : std::int32_t {
    AT_OFF = 0,
    AT_LOOPDROP = 1,
    AT_CALLPROGRESS = 2,
    AT_LOOPDROP_CALLPROGRESS = 3,
};

inline constexpr CLSID CLSID_kwQVXTelcoRX = com::MakeGuid("{73B5F04C-E668-4D19-B3CD-F4A6791DDE45}");
inline constexpr CLSID CLSID_kwQVXTelcoTX = com::MakeGuid("{2D7186A9-DFFC-4A55-A6C0-D22326E0AFFA}");
inline constexpr CLSID CLSID_kwQVXPhoneBook =
    com::MakeGuid("{1F979394-8975-4D11-8BEC-6F99D2F450C9}");

// The audio a unit sends to its telephone line (kwQVXTelcoTX): the channel contract and NOM.
struct IQVXTelcoTX : IQVXChannel {
    static constexpr IID kIid = com::MakeGuid("{2D7186A8-DFFC-4A55-A6C0-D22326E0AFFA}");
    using BaseInterface = IQVXChannel;

    static constexpr DISPID kDispIdNOM = 0x15;

    // The NOM switch; puts as for Mute.
    virtual HRESULT get_NOM(eOnOffToggle* value) = 0;
    virtual HRESULT put_NOM(eOnOffToggle value) = 0;
};

// The telephone line of a unit and the audio it brings in (kwQVXTelcoRX): hook, dialling,
// answering, ringer, tones and call information. Levels in dB; puts outside their range fail
// with 0x80040202 and change nothing.
struct IQVXTelcoRX : IQVXChannel {
    static constexpr IID kIid = com::MakeGuid("{73B5F04B-E668-4D19-B3CD-F4A6791DDE45}");
    using BaseInterface = IQVXChannel;

    virtual HRESULT get_LevelControl(eOnOffToggle* value) = 0;
    virtual HRESULT put_LevelControl(eOnOffToggle value) = 0;
    virtual HRESULT get_TAMode(eTAMode* value) = 0;
    virtual HRESULT put_TAMode(eTAMode value) = 0;
    // 0 to 2.
    virtual HRESULT get_AutoAnswer(std::int32_t* value) = 0;
    virtual HRESULT put_AutoAnswer(std::int32_t value) = 0;
    virtual HRESULT get_AutoDisconnect(eAutoDiscType* value) = 0;
    virtual HRESULT put_AutoDisconnect(eAutoDiscType value) = 0;
    // Hook-flash length, 50 to 2000.
    virtual HRESULT get_HookLength(short* value) = 0;
    virtual HRESULT put_HookLength(short value) = 0;
    // Off hook (1) or on hook (0).
    virtual HRESULT get_TelcoEnable(eOnOffToggle* value) = 0;
    virtual HRESULT put_TelcoEnable(eOnOffToggle value) = 0;
    // The number of the current or last call, at most 44 dial characters.
    virtual HRESULT get_LastNumber(BSTR* value) = 0;
    // Dials phone-book speed dial 1 to 20.
    virtual HRESULT SpeedDial(short index) = 0;
    // Dials 1 to 44 characters: 0-9, A-D (any case), '#', '*' and ','.
    virtual HRESULT Dial(const BSTR& dialVal) = 0;
    virtual HRESULT HookFlash() = 0;
    virtual HRESULT Null() = 0;
    // 0, 3, 6, 9 or 12 dB.
    virtual HRESULT get_RXBoostLevel(short* value) = 0;
    virtual HRESULT put_RXBoostLevel(short value) = 0;
    virtual HRESULT get_RXBoostEnable(eOnOffToggle* value) = 0;
    virtual HRESULT put_RXBoostEnable(eOnOffToggle value) = 0;
    virtual HRESULT get_AudibleConnect(eOnOffToggle* value) = 0;
    virtual HRESULT put_AudibleConnect(eOnOffToggle value) = 0;
    // The tone levels, -12 to 12 dB.
    virtual HRESULT get_AudibleConnectLevel(double* value) = 0;
    virtual HRESULT put_AudibleConnectLevel(double value) = 0;
    virtual HRESULT get_DialToneLevel(double* value) = 0;
    virtual HRESULT put_DialToneLevel(double value) = 0;
    virtual HRESULT get_RingerLevel(double* value) = 0;
    virtual HRESULT put_RingerLevel(double value) = 0;
    // 1 to 3.
    virtual HRESULT get_RingerSel(short* value) = 0;
    virtual HRESULT put_RingerSel(short value) = 0;
    // The line's own number, at most 16 dial characters (capitals only).
    virtual HRESULT get_LocalNumber(BSTR* value) = 0;
    virtual HRESULT put_LocalNumber(const BSTR& value) = 0;
    virtual HRESULT get_Vorellphase(eOnOffToggle* value) = 0;
    virtual HRESULT put_Vorellphase(eOnOffToggle value) = 0;
    virtual HRESULT get_DTMFLevel(double* value) = 0;
    virtual HRESULT put_DTMFLevel(double value) = 0;
    virtual HRESULT ReDial() = 0;
    virtual HRESULT get_RXReduction(eOnOffToggle* value) = 0;
    virtual HRESULT put_RXReduction(eOnOffToggle value) = 0;
    // 2 to 4.
    virtual HRESULT get_AutoAnswerRings(short* value) = 0;
    virtual HRESULT put_AutoAnswerRings(short value) = 0;
    // 6 to 15.
    virtual HRESULT get_NC(short* value) = 0;
    virtual HRESULT put_NC(short value) = 0;
    virtual HRESULT get_NCSel(eOnOffToggle* value) = 0;
    virtual HRESULT put_NCSel(eOnOffToggle value) = 0;
    virtual HRESULT get_Ringer(eOnOffToggle* value) = 0;
    virtual HRESULT put_Ringer(eOnOffToggle value) = 0;
    // Whole seconds of the current call; 0 on hook.
    virtual HRESULT get_CallDuration(std::int32_t* value) = 0;
    virtual HRESULT RingerTest() = 0;
    virtual HRESULT get_CallerID(BSTR* value) = 0;
};

// A unit's phone book (kwQVXPhoneBook): up to 20 entries of a name (16 characters), a dial
// string (44 characters) and a speed dial (0 none, 1 to 20), sorted by name without regard to
// case and mirrored to the unit entry by entry.
struct IQVXPhoneBook : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{5C4E8A71-2B9D-4F3E-A6C1-7D08E9B25F14}");
    using BaseInterface = IQVXBaseObj;

    // Entry index 1 to 20 (empty past the count).
    virtual HRESULT get_EntryNumber(short index, BSTR* value) = 0;
    virtual HRESULT get_EntryName(short index, BSTR* value) = 0;
    virtual HRESULT get_EntrySpeedDial(short index, short* value) = 0;
    virtual HRESULT get_EntryCount(short* value) = 0;
    virtual HRESULT AddEntry(short speedDial, const BSTR& name, const BSTR& number) = 0;
    virtual HRESULT DeleteEntry(const BSTR& name) = 0;
    // Empty when no entry matches.
    virtual HRESULT get_NumberByName(const BSTR& name, BSTR* value) = 0;
    virtual HRESULT get_NumberBySpeedDial(short speedDial, BSTR* value) = 0;
    // Writes entry index in place; S_FALSE on success.
    virtual HRESULT UpdateEntry(short index,
                                short speedDial,
                                const BSTR& name,
                                const BSTR& number) = 0;
};
