#pragma once

#include <cstdint>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "service/idl/base_obj_interfaces.h"
#include "service/idl/object_types.h"

// The expansion bus that chains the units of a site: its audio channels, its reference
// channels, and the site's choice of the four references.

inline constexpr CLSID CLSID_kwQVXEAudioChannel =
    com::MakeGuid("{BCD61B9E-F009-4838-81DE-34FCE3B1E031}");
inline constexpr CLSID CLSID_kwQVXERefChannel =
    com::MakeGuid("{BBD45B9E-F009-4838-81DE-34FBE3A1E030}");
inline constexpr CLSID CLSID_kwQVXSiteRefSel =
    com::MakeGuid("{79A0056D-BDB0-472A-82F7-6961D6FEACB8}");

// A unit's output offered as an expansion reference. Declared by the type library for
// clients; no member takes it.
struct sExpBusRef {
    eObjectType UnitType;
    std::int32_t DeviceID;
    std::int32_t Output;
};

// A bus channel of a unit (kwQVXEAudioChannel): the name of the signal coming from the bus
// (Name) and of the one the unit puts on it (OutputName).
struct IQVXEAudioChannel : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{BCD61B9F-F009-4838-81DE-34FCE3B1E031}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdName = 1;
    static constexpr DISPID kDispIdChannel = 2;
    static constexpr DISPID kDispIdOutputName = 4;

    // The half the unit's channel look-up selected last (the from-bus one unless told).
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(const BSTR& value) = 0;
    virtual HRESULT get_Channel(short* value) = 0;
    virtual HRESULT get_OutputName(BSTR* value) = 0;
    virtual HRESULT put_OutputName(const BSTR& value) = 0;
};

// A reference channel of a unit (kwQVXERefChannel): its name and the source feeding it (an
// output, a bus channel or a virtual reference), which only the unit and the site's reference
// selection set.
struct IQVXERefChannel : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{BBD45B9D-F009-4838-81DE-34FBE3A1E030}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdName = 1;
    static constexpr DISPID kDispIdOutputRef = 2;
    static constexpr DISPID kDispIdSendFromConsole = 3;
    static constexpr DISPID kDispIdOutputRefGroup = 5;

    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(const BSTR& value) = 0;
    virtual HRESULT get_OutputRef(short* value) = 0;
    // 1 from a send of the source until the unit's answer is handled, 2 while a report of the
    // unit's own is handled, else 0.
    virtual HRESULT get_SendFromConsole(short* value) = 0;
    virtual HRESULT get_OutputRefGroup(LONG* value) = 0;
};

// The site's four expansion references (kwQVXSiteRefSel, the site's QVXSiteRefSel): which
// unit's output each is, as chosen here and as the units report it. Index runs 1 to 4.
struct IQVXSiteRefSel : IQVXBaseObj {
    static constexpr IID kIid = com::MakeGuid("{C43D0908-C2D8-4FE7-9A73-A70E90731D0A}");
    using BaseInterface = IQVXBaseObj;

    static constexpr DISPID kDispIdDeviceID = 0x1;
    static constexpr DISPID kDispIdOutputRef = 0x2;
    static constexpr DISPID kDispIdUpdatedRef = 0x3;
    static constexpr DISPID kDispIdClearRefs = 0x4;
    static constexpr DISPID kDispIdDeviceType = 0x5;
    static constexpr DISPID kDispIdClearRef = 0x6;
    static constexpr DISPID kDispIdOutputRefGroup = 0x7;
    static constexpr DISPID kDispIdSetRef = 0x8;

    virtual HRESULT get_DeviceID(int index, int* value) = 0;
    virtual HRESULT put_DeviceID(int index, int value) = 0;
    // 1 to 12 (13 on a Sarn) are outputs, above them virtual references, 0 none.
    virtual HRESULT get_OutputRef(int index, int* value) = 0;
    virtual HRESULT put_OutputRef(int index, int value) = 0;
    // Whether a unit has confirmed the reference since the connection began.
    virtual HRESULT get_UpdatedRef(int index, VARIANT_BOOL* value) = 0;
    virtual HRESULT ClearRefs() = 0;
    virtual HRESULT get_DeviceType(int index, eObjectType* value) = 0;
    virtual HRESULT put_DeviceType(int index, eObjectType value) = 0;
    virtual HRESULT ClearRef(int index) = 0;
    virtual HRESULT get_OutputRefGroup(int index, eGroup* value) = 0;
    virtual HRESULT put_OutputRefGroup(int index, eGroup value) = 0;
    virtual HRESULT SetRef(
        int index, eObjectType deviceType, int deviceId, eGroup outputRefGroup, int outputRef) = 0;
};
