/*
 * Offers a list of baud rates to COM callers, converting between their UTF-16 strings and the
 * list's UTF-8. The mutex guards single calls only: the position that Reset and GetNextBaudRate
 * move belongs to the object, so callers walking it at the same time share one walk.
 */
#include "serial/baud_rate.h"

#include "platform/com/bstr.h"

namespace serial {

HRESULT QVXBaudRate::get_Count(LONG* value) {
    if (!value) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *value = static_cast<LONG>(m_rates.Count());
    return S_OK;
}

HRESULT QVXBaudRate::Reset() {
    std::lock_guard lock(m_mutex);
    m_rates.Reset();
    return S_OK;
}

HRESULT QVXBaudRate::AddBaudRate(const BSTR& baudRate) {
    std::lock_guard lock(m_mutex);
    m_rates.Add(com::Utf16ToUtf8Lossy(baudRate));
    return S_OK;
}

HRESULT QVXBaudRate::RemoveBaudRate(const BSTR& baudRate) {
    std::lock_guard lock(m_mutex);
    // S_FALSE is still a success code, so SUCCEEDED does not tell the two results apart.
    return m_rates.Remove(com::Utf16ToUtf8Lossy(baudRate)) ? S_OK : S_FALSE;
}

HRESULT QVXBaudRate::RemoveAll() {
    std::lock_guard lock(m_mutex);
    m_rates.RemoveAll();
    return S_OK;
}

HRESULT QVXBaudRate::GetNextBaudRate(BSTR* baudRate) {
    if (!baudRate) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *baudRate = com::Utf8ToUtf16Lossy(m_rates.GetNext());
    return S_OK;
}

}  // namespace serial
