#pragma once

#include <cstdint>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "service/idl/base_obj_interfaces.h"
#include "service/idl/channel_interfaces.h"
#include "service/idl/filter_interfaces.h"
#include "service/idl/object_types.h"

// The mixing kinds of a unit beyond its inputs and outputs: faders, processing blocks, virtual
// references, the signal generator and the gating groups.

// The unit a processing block's distance is given in; clients convert it into delay.
enum eDelayUnits : std::int32_t {
    DLY_FEET = 0,
    DLY_INCHES = 1,
    DLY_METERS = 2,
    DLY_MILLISECONDS = 3,
};

// What the signal generator produces.
enum eSigGenType : std::int32_t {
    SIG_PINK = 1,
    SIG_WHITE = 2,
    SIG_TONE = 3,
};

// How a gating group opens its microphones.
enum eGatingGroupMode : std::int32_t {
    GMODE_TRADITIONAL = 0,
    GMODE_PROPORTIONAL = 1,
};

inline constexpr CLSID CLSID_kwQVXFader = com::MakeGuid("{F6B95CBB-A4B6-4D63-94E8-4F648A32C04B}");
inline constexpr CLSID CLSID_kwQVXProcBlock =
    com::MakeGuid("{1AE67266-C87D-4948-9ADF-62F9EB54A629}");
inline constexpr CLSID CLSID_kwQVXVirtualRef =
    com::MakeGuid("{0CB7F7EB-C9F4-49CF-8B25-202B7705E227}");
inline constexpr CLSID CLSID_kwQVXSignalGenerator =
    com::MakeGuid("{9CB268A4-34A5-480A-81CE-95E94BE869FE}");
inline constexpr CLSID CLSID_kwQVXGatingGroup =
    com::MakeGuid("{9A552938-C422-401D-841C-96B9E9A70ADC}");

// A fader of a unit (kwQVXFader): the channel contract and nothing more.
struct IQVXFader : IQVXChannel {
    static constexpr IID kIid = com::MakeGuid("{F6B95CBA-A4B5-4D63-94E8-4F648A32C04B}");
    using BaseInterface = IQVXChannel;
};

// A processing block of a unit (kwQVXProcBlock): the channel contract, a delay line, a
// compressor and fifteen filter bands. UnitDistance, Temperature and DelayUnits are kept for
// clients only and never sent.
struct IQVXProcBlock : IQVXChannel {
    static constexpr IID kIid = com::MakeGuid("{1AE67265-C87D-4948-9ADF-62F9EB54A629}");
    using BaseInterface = IQVXChannel;

    static constexpr DISPID kDispIdUnitDistance = 21;
    static constexpr DISPID kDispIdTemperature = 22;
    static constexpr DISPID kDispIdDelay = 23;
    static constexpr DISPID kDispIdCompSelect = 24;
    static constexpr DISPID kDispIdCompGroup = 25;
    static constexpr DISPID kDispIdCompGain = 26;
    static constexpr DISPID kDispIdThreshold = 27;
    static constexpr DISPID kDispIdRatio = 28;
    static constexpr DISPID kDispIdAttack = 29;
    static constexpr DISPID kDispIdRelease = 30;
    static constexpr DISPID kDispIdGetFilter = 31;
    static constexpr DISPID kDispIdDelayUnits = 32;
    static constexpr DISPID kDispIdDelaySelect = 33;
    static constexpr DISPID kDispIdNumFilters = 34;

    virtual HRESULT get_UnitDistance(double* value) = 0;
    virtual HRESULT put_UnitDistance(double value) = 0;
    virtual HRESULT get_Temperature(double* value) = 0;
    virtual HRESULT put_Temperature(double value) = 0;
    // Milliseconds, 0 to 250 (500 on the Mork).
    virtual HRESULT get_Delay(double* value) = 0;
    virtual HRESULT put_Delay(double value) = 0;
    virtual HRESULT get_CompSelect(eOnOffToggle* value) = 0;
    virtual HRESULT put_CompSelect(eOnOffToggle value) = 0;
    // 0 to 4.
    virtual HRESULT get_CompGroup(short* value) = 0;
    virtual HRESULT put_CompGroup(short value) = 0;
    // dB, 0 to 20.
    virtual HRESULT get_CompGain(double* value) = 0;
    virtual HRESULT put_CompGain(double value) = 0;
    // dB, -60 to 20.
    virtual HRESULT get_Threshold(short* value) = 0;
    virtual HRESULT put_Threshold(short value) = 0;
    // 1 to 20.
    virtual HRESULT get_Ratio(short* value) = 0;
    virtual HRESULT put_Ratio(short value) = 0;
    // Milliseconds, 0 to 100.
    virtual HRESULT get_Attack(double* value) = 0;
    virtual HRESULT put_Attack(double value) = 0;
    // Milliseconds, 100 to 2,000.
    virtual HRESULT get_Release(short* value) = 0;
    virtual HRESULT put_Release(short value) = 0;
    // Band 1 to 15, with a reference; another node: "Node must be 1-15.".
    virtual HRESULT get_GetFilter(int node, IQVXFilter** value) = 0;
    virtual HRESULT get_DelayUnits(eDelayUnits* value) = 0;
    virtual HRESULT put_DelayUnits(eDelayUnits value) = 0;
    virtual HRESULT get_DelaySelect(eOnOffToggle* value) = 0;
    virtual HRESULT put_DelaySelect(eOnOffToggle value) = 0;
    virtual HRESULT get_NumFilters(short* value) = 0;
};

