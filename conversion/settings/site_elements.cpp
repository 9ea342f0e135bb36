// The element lists of the site-level classes, the units and the unit values.

#include <cstring>
#include <map>
#include <vector>

#include "conversion/settings/element_forms.h"
#include "conversion/settings/settings_writer.h"
#include "conversion/settings/site_settings.h"
#include "conversion/settings/unit_members.h"

namespace Settings {

namespace {

using boost::serialization::make_nvp;

// Takes the array by reference, so its length is deduced and every byte is copied, zeros included.
// A pointer would not bind here, which keeps a length from being lost on the way.
template <std::size_t N>
hexbinary Block(const std::uint8_t (&field)[N]) {
    return hexbinary{std::vector<std::uint8_t>(field, field + N)};
}

}  // namespace

// A free function gives a plain record from namespace fw its element list without a member of its
// own. Argument-dependent lookup can find it through CXmlArchive, which lives in Settings, so it
// has to stay in this namespace. The element names are literals: renaming a field leaves the
// document as it is, while changing a literal or the order of the lines changes the document.
void serialize(CXmlArchive& archive, fw::_SVersion& version, unsigned int /*classVersion*/) {
    Put(archive, "Major", version.major);
    Put(archive, "Minor", version.minor);
    Put(archive, "Rev", version.rev);
}

void serialize(CXmlArchive& archive, fw::_SDefaultMeter& meter, unsigned int /*version*/) {
    Put(archive, "Channel", meter.channel);
    Put(archive, "Group", meter.group);
    Put(archive, "Position", meter.position);
}

void serialize(CXmlArchive& archive, fw::_SPowerAmpCommon& common, unsigned int /*version*/) {
    Put(archive, "AdaptVolRefChan", common.adaptVolRefChan);
    Put(archive, "AdaptVolRefGrp", common.adaptVolRefGrp);
    Put(archive, "Energy", common.energy);
}

// Writes the root in a fixed order: the site-level objects first, then one element per unit model.
// FilePassword, accounts and the like are left to the member objects' own lists; nothing is
// checked here, so a caller that wants valid values must test them before writing.
void CSiteSettings::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    archive << make_nvp("SiteInfo", SiteInfo);
    archive << make_nvp("SiteValues", SiteValues);
    archive << make_nvp("WebDesigner", WebDesigner);
    archive << make_nvp("SiteRefSel", SiteRefSel);
    // The document never carries meters, whatever the root holds.
    Put(archive, "MeterView", std::map<std::uint64_t, CMeterViewItem>());
    // All nine unit maps are written, though LookUp in site_settings.cpp reaches six of them;
    // Units_Dulve, Units_Lumbrek and Units_Nirv stay empty unless other code fills them. Each
    // std::map is ordered by unit key, so the order in which units were added does not show when
    // it is walked.
    archive << make_nvp("Units_Merq", Units_Merq);
    archive << make_nvp("Units_Jyr", Units_Jyr);
    archive << make_nvp("Units_Sarn", Units_Sarn);
    archive << make_nvp("Units_Dulve", Units_Dulve);
    archive << make_nvp("Units_Qz", Units_Qz);
    archive << make_nvp("Units_Kasdre", Units_Kasdre);
    archive << make_nvp("Units_Lumbrek", Units_Lumbrek);
    archive << make_nvp("Units_Plux", Units_Plux);
    archive << make_nvp("Units_Nirv", Units_Nirv);
}

// These values belong to the object itself and wrap no record, so they go to the archive directly
// and not through PutText. ProtocolVersion is narrow text, while the name, author, description and
// address are UTF-16.
void CSiteInfo::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    archive << make_nvp("ProtocolVersion", ProtocolVersion);
    archive << make_nvp("Name", Name);
    archive << make_nvp("Author", Author);
    archive << make_nvp("Description", Description);
    archive << make_nvp("TCP_Address", TCP_Address);
    // The field is a signed 16-bit number, so the positive values end at 32767; a new object holds
    // 23.
    archive << make_nvp("TCP_Port", TCP_Port);
    archive << make_nvp("FilePassword", FilePassword);
}

