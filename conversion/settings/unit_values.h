#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "conversion/settings/record_fields.h"
#include "conversion/settings/serialize_base.h"
#include "service/records/unit_network_record.h"
#include "service/store/record_layout.h"

// The unit-wide values of the settings model. Its record is its own: longer than the service's
// unit settings, with fourteen system-check entries and a 32-bit log mask; it nests the
// service's network values and system-check entry.
namespace fw {

#pragma pack(push, 1)

struct _SVersion {
    std::int8_t major;
    std::int8_t minor;
    std::int8_t rev;
};

struct _SDefaultMeter {
    std::uint8_t channel;
    std::uint8_t group;
    std::uint8_t position;
};

struct _SPowerAmpCommon {
    std::uint8_t adaptVolRefChan;
    std::uint8_t adaptVolRefGrp;
    std::uint8_t energy;
};

struct _SUnitValues {
    std::uint32_t size;
    char name[16];
    std::uint32_t serialNo;
    std::uint8_t deviceId;
    std::uint8_t audioMaster;
    _SVersion version;
    _SDefaultMeter timeOutMeter;
    std::uint8_t frontPanelLock;
    char frontPanelPin[5];
    std::uint16_t frontPanelTimeOut;
    std::uint8_t siggenTout;
    std::uint32_t auxBaud;
    std::uint8_t auxFlow;
    std::uint8_t lastMacro;
    std::uint8_t lastPreset;
    std::uint8_t lastPrgmString;
    unit_settings::sNetworkSettings netConfig;
    std::uint8_t macAddress[6];
    std::uint8_t dictionaryVer;
    std::uint8_t reserved1[2];
    std::uint8_t telnetEnable;
    std::uint16_t telnetPort;
    char room[64];
    char hostDspDate[24];
    char satDspDate[24];
    char telcoDspDate[24];
    char fpgaVer[15];
    std::uint8_t ctrlMaster;
    std::uint8_t lcdContrast;
    std::uint8_t amxDuet;
    std::uint8_t serEcho;
    std::uint8_t country;
    std::uint32_t ipMask[8];
    unit_settings::sSysConfigEntry sysConfig[14];
    std::uint32_t logMask;
    _SPowerAmpCommon powerAmpCommon;
    std::uint8_t reserved2[5];
    char ampDspDate[24];
    char locatorDate[16];
    // Nirv's network options, kept but not written to the document.
    std::uint8_t nirvOptions[4];
    std::uint32_t nirvVlan;
    std::uint8_t reserved3[92];
};

#pragma pack(pop)

static_assert(sizeof(_SUnitValues) == 543);
static_assert(offsetof(_SUnitValues, timeOutMeter) == 29);
static_assert(offsetof(_SUnitValues, frontPanelTimeOut) == 38);
static_assert(offsetof(_SUnitValues, netConfig) == 49);
static_assert(offsetof(_SUnitValues, macAddress) == 135);
static_assert(offsetof(_SUnitValues, telnetPort) == 145);
static_assert(offsetof(_SUnitValues, fpgaVer) == 283);
static_assert(offsetof(_SUnitValues, ipMask) == 303);
static_assert(offsetof(_SUnitValues, sysConfig) == 335);
static_assert(offsetof(_SUnitValues, logMask) == 391);
static_assert(offsetof(_SUnitValues, powerAmpCommon) == 395);
static_assert(offsetof(_SUnitValues, ampDspDate) == 403);
static_assert(offsetof(_SUnitValues, nirvOptions) == 443);
static_assert(offsetof(_SUnitValues, nirvVlan) == 447);

}  // namespace fw

