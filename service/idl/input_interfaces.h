#pragma once

#include <cstdint>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "service/idl/channel_interfaces.h"
#include "service/idl/filter_interfaces.h"
#include "service/idl/object_types.h"

// A microphone's gating mode.
enum eAutoManual : std::int32_t {
    AM_AUTO = 1,
    AM_ON = 2,
    AM_OFF = 3,
};

// How fast a gate closes.
enum eRate : std::int32_t {
    RATE_SLOW = 1,
    RATE_MEDIUM = 2,
    RATE_FAST = 3,
};

// The echo canceller's non-linear processing.
enum eNLPType : std::int32_t {
    NLP_OFF = 0,
    NLP_SOFT = 1,
    NLP_MEDIUM = 2,
    NLP_AGGRESSIVE = 3,
};

inline constexpr CLSID CLSID_kwQVXInput = com::MakeGuid("{21F54C05-7B45-48E5-B3D4-AF56FA4C833D}");
inline constexpr CLSID CLSID_kwQVXMIC = com::MakeGuid("{DF431BB7-4380-4B78-9600-61C6FDE92C5A}");

// A line input of a unit (kwQVXInput) with its automatic gain control; numbered after the
// unit's microphones. Puts as in IQVXChannel.
struct IQVXInput : IQVXIOChannel {
    static constexpr IID kIid = com::MakeGuid("{55EF488F-E182-48FA-BA68-BCB50FE1736C}");
    using BaseInterface = IQVXIOChannel;

    static constexpr DISPID kDispIdAGC = 16;
    static constexpr DISPID kDispIdAGCThreshold = 17;
    static constexpr DISPID kDispIdAGCTarget = 18;
    static constexpr DISPID kDispIdAGCAttack = 19;
    static constexpr DISPID kDispIdAGCGain = 20;

    virtual HRESULT get_AGC(eOnOffToggle* value) = 0;
    virtual HRESULT put_AGC(eOnOffToggle value) = 0;
    // dB, -50 to 0.
    virtual HRESULT get_AGCThreshold(short* value) = 0;
    virtual HRESULT put_AGCThreshold(short value) = 0;
    // dB, -30 to 20.
    virtual HRESULT get_AGCTarget(short* value) = 0;
    virtual HRESULT put_AGCTarget(short value) = 0;
    // Milliseconds, 100 to 10,000, kept in tens of ms.
    virtual HRESULT get_AGCAttack(LONG* value) = 0;
    virtual HRESULT put_AGCAttack(LONG value) = 0;
    // dB, 0 to 18.
    virtual HRESULT get_AGCGain(double* value) = 0;
    virtual HRESULT put_AGCGain(double value) = 0;
};

// A microphone input of a unit (kwQVXMIC): gating, echo and noise cancelling, push to talk,
// phantom power, coarse gain, the PA adaptive reference and four filter bands. On the Mork (unit
// type 55) the echo canceller and noise cancellation stay off.
struct IQVXMIC : IQVXInput {
    static constexpr IID kIid = com::MakeGuid("{DF431BB6-4380-4B78-9600-61C6FDE92C5A}");
    using BaseInterface = IQVXInput;

    static constexpr DISPID kDispIdPhantomPower = 21;
    static constexpr DISPID kDispIdCoarseGain = 22;
    static constexpr DISPID kDispIdChairmanMic = 23;
    static constexpr DISPID kDispIdGateRatio = 24;
    static constexpr DISPID kDispIdGatingMode = 25;
    static constexpr DISPID kDispIdHoldTime = 26;
    static constexpr DISPID kDispIdOffAttenuation = 27;
    static constexpr DISPID kDispIdDecayRate = 28;
    static constexpr DISPID kDispIdAdaptiveAmbient = 29;
    static constexpr DISPID kDispIdAmbientLevel = 30;
    static constexpr DISPID kDispIdPAAdaptiveMode = 31;
    static constexpr DISPID kDispIdPAAdaptiveRefChannel = 32;
    static constexpr DISPID kDispIdPAAdaptiveRefGroup = 33;
    static constexpr DISPID kDispIdGateOverride = 34;
    static constexpr DISPID kDispIdMixerSelect = 35;
    static constexpr DISPID kDispIdGetFilter = 36;
    static constexpr DISPID kDispIdNumFilters = 37;
    static constexpr DISPID kDispIdSLVL = 38;
    static constexpr DISPID kDispIdAEC = 39;
    static constexpr DISPID kDispIdNLP = 40;
    static constexpr DISPID kDispIdNC = 41;
    static constexpr DISPID kDispIdNCSel = 42;
    static constexpr DISPID kDispIdPushToTalk = 43;
    static constexpr DISPID kDispIdPushToTalkThreshold = 44;
    static constexpr DISPID kDispIdPAAdaptiveRef = 45;

