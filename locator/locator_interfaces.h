#pragma once

#include "locator/locator_types.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

// Locator's type library QVXDeviceLocator: its classes, interfaces and event interfaces. Every
// member answers S_OK or S_FALSE as its comment says and sets no error info.
namespace locator {

inline constexpr GUID LIBID_QVXDeviceLocator =
    com::MakeGuid("{02F3DDB7-EE95-4086-9DB5-2F343F977796}");
inline constexpr GUID kLocatorAppId = com::MakeGuid("{791A1598-EB83-4d44-AFBC-F57B81900FC3}");

inline constexpr CLSID CLSID_DevUDPLocator =
    com::MakeGuid("{67FB2B75-FBF2-439B-A864-7333AEFEB5B4}");
inline constexpr CLSID CLSID_DevUSBLocator =
    com::MakeGuid("{1B6730E7-CB5B-459D-909E-2AF15D5D9EFC}");
inline constexpr CLSID CLSID_CCOMQVXSiteConnection =
    com::MakeGuid("{92153F52-3297-4776-9272-DE2084BD0959}");

// One found unit, read-only. Every getter answers S_OK, also for an object without a unit
// (made by its class), which answers FamilyType 4, ConnectionType 0 and empty texts.
struct IDevSiteConnection : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{4F1A4AA2-DA19-48A2-9C0C-3D38E3FED4E5}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdFamilyType = 1;
    static constexpr DISPID kDispIdConnectionType = 2;
    static constexpr DISPID kDispIdConnectionString = 3;
    static constexpr DISPID kDispIdDeviceType = 4;
    static constexpr DISPID kDispIdDeviceID = 5;
    static constexpr DISPID kDispIdDeviceName = 6;
    static constexpr DISPID kDispIdDeviceUID = 7;
    static constexpr DISPID kDispIdDeviceStatus = 8;

    virtual HRESULT get_FamilyType(eFamilyType* value) = 0;
    virtual HRESULT get_ConnectionType(eConnectionType* value) = 0;
    // The dotted address through which the unit answered (its USB-side one over USB).
    virtual HRESULT get_ConnectionString(BSTR* value) = 0;
    virtual HRESULT get_DeviceType(eObjectType* value) = 0;
    virtual HRESULT get_DeviceID(LONG* value) = 0;
    // At most 131 characters.
    virtual HRESULT get_DeviceName(BSTR* value) = 0;
    // Eight upper-case hexadecimal digits.
    virtual HRESULT get_DeviceUID(BSTR* value) = 0;
    virtual HRESULT get_DeviceStatus(short* value) = 0;
};

// UDP discovery of units as a list of site connections. While inactive there is no list.
struct IDevUDPLocator : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{38BE2740-7EFB-4B7C-A0B6-9674A130C980}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdCount = 1;
    static constexpr DISPID kDispIdGetFirstConnection = 2;
    static constexpr DISPID kDispIdGetNextConnection = 3;
    static constexpr DISPID kDispIdActive = 4;
    static constexpr DISPID kDispIdFireZarudivederaziChanged = 8;
    static constexpr DISPID kDispIdRemoveUSBDatagram = 10;
    static constexpr DISPID kDispIdAddUSBDatagram = 11;

    // Units listed over that link (CONN_NONE: all); 0 and S_FALSE while inactive.
    virtual HRESULT Count(eConnectionType connType, short* value) = 0;
    // A new object for the newest unit of that link; none (S_OK) while inactive or when none.
    virtual HRESULT GetFirstConnection(eConnectionType connType, IDevSiteConnection** value) = 0;
    // A new object for the next unit after `prevConnection`'s; none and S_FALSE while inactive,
    // for no or a foreign `prevConnection`, one without a unit, or when nothing follows.
    virtual HRESULT GetNextConnection(eConnectionType connType,
                                      IDevSiteConnection* prevConnection,
                                      IDevSiteConnection** value) = 0;
    // 1 and S_OK while active; 0 and S_FALSE while inactive.
    virtual HRESULT get_Active(VARIANT_BOOL* value) = 0;
    // VARIANT_TRUE starts discovery with an empty list; 0 stops it and drops the list; other
    // values change nothing. S_OK.
    virtual HRESULT put_Active(VARIANT_BOOL value) = 0;
    // Raises ConnectionsChanged on every sink; S_OK.
    virtual HRESULT FireZarudivederaziChanged() = 0;
    // S_OK when an endpoint bound to `address` was ended; S_FALSE otherwise or while inactive.
    virtual HRESULT RemoveUSBDatagram(const BSTR& address) = 0;
    // An endpoint bound to `address` (dotted), the computer's own on a unit's USB link: S_OK,
    // also when it cannot be bound; S_FALSE for text that is no address or while inactive.
    virtual HRESULT AddUSBDatagram(const BSTR& address) = 0;
};

