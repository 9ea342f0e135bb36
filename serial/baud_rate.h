#pragma once

#include <mutex>

#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "serial/comm_serial_list.h"
#include "serial/serial_interfaces.h"

namespace serial {

// Baud rates to try when finding a port (QVXBaudRate), empty at creation. Thread-safe.
class QVXBaudRate final
    : public com::Object<com::DispatchImpl<IQVXBaudRate>, com::SupportErrorInfoImpl<IQVXBaudRate>> {
  public:
    QVXBaudRate() : m_rates(",") {}

    HRESULT get_Count(LONG* value) override;
    HRESULT Reset() override;
    HRESULT AddBaudRate(const BSTR& baudRate) override;
    HRESULT RemoveBaudRate(const BSTR& baudRate) override;
    HRESULT RemoveAll() override;
    HRESULT GetNextBaudRate(BSTR* baudRate) override;

  private:
    std::mutex m_mutex;
    CQVXCommSerialList m_rates;
};

}  // namespace serial
