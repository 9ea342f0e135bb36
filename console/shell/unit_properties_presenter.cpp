/*
 * Moves the settings of a unit object into a plain form and back, checks the form's fields, and
 * works out which meters, channels and device ids can be offered. The constructor reads the unit's
 * type and fixes the id and meter lists from it; Load then turns stored values into list positions
 * that index those lists, and Apply turns the positions back into values. ValidateUnitForm stands
 * apart: Apply does not call it, so the caller has to run it first. Between Load and Apply,
 * Changed gathers flags that decide whether DHCP is written and whether TakeRestartCommand returns
 * a command.
 */
#include "console/shell/unit_properties_presenter.h"

#include "console/shell/controls/ip_address_edit.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/shell/site_manager.h"

namespace shell {

namespace {

// A meter and the unit types that have it (bit n: type 50 + n).
struct MeterRow {
    MeterEntry entry;
    unsigned types;
};

// Bits 0 to 5, which are types 50 to 55. A single type is taken out by clearing its bit: kAll &
// ~(1u << 3) is all but type 53.
constexpr unsigned kAll = 0x3F;
constexpr unsigned kMixers = 0x3B;  // 50, 51, 53, 54, 55
constexpr unsigned kTelcos = 0x15;  // 50, 52, 54

// The row order matters: MeterList keeps it, and SelectMeter's fallback for type 53 counts on the
// second row being one that this type has.
constexpr std::array<MeterRow, 13> kMeters{{
    {{1, 1, "(I) Input Pre Gain"}, kAll},
    {{1, 2, "(I) Input Post Gain"}, kAll},
    {{3, 3, "(M) Post Process"}, kMixers},
    {{3, 4, "(M) Post Gate"}, kMixers},
    {{2, 2, "(O) Output Post Gain"}, kAll & ~(1u << 3)},
    {{16, 1, "(T) Telco Tx Gain"}, kTelcos},
    {{16, 2, "(T) Telco Tx Post Gain"}, kTelcos},
    {{17, 1, "(R) Telco Rx Gain"}, kTelcos},
    {{17, 2, "(R) Telco Rx Post Gain"}, kTelcos},
    {{5, 1, "(P) Cmprs Input"}, kMixers},
    {{5, 2, "(P) Compression"}, kMixers},
    {{5, 3, "(P) Processing"}, kMixers},
    {{12, 2, "(F) Fader Post Gain"}, kAll & ~(1u << 2)},
}};

constexpr int kProcessingGroup = 5;
// Has to equal the size of UnitForm::filters, which the loops below index up to this count.
constexpr int kFilters = 4;

// Value is deduced from the getter's out parameter, so one helper serves getters of different
// types. A failed call leaves through Check and its value is never returned.
template <typename Value>
Value Read(IQVXUnitObj& unit, HRESULT (IQVXUnitObj::*getter)(Value*)) {
    Value value{};
    Check((unit.*getter)(&value));
    return value;
}

UnitFault Fault(UnitPage page, UnitField field, const char* text) {
    return {page, field, QString::fromLatin1(text)};
}

}  // namespace

// A type outside 50 to 55 gives an empty list. Type 52 is bit 2, so it gets the kAll rows, the
// four telco rows and the output post-gain row, seven in total, but no mixer or fader rows.
std::vector<MeterEntry> MeterList(int unitType) {
    std::vector<MeterEntry> meters;
    const int bit = unitType - 50;
    for (const MeterRow& row : kMeters) {
        // The range test has to come before the shift: type 49 would give bit -1, and shifting by
        // a negative count is undefined.
        if (bit >= 0 && bit < 6 && (row.types >> bit) & 1u) {
            meters.push_back(row.entry);
        }
    }
    return meters;
}

QString MeterText(int group, int position) {
    // This meter has a text but no row in kMeters, so it can be named yet never appears in a
    // MeterList result.
    if (group == 2 && position == 1) {
        return QStringLiteral("(O) Output Level");
    }
    for (const MeterRow& row : kMeters) {
        if (row.entry.group == group && row.entry.position == position) {
            return QString::fromLatin1(row.entry.text);
        }
    }
    return QStringLiteral("Invalid Meter");
}

int SelectMeter(const std::vector<MeterEntry>& meters, int unitType, int group, int position) {
    int found = -1;
    for (std::size_t i = 0; i < meters.size(); ++i) {
        const MeterEntry& meter = meters[i];
        // A stored group 3 or 7 can also land on an input meter: group 3, position 2 matches the
        // entry of group 1, position 2, at index 1. A stored group 2, position 1 matches no entry
        // and takes the fallback below.
        if (meter.position == position &&
            (meter.group == group || (meter.group == 1 && (group == 3 || group == 7)))) {
            found = static_cast<int>(i);
        }
    }
    if (found >= 0) {
        return found;
    }
    // An empty list also gives 0, which is then no valid index; Channels and Apply both test the
    // range before using it.
    return unitType == 53 && meters.size() > 1 ? 1 : 0;
}

// `count` is the last channel number, inclusive: 1 and 3 give "1", "2", "3", or "A", "B", "C" for
// group 5. A first channel above it gives an empty list.
QStringList MeterChannels(int group, int first, int count) {
    QStringList channels;
    for (int channel = first; channel <= count; ++channel) {
        channels.append(group == kProcessingGroup ? QString(QChar(u'A' + channel - 1))
                                                  : QString::number(channel));
    }
    return channels;
}

QStringList DeviceIdList(int unitType, std::uint16_t freeIds) {
    QStringList ids;
    // Bit n of freeIds stands for id n, so id 10 is listed as "A" when bit 10 is set.
    for (int id = 0; id < TQVXSiteManager::MaxUnitsOfType(unitType); ++id) {
        if ((freeIds >> id) & 1u) {
            ids.append(QString::number(id, 16).toUpper());
        }
    }
    return ids;
}

// The same types as kTelcos. Load reads the country code for any type, but Apply writes it only
// for these.
bool HasCountryCode(int unitType) {
    return unitType == 50 || unitType == 52 || unitType == 54;
}

// Returns the first fault found, in the order of the tests, so a form with several faults reports
// them one at a time as they are corrected.
std::optional<UnitFault> ValidateUnitForm(const UnitForm& form) {
    // Must stay ahead of the next two tests, since front() may not be called on an empty string.
    if (form.name.isEmpty()) {
        return Fault(UnitPage::General, UnitField::Name, "Device Name cannot be blank.");
    }
    if (form.name.front().isDigit()) {
        return Fault(UnitPage::General,
                     UnitField::Name,
                     "Numbers are not allowed in the first position of a network name.");
    }
    if (form.name.front() == QLatin1Char('-')) {
        return Fault(UnitPage::General,
                     UnitField::Name,
                     "A minus sign (-) in the first position of a network name is only for "
                     "gateway use.");
    }
    if (form.pin.size() != 4) {
        return Fault(UnitPage::General, UnitField::Pin, "Front panel pin must be 4 digits");
    }
    // With DHCP on, the address fields are not looked at, and Apply does not write them either.
    // The filters further down are checked in both cases.
    if (!form.dhcp) {
        const std::uint32_t ip = controls::IPv4OrZero(form.ip);
        if (!IsValidHostAddress(ip) || IsZeroAddress(ip)) {
            return Fault(UnitPage::Comm, UnitField::IPAddress, "Invalid IP Address");
        }
        if (!IsValidSubnetMask(controls::IPv4OrZero(form.subnet))) {
            return Fault(UnitPage::Comm, UnitField::Subnet, "Invalid Subnet");
        }
        if (!IsValidHostAddress(controls::IPv4OrZero(form.gateway))) {
            return Fault(UnitPage::Comm, UnitField::Gateway, "Invalid Gateway Address");
        }
        const std::uint32_t dns = controls::IPv4OrZero(form.dnsAddress);
        // The DNS address counts only while DNS is switched on; otherwise its text may be
        // anything.
        if (form.dns && (!IsValidHostAddress(dns) || IsZeroAddress(dns))) {
            return Fault(UnitPage::Comm, UnitField::DnsAddress, "Invalid DNS Address");
        }
    }
    for (int i = 0; i < kFilters; ++i) {
        if (!IsValidFilterAddress(controls::IPv4OrZero(form.filters[static_cast<std::size_t>(i)]))) {
            // Filter1 is the last enumerator, so adding i gives values past the named ones: i = 2
            // yields Filter1 + 2 for the third filter.
            return UnitFault{UnitPage::Comm,
                             static_cast<UnitField>(static_cast<int>(UnitField::Filter1) + i),
                             QStringLiteral("Invalid IP Filter")};
        }
    }
    return std::nullopt;
}

UnitPropertiesPresenter::UnitPropertiesPresenter(IQVXUnitObj& unit,
                                                 bool isNew,
                                                 std::uint16_t freeIds)
    : m_unit(&unit), m_isNew(isNew) {
    LONG type = 0;
    Check(unit.get_TypeID(&type));
    m_type = static_cast<int>(type);
    if (!isNew) {
        // An existing unit occupies its own id, so that id is not among the free ones and has to
        // be added for the list to offer it. A unit with id 3 adds 0x0008.
        freeIds |= static_cast<std::uint16_t>(1u << Read(unit, &IQVXUnitObj::get_DeviceID));
    }
    m_deviceIds = DeviceIdList(m_type, freeIds);
    m_meters = MeterList(m_type);
}

UnitForm UnitPropertiesPresenter::Load() {
    IQVXUnitObj& unit = *m_unit;
    UnitForm form;
    form.name = GetText(unit, &IQVXUnitObj::get_Name);
    const QString ownId = QString::number(Read(unit, &IQVXUnitObj::get_DeviceID), 16).toUpper();
    // A new unit starts with the first free id whatever it holds now. With no id to offer the text
    // is empty, and Apply then leaves the id alone.
    form.deviceId = m_isNew || !m_deviceIds.contains(ownId) ? m_deviceIds.value(0) : ownId;
    const LONG audioMaster = Read(unit, &IQVXUnitObj::get_AudioMaster);
    // A stored value outside the known ones becomes -1, here and in the similar fields below.
    // Apply skips negative positions, so such a value survives an edit of other fields.
    form.audioMaster =
        audioMaster == 1 || audioMaster == 2 ? static_cast<int>(audioMaster) - 1 : -1;
    form.room = GetText(unit, &IQVXUnitObj::get_Room);
    const LONG country = Read(unit, &IQVXUnitObj::get_CountryCode);
    form.countryCode = country >= 1 && country <= 16 ? static_cast<int>(country) - 1 : -1;
    const LONG lock = Read(unit, &IQVXUnitObj::get_LockFrontPanel);
    form.lockFrontPanel = lock == 0 || lock == 1 ? static_cast<int>(lock) : -1;
    form.pin = GetText(unit, &IQVXUnitObj::get_FrontPanelPasscode);
    form.meter = SelectMeter(m_meters,
                             m_type,
                             static_cast<int>(Read(unit, &IQVXUnitObj::get_TimeoutMeterGroup)),
                             Read(unit, &IQVXUnitObj::get_TimeoutMeterPosition));
    const int channel = Read(unit, &IQVXUnitObj::get_TimeoutMeterChannel);
    // Needs form.meter to be set already, because the channel list depends on the meter. Stored
    // channel 3 becomes position 2; one beyond the list falls back to the first.
    form.channel = channel >= 1 && channel <= Channels(form.meter).size() ? channel - 1 : 0;
    form.dhcp = Read(unit, &IQVXUnitObj::get_DHCP) != VARIANT_FALSE;
    form.ip = GetText(unit, &IQVXUnitObj::get_IPAddr);
    form.subnet = GetText(unit, &IQVXUnitObj::get_Subnet);
    form.gateway = GetText(unit, &IQVXUnitObj::get_Gateway);
    form.dns = Read(unit, &IQVXUnitObj::get_DNS) != VARIANT_FALSE;
    form.dnsAddress = GetText(unit, &IQVXUnitObj::get_DNSAddr1);
    const LONG baud = Read(unit, &IQVXUnitObj::get_BaudRate);
    const auto* rate = std::find(kBaudRates.begin(), kBaudRates.end(), baud);
    // The position in kBaudRates, so 38400 gives 2.
    form.baudRate = rate == kBaudRates.end() ? -1 : static_cast<int>(rate - kBaudRates.begin());
    const LONG flow = Read(unit, &IQVXUnitObj::get_FlowControl);
    form.flowControl = flow == 0 || flow == 1 ? static_cast<int>(flow) : -1;
    const LONG echo = Read(unit, &IQVXUnitObj::get_SerEcho);
    form.serEcho = echo == 0 || echo == 1 ? static_cast<int>(echo) : -1;
    for (short i = 0; i < kFilters; ++i) {
        com::Bstr filter;
        Check(unit.get_IPFilter(static_cast<short>(i + 1), &filter));
        form.filters[static_cast<std::size_t>(i)] = QString::fromStdU16String(filter);
    }
    // Reset only after the reads, so that a read that throws leaves the flags as they were.
    m_modified = false;
    m_networkChanged = false;
    m_dhcpChanged = false;
    return form;
}

QString UnitPropertiesPresenter::CaptionSuffix() const {
    // The id is decimal here but hexadecimal in the id list: id 10 reads "Device ID 10" in the
    // caption and "A" in the list.
    return m_isNew
               ? QStringLiteral(" - <New Unit>")
               : QStringLiteral(" - Device ID %1").arg(Read(*m_unit, &IQVXUnitObj::get_DeviceID));
}

bool UnitPropertiesPresenter::HasComm() const {
    VARIANT_BOOL comm = VARIANT_FALSE;
    // A failing call counts as having no comm instead of throwing.
    return SUCCEEDED(m_unit->get_HasComm(&comm)) && comm != VARIANT_FALSE;
}

QStringList UnitPropertiesPresenter::Channels(int meter) const {
    if (meter < 0 || meter >= static_cast<int>(m_meters.size())) {
        return {};
    }
    const int group = m_meters[static_cast<std::size_t>(meter)].group;
    short first = 0;
    short count = 0;
    m_unit->get_FirstChannel(group, &first);
    m_unit->get_ChannelCount(group, &count);
    return MeterChannels(group, first, count);
}

// Flags only accumulate: a later Plain change does not clear an earlier Network or Dhcp one, and
// Dhcp sets all three.
void UnitPropertiesPresenter::Changed(Change change) {
    m_modified = true;
    m_networkChanged = m_networkChanged || change != Change::Plain;
    m_dhcpChanged = m_dhcpChanged || change == Change::Dhcp;
}

// Not a transaction: when a call throws, the values put before it stay in the unit object, and
// m_modified stays set because it is cleared last.
void UnitPropertiesPresenter::Apply(const UnitForm& form) {
    IQVXUnitObj& unit = *m_unit;
    PutText(unit, &IQVXUnitObj::put_Name, form.name);
    bool hex = false;
    const int deviceId = form.deviceId.toInt(&hex, 16);
    // An empty or non-hexadecimal text fails the conversion and leaves the unit's id unchanged.
    if (hex) {
        Check(unit.put_DeviceID(static_cast<short>(deviceId)));
    }
    if (form.audioMaster >= 0) {
        Check(unit.put_AudioMaster(form.audioMaster + 1));
    }
    PutText(unit, &IQVXUnitObj::put_FrontPanelPasscode, form.pin);
    if (form.lockFrontPanel >= 0) {
        Check(unit.put_LockFrontPanel(form.lockFrontPanel));
    }
    if (HasCountryCode(m_type) && form.countryCode >= 0) {
        Check(unit.put_CountryCode(form.countryCode + 1));
    }
    PutText(unit, &IQVXUnitObj::put_Room, form.room);
    if (!form.dhcp) {
        PutText(unit, &IQVXUnitObj::put_IPAddr, controls::NormalizedIPv4(form.ip));
        PutText(unit, &IQVXUnitObj::put_Subnet, controls::NormalizedIPv4(form.subnet));
        PutText(unit, &IQVXUnitObj::put_Gateway, controls::NormalizedIPv4(form.gateway));
        Check(unit.put_DHCP(VARIANT_FALSE));
        if (form.dns) {
            PutText(unit, &IQVXUnitObj::put_DNSAddr1, controls::NormalizedIPv4(form.dnsAddress));
        }
        Check(unit.put_DNS(Ole(form.dns)));
    } else if (m_dhcpChanged) {
        Check(unit.put_DHCP(VARIANT_TRUE));
    }
    for (short i = 0; i < kFilters; ++i) {
        Check(unit.put_IPFilter(
            static_cast<short>(i + 1),
            controls::NormalizedIPv4(form.filters[static_cast<std::size_t>(i)]).toStdU16String()));
    }
    if (form.baudRate >= 0) {
        Check(unit.put_BaudRate(kBaudRates[static_cast<std::size_t>(form.baudRate)]));
    }
    if (form.flowControl >= 0) {
        Check(unit.put_FlowControl(form.flowControl));
    }
    if (form.serEcho >= 0) {
        Check(unit.put_SerEcho(form.serEcho));
    }
    // Sent after the puts, so a listener that reads the unit back finds the new values.
    Check(unit.FireDataChanged(PRP_ALL));
    Check(unit.FireDataChanged(PRP_NAME));
    if (form.meter >= 0 && form.meter < static_cast<int>(m_meters.size())) {
        const MeterEntry& meter = m_meters[static_cast<std::size_t>(form.meter)];
        Check(unit.TimeoutMeter(
            meter.group, static_cast<short>(form.channel + 1), static_cast<short>(meter.position)));
    }
    // m_networkChanged is kept on purpose, as TakeRestartCommand still needs it after this.
    m_modified = false;
}

QString UnitPropertiesPresenter::TakeRestartCommand() {
    // Without comm the flag is left set, so a later call can still return the command.
    if (!HasComm() || !m_networkChanged) {
        return {};
    }
    m_networkChanged = false;
    // Reads the id from the unit, not from the form, so call it after Apply to address the id just
    // written. Id 10 ends the address with "A".
    return QStringLiteral("#%1%2 RESET")
        .arg(UnitTypeLetter(m_type),
             QString::number(Read(*m_unit, &IQVXUnitObj::get_DeviceID), 16).toUpper());
}

}  // namespace shell
