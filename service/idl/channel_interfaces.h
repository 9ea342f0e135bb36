#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "service/idl/base_obj_interfaces.h"

struct IQVXMeter;

// A switch property: off, on, or (in a put) the opposite of the current state.
enum eOnOffToggle : std::int32_t {
    OFF = 0,
    ON = 1,
    TOGGLE = 2,
};

// Which level of its channel a meter shows; a meter's type is its position among its
// channel's meters.
enum eMeterType : std::int32_t {
    MT_DEFAULT = 0,
    MT_INPUT = 1,
    MT_POSTGAIN = 2,
    MT_NONGATED = 3,
    MT_GATED = 4,
    MT_ERL = 5,
    MT_ERLE = 6,
    MT_ERL_ERLE = 7,
    MT_TAILTIME = 8,
    MT_AGC = 9,
    MT_PREAGC = 10,
    MT_POSTAGC = 11,
    MT_AMBIENT = 12,
    MT_ROOMLOSS = 13,
};

// A microphone's preamplifier gain in dB.
enum eCoarseGain : std::int32_t {
    COARSEGAIN_0 = 0,
    COARSEGAIN_7 = 7,
    COARSEGAIN_14 = 14,
    COARSEGAIN_21 = 21,
    COARSEGAIN_28 = 28,
    COARSEGAIN_35 = 35,
    COARSEGAIN_41 = 41,
    COARSEGAIN_50 = 50,
    COARSEGAIN_56 = 56,
};

// The contract of every audio channel object: name, number, mute, gain with its limits, meters.
// Gains are in dB and kept in hundredths; range tests compare in hundredths. A put stores only a
// value that differs, then marks the object dirty and sends the change to the unit. A refused
// value returns 0x80040202 with its text and changes nothing.
struct IQVXChannel : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{8F921308-9EE3-473B-BB6D-649C79131B00}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdName = 1;
    static constexpr DISPID kDispIdChannel = 2;
    static constexpr DISPID kDispIdMute = 3;
    static constexpr DISPID kDispIdGetMeter = 4;
    static constexpr DISPID kDispIdNumMeters = 5;
    static constexpr DISPID kDispIdGain = 6;
    static constexpr DISPID kDispIdMin = 7;
    static constexpr DISPID kDispIdMax = 8;
    static constexpr DISPID kDispIdSetMinMax = 9;

    // At most 16 characters ("Too many characters.").
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(const BSTR& value) = 0;
    // The channel number, from 1.
    virtual HRESULT get_Channel(short* value) = 0;
    // A put of 2 stores the opposite of the current state; above 2: "Value must be between
    // OFF(0) and TOGGLE(2).".
    virtual HRESULT get_Mute(eOnOffToggle* value) = 0;
    virtual HRESULT put_Mute(eOnOffToggle value) = 0;
    // The meter of a type the class has, with a reference (null while its slot is empty); any
    // other type: "Invalid Type.".
    virtual HRESULT get_GetMeter(eMeterType type, IQVXMeter** value) = 0;
    virtual HRESULT get_NumMeters(short* value) = 0;
    // -65 to 20 dB, not limited to Min and Max.
    virtual HRESULT get_Gain(double* value) = 0;
    virtual HRESULT put_Gain(double value) = 0;
    // -65 to 20 dB, at most Max ("Cannot set to > Max").
    virtual HRESULT get_Min(double* value) = 0;
    virtual HRESULT put_Min(double value) = 0;
    // -65 to 20 dB, at least Min ("Cannot set to < Min").
    virtual HRESULT get_Max(double* value) = 0;
    virtual HRESULT put_Max(double value) = 0;
    // Both limits at once, minimum not above maximum; sent as one command when either changed.
    virtual HRESULT SetMinMax(double minVal, double maxVal) = 0;
};

// The outside device plugged into an output, line input or microphone: a type and subtype the
// client numbers, and four texts (16 characters, the serial number 19).
struct IQVXIOChannel : IQVXChannel {
    static constexpr IID kIid = com::MakeGuid("{91EE7C04-9D65-439C-BE4E-0A65A5B46D40}");
    using BaseInterface = IQVXChannel;

    static constexpr DISPID kDispIdExtType = 10;
    static constexpr DISPID kDispIdExtSubType = 11;
    static constexpr DISPID kDispIdExtName = 12;
    static constexpr DISPID kDispIdExtManufacturer = 13;
    static constexpr DISPID kDispIdExtModel = 14;
    static constexpr DISPID kDispIdExtSerialNo = 15;

    // A put stores the value's low byte, without a range test.
    virtual HRESULT get_ExtType(short* value) = 0;
    virtual HRESULT put_ExtType(short value) = 0;
    virtual HRESULT get_ExtSubType(short* value) = 0;
    virtual HRESULT put_ExtSubType(short value) = 0;
    virtual HRESULT get_ExtName(BSTR* value) = 0;
    virtual HRESULT put_ExtName(const BSTR& value) = 0;
    virtual HRESULT get_ExtManufacturer(BSTR* value) = 0;
    virtual HRESULT put_ExtManufacturer(const BSTR& value) = 0;
    virtual HRESULT get_ExtModel(BSTR* value) = 0;
    virtual HRESULT put_ExtModel(const BSTR& value) = 0;
    virtual HRESULT get_ExtSerialNo(BSTR* value) = 0;
    virtual HRESULT put_ExtSerialNo(const BSTR& value) = 0;
};

inline constexpr CLSID CLSID_kwQVXOutput = com::MakeGuid("{19274E0B-248F-4B2D-9E6B-4F57BD6AD16D}");

// An output of a unit (kwQVXOutput).
struct IQVXOutput : IQVXIOChannel {
    static constexpr IID kIid = com::MakeGuid("{19274E0A-248F-4B2D-9E6B-4F57BD6AD16D}");
    using BaseInterface = IQVXIOChannel;

    static constexpr DISPID kDispIdNOM = 21;

    // The NOM switch; puts as for Mute.
    virtual HRESULT get_NOM(eOnOffToggle* value) = 0;
    virtual HRESULT put_NOM(eOnOffToggle value) = 0;
};