// Nearly all values come from the service's record in Values, and the element names do not always
// match the field names. "Time1" and "Time2" come from address1 and address2, and "SNTP1" and
// "SNTP2" from the time servers. Check the field on the right before reusing a name from the left.
void CSiteWideValues::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    const sSiteValues& v = Values;
    Put(archive, "Size", v.size);
    Put(archive, "Time1", v.address1);
    Put(archive, "Time2", v.address2);
    Put(archive, "SNTP1", v.timeServer1);
    Put(archive, "SNTP2", v.timeServer2);
    // The cast fixes the type handed to Put as a 32-bit integer, whatever type the field has in
    // the record, so the written form does not depend on the record's declaration.
    Put(archive, "Daylight", static_cast<std::int32_t>(v.daylight));
    Put(archive, "TimeZone", v.timeZone);
    PutText(archive, "TimeZoneName", v.timeZoneName);
    PutText(archive, "CountryString", v.country);
    PutText(archive, "State", v.state);
    PutText(archive, "City", v.city);
    PutText(archive, "Company", v.company);
    PutText(archive, "Building", v.building);
    PutText(archive, "Region", v.region);
    // The six account fields are written just as Values holds them, with no conversion on the way.
    // Whoever fills Values must therefore have put plain text there, as SetDefaults does after the
    // record is initialised.
    PutText(archive, "UserName", v.userName);
    PutText(archive, "UserPass", v.userPass);
    PutText(archive, "ManagerName", v.managerName);
    PutText(archive, "ManagerPass", v.managerPass);
    PutText(archive, "AdminName", v.adminName);
    PutText(archive, "AdminPass", v.adminPass);
    PutText(archive, "SiteName", v.siteName);
    // The server's name comes from the object's own member because the service's record has no
    // field for it. It stands directly before the address, the same place it takes in
    // fw::_SSiteWideValues.
    archive << make_nvp("SMTPServer", SMTPServer);
    Put(archive, "SMTPServerIP", v.smtpServer);
    PutText(archive, "SNMPContext", v.snmpContext);
    Put(archive, "SNMPEnableAuthen", v.snmpAuthen);
    Put(archive, "SNMPEnablePrivacy", v.snmpPrivacy);
    Put(archive, "SNMPManagerIP", v.snmpManager);
    Put(archive, "SNMPManagerPort", v.snmpManagerPort);
    PutText(archive, "SNMPPrivateCommunity", v.snmpPrivateCommunity);
    PutText(archive, "SNMPPublicCommunity", v.snmpPublicCommunity);
    PutText(archive, "SNMPUserName", v.snmpUserName);
    // Despite the similar names, this is the mail address from smtpEmail, the text IsValid expects
    // to be empty or to hold an '@'. The server's address went out above as "SMTPServerIP".
    PutText(archive, "SMTPAddress", v.smtpEmail);
    // The ID and the two keys are binary, so a zero byte in them is data and not the end of a
    // text. Block passes on the whole array, which PutText's treatment as text would not express.
    Put(archive, "SNMPUserId", Block(v.snmpUserId));
    Put(archive, "SNMPUserAuthKey", Block(v.snmpAuthKey));
    Put(archive, "SNMPPrivacyKey", Block(v.snmpPrivacyKey));
    // The time of the last mail opens the service record's spare bytes.
    std::uint32_t lastMailTime = 0;
    // Copying the bytes avoids reading a 32-bit number through a pointer that may be misaligned.
    // The four bytes are taken in the machine's own order: 10 00 00 00 in hexadecimal gives 16 on
    // a little-endian machine.
    std::memcpy(&lastMailTime, v.unused, sizeof lastMailTime);
    Put(archive, "LastMailTime", lastMailTime);
}

void CWebDesigner::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    archive << make_nvp("PageModifier", PageModifier);
}

// CSiteSettings writes an empty map of this type in place of its own MeterView, so entries added
// there do not reach the document through the root.
void CMeterViewItem::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    archive << make_nvp("UnitType", UnitType);
    archive << make_nvp("UnitDeviceID", UnitDeviceID);
    archive << make_nvp("Group", Group);
    archive << make_nvp("Channel", Channel);
    archive << make_nvp("Type", Type);
}