    virtual HRESULT get_PhantomPower(eOnOffToggle* value) = 0;
    virtual HRESULT put_PhantomPower(eOnOffToggle value) = 0;
    virtual HRESULT get_CoarseGain(eCoarseGain* value) = 0;
    virtual HRESULT put_CoarseGain(eCoarseGain value) = 0;
    virtual HRESULT get_ChairmanMic(eOnOffToggle* value) = 0;
    virtual HRESULT put_ChairmanMic(eOnOffToggle value) = 0;
    // dB, 0 to 50.
    virtual HRESULT get_GateRatio(int* value) = 0;
    virtual HRESULT put_GateRatio(int value) = 0;
    virtual HRESULT get_GatingMode(eAutoManual* value) = 0;
    virtual HRESULT put_GatingMode(eAutoManual value) = 0;
    // Seconds, 0.1 to 8.
    virtual HRESULT get_HoldTime(double* value) = 0;
    virtual HRESULT put_HoldTime(double value) = 0;
    // dB, 0 to 60.
    virtual HRESULT get_OffAttenuation(double* value) = 0;
    virtual HRESULT put_OffAttenuation(double value) = 0;
    virtual HRESULT get_DecayRate(eRate* value) = 0;
    virtual HRESULT put_DecayRate(eRate value) = 0;
    virtual HRESULT get_AdaptiveAmbient(eOnOffToggle* value) = 0;
    virtual HRESULT put_AdaptiveAmbient(eOnOffToggle value) = 0;
    // dB, -80 to 0.
    virtual HRESULT get_AmbientLevel(double* value) = 0;
    virtual HRESULT put_AmbientLevel(double value) = 0;
    virtual HRESULT get_PAAdaptiveMode(eOnOffToggle* value) = 0;
    virtual HRESULT put_PAAdaptiveMode(eOnOffToggle value) = 0;
    // The PA reference: an output (group 2), an expansion-bus channel (6, read as 8) or a
    // virtual reference (20) and its channel. The separate puts refuse only what no pairing
    // allows; PAAdaptiveRef sets both and refuses a pair the unit cannot take.
    virtual HRESULT get_PAAdaptiveRefChannel(short* value) = 0;
    virtual HRESULT put_PAAdaptiveRefChannel(short value) = 0;
    virtual HRESULT get_PAAdaptiveRefGroup(eGroup* value) = 0;
    virtual HRESULT put_PAAdaptiveRefGroup(eGroup value) = 0;
    virtual HRESULT get_GateOverride(eOnOffToggle* value) = 0;
    virtual HRESULT put_GateOverride(eOnOffToggle value) = 0;
    // The gating group, 1 to 8.
    virtual HRESULT get_MixerSelect(short* value) = 0;
    virtual HRESULT put_MixerSelect(short value) = 0;
    // Band 1 to NumFilters, with a reference; another node: "Node must be 1-n.".
    virtual HRESULT get_GetFilter(int node, IQVXFilter** value) = 0;
    virtual HRESULT get_NumFilters(short* value) = 0;
    virtual HRESULT get_SLVL(eOnOffToggle* value) = 0;
    virtual HRESULT put_SLVL(eOnOffToggle value) = 0;
    virtual HRESULT get_AEC(eOnOffToggle* value) = 0;
    virtual HRESULT put_AEC(eOnOffToggle value) = 0;
    virtual HRESULT get_NLP(eNLPType* value) = 0;
    virtual HRESULT put_NLP(eNLPType value) = 0;
    // Noise cancellation depth in dB, 6 to 15.
    virtual HRESULT get_NC(short* value) = 0;
    virtual HRESULT put_NC(short value) = 0;
    virtual HRESULT get_NCSel(eOnOffToggle* value) = 0;
    virtual HRESULT put_NCSel(eOnOffToggle value) = 0;
    virtual HRESULT get_PushToTalk(eOnOffToggle* value) = 0;
    virtual HRESULT put_PushToTalk(eOnOffToggle value) = 0;
    // dB, -100 to 0.
    virtual HRESULT get_PushToTalkThreshold(double* value) = 0;
    virtual HRESULT put_PushToTalkThreshold(double value) = 0;
    virtual HRESULT PAAdaptiveRef(short channel, eGroup group) = 0;
};
