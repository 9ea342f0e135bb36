#pragma once

#include <optional>

#include "locator/connection.h"
#include "locator/locator_interfaces.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"

namespace locator {

// Hands a site connection's record to the list it came from. Private to this library: a
// PrevConnection that does not answer it was not handed out here.
struct ISiteConnectionRecord : IUnknown {
    static constexpr IID kIid = com::MakeGuid("{5A452DAF-03E0-4D27-93AF-FDAE88684304}");
    using BaseInterface = IUnknown;

    // A copy of the record; none for an object made by its class.
    virtual HRESULT GetRecord(std::optional<CQVXConnection>* record) = 0;
};

// One found unit, as the client reads it: a private copy of its record, taken when the object
// was handed out, or none. Texts widen through the units' 8-bit code page. Read-only, so any
// thread.
class CCOMQVXSiteConnection final
    : public com::Object<com::DispatchImpl<IDevSiteConnection>,
                         com::SupportErrorInfoImpl<IDevSiteConnection>,
                         ISiteConnectionRecord> {
  public:
    static constexpr std::size_t kMaxDeviceNameLength = 131;

    CCOMQVXSiteConnection() = default;

    explicit CCOMQVXSiteConnection(CQVXConnection record) : m_record(std::move(record)) {}

    HRESULT get_FamilyType(eFamilyType* value) override;
    HRESULT get_ConnectionType(eConnectionType* value) override;
    HRESULT get_ConnectionString(BSTR* value) override;
    HRESULT get_DeviceType(eObjectType* value) override;
    HRESULT get_DeviceID(LONG* value) override;
    HRESULT get_DeviceName(BSTR* value) override;
    HRESULT get_DeviceUID(BSTR* value) override;
    HRESULT get_DeviceStatus(short* value) override;

    HRESULT GetRecord(std::optional<CQVXConnection>* record) override;

  private:
    const std::optional<CQVXConnection> m_record;
};

}  // namespace locator