// Writes in two passes: the members common to the units, then those that belong to this unit's
// type. The element order comes from the two lists, not from the order of the cases in PutMember,
// so a change of order belongs in the lists.
void CUnit::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    for (const eUnitMember member : CommonUnitMembers()) {
        PutMember(archive, member);
    }
    // UnitType must hold a settings code, one of the eRecordUnitType values that LookUp also
    // switches on. An object-model code has to pass through SettingsUnitType first, or the wrong
    // list would be chosen.
    for (const eUnitMember member : OwnUnitMembers(static_cast<eRecordUnitType>(UnitType))) {
        PutMember(archive, member);
    }
}

// Turns one entry of a member list into its element, pairing the element name with the field of
// the same name. A new member needs an enumerator, a place in a list and a case here; with the
// case absent, the entry would write nothing and report no error.
void CUnit::PutMember(CXmlArchive& archive, eUnitMember member) {
    using M = eUnitMember;
    // Without a default, compilers that check switches over enumerations can warn when an
    // enumerator has no case.
    switch (member) {
        case M::UnitValues:
            archive << make_nvp("UnitValues", UnitValues);
            return;
        case M::GPIO:
            archive << make_nvp("GPIO", GPIO);
            return;
        case M::VirtualReference:
            archive << make_nvp("VirtualReference", VirtualReference);
            return;
        case M::TimedEvent:
            archive << make_nvp("TimedEvent", TimedEvent);
            return;
        case M::Matrix:
            archive << make_nvp("Matrix", Matrix);
            return;
        case M::Preset:
            archive << make_nvp("Preset", Preset);
            return;
        case M::SignalGenerator:
            archive << make_nvp("SignalGenerator", SignalGenerator);
            return;
        case M::EbusAudioChannel:
            archive << make_nvp("EbusAudioChannel", EbusAudioChannel);
            return;
        case M::EbusReferenceChannel:
            archive << make_nvp("EbusReferenceChannel", EbusReferenceChannel);
            return;
        case M::LineInput:
            archive << make_nvp("LineInput", LineInput);
            return;
        case M::Macro:
            archive << make_nvp("Macro", Macro);
            return;
        case M::Phonebook:
            archive << make_nvp("Phonebook", Phonebook);
            return;
        case M::GatingGroup:
            archive << make_nvp("GatingGroup", GatingGroup);
            return;
        case M::Microphone:
            archive << make_nvp("Microphone", Microphone);
            return;
        case M::TelcoRx:
            archive << make_nvp("TelcoRx", TelcoRx);
            return;
        case M::Output:
            archive << make_nvp("Output", Output);
            return;
        case M::TelcoTx:
            archive << make_nvp("TelcoTx", TelcoTx);
            return;
        case M::ProcessingChannel:
            archive << make_nvp("ProcessingChannel", ProcessingChannel);
            return;
        case M::Fader:
            archive << make_nvp("Fader", Fader);
            return;
        case M::PowerAmp:
            archive << make_nvp("PowerAmp", PowerAmp);
            return;
        case M::MultiChannel:
            archive << make_nvp("MultiChannel", MultiChannel);
            return;
        case M::PAVirtualReference:
            archive << make_nvp("PAVirtualReference", PAVirtualReference);
            return;
        case M::VoipRx:
            archive << make_nvp("VoipRx", VoipRx);
            return;
        case M::VoipTx:
            archive << make_nvp("VoipTx", VoipTx);
            return;
        case M::VoipCommon:
            archive << make_nvp("VoipCommon", VoipCommon);
            return;
        case M::VoipDialPlan:
            archive << make_nvp("VoipDialPlan", VoipDialPlan);
            return;
        case M::VoipProxy:
            archive << make_nvp("VoipProxy", VoipProxy);
            return;
    }
}