// A virtual reference of a unit (kwQVXVirtualRef): a named reference that follows one output.
struct IQVXVirtualRef : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{0CB7F7EA-C9F5-49CF-8B25-202B7705E227}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdName = 1;
    static constexpr DISPID kDispIdTrackingOutput = 2;
    static constexpr DISPID kDispIdChannel = 3;
    static constexpr DISPID kDispIdNumMeters = 4;

    // At most 16 characters; sent even while the unit records a preset.
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(const BSTR& value) = 0;
    // The output followed: 0 to the model's output count.
    virtual HRESULT get_TrackingOutput(short* value) = 0;
    virtual HRESULT put_TrackingOutput(short value) = 0;
    virtual HRESULT get_Channel(short* value) = 0;
    virtual HRESULT get_NumMeters(short* value) = 0;
};

// The signal generator of a unit (kwQVXSignalGenerator): pink or white noise or a tone into one
// input channel.
struct IQVXSignalGenerator : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{9CB268A3-34A5-480A-81CE-95E94BE869FE}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdChannel = 1;
    static constexpr DISPID kDispIdGroup = 2;
    static constexpr DISPID kDispIdSigGenType = 3;
    static constexpr DISPID kDispIdAmplitude = 4;
    static constexpr DISPID kDispIdFrequency = 5;
    static constexpr DISPID kDispIdEnable = 6;

    // The input that takes the signal: its channel and its group (M, I or L). Each put refuses
    // only what no pairing allows.
    virtual HRESULT get_Channel(short* value) = 0;
    virtual HRESULT put_Channel(short value) = 0;
    virtual HRESULT get_Group(eGroup* value) = 0;
    virtual HRESULT put_Group(eGroup value) = 0;
    virtual HRESULT get_SigGenType(eSigGenType* value) = 0;
    virtual HRESULT put_SigGenType(eSigGenType value) = 0;
    // dB, -60 to 20.
    virtual HRESULT get_Amplitude(double* value) = 0;
    virtual HRESULT put_Amplitude(double value) = 0;
    // Hz, 0 to 20,000; a tone goes out at 20 Hz at least.
    virtual HRESULT get_Frequency(double* value) = 0;
    virtual HRESULT put_Frequency(double value) = 0;
    virtual HRESULT get_Enable(eOnOffToggle* value) = 0;
    virtual HRESULT put_Enable(eOnOffToggle value) = 0;
};

// A gating group of a unit (kwQVXGatingGroup): groups 1 to 4 are the unit's own, 5 to 8 the
// site-wide groups A to D.
struct IQVXGatingGroup : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{9A552937-C422-401D-841C-96B9E9A70ADC}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdName = 1;
    static constexpr DISPID kDispIdChannel = 2;
    static constexpr DISPID kDispIdMaxMics = 3;
    static constexpr DISPID kDispIdFirstMicPriority = 4;
    static constexpr DISPID kDispIdLastMicMode = 5;
    static constexpr DISPID kDispIdMode = 6;

    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(const BSTR& value) = 0;
    virtual HRESULT get_Channel(short* value) = 0;
    // 0 to 8.
    virtual HRESULT get_MaxMics(short* value) = 0;
    virtual HRESULT put_MaxMics(short value) = 0;
    virtual HRESULT get_FirstMicPriority(LONG* value) = 0;
    virtual HRESULT put_FirstMicPriority(LONG value) = 0;
    // 0 to 8, or 255.
    virtual HRESULT get_LastMicMode(short* value) = 0;
    virtual HRESULT put_LastMicMode(short value) = 0;
    virtual HRESULT get_Mode(LONG* value) = 0;
    virtual HRESULT put_Mode(LONG value) = 0;
};
