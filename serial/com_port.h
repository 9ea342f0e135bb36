#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "serial/comm_serial_list.h"
#include "serial/serial_interfaces.h"

namespace serial {

// The serial ports that can be opened at the object's creation (QVXComPort): the devices
// /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM* in name order, or exactly the comma-separated names
// of TESSARYN_SERIAL_PORTS when it is set (tests name a pseudo-terminal there). Thread-safe.
class QVXComPort final
    : public com::Object<com::DispatchImpl<IQVXComPort>, com::SupportErrorInfoImpl<IQVXComPort>> {
  public:
    QVXComPort();

    HRESULT get_Count(LONG* value) override;
    HRESULT Reset() override;
    HRESULT GetNextComPort(BSTR* comPort) override;

  private:
    std::mutex m_mutex;
    CQVXCommSerialList m_ports;
};

// The device paths that open now: each is opened, without becoming the controlling terminal,
// and closed at once.
std::vector<std::string> AvailablePorts();

}  // namespace serial