// Two sources feed this list: the device record in Record, and separate members of the object such
// as MacAddress, IPMask and SysConfig. Changing Record alone does not alter the elements written
// from those members, so both must be up to date before the unit is written.
void CUnitValues::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    const fw::_SUnitValues& r = Record;
    Put(archive, "Size", r.size);
    PutText(archive, "Name", r.name);
    Put(archive, "SerialNo", r.serialNo);
    Put(archive, "DeviceID", r.deviceId);
    Put(archive, "AudioMaster", r.audioMaster);
    Put(archive, "Version", r.version);
    Put(archive, "TimeOutMeter", r.timeOutMeter);
    Put(archive, "FrontPanelLock", r.frontPanelLock);
    PutText(archive, "FrontPanelPin", r.frontPanelPin);
    Put(archive, "FrontPanelTimeOut", r.frontPanelTimeOut);
    Put(archive, "SiggenTout", r.siggenTout);
    Put(archive, "AuxBaud", r.auxBaud);
    Put(archive, "AuxFlow", r.auxFlow);
    Put(archive, "LastMacro", r.lastMacro);
    Put(archive, "LastPreset", r.lastPreset);
    Put(archive, "LastPrgmString", r.lastPrgmString);
    // Wraps the nested network record in a temporary settings object, so that it is written with
    // the element list of CEnetValues. The temporary lives until the end of this statement, so
    // nothing may keep a reference to it.
    Put(archive, "NetConfig", CEnetValues(r.netConfig));
    archive << make_nvp("MacAddress", MacAddress);
    Put(archive, "DictionaryVer", r.dictionaryVer);
    Put(archive, "TelnetEnable", r.telnetEnable);
    Put(archive, "TelnetPort", r.telnetPort);
    PutText(archive, "Room", r.room);
    PutText(archive, "HostDSPDate", r.hostDspDate);
    PutText(archive, "SatDSPDate", r.satDspDate);
    PutText(archive, "TelcoDSPDate", r.telcoDspDate);
    PutText(archive, "AmpDSPDate", r.ampDspDate);
    PutText(archive, "LocatorDate", r.locatorDate);
    PutText(archive, "FPGAVer", r.fpgaVer);
    Put(archive, "CtrlMaster", r.ctrlMaster);
    Put(archive, "LcdContrast", r.lcdContrast);
    Put(archive, "AMXDuet", r.amxDuet);
    Put(archive, "SerEcho", r.serEcho);
    Put(archive, "Country", r.country);
    // From here on, the mask, the system configuration, the last name server address and the
    // closing texts and position come from the object's members, with two record fields between
    // them. The interleaving sets the document's order, so do not group the lines by source.
    archive << make_nvp("IPMask", IPMask);
    archive << make_nvp("SysConfig", SysConfig);
    Put(archive, "LogMask", r.logMask);
    Put(archive, "PowerAmpCommon", r.powerAmpCommon);
    archive << make_nvp("NameServerLastIPAddr", NameServerLastIPAddr);
    archive << make_nvp("ProgramStrings", ProgramStrings);
    archive << make_nvp("Description", Description);
    archive << make_nvp("StackPosition", StackPosition);
}

// Reads the wrapped record alone. The element names are shorter than the fields: "Addr" is
// ipAddress, and "DNSAddr1" and "DNSAddr2" are the two DNS servers.
void CEnetValues::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    Put(archive, "DHCP", Record.dhcp);
    Put(archive, "Addr", Record.ipAddress);
    Put(archive, "Subnet", Record.subnet);
    Put(archive, "Gateway", Record.gateway);
    Put(archive, "DNS", Record.dns);
    Put(archive, "DNSAddr1", Record.dnsServer1);
    Put(archive, "DNSAddr2", Record.dnsServer2);
    PutText(archive, "DomainName", Record.domainName);
}

// The element names carry a "Test" prefix that the record's fields mostly lack: "TestTypeID" is
// deviceType and "TestDevID" is deviceId.
void CSysConfigValues::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    Put(archive, "TestState", Record.testState);
    Put(archive, "TestTypeID", Record.deviceType);
    Put(archive, "TestDevID", Record.deviceId);
    Put(archive, "TestChannel", Record.channel);
}

// Instantiates the root writer for CSiteSettings in this source file, so that others can link to
// it while seeing just a declaration. A different root type would need its own line.
template void WriteRootElement(CXmlArchive&, const char*, const CSiteSettings&);

}  // namespace Settings
