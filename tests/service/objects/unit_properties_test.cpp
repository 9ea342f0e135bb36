/*
 * Checks how property puts and gets on a unit object behave: the result code, the error text, the
 * settings kept, the packet sent and the dirty flag. Most cases are table rows holding closures,
 * run against a newly built fixture whose site records packets instead of transmitting them. Small
 * reader helpers turn settings and packet words into text, so one string comparison covers several
 * fields. Further tests cover offline behaviour, strict clock parsing, merging in a real send
 * queue, the full download sequence and puts made while a preset records. Recorded packets and
 * error text persist between calls, so tests clear them just before the step they check.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sync/clock.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/engine/queue_handler.h"
#include "service/objects/unit_obj.h"
#include "tests/service/objects/unit_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using unittest::Dotted;
using unittest::Fixture;
using unittest::Num;
using unittest::Sent;
using unittest::TakeErrorText;
using unittest::Utf8;
using unittest::With;
using S = unit_settings::sUnitSettings;

// Zero-padded to eight uppercase digits, so that each byte of a word keeps its place in the text:
// 0x0E050902 prints as "0E050902" and 1 as "00000001". The buffer has room for the eight digits
// and the terminator.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// The record a PUTGET write carries, back in host order.
S RecordOf(const CQVXBinPacket& packet) {
    // Decodes the raw payload into a settings record, so that a test can compare single fields
    // without knowing their offsets on the wire.
    return unit_settings::FromNetworkOrder(packet.GetRawData(), 1);
}

using Put = std::function<HRESULT(CCOMQVXUnitObj&)>;
using Stored = std::function<std::string(Fixture&)>;
using Payload = std::function<std::string(const CQVXBinPacket&)>;

// Wraps a reader of the settings record as a Stored. The settings are fetched when the closure is
// called, which is after the put, not while the table is being built. The reader is captured by
// value because the closure outlives this call.
Stored SettingsField(std::function<std::string(const S&)> read) {
    return [read](Fixture& f) { return read(f.unit->GetSettings()); };
}

// For rows with no settings field to compare. It yields an empty string whatever the fixture
// holds, so the row's expected text must be empty too.
Stored NothingStored() {
    return [](Fixture&) { return std::string(); };
}

// Prints the first argument word in decimal, which suits puts whose payload is one number, such as
// 9600 for the baud rate.
Payload Word0() {
    return [](const CQVXBinPacket& p) { return Num(p.GetArg(0)); };
}

// Prints the first n argument words in hex with single blanks between them. Packed words become
// readable this way: a system configuration entry 3 with type 3 and channel 5 goes out as
// "00000004 00030005 02000000", where the first word is a bit for the entry (1 << 2) and the
// second holds the type and the channel in its second and fourth bytes.
Payload Words(std::size_t n) {
    return [n](const CQVXBinPacket& p) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) {
            // The blank goes in front of each word but the first, so the text has none at either
            // end and can be compared exactly.
            text += (i ? " " : "") + Hex(p.GetArg(i));
        }
        return text;
    };
}

// Word 0 holding an address (most significant byte first) as a dotted quad.
Payload AddressWord() {
    return [](const CQVXBinPacket& p) { return Dotted(htonl(p.GetArg(0))); };
}

// Reads text that starts at the given argument word, with n as the length passed to GetArgString.
// Both numbers are captured by value, since they are gone once this function has returned.
Payload Text(std::size_t word, std::size_t n) {
    return [=](const CQVXBinPacket& p) { return p.GetArgString(word, n); };
}

// Channel, group and value of a channel-addressed packet.
Payload Address() {
    // The channel comes first here, while the stored timeout meter prints its group first. The
    // same setting therefore reads "2/4/2" in the record and "4/2/2" in the packet.
    return [](const CQVXBinPacket& p) {
        return Num(p.GetChannel()) + "/" + Num(p.GetGroup()) + "/" + Num(p.GetValue());
    };
}

// Prints one configuration entry as test state, type, id and channel. The index counts from 1, as
// in the puts, and is not checked, so callers must pass a valid one.
std::string Entry(const S& s, int index) {
    // Entry 1 is array element 0; an index of 0 would read before the array.
    const unit_settings::sSysConfigEntry& e = s.sysConfig[index - 1];
    return Num(e.testState) + "/" + Num(e.deviceType) + "/" + Num(e.deviceId) + "/" +
           Num(e.channel);
}

// Prints group, channel and position together, so a row that changes one of them also proves that
// the other two kept their values: setting channel 4 turns "2/12/2" into "2/4/2".
std::string TimeoutMeter(const S& s) {
    return Num(s.timeoutMeterGroup) + "/" + Num(s.timeoutMeterChannel) + "/" +
           Num(s.timeoutMeterPosition);
}

// Joins the current string index with the text of the string asked for, because a put moves the
// index as well. After putting "Hello" into string 3 this gives "3:Hello"; after a refused put it
// still gives "1:".
std::string ProgramString(Fixture& f, int index) {
    short current = 0;
    f.unit->get_ProgramStringIndex(&current);
    return Num(current) + ":" + f.unit->GetProgramStrings()[index - 1].data();
}

// One put: the call, its result and error text, the field afterwards (as text), the command it
// sends with its queue priority and payload (command 0: nothing is sent), and whether the unit
// is then dirty.
struct PutRow {
    // Shown in the failure trace, so it should identify the row within the table.
    const char* what;
    Put put;
    HRESULT hr;
    std::u16string text;
    // Evaluated after the put. In refused rows the expected text is the value the fixture started
    // with, which proves that the bad value was not kept.
    Stored stored;
    std::string expected;
    // Zero stands for no packet. The defaults from here on let a row for a refused or ineffective
    // put end after its expected text.
    std::uint16_t command = 0;
    int priority = 0;
    // May stay null only while command is 0: the test calls it for rows that send, and calling an
    // empty std::function throws.
    Payload payload = nullptr;
    std::string sent = {};
    // Independent of whether a packet goes out. SetLastPreset with VARIANT_FALSE sends nothing yet
    // leaves the unit dirty, while a clock put sends a packet and leaves it as it was.
    bool dirty = false;
    Put before = nullptr;  // run first, its packets forgotten
};

const std::u16string kTooMany(unit_text::kTooMany);
// Expected for text that is no acceptable address, also when it was meant as a subnet mask
// ("mask"). A well-formed address that is no valid mask gets "Invalid Subnet." instead.
const std::u16string kBadIp = u"Invalid IP Address.";

// Builds the expected refusal text from the inclusive limits of a property, for example 0 and 15
// for the front panel timeout, where 16 is refused.
std::u16string Range(long long lo, long long hi) {
    return com::RangeErrorText(lo, hi);
}

// Reads the unit name through FieldText, which turns the stored field into text that std::string
// can copy.
Stored Name() {
    return SettingsField([](const S& s) { return std::string(unit_settings::FieldText(s.name)); });
}

// Makes a Stored from one of the address readers below and prints the field as a dotted quad, so
// rows can state addresses the way they were put.
Stored Ip(std::uint32_t (*read)(const unit_settings::sNetworkSettings&)) {
    return SettingsField([read](const S& s) { return Dotted(read(s.network)); });
}

// The address fields of the network settings (packed: read by value).
std::uint32_t IpAddress(const unit_settings::sNetworkSettings& n) {
    return n.ipAddress;
}

std::uint32_t Subnet(const unit_settings::sNetworkSettings& n) {
    return n.subnet;
}

std::uint32_t Gateway(const unit_settings::sNetworkSettings& n) {
    return n.gateway;
}

std::uint32_t Dns1(const unit_settings::sNetworkSettings& n) {
    return n.dnsServer1;
}

std::uint32_t Dns2(const unit_settings::sNetworkSettings& n) {
    return n.dnsServer2;
}

// Builds the table for the connected unit. Rows do not depend on each other, since every row gets
// its own fixture; a row that needs earlier state sets it up in its before step. An unchanged
// value is not reported alike by all puts: an address or subnet put again returns S_FALSE, while
// DHCP and TimeoutMeter return S_OK, and none of them sends a packet or makes the unit dirty.
std::vector<PutRow> PutRows() {
    using unit_settings::FieldText;
    using U = CCOMQVXUnitObj;
    return {
        {"Name",
         [](U& u) { return u.put_Name(u"Lobby-2"); },
         S_OK,
         u"",
         Name(),
         "Lobby-2",
         cmd::kName,
         2,
         Text(0, 16),
         "Lobby-2",
         true},
        {"Name of 16",
         [](U& u) { return u.put_Name(u"ABCDEFGHIJKLMNOP"); },
         kErrRange,
         kTooMany,
         Name(),
         "DovranceJyr-00"},
        {"Name digit first",
         [](U& u) { return u.put_Name(u"9lives"); },
         kErrRange,
         std::u16string(unit_text::kBadName),
         Name(),
         "DovranceJyr-00"},
        {"Name dash last",
         [](U& u) { return u.put_Name(u"Lobby-"); },
         kErrRange,
         std::u16string(unit_text::kBadName),
         Name(),
         "DovranceJyr-00"},
        {"DHCP off",
         [](U& u) { return u.put_DHCP(VARIANT_FALSE); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.network.dhcp); }),
         "0",
         cmd::kEnetDhcp,
         2,
         Word0(),
         "0",
         true},
        {"DHCP 5 is off",
         [](U& u) { return u.put_DHCP(5); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.network.dhcp); }),
         "0",
         cmd::kEnetDhcp,
         2,
         Word0(),
         "0",
         true},
        {"DHCP on again",
         [](U& u) { return u.put_DHCP(VARIANT_TRUE); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.network.dhcp); }),
         "1"},
        {"IPAddr",
         [](U& u) { return u.put_IPAddr(u"10.0.0.5"); },
         S_OK,
         u"",
         Ip(IpAddress),
         "10.0.0.5",
         cmd::kEnetAddr,
         2,
         AddressWord(),
         "10.0.0.5",
         true},
        {"IPAddr unchanged",
         [](U& u) { return u.put_IPAddr(u"0.0.0.0"); },
         S_FALSE,
         u"",
         Ip(IpAddress),
         "0.0.0.0"},
        {"IPAddr last 255",
         [](U& u) { return u.put_IPAddr(u"10.0.0.255"); },
         kErrRange,
         kBadIp,
         Ip(IpAddress),
         "0.0.0.0"},
        {"IPAddr first 0",
         [](U& u) { return u.put_IPAddr(u"0.1.2.3"); },
         kErrRange,
         kBadIp,
         Ip(IpAddress),
         "0.0.0.0"},
        {"IPAddr 16 characters",
         [](U& u) { return u.put_IPAddr(u"100.100.100.1000"); },
         kErrRange,
         kTooMany,
         Ip(IpAddress),
         "0.0.0.0"},
        {"Subnet",
         [](U& u) { return u.put_Subnet(u"255.255.255.0"); },
         S_OK,
         u"",
         Ip(Subnet),
         "255.255.255.0",
         cmd::kEnetSubn,
         2,
         AddressWord(),
         "255.255.255.0",
         true},
        {"Subnet gap",
         [](U& u) { return u.put_Subnet(u"255.0.255.0"); },
         kErrRange,
         u"Invalid Subnet.",
         Ip(Subnet),
         "0.0.0.0"},
        {"Subnet hole inside an octet",
         [](U& u) { return u.put_Subnet(u"255.7.0.0"); },
         kErrRange,
         u"Invalid Subnet.",
         Ip(Subnet),
         "0.0.0.0"},
        {"Subnet hole at the end",
         [](U& u) { return u.put_Subnet(u"255.255.255.253"); },
         kErrRange,
         u"Invalid Subnet.",
         Ip(Subnet),
         "0.0.0.0"},
        {"Subnet all ones",
         [](U& u) { return u.put_Subnet(u"255.255.255.255"); },
         S_OK,
         u"",
         Ip(Subnet),
         "255.255.255.255",
         cmd::kEnetSubn,
         2,
         AddressWord(),
         "255.255.255.255",
         true},
        {"Subnet zero first",
         [](U& u) { return u.put_Subnet(u"0.255.255.0"); },
         kErrRange,
         u"Invalid Subnet.",
         Ip(Subnet),
         "0.0.0.0"},
        {"Subnet no address",
         [](U& u) { return u.put_Subnet(u"mask"); },
         kErrRange,
         kBadIp,
         Ip(Subnet),
         "0.0.0.0"},
        {"Subnet unchanged",
         [](U& u) { return u.put_Subnet(u"0.0.0.0"); },
         S_FALSE,
         u"",
         Ip(Subnet),
         "0.0.0.0"},
        {"Gateway",
         [](U& u) { return u.put_Gateway(u"10.0.0.1"); },
         S_OK,
         u"",
         Ip(Gateway),
         "10.0.0.1",
         cmd::kEnetGate,
         2,
         AddressWord(),
         "10.0.0.1",
         true},
        {"DNS on",
         [](U& u) { return u.put_DNS(VARIANT_TRUE); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.network.dns); }),
         "1",
         cmd::kEnetDns,
         2,
         Word0(),
         "1",
         true},
        {"DNSAddr1",
         [](U& u) { return u.put_DNSAddr1(u"8.8.8.8"); },
         S_OK,
         u"",
         Ip(Dns1),
         "8.8.8.8",
         cmd::kEnetDnsA,
         2,
         AddressWord(),
         "8.8.8.8",
         true},
        {"DNSAddr2",
         [](U& u) { return u.put_DNSAddr2(u"8.8.4.4"); },
         S_OK,
         u"",
         Ip(Dns2),
         "8.8.4.4",
         cmd::kEnetDnsA2,
         2,
         AddressWord(),
         "8.8.4.4",
         true},
        {"DomainName",
         [](U& u) { return u.put_DomainName(u"example.org"); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return std::string(FieldText(s.network.domainName)); }),
         "example.org",
         cmd::kEnetDomain,
         2,
         Text(0, 64),
         "example.org",
         true},
        {"DomainName of 64",
         [](U& u) { return u.put_DomainName(std::u16string(64, u'd')); },
         kErrRange,
         kTooMany,
         SettingsField([](const S& s) { return std::string(FieldText(s.network.domainName)); }),
         ""},
        {"BaudRate",
         [](U& u) { return u.put_BaudRate(9600); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.baudRate); }),
         "9600",
         cmd::kBaud,
         2,
         Word0(),
         "9600",
         true},
        {"BaudRate unlisted",
         [](U& u) { return u.put_BaudRate(12345); },
         kErrRange,
         std::u16string(unit_text::kBaudRate),
         SettingsField([](const S& s) { return Num(s.baudRate); }),
         "57600"},
        {"FlowControl",
         [](U& u) { return u.put_FlowControl(0); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.flowControl); }),
         "0",
         cmd::kFlow,
         2,
         Word0(),
         "0",
         true},
        {"FlowControl 256",
         [](U& u) { return u.put_FlowControl(256); },
         kErrRange,
         Range(0, 1),
         SettingsField([](const S& s) { return Num(s.flowControl); }),
         "1"},
        {"Room",
         [](U& u) { return u.put_Room(u"Board room"); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return std::string(FieldText(s.room)); }),
         "Board room",
         cmd::kLocRoom,
         2,
         Text(0, 64),
         "Board room",
         true},
        {"Room of 64",
         [](U& u) { return u.put_Room(std::u16string(64, u'r')); },
         kErrRange,
         kTooMany,
         SettingsField([](const S& s) { return std::string(FieldText(s.room)); }),
         ""},
        {"AudioMaster",
         [](U& u) { return u.put_AudioMaster(1); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.audioMaster); }),
         "1",
         cmd::kAudioMaster,
         2,
         Word0(),
         "1",
         true},
        {"AudioMaster 257",
         [](U& u) { return u.put_AudioMaster(257); },
         kErrRange,
         Range(1, 2),
         SettingsField([](const S& s) { return Num(s.audioMaster); }),
         "2"},
        {"TimeoutMeterChannel",
         [](U& u) { return u.put_TimeoutMeterChannel(4); },
         S_OK,
         u"",
         SettingsField(TimeoutMeter),
         "2/4/2",
         cmd::kDfltm,
         2,
         Address(),
         "4/2/2",
         true},
        {"TimeoutMeterChannel 256",
         [](U& u) { return u.put_TimeoutMeterChannel(256); },
         kErrRange,
         Range(0, 255),
         SettingsField(TimeoutMeter),
         "2/12/2"},
        {"TimeoutMeterGroup",
         [](U& u) { return u.put_TimeoutMeterGroup(grp_L); },
         S_OK,
         u"",
         SettingsField(TimeoutMeter),
         "7/12/2",
         cmd::kDfltm,
         2,
         Address(),
         "12/7/2",
         true},
        {"TimeoutMeterPosition",
         [](U& u) { return u.put_TimeoutMeterPosition(1); },
         S_OK,
         u"",
         SettingsField(TimeoutMeter),
         "2/12/1",
         cmd::kDfltm,
         2,
         Address(),
         "12/2/1",
         true},
        {"TimeoutMeterPosition 5",
         [](U& u) { return u.put_TimeoutMeterPosition(5); },
         kErrRange,
         std::u16string(unit_text::kPosition),
         SettingsField(TimeoutMeter),
         "2/12/2"},
        {"TimeoutMeter",
         [](U& u) { return u.TimeoutMeter(grp_M, 4, 1); },
         S_OK,
         u"",
         SettingsField(TimeoutMeter),
         "3/4/1",
         cmd::kDfltm,
         2,
         Address(),
         "4/3/1",
         true},
        {"TimeoutMeter position 5",
         [](U& u) { return u.TimeoutMeter(grp_M, 4, 5); },
         kErrRange,
         std::u16string(unit_text::kPosition),
         SettingsField(TimeoutMeter),
         "2/12/2"},
        {"TimeoutMeter unchanged",
         [](U& u) { return u.TimeoutMeter(grp_O, 12, 2); },
         S_OK,
         u"",
         SettingsField(TimeoutMeter),
         "2/12/2"},
        {"FrontPanelTimeOut",
         [](U& u) { return u.put_FrontPanelTimeOut(7); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.frontPanelTimeout); }),
         "7",
         cmd::kTout,
         2,
         Word0(),
         "7",
         true},
        {"FrontPanelTimeOut 16",
         [](U& u) { return u.put_FrontPanelTimeOut(16); },
         kErrRange,
         Range(0, 15),
         SettingsField([](const S& s) { return Num(s.frontPanelTimeout); }),
         "3"},
        {"LockFrontPanel",
         [](U& u) { return u.put_LockFrontPanel(2); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.lockFrontPanel); }),
         "2",
         cmd::kFpLock,
         2,
         Word0(),
         "2",
         true},
        {"LockFrontPanel 3",
         [](U& u) { return u.put_LockFrontPanel(3); },
         kErrRange,
         Range(0, 2),
         SettingsField([](const S& s) { return Num(s.lockFrontPanel); }),
         "0"},
        {"SignalGeneratorTimeout",
         [](U& u) { return u.put_SignalGeneratorTimeout(30); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.signalGeneratorTimeout); }),
         "30",
         cmd::kSigTout,
         2,
         Word0(),
         "30",
         true},
        {"SignalGeneratorTimeout 31",
         [](U& u) { return u.put_SignalGeneratorTimeout(31); },
         kErrRange,
         Range(0, 30),
         SettingsField([](const S& s) { return Num(s.signalGeneratorTimeout); }),
         "0"},
        {"SetLastPreset sent",
         [](U& u) { return u.SetLastPreset(5, VARIANT_TRUE); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.lastPreset); }),
         "5",
         cmd::kPreset,
         2,
         Address(),
         "5/13/2",
         true},
        {"SetLastPreset kept",
         [](U& u) { return u.SetLastPreset(5, VARIANT_FALSE); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.lastPreset); }),
         "5",
         0,
         0,
         nullptr,
         "",
         true},
        {"SetLastPreset 33",
         [](U& u) { return u.SetLastPreset(33, VARIANT_TRUE); },
         kErrRange,
         Range(0, 32),
         SettingsField([](const S& s) { return Num(s.lastPreset); }),
         "0"},
        {"LastMacro",
         [](U& u) { return u.put_LastMacro(7); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.lastMacro); }),
         "7",
         cmd::kMacro,
         2,
         Word0(),
         "7",
         true},
        {"LastMacro 0",
         [](U& u) { return u.put_LastMacro(0); },
         kErrRange,
         Range(1, 255),
         SettingsField([](const S& s) { return Num(s.lastMacro); }),
         "0"},
        {"ProgramString",
         [](U& u) { return u.put_ProgramString(3, u"Hello"); },
         S_OK,
         u"",
         [](Fixture& f) { return ProgramString(f, 3); },
         "3:Hello",
         cmd::kPrgString,
         2,
         [](const CQVXBinPacket& p) { return Num(p.GetArg(0)) + ":" + p.GetArgString(1, 80); },
         "2:Hello",
         true},
        {"ProgramString 9",
         [](U& u) { return u.put_ProgramString(9, u"Hello"); },
         kErrRange,
         Range(1, 8),
         [](Fixture& f) { return ProgramString(f, 1); },
         "1:"},
        {"ProgramString of 81",
         [](U& u) { return u.put_ProgramString(3, std::u16string(81, 'x')); },
         kErrRange,
         kTooMany,
         [](Fixture& f) { return ProgramString(f, 3); },
         "1:"},
        {"ProgramStringIndex",
         [](U& u) { return u.put_ProgramStringIndex(4); },
         S_OK,
         u"",
         [](Fixture& f) { return ProgramString(f, 4); },
         "4:",
         0,
         0,
         nullptr,
         "",
         true},
        {"LogMask",
         [](U& u) { return u.put_LogMask(0xFF); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.logMask); }),
         "255",
         cmd::kLogMask,
         2,
         Word0(),
         "255",
         true},
        // NothingStored is stored: the unit's report of its clock brings the new time.
        {"Clock",
         [](U& u) { return u.put_Clock(u"7/3/2009 14:05:09 2"); },
         S_OK,
         u"",
         NothingStored(),
         "",
         cmd::kClock,
         2,
         Words(2),
         "070307D9 0E050902"},
        {"Clock of 32",
         [](U& u) { return u.put_Clock(std::u16string(32, u'1')); },
         kErrRange,
         std::u16string(unit_text::kClockLength),
         NothingStored(),
         ""},
        {"CtrlMaster",
         [](U& u) { return u.put_CtrlMaster(1); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.ctrlMaster); }),
         "1",
         cmd::kCtrlMaster,
         2,
         Word0(),
         "1",
         true},
        {"CtrlMaster 0",
         [](U& u) { return u.put_CtrlMaster(0); },
         kErrRange,
         Range(1, 2),
         SettingsField([](const S& s) { return Num(s.ctrlMaster); }),
         "2"},
        // 2 asks the unit to toggle; its report brings the new state.
        {"AMXDuet toggle",
         [](U& u) { return u.put_AMXDuet(2); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.amxDuet); }),
         "2",
         cmd::kAmxDuet,
         2,
         Word0(),
         "2",
         true},
        {"AMXDuet 3",
         [](U& u) { return u.put_AMXDuet(3); },
         kErrRange,
         std::u16string(unit_text::kOffToggle),
         SettingsField([](const S& s) { return Num(s.amxDuet); }),
         "0"},
        {"SerEcho",
         [](U& u) { return u.put_SerEcho(0); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.serEcho); }),
         "0",
         cmd::kSerEcho,
         2,
         Word0(),
         "0",
         true},
        {"SerEcho -1",
         [](U& u) { return u.put_SerEcho(-1); },
         kErrRange,
         std::u16string(unit_text::kOffToggle),
         SettingsField([](const S& s) { return Num(s.serEcho); }),
         "1"},
        {"CountryCode",
         [](U& u) { return u.put_CountryCode(16); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Num(s.countryCode); }),
         "16",
         cmd::kCountry,
         2,
         Word0(),
         "16",
         true},
        {"CountryCode 17",
         [](U& u) { return u.put_CountryCode(17); },
         kErrRange,
         Range(1, 16),
         SettingsField([](const S& s) { return Num(s.countryCode); }),
         "1"},
        // Connected: the entry goes as stored; the other arguments are not used.
        {"SysConfig",
         [](U& u) { return u.SysConfig(4, 1, 3, 2, 5); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Entry(s, 4); }),
         "0/0/0/0",
         cmd::kSysConfig,
         2,
         Words(3),
         "00000008 00000000 02000000"},
        {"SysConfig 11",
         [](U& u) { return u.SysConfig(11, 1, 3, 2, 5); },
         kErrRange,
         Range(1, 10),
         NothingStored(),
         ""},
        {"SysConfigTestState first",
         [](U& u) { return u.put_SysConfigTestState(1, 1); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Entry(s, 1); }),
         "1/0/0/0",
         cmd::kSysConfig,
         2,
         Words(3),
         "00000001 01000000 02000000",
         true},
        {"SysConfigDevID incomplete",
         [](U& u) { return u.put_SysConfigDevID(3, 7); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Entry(s, 3); }),
         "0/3/7/0",
         0,
         0,
         nullptr,
         "",
         true,
         [](U& u) { return u.put_SysConfigDevType(3, 3); }},
        {"SysConfigChannel completes",
         [](U& u) { return u.put_SysConfigChannel(3, 5); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Entry(s, 3); }),
         "0/3/0/5",
         cmd::kSysConfig,
         2,
         Words(3),
         "00000004 00030005 02000000",
         true,
         [](U& u) { return u.put_SysConfigDevType(3, 3); }},
        {"SysConfigDevType 0 clears the channel",
         [](U& u) { return u.put_SysConfigDevType(3, 0); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Entry(s, 3); }),
         "0/0/0/0",
         cmd::kSysConfig,
         2,
         Words(3),
         "00000004 00000000 02000000",
         true,
         [](U& u) {
             // The type goes first and the channel second, so that the put under test finds an
             // entry with both set. Putting type 0 must then bring the channel back from 5 to 0 as
             // well, which gives "0/0/0/0".
             u.put_SysConfigDevType(3, 3);
             // The returned result is the one the test checks. Packets caused by this preparation
             // are dropped before the put under test runs.
             return u.put_SysConfigChannel(3, 5);
         }},
        {"SysConfigChannel 11",
         [](U& u) { return u.put_SysConfigChannel(11, 1); },
         kErrRange,
         Range(1, 10),
         NothingStored(),
         ""},
        // The filters travel in the record.
        {"IPFilter",
         [](U& u) { return u.put_IPFilter(1, u"10.0.0.0"); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return Dotted(s.ipFilter[0]); }),
         "10.0.0.0",
         cmd::kPutGet,
         2,
         [](const CQVXBinPacket& p) {
             // A filter has no command of its own, so the payload is decoded as a complete
             // settings record. Filter 1 is array element 0, and channel and group are printed in
             // front because they address the record.
             return Num(p.GetChannel()) + "/" + Num(p.GetGroup()) + " " +
                    Dotted(RecordOf(p).ipFilter[0]);
         },
         "0/9 10.0.0.0",
         true},
        {"IPFilter 9",
         [](U& u) { return u.put_IPFilter(9, u"10.0.0.0"); },
         kErrRange,
         Range(1, 8),
         NothingStored(),
         ""},
        {"IPFilter last 255",
         [](U& u) { return u.put_IPFilter(1, u"10.0.0.255"); },
         kErrRange,
         kBadIp,
         SettingsField([](const S& s) { return Dotted(s.ipFilter[0]); }),
         "0.0.0.0"},
        {"SafetyMute on",
         [](U& u) { return u.put_SafetyMute(VARIANT_TRUE); },
         S_OK,
         u"",
         [](Fixture& f) {
             // Read through the getter, which reports VARIANT_TRUE as -1. The row therefore
             // expects "-1" here although the packet carries 1 for the same state.
             VARIANT_BOOL mute = 0;
             f.unit->get_SafetyMute(&mute);
             return Num(mute);
         },
         "-1",
         cmd::kSftyMute,
         2,
         Word0(),
         "1"},
        // Releasing the mute goes ahead of ordinary traffic.
        {"SafetyMute off",
         [](U& u) { return u.put_SafetyMute(VARIANT_FALSE); },
         S_OK,
         u"",
         [](Fixture& f) {
             // The before step has switched the mute on, so this row sees a real change. Its
             // packet has priority 1, where switching on uses 2.
             VARIANT_BOOL mute = 0;
             f.unit->get_SafetyMute(&mute);
             return Num(mute);
         },
         "0",
         cmd::kSftyMute,
         1,
         Word0(),
         "0",
         false,
         [](U& u) { return u.put_SafetyMute(VARIANT_TRUE); }},
        {"FrontPanelPasscode",
         [](U& u) { return u.put_FrontPanelPasscode(u"1234"); },
         S_OK,
         u"",
         SettingsField([](const S& s) { return std::string(FieldText(s.frontPanelPasscode)); }),
         "1234",
         cmd::kFpPin,
         2,
         Text(0, 4),
         "1234",
         true},
        {"FrontPanelPasscode of 3",
         [](U& u) { return u.put_FrontPanelPasscode(u"123"); },
         kErrRange,
         std::u16string(unit_text::kPasscode),
         SettingsField([](const S& s) { return std::string(FieldText(s.frontPanelPasscode)); }),
         "6382"},
        {"FrontPanelPasscode letters",
         [](U& u) { return u.put_FrontPanelPasscode(u"12a4"); },
         kErrRange,
         std::u16string(unit_text::kPasscodeDigits),
         SettingsField([](const S& s) { return std::string(FieldText(s.frontPanelPasscode)); }),
         "6382"},
        // While connected the device id stays; the site swaps ids only offline.
        {"DeviceID connected",
         [](U& u) { return u.put_DeviceID(3); },
         S_FALSE,
         u"",
         [](Fixture& f) { return Num(f.unit->GetAddressDeviceId()); },
         "2"},
        // Plain fields of the client's own.
        {"ChildGroup",
         [](U& u) { return u.put_ChildGroup(7); },
         S_OK,
         u"",
         [](Fixture& f) {
             // The Child rows leave the command at 0 and dirty at false: the values can be read
             // back, but putting them neither sends a packet nor makes the unit dirty.
             LONG value = 0;
             f.unit->get_ChildGroup(&value);
             return Num(value);
         },
         "7"},
        {"ChildChannel",
         [](U& u) { return u.put_ChildChannel(9); },
         S_OK,
         u"",
         [](Fixture& f) {
             // The channel getter takes a short, while those for the group and the property id
             // take a LONG; the variable must match, as its address is passed.
             short value = 0;
             f.unit->get_ChildChannel(&value);
             return Num(value);
         },
         "9"},
        {"ChildPropID",
         [](U& u) { return u.put_ChildPropID(63); },
         S_OK,
         u"",
         [](Fixture& f) {
             LONG value = 0;
             f.unit->get_ChildPropID(&value);
             return Num(value);
         },
         "63"},
        {"ChildLookup",
         [](U& u) { return u.put_ChildLookup(grp_S, 2, u"Evening"); },
         S_OK,
         u"",
         [](Fixture& f) {
             // The text is looked up by the same group and channel it was put under.
             BSTR name;
             f.unit->get_ChildLookup(grp_S, 2, &name);
             return Utf8(name);
         },
         "Evening"},
    };
}

// Runs each row through the same sequence: prepare, forget the traces of the preparation, put,
// then compare result, error text, stored value, packet and dirty flag. A new property is covered
// by adding a row, with no change here.
TEST(UnitProperties, PutTable_StoresChecksAndSendsEachMember) {
    for (const PutRow& row : PutRows()) {
        SCOPED_TRACE(row.what);
        // Built anew for each row, so the expected defaults hold (baud rate 57600, timeout meter
        // "2/12/2") and no row inherits values from the one before.
        Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
        // The table describes a connected unit. Offline, some puts act differently: a macro runs
        // locally and a device id is swapped by the site.
        f.SetComm(true);
        if (row.before) {
            // A failed preparation ends the whole test, as its row would then be judged from the
            // wrong starting state. SUCCEEDED also accepts S_FALSE.
            ASSERT_TRUE(SUCCEEDED(row.before(*f.unit)));
        }
        // Must come after the before step and ahead of the put, so that the packet count, the
        // dirty flag and the error text below belong to the put alone.
        f.site->sent.clear();
        f.ClearDirty();
        com::ClearErrorInfo();

        EXPECT_EQ(row.put(*f.unit), row.hr);
        // Compared for successful rows too, where the text must be empty: a put that succeeds may
        // leave no error behind.
        EXPECT_EQ(TakeErrorText(), row.text);
        EXPECT_EQ(row.stored(f), row.expected);
        if (row.command == 0) {
            EXPECT_TRUE(f.site->sent.empty());
        } else {
            // Exactly one packet is allowed. The check is fatal because the next statement takes
            // the first element.
            ASSERT_EQ(f.site->sent.size(), 1u);
            const Sent& sent = f.site->sent[0];
            EXPECT_EQ(sent.packet->GetCommand(), row.command);
            EXPECT_EQ(sent.priority, row.priority);
            // A put must write a value to the unit, not ask for one.
            EXPECT_FALSE(sent.packet->IsQuery());
            EXPECT_EQ(sent.packet->GetDeviceType(), 1);
            // The same id as the fixture was built with.
            EXPECT_EQ(sent.packet->GetDeviceId(), 2);
            EXPECT_EQ(row.payload(*sent.packet), row.sent);
        }
        // Checked last, whether or not a packet was expected.
        EXPECT_EQ(f.Dirty(), row.dirty);
    }
}

// With no connection the put has the macro object execute itself once instead of sending a
// command. The number is still remembered as the last macro.
TEST(UnitProperties, LastMacroOffline_RunsTheMacroHere) {
    Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
    EXPECT_EQ(f.unit->put_LastMacro(9), S_OK);
    EXPECT_EQ(f.Child(UnitChildKind::Macro, 9)->executed, 1);
    EXPECT_TRUE(f.site->sent.empty());
    short last = 0;
    f.unit->get_LastMacro(&last);
    EXPECT_EQ(last, 9);
}

// The put checks the range 0 to 15 first and then leaves the change to the site, which records the
// exchange of id 2 for id 5. No packet is involved.
TEST(UnitProperties, DeviceIDOffline_CheckedThenSwappedByTheSite) {
    Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
    com::ClearErrorInfo();
    EXPECT_EQ(f.unit->put_DeviceID(16), kErrRange);
    EXPECT_EQ(TakeErrorText(), Range(0, 15));
    EXPECT_EQ(f.unit->put_DeviceID(5), S_OK);
    // Comparing the whole list also shows that the refused 16 caused no swap.
    EXPECT_EQ(f.site->swaps, std::vector<std::string>{"51:2<>5"});
    EXPECT_TRUE(f.site->sent.empty());
}

// The counterpart of the connected SysConfig row. The same arguments (entry 4, state 1, type 3, id
// 2, channel 5) are stored here, whereas the connected unit leaves its entry at "0/0/0/0" and
// sends that.
TEST(UnitProperties, SysConfigOffline_StoresTheEntryAndSendsNothing) {
    Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
    EXPECT_EQ(f.unit->SysConfig(4, 1, 3, 2, 5), S_OK);
    EXPECT_EQ(Entry(f.unit->GetSettings(), 4), "1/3/2/5");
    EXPECT_TRUE(f.site->sent.empty());
}

// Uses another model than the put table, because defaults depend on the model: the name starts as
// "DovranceMerq-00" instead of "DovranceJyr-00", and the timeout meter as "2/8/2" instead of
// "2/12/2".
TEST(UnitProperties, Gets_ShowTheRecordOfTheModel) {
    Fixture f(ID_QVXTykUnit, 2, With::PresetsOnly);
    // Takes a pointer to member, so one helper serves the getters that return text. It checks the
    // result with EXPECT because the fatal ASSERT macros need a function returning void.
    auto text = [&f](HRESULT (CCOMQVXUnitObj::*get)(BSTR*)) {
        BSTR value;
        // The inner parentheses are required, since a call binds tighter than the
        // pointer-to-member operator.
        EXPECT_EQ(((*f.unit).*get)(&value), S_OK);
        return Utf8(value);
    };
    EXPECT_EQ(text(&CCOMQVXUnitObj::get_Name), "DovranceMerq-00");
    EXPECT_EQ(text(&CCOMQVXUnitObj::get_UnitID), "FFFFFFFF");
    EXPECT_EQ(text(&CCOMQVXUnitObj::get_MacAddress), "FF-FF-FF-FF-FF-FF");
    EXPECT_EQ(text(&CCOMQVXUnitObj::get_FrontPanelPasscode), "6382");
    // SettingsField returns a closure, which is called at once with the fixture.
    EXPECT_EQ(SettingsField(TimeoutMeter)(f), "2/8/2");
    LONG baud = 0;
    f.unit->get_BaudRate(&baud);
    EXPECT_EQ(baud, 57600);
    VARIANT_BOOL dhcp = 0;
    f.unit->get_DHCP(&dhcp);
    // The getter reports the COM true value, -1, although the settings record keeps the flag as 1.
    EXPECT_EQ(dhcp, VARIANT_TRUE);

    // Versions are the unit's only while it is connected.
    short dictionary = 0;
    // Read once before and once after connecting, on the same object. Offline the number is -1 and
    // the version text is empty; connected they are 8 and "1.1.5".
    f.unit->get_DictionaryVer(&dictionary);
    EXPECT_EQ(dictionary, -1);
    EXPECT_EQ(text(&CCOMQVXUnitObj::get_Version), "");
    f.SetComm(true);
    f.unit->get_DictionaryVer(&dictionary);
    EXPECT_EQ(dictionary, 8);
    EXPECT_EQ(text(&CCOMQVXUnitObj::get_Version), "1.1.5");
}

// The console sends day first; the unit's clock reads month first. A text read back and put
// again is refused rather than sent with day and month swapped.
class UnitClock : public ::testing::Test {
  protected:
    // m_tz is initialised before this body runs, so tzset() picks up UTC and the clock texts do
    // not depend on the time zone of the machine.
    UnitClock() : m_tz("TZ", "UTC") { tzset(); }

    ~UnitClock() override { tzset(); }

    // Reads the unit's clock as the getter shows it, month first and without the final number that
    // a put requires.
    std::string Get() {
        BSTR text;
        m_f.unit->get_Clock(&text);
        return Utf8(text);
    }

    test::ScopedEnv m_tz;
    // Not connected here, yet the tests below expect an accepted clock put to send its packet,
    // unlike the offline puts above. A test shares this one fixture across its rows, so recorded
    // packets must be cleared between them.
    Fixture m_f{ID_QVXQarUnit, 2, With::PresetsOnly};
};

// A text is either taken exactly or refused without a packet. Leading zeros are fine, but a sign,
// a blank too many, another separator or anything after the last number is refused, and so are
// dates that do not exist.
TEST_F(UnitClock, PutTexts_ReadDayFirstStrictlyWithinTheText) {
    struct Row {
        const char16_t* text;
        const char* words;  // null: refused
    };

    // The first word holds day, month and a two-byte year: 7/3/2009 becomes 07 03 07D9. The second
    // holds hour, minute, second and the last number: 14:05:09 2 becomes 0E 05 09 02. The last
    // number runs from 0 to 7. A year of 99 is sent as 0063, not widened to 1999. The 29th of
    // February passes in 2008 and fails in 2009, and 7/13 fails because the second number is the
    // month.
    const Row rows[] = {
        {u"7/3/2009 14:05:09 2", "070307D9 0E050902"},
        {u"07/03/2009 04:05:09 0", "070307D9 04050900"},
        {u"29/2/2008 23:59:59 7", "1D0207D8 173B3B07"},
        {u"31/12/99 0:0:0 1", "1F0C0063 00000001"},
        {u"29/2/2009 10:00:00 1", nullptr},
        {u"31/4/2009 10:00:00 1", nullptr},
        {u"7/13/2009 10:00:00 1", nullptr},
        {u"0/3/2009 10:00:00 1", nullptr},
        {u"7/3/2009 24:00:00 1", nullptr},
        {u"7/3/2009 14:60:00 1", nullptr},
        {u"7/3/2009 14:05:60 1", nullptr},
        {u"7/3/2009 14:05:09 8", nullptr},
        {u"7/3/2009 14:05:09", nullptr},
        {u"7/3/2009 14:05:09 ", nullptr},
        {u"7/3/2009 14:05:09 2x", nullptr},
        {u"7/3/2009  14:05:09 2", nullptr},
        {u"+7/3/2009 14:05:09 2", nullptr},
        {u" 7/3/2009 14:05:09 2", nullptr},
        {u"7/3/20091 14:05:09 2", nullptr},
        {u"7/3/2009 14:05:092", nullptr},
        {u"7-3-2009 14:05:09 2", nullptr},
        {u"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.text));
        // Needed in every round, because the fixture is shared and the checks below count packets
        // from this put alone.
        m_f.site->sent.clear();
        com::ClearErrorInfo();
        const HRESULT hr = m_f.unit->put_Clock(row.text);
        if (row.words == nullptr) {
            EXPECT_EQ(hr, kErrRange);
            EXPECT_EQ(TakeErrorText(), unit_text::kClockFormat);
            EXPECT_TRUE(m_f.site->sent.empty());
            // A refused text has no packet, so the payload checks do not apply.
            continue;
        }
        EXPECT_EQ(hr, S_OK);
        // Fatal, since the next statement reads the first packet.
        ASSERT_EQ(m_f.site->sent.size(), 1u);
        EXPECT_EQ(Words(2)(*m_f.site->sent[0].packet), row.words);
    }
}

// Sends a date, feeds the same words back as the unit's report and reads the clock. The text now
// has the month first, "03/07/2009 14:05:09". If it were accepted as input, the 7th of March would
// turn into the 3rd of July; it is refused because it lacks the final number.
TEST_F(UnitClock, RoundTrip_ThePutDateComesBackMonthFirstAndIsNotSwappedOnTheWayBack) {
    // Holds the time still, so that the text read after the report can be compared to the second.
    m_f.unit->SetTimeSource([] { return std::time_t{1'500'000'000}; });
    ASSERT_EQ(m_f.unit->put_Clock(u"7/3/2009 14:05:09 2"), S_OK);
    ASSERT_EQ(m_f.site->sent.size(), 1u);

    // The unit sets its clock and reports it with the same words.
    const CQVXBinPacket& sent = *m_f.site->sent[0].packet;
    auto report = m_f.Report(cmd::kClock, sent.GetArg(0));
    // Report fills in the first word only. Without the time word the clock could not come back as
    // 14:05:09.
    report->SetArg(1, sent.GetArg(1));
    ASSERT_TRUE(m_f.Receive(*report));
    EXPECT_EQ(Get(), "03/07/2009 14:05:09");

    // Done only after the report has taken its words from the sent packet, because the reference
    // to that packet must not be used once the list is cleared.
    m_f.site->sent.clear();
    const std::string readBack = Get();
    // Widens the text character by character, which is enough because it holds only digits,
    // slashes, colons and a blank.
    EXPECT_EQ(m_f.unit->put_Clock(BSTR(readBack.begin(), readBack.end())), kErrRange);
    EXPECT_TRUE(m_f.site->sent.empty());
}

// A fixture whose site hands packets to a real send queue, held until the test starts it.
class QueuedUnit : public ::testing::Test {
  protected:
    // The receiving end of the queue: it keeps the packets it is handed, so a test can wait for
    // them and inspect them. The other callbacks do nothing.
    class Engine : public IQueueEngine {
      public:
        void Connect() override {}

        void Disconnect() override {}

        // Takes ownership of the packet. It runs while the test thread may be waiting, so the list
        // is changed only under the lock.
        void SyncSendQVX(std::unique_ptr<CQVXBinPacket> packet) override {
            std::lock_guard lock(m_mutex);
            m_sent.push_back(std::move(packet));
            // Wakes the waiting test for every packet; the waiter checks the count again itself.
            m_cv.notify_all();
        }

        void ReportQueueWarning(std::string_view, std::string_view) override {}

        // Waits (bounded) until `count` packets went out; their copies.
        std::vector<std::unique_ptr<CQVXBinPacket>> WaitFor(std::size_t count) {
            // A unique_lock rather than a lock_guard, because the wait has to release the mutex
            // for SyncSendQVX to add packets.
            std::unique_lock lock(m_mutex);
            // The outcome of the wait is not looked at. After a timeout the caller simply gets
            // fewer packets, and its own size check reports that.
            platform::sync::WaitUntil(platform::sync::RealClock(), lock, m_cv, 5000, [&] {
                return m_sent.size() >= count;
            });
            // Still under the lock. Moving is necessary since unique_ptr cannot be copied, and it
            // leaves the list empty, so a later call counts from zero.
            return std::move(m_sent);
        }

      private:
        // Guards m_sent, which is filled through the queue and emptied by the test.
        std::mutex m_mutex;
        std::condition_variable m_cv;
        std::vector<std::unique_ptr<CQVXBinPacket>> m_sent;
    };

    QueuedUnit() {
        m_f.SetComm(true);
        // Replaces the site's plain recording with the real queue and passes the priority on. A
        // nonzero result from the queue is reported as accepted.
        m_f.site->forward = [this](std::unique_ptr<CQVXBinPacket>& packet, int priority) {
            return m_queue.PutPacketUnique(QueueAction::Send, packet, priority) != 0;
        };
    }

    // Stops the worker while the engine, the queue and the fixture all still exist; members are
    // destroyed only after this body.
    ~QueuedUnit() override { m_queue.StopWorker(); }

    // Four filters put in a row, then what reached the unit.
    void PutFourFilters() {
        const char16_t* filters[] = {u"10.0.0.0", u"10.1.0.0", u"192.168.0.0", u"172.16.0.1"};
        for (short i = 0; i < 4; ++i) {
            // Filter numbers count from 1. The cast is needed because i + 1 is an int.
            EXPECT_EQ(m_f.unit->put_IPFilter(static_cast<short>(i + 1), filters[i]), S_OK);
        }
        // The newer record merges into the waiting one: one packet with the newest data.
        EXPECT_EQ(m_queue.GetTotalCount(), 1u);
        // Started only after the puts. Had it run earlier, it could have taken a record out before
        // the next put arrived, and the count of one above would depend on timing.
        m_queue.StartWorker();
        const std::vector<std::unique_ptr<CQVXBinPacket>> sent = m_engine.WaitFor(1);
        // Fatal because the first packet is read next. It leaves only this function, not the
        // calling test.
        ASSERT_EQ(sent.size(), 1u);
        // Every put sends the complete record, so the newest one also holds the filters put before
        // it. That is why a single packet can prove that all four arrived.
        const S record = RecordOf(*sent[0]);
        EXPECT_EQ(Dotted(record.ipFilter[0]), "10.0.0.0");
        EXPECT_EQ(Dotted(record.ipFilter[1]), "10.1.0.0");
        EXPECT_EQ(Dotted(record.ipFilter[2]), "192.168.0.0");
        EXPECT_EQ(Dotted(record.ipFilter[3]), "172.16.0.1");
    }

    // Declared first and thus destroyed last, because the queue is constructed with a reference to
    // it. The fixture comes after the queue, as its site forwards packets into it.
    Engine m_engine;
    CQueueHandler m_queue{m_engine};
    Fixture m_f{ID_QVXQarUnit, 2, With::PresetsOnly};
};

TEST_F(QueuedUnit, FourIPFilterPuts_AllReachTheUnitInTheNewestRecord) {
    PutFourFilters();
}

// A recording preset does not take the record, which goes to the unit: merging it is no refusal.
TEST_F(QueuedUnit, FourIPFilterPutsWhilePresetRecords_AllReachTheUnit) {
    {
        // The preset mode is set while the unit's guard is held, and the braces end the guard
        // before the puts begin.
        CQVXBaseObj::Guard guard(*m_f.unit);
        m_f.unit->SetPresetMode(true, 3);
    }
    // Makes the preset decline what it is offered. Other puts are refused in that state, but the
    // filter puts are still expected to return S_OK.
    m_f.Child(UnitChildKind::Preset, 3)->m_captures = false;
    PutFourFilters();
}

// Checks the exact command sequence of a download, then each packet's priority and content by its
// command.
TEST(UnitProperties, FullDownload_SendsStringsRecordAndQueriesInOrder) {
    struct Case {
        bool critical;
        std::uint32_t unitId;
        std::vector<std::uint16_t> commands;
    };

    using namespace cmd;
    // Parentheses matter here: they give eight copies of the command, while braces would make a
    // list of the two values.
    const std::vector<std::uint16_t> strings(8, kPrgString);
    // Flattens the parts into one list, so that the expected sequence can be written in the order
    // of sending.
    auto join = [](std::vector<std::vector<std::uint16_t>> parts) {
        std::vector<std::uint16_t> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    // The critical download to a unit with id 0 has 13 packets: the mask, eight strings, the
    // record written, the record queried, macro and preset. The other one, with id 0x1234, has 11,
    // as it has neither the mask nor the second kPutGet.
    const Case cases[] = {
        {true, 0, join({{kMmask}, strings, {kPutGet, kPutGet, kMacro, kPreset}})},
        {false, 0x1234, join({strings, {kPutGet, kMacro, kPreset}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.critical);
        Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
        f.SetComm(true);
        // Gives one string a text, so the check below can tell the strings apart and notice a
        // shift by one.
        ASSERT_EQ(f.unit->put_ProgramString(2, u"Second"), S_OK);
        {
            CQVXBaseObj::Guard guard(*f.unit);
            f.unit->SetUnitID(c.unitId);
            // Drops the packet of the string put above, which would otherwise stand in front of
            // the download.
            f.site->sent.clear();
            f.unit->SendComm(false, c.critical);
        }
        EXPECT_EQ(f.site->Commands(), c.commands);
        EXPECT_EQ(f.unit->GetQuality(), QUALITY_PENDING_UP);
        // Counts the string packets and serves as the expected index, which starts at 0 in the
        // packet. String 2 of the put is therefore index 1, the only one with text.
        std::size_t strings_seen = 0;
        for (const Sent& sent : f.site->sent) {
            const CQVXBinPacket& p = *sent.packet;
            SCOPED_TRACE(p.GetCommandName());
            switch (p.GetCommand()) {
                case kMmask:
                    EXPECT_EQ(sent.priority, 3);
                    EXPECT_FALSE(p.IsQuery());
                    EXPECT_EQ(p.GetArg(0), 0u);
                    break;
                case kPrgString:
                    EXPECT_EQ(sent.priority, 1);
                    EXPECT_EQ(p.GetArg(0), strings_seen);
                    EXPECT_EQ(p.GetArgString(1, 80), strings_seen == 1 ? "Second" : "");
                    ++strings_seen;
                    break;
                case kPutGet:
                    EXPECT_EQ(p.GetGroup(), grp_U);
                    EXPECT_EQ(p.GetChannel(), 0);
                    // The command serves for both directions, and only the query flag tells the
                    // write of the record from its read-back. The query has priority 1 and the
                    // write 2.
                    if (p.IsQuery()) {
                        EXPECT_EQ(sent.priority, 1);  // the read-back of a unit without an id
                    } else {
                        EXPECT_EQ(sent.priority, 2);
                        const auto wire = unit_settings::ToNetworkOrder(f.unit->GetSettings());
                        // Compares the complete payload byte by byte with the unit's present
                        // settings in network order, so a field that is left out or not converted
                        // shows up.
                        EXPECT_EQ(p.GetRawData(),
                                  std::vector<std::uint8_t>(wire.begin(), wire.end()));
                    }
                    break;
                case kMacro:
                    EXPECT_EQ(sent.priority, 1);
                    EXPECT_TRUE(p.IsQuery());
                    break;
                case kPreset:
                    EXPECT_EQ(sent.priority, 1);
                    EXPECT_TRUE(p.IsQuery());
                    // The same group as in a SetLastPreset packet ("5/13/2"), but with channel and
                    // value 0, as it asks for the number instead of giving one.
                    EXPECT_EQ(Address()(p), "0/13/0");
                    break;
                default:
                    // A command outside the expected set is a failure in itself.
                    ADD_FAILURE();
            }
        }
    }
}

// Three pending children cover the cases: a macro pending up and a preset pending down, both with
// data, and a macro pending up without data. The first two send their own property once, whichever
// direction was pending.
TEST(UnitProperties, ResendPresetsAndMacros_PendingOnesWithDataSendThemselves) {
    Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
    f.SetComm(true);
    // Held to the end of the test, so the set-up calls, the resend and the checks run under the
    // same guard.
    CQVXBaseObj::Guard guard(*f.unit);
    f.unit->SetMacroExists(2, true);
    f.unit->SetPresetExists(1, true);
    // The quality is set after the exists flags and before the list is cleared, so the resend
    // meets finished preparations and an empty record of packets.
    f.Child(UnitChildKind::Macro, 2)->Device().SetQuality(QUALITY_PENDING_UP);
    f.Child(UnitChildKind::Preset, 1)->Device().SetQuality(QUALITY_PENDING_DOWN);
    f.Child(UnitChildKind::Macro, 3)->Device().SetQuality(QUALITY_PENDING_UP);
    f.site->sent.clear();

    EXPECT_TRUE(f.unit->ResendPresetsAndMacros());
    ASSERT_FALSE(f.site->sent.empty());
    // The mask goes through the unit's own site ahead of any other packet, while the data of
    // macros and presets is recorded on the child devices.
    EXPECT_EQ(f.site->sent[0].packet->GetCommand(), cmd::kMmask);
    EXPECT_EQ(f.site->sent[0].priority, 3);
    EXPECT_EQ(f.Child(UnitChildKind::Macro, 2)->Device().Sent(),
              std::vector<ePropertyOrd>{PRP_QVXMACRO});
    EXPECT_EQ(f.Child(UnitChildKind::Preset, 1)->Device().Sent(),
              std::vector<ePropertyOrd>{PRP_QVXPRESET});
    // Without data on the unit: nothing to send, and the object counts as current.
    EXPECT_TRUE(f.Child(UnitChildKind::Macro, 3)->Device().Sent().empty());
    EXPECT_EQ(f.Child(UnitChildKind::Macro, 3)->Device().GetQuality(), QUALITY_CURRENT);
}

// While a preset records, every unit put it does not capture is refused and changes nothing;
// one it captures goes to the preset and not to the unit.
TEST(UnitProperties, PutsWhilePresetRecords_UncapturedOnesAreRefused) {
    struct Row {
        const char* what;
        Put put;
        Stored stored;
    };

    using U = CCOMQVXUnitObj;
    // The values differ from the defaults and, apart from the SysConfig arguments, are ones the
    // put table accepts. A refusal here can therefore come only from the recording preset, and a
    // value stored in spite of it would show.
    const Row rows[] = {
        {"BaudRate", [](U& u) { return u.put_BaudRate(9600); }, SettingsField([](const S& s) {
             return Num(s.baudRate);
         })},
        {"Name", [](U& u) { return u.put_Name(u"Lobby-2"); }, Name()},
        {"IPAddr", [](U& u) { return u.put_IPAddr(u"10.0.0.5"); }, Ip(IpAddress)},
        {"DHCP", [](U& u) { return u.put_DHCP(VARIANT_FALSE); }, SettingsField([](const S& s) {
             return Num(s.network.dhcp);
         })},
        {"TimeoutMeter", [](U& u) { return u.TimeoutMeter(grp_M, 4, 1); }, SettingsField(TimeoutMeter)},
        {"SetLastPreset",
         [](U& u) { return u.SetLastPreset(5, VARIANT_TRUE); },
         SettingsField([](const S& s) { return Num(s.lastPreset); })},
        {"LastMacro", [](U& u) { return u.put_LastMacro(7); }, SettingsField([](const S& s) {
             return Num(s.lastMacro);
         })},
        {"ProgramString",
         [](U& u) { return u.put_ProgramString(3, u"Hello"); },
         [](Fixture& f) { return ProgramString(f, 3); }},
        {"Clock", [](U& u) { return u.put_Clock(u"7/3/2009 14:05:09 2"); }, NothingStored()},
        {"SysConfig", [](U& u) { return u.SysConfig(4, 0, 0, 0, 0); }, NothingStored()},
        {"SysConfigTestState",
         [](U& u) { return u.put_SysConfigTestState(1, 1); },
         SettingsField([](const S& s) { return Entry(s, 1); })},
        {"SafetyMute",
         [](U& u) { return u.put_SafetyMute(VARIANT_TRUE); },
         [](Fixture& f) {
             // Read through the getter, since the mute is not looked up in the settings record
             // here.
             VARIANT_BOOL mute = 0;
             f.unit->get_SafetyMute(&mute);
             return Num(mute);
         }},
        {"FrontPanelPasscode",
         [](U& u) { return u.put_FrontPanelPasscode(u"1234"); },
         SettingsField([](const S& s) {
             return std::string(unit_settings::FieldText(s.frontPanelPasscode));
         })},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
        f.SetComm(true);
        {
            CQVXBaseObj::Guard guard(*f.unit);
            // Preset 3 becomes the recording one; the fake child fetched below must have the same
            // number.
            f.unit->SetPresetMode(true, 3);
        }
        unittest::FakeChild* preset = f.Child(UnitChildKind::Preset, 3);
        preset->m_captures = false;
        f.site->sent.clear();
        f.ClearDirty();
        // Taken after the recording mode is set, so that the later comparison covers the put alone
        // and needs no expected text in the row.
        const std::string before = row.stored(f);

        com::ClearErrorInfo();
        EXPECT_EQ(row.put(*f.unit), kErrRange);
        // The code is the one used for range errors, so the text is what tells this refusal from a
        // bad value.
        EXPECT_EQ(TakeErrorText(), unit_text::kNotRecorded);
        EXPECT_EQ(row.stored(f), before);
        EXPECT_FALSE(f.Dirty());
        EXPECT_TRUE(f.site->sent.empty());

        // The second half repeats the same put on the same fixture with a preset that accepts it.
        // Only this switch differs, so the changed outcome is due to the preset.
        preset->m_captures = true;
        EXPECT_EQ(row.put(*f.unit), S_OK);
        // One entry in total: the accepted put was captured once and the refused attempt left
        // nothing behind.
        EXPECT_EQ(preset->captured.size(), 1u);
        EXPECT_TRUE(f.site->sent.empty());
    }
}

}  // namespace