// Events of discovery. They are raised on the receive thread that got the reply, without
// marshalling: a sink only notes or posts the change and returns, and reads the list later.
struct _IDevUDPLocatorEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{3C30E795-4C40-44FE-A86A-6D210C3DD49D}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdConnectionsChanged = 1;

    // Once for every unit listed.
    virtual HRESULT ConnectionsChanged() = 0;
};

// The watch for units attached by USB, offered as three events.
struct IDevUSBLocator : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{5CC43B1D-E289-46B3-9E25-5C0557B01296}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdActive = 1;
    static constexpr DISPID kDispIdFireDeviceArrivalEvent = 2;
    static constexpr DISPID kDispIdFireDeviceRemovalEvent = 3;
    static constexpr DISPID kDispIdFireDeviceCustomEvent = 4;

    // The value last put; S_OK.
    virtual HRESULT get_Active(VARIANT_BOOL* value) = 0;
    // S_FALSE for the value already stored; otherwise stores it, and the first non-zero value
    // starts the watch for the object's life (0 does not stop it); S_OK.
    virtual HRESULT put_Active(VARIANT_BOOL value) = 0;
    // Raise the events on every sink, on the calling thread; S_OK.
    virtual HRESULT FireDeviceArrivalEvent(const BSTR& ipConnectionString,
                                           const BSTR& uniqueId,
                                           short devId,
                                           short devType,
                                           const BSTR& dhcpString) = 0;
    virtual HRESULT FireDeviceRemovalEvent(const BSTR& uniqueId) = 0;
    virtual HRESULT FireDeviceCustomEvent(const BSTR& connectionString,
                                          const BSTR& uniqueId,
                                          short devId,
                                          short devType,
                                          const BSTR& serialNumber) = 0;
};

// Events of the USB watch, raised on the thread that noticed the change (the client's own
// inside the Active put that starts the watch), without marshalling: a sink only notes or posts
// the change and returns. IPConnectionString is the computer's address on the unit's USB link,
// DHCPString and ConnectionString the unit's own address there, UniqueID the unit's device
// path, DevType its product code.
struct _IDevUSBLocatorEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{BB101072-9423-42E5-ACFA-1F8442EFB681}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdDeviceArrivalEvent = 0;
    static constexpr DISPID kDispIdDeviceRemovalEvent = 1;
    static constexpr DISPID kDispIdDeviceCustomEvent = 2;

    virtual HRESULT DeviceArrivalEvent(const BSTR& ipConnectionString,
                                       const BSTR& uniqueId,
                                       short devId,
                                       short devType,
                                       const BSTR& dhcpString) = 0;
    virtual HRESULT DeviceRemovalEvent(const BSTR& uniqueId) = 0;
    virtual HRESULT DeviceCustomEvent(const BSTR& connectionString,
                                      const BSTR& uniqueId,
                                      short devId,
                                      short devType,
                                      const BSTR& serialNumber) = 0;
};

}  // namespace locator
