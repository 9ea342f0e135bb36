#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "service/idl/object_types.h"
#include "service/idl/property_ord.h"

inline constexpr CLSID CLSID_kwQVXListener =
    com::MakeGuid("{E9C47F57-A507-47ce-A5CD-A32C68402A9D}");

// A client's subscription to the data and quality changes of a site's objects: two lists of at
// most 32 filters each. A change matches a filter when TypeID is equal or either is -1,
// DeviceID has equal low bytes or either low byte is 254 or 255, Group is equal or either is
// 255 or one is 1 and the other 3 or 7, Channel is equal or either is 255, and (data filters)
// PropID is equal or either is 0; Item is kept but not compared. A change fires one event, for
// the first filter that matches. Any thread.
struct IQVXListener : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{20F936D7-9909-4113-8AA0-1C1A5028892A}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdNumQualityFilters = 1;
    static constexpr DISPID kDispIdNumDataFilters = 2;
    static constexpr DISPID kDispIdAddQualityFilterS = 3;
    static constexpr DISPID kDispIdRemoveQualityFilter = 4;
    static constexpr DISPID kDispIdAddDataFilterS = 5;
    static constexpr DISPID kDispIdRemoveDataFilter = 6;
    static constexpr DISPID kDispIdClear = 7;
    static constexpr DISPID kDispIdFireDataChanged = 8;
    static constexpr DISPID kDispIdName = 9;
    static constexpr DISPID kDispIdCurFilterName = 11;

    static constexpr int kMaxFilters = 32;
    static constexpr int kMaxNameLength = 16;

    virtual HRESULT get_NumQualityFilters(short* value) = 0;
    virtual HRESULT get_NumDataFilters(short* value) = 0;
    // 0x80040202 "Cannot add more quality filters." when 32 exist.
    virtual HRESULT AddQualityFilterS(eObjectType typeId,
                                      short deviceId,
                                      eGroup group,
                                      short channel,
                                      short item,
                                      const BSTR& name) = 0;
    // An index outside the list changes nothing and succeeds.
    virtual HRESULT RemoveQualityFilter(short index) = 0;
    // 0x80040202 "Cannot add more data filters." when 32 exist.
    virtual HRESULT AddDataFilterS(eObjectType typeId,
                                   short deviceId,
                                   eGroup group,
                                   short channel,
                                   short item,
                                   ePropertyOrd propId,
                                   const BSTR& name) = 0;
    virtual HRESULT RemoveDataFilter(short index) = 0;
    virtual HRESULT Clear() = 0;
    // Offers the change to every listener of the site, this one included; 0x80040201 "No
    // parent to this listener." for a listener that belongs to no site.
    virtual HRESULT FireDataChanged(eObjectType typeId,
                                    short deviceId,
                                    eGroup group,
                                    short channel,
                                    short item,
                                    IDispatch* sender,
                                    ePropertyOrd propertyOrd) = 0;
    // At most 16 characters (0x80040202 "Value must be <= 16 Bytes."), kept as 8-bit text.
    virtual HRESULT get_Name(BSTR* value) = 0;
    virtual HRESULT put_Name(const BSTR& value) = 0;
    // The name of the data filter that matched last; empty before any match.
    virtual HRESULT get_CurFilterName(BSTR* value) = 0;
};

// Events of a listener: the values of the change, not of the filter that matched. Fired
// outside every lock of the service.
struct _IQVXListenEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{701C1063-6DDA-4106-B6E1-384FBA2C23F6}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdQualityChanged = 11;
    static constexpr DISPID kDispIdDataChanged = 12;

    virtual HRESULT QualityChanged(eObjectType typeId,
                                   short deviceId,
                                   eGroup group,
                                   short channel,
                                   short item,
                                   IDispatch* sender,
                                   eQuality newQuality) = 0;
    virtual HRESULT DataChanged(eObjectType typeId,
                                short deviceId,
                                eGroup group,
                                short channel,
                                short item,
                                IDispatch* sender,
                                ePropertyOrd propertyOrd) = 0;
};
