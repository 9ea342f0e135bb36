/*
 * Collects candidate device paths, keeps those that open, and serves them to COM callers one by
 * one. The list is filled once, in the constructor, so a port plugged in later appears only in a
 * new object. Reset and GetNextComPort share one position per object, under the mutex.
 */
#include "serial/com_port.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "serial/open_text.h"
#include "serial/serial_port.h"

namespace serial {

namespace {

constexpr char kPortsVariable[] = "TESSARYN_SERIAL_PORTS";
constexpr std::string_view kDevices = "/dev";
constexpr std::string_view kDevicePrefixes[] = {"ttyS", "ttyUSB", "ttyACM"};

std::vector<std::string> Candidates() {
    std::vector<std::string> names;
    // A variable that is set but empty still counts as set, and /dev is not searched.
    if (const char* listed = std::getenv(kPortsVariable)) {
        CQVXCommSerialList list;
        list.Parse(listed, ",");
        list.Reset();
        // An empty name marks the end of the list.
        for (std::string name = list.GetNext(); !name.empty(); name = list.GetNext()) {
            names.push_back(PortPath(name));
        }
        return names;
    }
    std::error_code error;
    // With the error code passed, a /dev that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(kDevices, error)) {
        const std::string name = entry.path().filename().string();
        if (std::any_of(std::begin(kDevicePrefixes), std::end(kDevicePrefixes), [&](auto prefix) {
                return name.starts_with(prefix);
            })) {
            names.push_back(entry.path().string());
        }
    }
    // Directory order is unspecified. Names sort as text, so ttyS10 comes before ttyS2.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> AvailablePorts() {
    std::vector<std::string> ports;
    for (const std::string& path : Candidates()) {
        SerialPort port;
        if (port.Open(path)) {
            ports.push_back(path);
        }
    }
    return ports;
}

QVXComPort::QVXComPort() : m_ports(",") {
    for (const std::string& port : AvailablePorts()) {
        m_ports.Add(port);
    }
    // Puts the walk back at the start after the additions.
    m_ports.Reset();
}

HRESULT QVXComPort::get_Count(LONG* value) {
    if (!value) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *value = static_cast<LONG>(m_ports.Count());
    return S_OK;
}

HRESULT QVXComPort::Reset() {
    std::lock_guard lock(m_mutex);
    m_ports.Reset();
    return S_OK;
}

HRESULT QVXComPort::GetNextComPort(BSTR* comPort) {
    if (!comPort) {
        return E_POINTER;
    }
    std::lock_guard lock(m_mutex);
    *comPort = com::Utf8ToUtf16Lossy(m_ports.GetNext());
    return S_OK;
}

}  // namespace serial
