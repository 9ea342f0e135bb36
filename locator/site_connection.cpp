/*
 * Answers a client's questions about one found unit from the record held in the object. Without a
 * record the getters still succeed and give neutral values, such as an empty string or CONN_NONE.
 */
#include "locator/site_connection.h"

#include "platform/text/code_page.h"

namespace locator {

namespace {

// Both arguments must deduce the same T, which is why callers write LONG{...}, short{0} or a cast.
// A null `out` gives E_POINTER and nothing is written.
template <typename T>
HRESULT Answer(T* out, T value) {
    if (!out) {
        return E_POINTER;
    }
    *out = std::move(value);
    return S_OK;
}

}  // namespace

HRESULT CCOMQVXSiteConnection::get_FamilyType(eFamilyType* value) {
    return Answer(value, m_record ? static_cast<eFamilyType>(m_record->Family()) : CFM_QVX2);
}

HRESULT CCOMQVXSiteConnection::get_ConnectionType(eConnectionType* value) {
    return Answer(value, m_record ? m_record->ConnectionType() : CONN_NONE);
}

HRESULT CCOMQVXSiteConnection::get_ConnectionString(BSTR* value) {
    return Answer(value, m_record ? AnsiToWide(m_record->AddressText()) : BSTR());
}

HRESULT CCOMQVXSiteConnection::get_DeviceType(eObjectType* value) {
    return Answer(value, m_record ? m_record->DeviceType() : ID_QVXNone);
}

HRESULT CCOMQVXSiteConnection::get_DeviceID(LONG* value) {
    return Answer(value, m_record ? LONG{m_record->DeviceId()} : 0);
}

HRESULT CCOMQVXSiteConnection::get_DeviceName(BSTR* value) {
    if (!m_record) {
        return Answer(value, BSTR());
    }
    const std::string name = m_record->Name();
    // Cut before widening, so the limit counts bytes of the 8-bit text; a shorter name passes
    // whole. The view points into `name`, which must live until the conversion is done.
    return Answer(value, AnsiToWide(std::string_view(name).substr(0, kMaxDeviceNameLength)));
}

HRESULT CCOMQVXSiteConnection::get_DeviceUID(BSTR* value) {
    return Answer(value, m_record ? AnsiToWide(m_record->UniqueIdText()) : BSTR());
}

HRESULT CCOMQVXSiteConnection::get_DeviceStatus(short* value) {
    return Answer(value, short{0});
}

HRESULT CCOMQVXSiteConnection::GetRecord(std::optional<CQVXConnection>* record) {
    return Answer(record, m_record);
}

}  // namespace locator