namespace unit_values_settings {

using U = fw::_SUnitValues;
using record::FieldKind;
using record::Switch;
using record::Value;
using settings_fields::U8;

inline constexpr std::uint32_t kLogMask = 0xFFFFFFFF & ~(std::uint32_t{1} << 23);

inline constexpr record::Field kNetworkFields[] = {
    Switch(offsetof(unit_settings::sNetworkSettings, dhcp), 1),
    Switch(offsetof(unit_settings::sNetworkSettings, dns)),
};
inline constexpr record::Layout kNetworkLayout{unit_settings::kNetworkSize, kNetworkFields};

// The ranges every model shares; the name, meter, device id, baud rate, PIN and the model's
// own fields are tested apart. Name and meter defaults follow the model.
inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(U)),
    Value(offsetof(U, serialNo), FieldKind::U32, 0xFFFFFFFF, 0, 0xFFFFFFFF),
    U8(offsetof(U, audioMaster), 2, 1, 2),
    Value(offsetof(U, version.major), FieldKind::I8, 3, INT8_MIN, INT8_MAX),
    Value(offsetof(U, version.minor), FieldKind::I8, 0, INT8_MIN, INT8_MAX),
    Value(offsetof(U, version.rev), FieldKind::I8, 6, INT8_MIN, INT8_MAX),
    U8(offsetof(U, frontPanelLock), 0, 0, 2),
    Value(offsetof(U, frontPanelTimeOut), FieldKind::U16, 3, 0, 15),
    U8(offsetof(U, siggenTout), 0, 0, 30),
    Value(offsetof(U, auxBaud), FieldKind::U32, 57600, 0, 0xFFFFFFFF),
    Switch(offsetof(U, auxFlow), 1),
    U8(offsetof(U, lastPreset), 0, 0, 32),
    U8(offsetof(U, lastPrgmString), 0, 0, 8),
    record::Sub(offsetof(U, netConfig), kNetworkLayout),
    Value(offsetof(U, macAddress), FieldKind::U8, 0xFF, 0, 0xFF, sizeof(U::macAddress)),
    U8(offsetof(U, dictionaryVer), 8),
    Switch(offsetof(U, telnetEnable), 1),
    Value(offsetof(U, telnetPort), FieldKind::U16, 23, 0, 0xFFFF),
    U8(offsetof(U, ctrlMaster), 2, 1, 2),
    U8(offsetof(U, lcdContrast), 32, 0, 63),
    Switch(offsetof(U, amxDuet)),
    Switch(offsetof(U, serEcho), 1),
    U8(offsetof(U, country), 1, 1, 16),
    Value(offsetof(U, logMask), FieldKind::U32, kLogMask, 0, 0xFFFFFFFF),
    U8(offsetof(U, powerAmpCommon.adaptVolRefChan), 1),
    U8(offsetof(U, powerAmpCommon.adaptVolRefGrp), 3),
    U8(offsetof(U, powerAmpCommon.energy), 0),
    U8(offsetof(U, nirvOptions) + 2, 5),
    U8(offsetof(U, nirvOptions) + 3, 40),
    Value(offsetof(U, nirvVlan), FieldKind::U32, 1, 0, 0xFFFFFFFF),
};
inline constexpr record::Layout kLayout{sizeof(U), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace unit_values_settings

namespace Settings {

class CXmlArchive;

// The network values of a unit (element "NetConfig").
class CEnetValues final : public CSerialize<unit_settings::sNetworkSettings> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CEnetValues() { CEnetValues::SetDefaults(); }

    explicit CEnetValues(const unit_settings::sNetworkSettings& record) { Record = record; }

    // DHCP on, every address 0.
    void SetDefaults() override;
    // DHCP and DNS 0 or 1; without DHCP an address, a mask, a gateway of 0 or an address, and
    // with DNS both name servers addresses (the settings model's address and mask rules).
    bool IsValid() const override;
};

// One system-check entry; every entry is valid.
class CSysConfigValues final : public CSerialize<unit_settings::sSysConfigEntry> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    bool IsValid() const override { return true; }
};

class CUnitValues final : public CSerialize<fw::_SUnitValues> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    static constexpr std::size_t kSysConfigEntries = 14;
    static constexpr std::size_t kIpMasks = 8;

    // Kept beside the record, filled by the conversion.
    std::string MacAddress;
    std::uint32_t NameServerLastIPAddr = 0;
    std::map<std::int16_t, std::string> ProgramStrings;
    std::u16string Description;
    std::uint32_t StackPosition = 0;
    // Copies of the record's entries: the system checks that are not all zero, by number, and
    // the eight address entries.
    std::map<std::int16_t, CSysConfigValues> SysConfig;
    std::vector<std::uint32_t> IPMask = std::vector<std::uint32_t>(kIpMasks);

    CUnitValues() { CUnitValues::SetDefaults(); }

    // The default record of UnitType (its name and time-out meter by model); no program
    // strings or description.
    void SetDefaults() override;
    // The unit-values rule of UnitType.
    bool IsValid() const override;

    // The record with SysConfig (entries 0 to 13) and IPMask written into it, and back.
    void ToRecord(fw::_SUnitValues& record) const;
    void FromRecord(const fw::_SUnitValues& record);
};

}  // namespace Settings
