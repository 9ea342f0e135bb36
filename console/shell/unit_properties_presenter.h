#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/com/com_ptr.h"
#include "service/idl/unit_interfaces.h"

namespace shell {

enum class UnitPage { General = 0, Comm = 1 };

enum class UnitField { Name, Pin, IPAddress, Subnet, Gateway, DnsAddress, Filter1 };

struct UnitFault {
    UnitPage page;
    UnitField field;  // Filter1 + n - 1 for filter n
    QString text;
};

// One default meter a unit can show: its group, its position and its text.
struct MeterEntry {
    int group;
    int position;
    const char* text;
};

// The default meters of a unit type, in the list's order.
std::vector<MeterEntry> MeterList(int unitType);
// The text of a group and position; "Invalid Meter" for any other.
QString MeterText(int group, int position);
// The entry showing the stored meter: the last of that position whose group is the stored one
// (or 1 for a stored 3 or 7); without one the input post-gain meter on type 53, else the first.
int SelectMeter(const std::vector<MeterEntry>& meters, int unitType, int group, int position);
// The channels first..count as numbers, or letters for group 5.
QStringList MeterChannels(int group, int first, int count);

// The free device ids below the type's limit as one upper-case hexadecimal digit each.
QStringList DeviceIdList(int unitType, std::uint16_t freeIds);

// The values of a telephone country code list, a baud rate list and their positions.
inline constexpr std::array<int, 5> kBaudRates{9600, 19200, 38400, 57600, 115200};
bool HasCountryCode(int unitType);

// Everything the dialog edits, as its controls hold it. Addresses are dotted texts; lists are
// positions (-1: no selection).
struct UnitForm {
    QString name;
    QString deviceId;      // the hexadecimal digit
    int audioMaster = -1;  // 0 "Master" (1), 1 "Slave" (2)
    QString room;
    int countryCode = -1;     // position: code - 1
    int lockFrontPanel = -1;  // position = value
    QString pin;
    int meter = -1;
    int channel = -1;
    bool dhcp = false;
    QString ip;
    QString subnet;
    QString gateway;
    bool dns = false;
    QString dnsAddress;
    int baudRate = -1;  // position in kBaudRates
    int flowControl = -1;
    int serEcho = -1;
    std::array<QString, 4> filters;
};

std::optional<UnitFault> ValidateUnitForm(const UnitForm& form);

// What the unit properties dialog reads and writes of a unit object, without a display:
// loading, the three change flags, applying. GUI thread.
class UnitPropertiesPresenter {
  public:
    // What a change sets besides the modified flag.
    enum class Change { Plain, Network, Dhcp };

    // `freeIds`: the free device ids of the unit's type in its site (a new unit's site).
    UnitPropertiesPresenter(IQVXUnitObj& unit, bool isNew, std::uint16_t freeIds);

    UnitForm Load();

    int UnitType() const { return m_type; }

    bool IsNew() const { return m_isNew; }

    // The caption after the model name: " - <New Unit>" or " - Device ID n".
    QString CaptionSuffix() const;
    bool HasComm() const;

    const QStringList& DeviceIds() const { return m_deviceIds; }

    const std::vector<MeterEntry>& Meters() const { return m_meters; }

    QStringList Channels(int meter) const;

    void Changed(Change change);

    bool Modified() const { return m_modified; }

    bool NetworkChanged() const { return m_networkChanged; }

    // Writes the form; stops with ServiceError at a value the service refuses.
    void Apply(const UnitForm& form);
    // The restart command once when the unit must be asked to restart; else empty.
    QString TakeRestartCommand();

    IQVXUnitObj& Unit() const { return *m_unit; }

  private:
    com::ComPtr<IQVXUnitObj> m_unit;
    bool m_isNew;
    int m_type = 0;
    QStringList m_deviceIds;
    std::vector<MeterEntry> m_meters;
    bool m_modified = false;
    bool m_networkChanged = false;
    bool m_dhcpChanged = false;
};

}  // namespace shell
