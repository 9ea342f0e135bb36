#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "service/idl/base_obj_interfaces.h"
#include "service/idl/channel_interfaces.h"

inline constexpr CLSID CLSID_kwQVXMeter = com::MakeGuid("{E5109381-2023-11D4-B326-444553540000}");
inline constexpr CLSID CLSID_kwQVXMeterView =
    com::MakeGuid("{1581B0E3-B115-4DE9-AADD-DC5FCFDAFDCC}");

// One level meter of a channel (kwQVXMeter). Switched on, it shows the level the site's poller
// reads from the unit about ten times a second, raising DataChanged (_IQVXBaseObjEvents) with
// PRP_LEVEL on each change; PRP_PARENTNAME and PRP_PARENTCOARSEGAIN when its channel changes.
// A meter whose channel is gone (detached) keeps its last values.
struct IQVXMeter : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{BB318BBD-A70D-40FB-BB57-FB1CE4D69440}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdParentName = 1;
    static constexpr DISPID kDispIdParentGroup = 3;
    static constexpr DISPID kDispIdParentChannel = 4;
    static constexpr DISPID kDispIdType = 5;
    static constexpr DISPID kDispIdStatus = 6;
    static constexpr DISPID kDispIdLevel = 7;
    static constexpr DISPID kDispIdRefresh = 8;
    static constexpr DISPID kDispIdQuality = 9;
    static constexpr DISPID kDispIdParent = 10;
    static constexpr DISPID kDispIdParentUnitType = 11;
    static constexpr DISPID kDispIdParentUnitDeviceID = 12;
    static constexpr DISPID kDispIdParentCoarseGain = 13;

    virtual HRESULT get_ParentName(BSTR* value) = 0;
    virtual HRESULT get_ParentGroup(eGroup* value) = 0;
    virtual HRESULT get_ParentChannel(short* value) = 0;
    virtual HRESULT get_Type(eMeterType* value) = 0;
    // 1 while switched on. A put of 2 switches to the opposite; above 2: "Invalid toggle
    // value."; a detached meter answers 0x201 and ignores it. Switch-ons stack: each on needs
    // its off.
    virtual HRESULT get_Status(eOnOffToggle* value) = 0;
    virtual HRESULT put_Status(eOnOffToggle value) = 0;
    // The last level in dB.
    virtual HRESULT get_Level(double* value) = 0;
    // No effect; 0x201 when detached.
    virtual HRESULT Refresh() = 0;
    // The channel's quality; current when detached.
    virtual HRESULT get_Quality(eQuality* value) = 0;
    // The channel's interface, or the meter itself for channels without one.
    virtual HRESULT get_Parent(IDispatch** value) = 0;
    virtual HRESULT get_ParentUnitType(eObjectType* value) = 0;
    virtual HRESULT get_ParentUnitDeviceID(int* value) = 0;
    virtual HRESULT get_ParentCoarseGain(eCoarseGain* value) = 0;
};

// The meters a client watches, kept with the site document: 64 entries numbered 1 to 64, each
// the address of a meter (unit type, device id, group, channel, meter type). Another index:
// "Invalid Index." (0x80040202).
struct IQVXMeterView : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{1581B0E2-B115-4DE9-AADD-DC5FCFDAFDCC}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdQVXMeterIndex = 1;
    static constexpr DISPID kDispIdGetQVXMeter = 2;
    static constexpr DISPID kDispIdSetQVXMeter = 3;
    static constexpr DISPID kDispIdHasQVXMeterIndex = 4;
    static constexpr DISPID kDispIdHasQVXMeter = 5;
    static constexpr DISPID kDispIdClear = 6;

    // The meter of an entry, found through the site; null for an empty or unknown entry.
    virtual HRESULT get_QVXMeterIndex(int index, IQVXMeter** value) = 0;
    // The entry takes the meter's address.
    virtual HRESULT put_QVXMeterIndex(int index, IQVXMeter* meter) = 0;
    // The meter of the first entry with this address (groups match by class); null when none.
    virtual HRESULT get_GetQVXMeter(eObjectType unitType,
                                    int unitDeviceId,
                                    eGroup group,
                                    short channel,
                                    eMeterType meterType,
                                    IQVXMeter** value) = 0;
    // The entry takes the address once the site knows such a meter.
    virtual HRESULT SetQVXMeter(int index,
                                eObjectType unitType,
                                int unitDeviceId,
                                eGroup group,
                                short channel,
                                eMeterType meterType) = 0;
    virtual HRESULT get_HasQVXMeterIndex(int index, VARIANT_BOOL* value) = 0;
    virtual HRESULT get_HasQVXMeter(eObjectType unitType,
                                    int unitDeviceId,
                                    eGroup group,
                                    short channel,
                                    eMeterType meterType,
                                    VARIANT_BOOL* value) = 0;
    virtual HRESULT Clear() = 0;
};
