#pragma once

#include <cstdint>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "service/idl/base_obj_interfaces.h"
#include "service/idl/channel_interfaces.h"

// The kind of one equaliser band. For the crossovers (8 to 10) GainSlope is the slope in dB per
// octave and Bandwidth the pass direction (2 low, 3 high).
enum eFilterType : std::int32_t {
    FT_NONE = 0,
    FT_ALLPASS = 1,
    FT_LOWPASS = 2,
    FT_HIGHPASS = 3,
    FT_LOWSHELVING = 4,
    FT_HIGHSHELVING = 5,
    FT_PARAMETRICEQ = 6,
    FT_CDHORN = 7,
    FT_BESSEL = 8,
    FT_BUTTERWORTH = 9,
    FT_LINKWITZ_RILEY = 10,
    FT_NOTCH = 11,
};

inline constexpr CLSID CLSID_kwQVXFilter = com::MakeGuid("{5D8E3AAB-5452-40F1-A5B0-2B2F51ADC668}");

// One band of a channel's equaliser (kwQVXFilter), owned by a microphone input or a processing
// block, which numbers it (Node) and carries its address. Values in Hz and dB, kept in
// hundredths. A refused value returns 0x80040202 with its text and changes nothing.
struct IQVXFilter : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{5D8E3AAA-5452-40F1-A5B0-2B2F51ADC668}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdNode = 1;
    static constexpr DISPID kDispIdType = 2;
    static constexpr DISPID kDispIdFrequency = 3;
    static constexpr DISPID kDispIdGainSlope = 4;
    static constexpr DISPID kDispIdBandwidth = 5;
    static constexpr DISPID kDispIdFiltsel = 6;
    static constexpr DISPID kDispIdSetAll = 7;

    virtual HRESULT get_Node(short* value) = 0;
    // A type of FT_NONE also takes the band out (Filtsel 0).
    virtual HRESULT get_Type(eFilterType* value) = 0;
    virtual HRESULT put_Type(eFilterType value) = 0;
    // 0 to 20,000 Hz.
    virtual HRESULT get_Frequency(double* value) = 0;
    virtual HRESULT put_Frequency(double value) = 0;
    // dB, within the range of the current type.
    virtual HRESULT get_GainSlope(double* value) = 0;
    virtual HRESULT put_GainSlope(double value) = 0;
    // 0 to 5.
    virtual HRESULT get_Bandwidth(double* value) = 0;
    virtual HRESULT put_Bandwidth(double value) = 0;
    // The band in (1) or out (0); 2 puts the opposite of the current state.
    virtual HRESULT get_Filtsel(eOnOffToggle* value) = 0;
    virtual HRESULT put_Filtsel(eOnOffToggle value) = 0;
    // The whole band at once, sent as one command when anything changed.
    virtual HRESULT SetAll(eFilterType filtType,
                           double frequency,
                           double gainSlope,
                           double bandwidth) = 0;
};
