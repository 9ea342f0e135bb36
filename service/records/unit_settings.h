#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "service/records/text_field.h"
#include "service/records/unit_network_record.h"
#include "service/store/record_layout.h"

// The settings record of a unit: the same 439 bytes the unit stores and transfers as the PUTGET
// data of channel 0 of group U, with its defaults per model, its validity rules, its byte-order
// conversion, and the eight program strings the unit keeps beside it. Kept in host order in
// memory and documents; IPv4 addresses stay in network byte order throughout (the bytes of each
// 32-bit field are the address's octets in order).
namespace unit_settings {

#pragma pack(push, 1)

struct sUnitSettings {
    std::uint32_t size;
    char name[16];
    std::uint32_t unitId;
    std::uint8_t deviceId;
    std::uint8_t audioMaster;
    std::uint8_t versionMajor;
    std::uint8_t versionMinor;
    std::uint8_t versionBuild;
    std::uint8_t timeoutMeterChannel;
    std::uint8_t timeoutMeterGroup;
    std::uint8_t timeoutMeterPosition;
    std::uint8_t lockFrontPanel;
    char frontPanelPasscode[5];
    std::uint16_t frontPanelTimeout;
    std::uint8_t signalGeneratorTimeout;
    std::uint32_t baudRate;
    std::uint8_t flowControl;
    std::uint8_t lastMacro;
    std::uint8_t lastPreset;
    std::uint8_t lastProgramString;
    sNetworkSettings network;
    std::uint8_t macAddress[6];
    std::uint8_t dictionaryVersion;
    std::uint16_t logMask;
    std::uint8_t telnetEnable;
    std::uint16_t telnetPort;
    char room[64];
    char hostDspDate[24];
    char satelliteDspDate[24];
    char telcoDspDate[24];
    char fpgaVersion[15];
    std::uint8_t ctrlMaster;
    std::uint8_t lcdContrast;
    std::uint8_t amxDuet;
    std::uint8_t serEcho;
    std::uint8_t countryCode;
    std::uint32_t ipFilter[8];
    sSysConfigEntry sysConfig[10];
    std::uint8_t reserved[64];
};

#pragma pack(pop)

inline constexpr std::size_t kRecordSize = 439;
static_assert(sizeof(sUnitSettings) == kRecordSize);
static_assert(offsetof(sUnitSettings, name) == 4);
static_assert(offsetof(sUnitSettings, unitId) == 20);
static_assert(offsetof(sUnitSettings, deviceId) == 24);
static_assert(offsetof(sUnitSettings, audioMaster) == 25);
static_assert(offsetof(sUnitSettings, versionMajor) == 26);
static_assert(offsetof(sUnitSettings, timeoutMeterChannel) == 29);
static_assert(offsetof(sUnitSettings, timeoutMeterGroup) == 30);
static_assert(offsetof(sUnitSettings, timeoutMeterPosition) == 31);
static_assert(offsetof(sUnitSettings, lockFrontPanel) == 32);
static_assert(offsetof(sUnitSettings, frontPanelPasscode) == 33);
static_assert(offsetof(sUnitSettings, frontPanelTimeout) == 38);
static_assert(offsetof(sUnitSettings, signalGeneratorTimeout) == 40);
static_assert(offsetof(sUnitSettings, baudRate) == 41);
static_assert(offsetof(sUnitSettings, flowControl) == 45);
static_assert(offsetof(sUnitSettings, lastMacro) == 46);
static_assert(offsetof(sUnitSettings, lastPreset) == 47);
static_assert(offsetof(sUnitSettings, lastProgramString) == 48);
static_assert(offsetof(sUnitSettings, network) == 49);
static_assert(offsetof(sUnitSettings, macAddress) == 135);
static_assert(offsetof(sUnitSettings, dictionaryVersion) == 141);
static_assert(offsetof(sUnitSettings, logMask) == 142);
static_assert(offsetof(sUnitSettings, telnetEnable) == 144);
static_assert(offsetof(sUnitSettings, telnetPort) == 145);
static_assert(offsetof(sUnitSettings, room) == 147);
static_assert(offsetof(sUnitSettings, hostDspDate) == 211);
static_assert(offsetof(sUnitSettings, satelliteDspDate) == 235);
static_assert(offsetof(sUnitSettings, telcoDspDate) == 259);
static_assert(offsetof(sUnitSettings, fpgaVersion) == 283);
static_assert(offsetof(sUnitSettings, ctrlMaster) == 298);
static_assert(offsetof(sUnitSettings, lcdContrast) == 299);
static_assert(offsetof(sUnitSettings, amxDuet) == 300);
static_assert(offsetof(sUnitSettings, serEcho) == 301);
static_assert(offsetof(sUnitSettings, countryCode) == 302);
static_assert(offsetof(sUnitSettings, ipFilter) == 303);
static_assert(offsetof(sUnitSettings, sysConfig) == 335);
static_assert(offsetof(sUnitSettings, reserved) == 375);

// The field table: defaults that every model shares, the ranges of the record table, and the
// multi-byte fields converted between host and network order.
extern const record::Layout kSettingsLayout;

// Program strings 1 to 8, each up to 80 characters and a terminator, kept beside the record.
inline constexpr std::size_t kProgramStringCount = 8;
inline constexpr std::size_t kProgramStringLength = 80;
using ProgramString = std::array<char, kProgramStringLength + 1>;
using ProgramStrings = std::array<ProgramString, kProgramStringCount>;
static_assert(sizeof(ProgramStrings) == 648);

// Ends every string within its field (its 81st byte becomes 0), as strings read from a document
// or an older record must be: a later save writes them back as they now read.
void EndProgramStrings(ProgramStrings& strings);

// The record name of a model's default record ("DovranceJyr-00" and so on).
std::string_view DefaultName(std::uint32_t deviceType);

// The default record of a model's device type: the shared defaults of the field table, then the
// model's name and time-out meter.
sUnitSettings DefaultSettings(std::uint32_t deviceType);

// 1 to 15 letters, digits and '-': no digit first, no '-' first or last.
bool IsValidHostName(std::string_view name);
// A mask whose one-bits are contiguous from the top (0.0.0.0 and 255.255.255.255 included);
// network byte order. A mask with a hole could make the unit unreachable.
bool IsValidSubnet(std::uint32_t mask);
// DHCP and DNS 0 or 1; without DHCP a host address, a valid subnet, a gateway that is 0.0.0.0
// or a host address, and with DNS both servers 0.0.0.0 or host addresses.
bool IsValidNetwork(const sNetworkSettings& network);
// Whether a model's device type allows this device id; any id for an unknown device type.
bool IsValidDeviceId(std::uint32_t deviceType, std::uint32_t deviceId);
// Whether a model's device type allows this time-out meter (group code, channel, position);
// anything for an unknown device type.
bool IsValidTimeoutMeter(std::uint32_t deviceType,
                         std::uint32_t group,
                         std::uint32_t channel,
                         std::uint32_t position);
// Every rule of the record for a model's device type.
bool IsValidSettings(const sUnitSettings& settings, std::uint32_t deviceType);

// Converts the record between host and network order (the same operation both ways): record
// size, unit id, front-panel time-out, baud rate, log mask and telnet port.
void SwapSettings(sUnitSettings& settings);
// A copy of the record in network order, as the unit takes it.
std::array<std::uint8_t, kRecordSize> ToNetworkOrder(const sUnitSettings& settings);
// A record received from the unit: the model's default record with at most kRecordSize bytes of
// `data` copied over it, converted to host order.
sUnitSettings FromNetworkOrder(std::span<const std::uint8_t> data, std::uint32_t deviceType);

}  // namespace unit_settings
