/*
 * Feeds the unit received packets and checks their whole effect: the value kept, the properties
 * fired and the dirty mark. The core is the table from HandlerRows(), whose rows hold functions
 * that build a report and read the result back as text, so that one loop can check quite different
 * commands. A second test tries the other command numbers up to 192 and expects the unit to leave
 * them alone. The remaining tests cover rules that do not fit in a row: rejected records, texts
 * without terminators, the macro mask and the clock. Tests that read the clock fix both the time
 * zone and the unit's time source.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/objects/unit_obj.h"
#include "tests/service/objects/unit_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using unittest::Dotted;
using unittest::Fixture;
using unittest::Num;
using unittest::Utf8;
using unittest::With;

// The unit's clock is local time; UTC keeps the conversions free of daylight saving.
class UtcZone {
  public:
    // The member sets TZ before the body runs, so tzset() picks up the new zone.
    UtcZone() : m_tz("TZ", "UTC") { tzset(); }

    ~UtcZone() { tzset(); }

  private:
    test::ScopedEnv m_tz;
};

// Word 0 of a CLOCK report: day, month, year; word 1: hour, minute, second.
std::uint32_t ClockDate(int day, int month, int year) {
    // The day takes the top byte, the month the next and the year the low 16 bits: 1 February 2008
    // is 0x010207D8.
    return static_cast<std::uint32_t>(day) << 24 | static_cast<std::uint32_t>(month) << 16 |
           static_cast<std::uint32_t>(year);
}

std::uint32_t ClockTime(int hour, int minute, int second) {
    // One byte each from the top, with the lowest byte left 0: 10:20:30 is 0x0A141E00.
    return static_cast<std::uint32_t>(hour) << 24 | static_cast<std::uint32_t>(minute) << 16 |
           static_cast<std::uint32_t>(second) << 8;
}

std::string ClockText(Fixture& f) {
    BSTR text;
    f.unit->get_Clock(&text);
    return Utf8(text);
}

using Report = std::function<std::unique_ptr<CQVXBinPacket>(Fixture&)>;
using Stored = std::function<std::string(Fixture&)>;

// Returns a function rather than a packet, because the packet is built from the row's own fixture,
// which does not exist yet. The arguments are copied into it, so it stays valid after this call,
// and each run gives a new packet.
Report Word0(std::uint16_t command, std::uint32_t word0) {
    return [=](Fixture& f) { return f.Report(command, word0); };
}

// Like Word0, but for a report that carries text: the text starts at the given word, and n is
// handed on to SetArgString as its length.
Report TextAt(std::uint16_t command, std::size_t word, std::string text, std::size_t n) {
    return [=](Fixture& f) {
        auto packet = f.Report(command, 0);
        packet->SetArgString(word, text, n);
        return packet;
    };
}

// Reads from the unit's settings record. Values kept outside that record, such as the gate mask,
// need a reader of their own that goes through a getter.
Stored Field(std::function<std::string(const unit_settings::sUnitSettings&)> read) {
    return [read](Fixture& f) { return read(f.unit->GetSettings()); };
}

// For commands that are consumed without keeping a value; it pairs with an expected text of "".
Stored Nothing() {
    return [](Fixture&) { return std::string(); };
}

// One command the unit handles: the report, the field it sets (as text), what it fires, whether
// it marks the document dirty, and whether the same report again counts as a change again.
struct HandlerRow {
    std::uint16_t command;
    Report report;
    Stored stored;
    std::string expected;
    // Compared as a whole vector, so the order in which properties fire matters as well as which
    // ones do.
    std::vector<ePropertyOrd> fired;
    bool dirty;
    bool always;
};

std::vector<HandlerRow> HandlerRows() {
    using unit_settings::FieldText;
    using S = unit_settings::sUnitSettings;
    // Differs from the defaults in the name alone, so the name shows that the record was taken.
    unit_settings::sUnitSettings record = unit_settings::DefaultSettings(1);
    unit_settings::SetFieldText(record.name, "Lobby-1");
    const auto wire = unit_settings::ToNetworkOrder(record);
    // Copied into a vector that the row's function captures by value, since the row is used after
    // this function has returned.
    const std::vector<std::uint8_t> recordBytes(wire.begin(), wire.end());
    // Many values carry a bit above the part that is kept, to show that it is dropped: 0x105 is
    // stored as device id 5, 0x100 as flow control 0, and 0x1ABCD as log mask 0xABCD. Where a
    // value is a toggle, the expected text is the opposite of the stored default.
    return {
        {cmd::kBaud,
         Word0(cmd::kBaud, 115200),
         Field([](const S& s) { return Num(s.baudRate); }),
         "115200",
         {PRP_BAUDRATE},
         true,
         false},
        {cmd::kDfltm,
         [](Fixture& f) { return f.ReportAt(cmd::kDfltm, 3, grp_M, 4); },
         Field([](const S& s) {
             // The meter comes from the report's address, not from its words: channel 3, grp_M,
             // position 4 reads back as group 3, channel 3, position 4.
             return Num(s.timeoutMeterGroup) + "/" + Num(s.timeoutMeterChannel) + "/" +
                    Num(s.timeoutMeterPosition);
         }),
         "3/3/4",
         {PRP_TIMEOUTMETER},
         true,
         false},
        {cmd::kDid,
         Word0(cmd::kDid, 0x105),
         [](Fixture& f) {
             // The new id goes into the settings only. The unit keeps its address id of 2, which
             // is why the repeated report, still sent to 2, is taken too.
             return Num(f.unit->GetSettings().deviceId) + " at " +
                    Num(f.unit->GetAddressDeviceId());
         },
         "5 at 2",
         {PRP_DEVICEID},
         true,
         false},
        {cmd::kFlow,
         Word0(cmd::kFlow, 0x100),
         Field([](const S& s) { return Num(s.flowControl); }),
         "0",
         {PRP_FLOWCONTROL},
         true,
         false},
        {cmd::kClock,
         [](Fixture& f) {
             // Needs both words, the date and the time. The text read back puts the month first,
             // so 1 February appears as 02/01/2008.
             auto packet = f.Report(cmd::kClock, ClockDate(1, 2, 2008));
             packet->SetArg(1, ClockTime(10, 20, 30));
             return packet;
         },
         ClockText,
         "02/01/2008 10:20:30",
         {PRP_CLOCK},
         false,
         true},
        {cmd::kGate,
         Word0(cmd::kGate, 0x805),
         [](Fixture& f) {
             // The whole mask is kept here: 0x805 is 2048 + 5, or 2053. It is live state, so the
             // document is not marked dirty.
             LONG mask = 0;
             f.unit->get_GateStatusMask(&mask);
             return Num(mask);
         },
         "2053",
         {PRP_GATESTATUS},
         false,
         false},
        {cmd::kGreport, Word0(cmd::kGreport, 1), Nothing(), "", {}, false, false},
        {cmd::kSerEcho,
         Word0(cmd::kSerEcho, 2),  // toggles the stored 1
         Field([](const S& s) { return Num(s.serEcho); }),
         "0",
         {PRP_SERECHO},
         true,
         true},
        {cmd::kMacro,
         Word0(cmd::kMacro, 0x107),
         Field([](const S& s) { return Num(s.lastMacro); }),
         "7",
         {PRP_LASTMACRO},
         true,
         false},
        {cmd::kAudioMaster,
         Word0(cmd::kAudioMaster, 0x101),
         Field([](const S& s) { return Num(s.audioMaster); }),
         "1",
         {PRP_AUDIOMASTER},
         true,
         false},
        {cmd::kUclock, Word0(cmd::kUclock, 1), Nothing(), "", {}, false, false},
        {cmd::kLogMask,
         Word0(cmd::kLogMask, 0x1ABCD),
         Field([](const S& s) { return Num(s.logMask); }),
         Num(0xABCD),
         {PRP_LOGMASK},
         true,
         false},
        {cmd::kPreset,
         [](Fixture& f) { return f.ReportAt(cmd::kPreset, 5, grp_S, 1); },
         Field([](const S& s) { return Num(s.lastPreset); }),
         "5",
         {PRP_LASTPRESET},
         true,
         false},
        {cmd::kPrgString,
         [](Fixture& f) {
             // Word 0 is the index counted from 0 and the text starts at word 1.
             auto packet = f.Report(cmd::kPrgString, 2);
             packet->SetArgString(1, "Hello", 80);
             return packet;
         },
         [](Fixture& f) {
             // The getter counts from 1 while the stored array counts from 0, so index 2 in the
             // report reads as 3 here and as element 2 below.
             short index = 0;
             f.unit->get_ProgramStringIndex(&index);
             return Num(index) + ":" + f.unit->GetProgramStrings()[2].data();
         },
         "3:Hello",
         {PRP_PROGRAMSTRING},
         true,
         true},
        {cmd::kTout,
         Word0(cmd::kTout, 0x10007),
         Field([](const S& s) { return Num(s.frontPanelTimeout); }),
         "7",
         {PRP_FRONTPANELTIMEOUT},
         true,
         false},
        {cmd::kUid,
         Word0(cmd::kUid, 0x12345678),
         Field([](const S& s) { return Num(s.unitId); }),
         Num(0x12345678),
         {PRP_UNITID},
         true,
         false},
        // Not critical yet: consumed, nothing stored (the mask rules have their own test).
        {cmd::kMmask,
         Word0(cmd::kMmask, 1),
         [](Fixture& f) {
             VARIANT_BOOL any = 0;
             f.unit->get_HasPreset(0, &any);
             return Num(any);
         },
         "0",
         {},
         false,
         false},
        {cmd::kPutGet,
         [recordBytes](Fixture& f) {
             // Replaces the whole record, which is why the row expects the single PRP_ALL instead
             // of one property for each field. The same record again changes nothing and fires
             // nothing.
             return f.BlockReply(0, recordBytes.data(), recordBytes.size());
         },
         Field([](const S& s) { return std::string(FieldText(s.name)); }),
         "Lobby-1",
         {PRP_ALL},
         true,
         false},
        {cmd::kEnetAddr,
         Word0(cmd::kEnetAddr, 0x0A000005),
         Field([](const S& s) { return Dotted(s.network.ipAddress); }),
         "10.0.0.5",
         {PRP_IPADDR},
         true,
         false},
        {cmd::kEnetSubn,
         Word0(cmd::kEnetSubn, 0xFFFFFF00),
         Field([](const S& s) { return Dotted(s.network.subnet); }),
         "255.255.255.0",
         {PRP_IPSUBNET},
         true,
         false},
        {cmd::kEnetGate,
         Word0(cmd::kEnetGate, 0x0A000001),
         Field([](const S& s) { return Dotted(s.network.gateway); }),
         "10.0.0.1",
         {PRP_IPGATEWAY},
         true,
         false},
        {cmd::kEnetDnsA,
         Word0(cmd::kEnetDnsA, 0x08080808),
         Field([](const S& s) { return Dotted(s.network.dnsServer1); }),
         "8.8.8.8",
         {PRP_IPDNSADDR1},
         true,
         false},
        {cmd::kEnetDnsA2,
         Word0(cmd::kEnetDnsA2, 0x08080404),
         Field([](const S& s) { return Dotted(s.network.dnsServer2); }),
         "8.8.4.4",
         {PRP_IPDNSADDR2},
         true,
         false},
        {cmd::kEnetDhcp,
         Word0(cmd::kEnetDhcp, 0x100),
         Field([](const S& s) { return Num(s.network.dhcp); }),
         "0",
         {PRP_IPDHCP},
         true,
         false},
        {cmd::kEnetDns,
         Word0(cmd::kEnetDns, 0x101),
         Field([](const S& s) { return Num(s.network.dns); }),
         "1",
         {PRP_IPDNS},
         true,
         false},
        {cmd::kDupdate, Word0(cmd::kDupdate, 1), Nothing(), "", {PRP_UPLOADUPD}, false, true},
        {cmd::kAdPresent,
         Word0(cmd::kAdPresent, 0x00050003),
         [](Fixture& f) {
             // Word 0 holds the inputs in its high half and the outputs in its low half, so
             // 0x00050003 reads as 5 and 3. Word 1 stays 0, so no fader property fires.
             LONG input = 0;
             LONG output = 0;
             f.unit->get_InputPresenceMask(&input);
             f.unit->get_OutputPresenceMask(&output);
             return Num(input) + "/" + Num(output);
         },
         "5/3",
         {PRP_INPUTPRESENCE, PRP_OUTPUTPRESENCE},
         false,
         false},
        {cmd::kAdClip,
         [](Fixture& f) {
             auto packet = f.Report(cmd::kAdClip, 0);
             // Three masks in one word: 0x07 from bit 16 for the processing blocks, 0x03 from bit
             // 8 for the faders, and 2 in the low byte, which sets the TX clip and leaves RX
             // clear.
             packet->SetArg(1, 0x00070302);
             return packet;
         },
         [](Fixture& f) {
             LONG proc = 0;
             LONG fader = 0;
             VARIANT_BOOL rx = 0;
             VARIANT_BOOL tx = 0;
             f.unit->get_ProcBlockClipMask(&proc);
             f.unit->get_FaderClipMask(&fader);
             f.unit->get_TelcoRXClip(&rx);
             f.unit->get_TelcoTXClip(&tx);
             // A set VARIANT_BOOL prints as -1, so "7/3/0/-1" means RX off and TX on. RX did not
             // change, and so it is absent from the fired list.
             return Num(proc) + "/" + Num(fader) + "/" + Num(rx) + "/" + Num(tx);
         },
         "7/3/0/-1",
         {PRP_PROCCLIP, PRP_FADERCLIP, PRP_TELCOTXCLIP},
         false,
         false},
        {cmd::kLocRoom,
         TextAt(cmd::kLocRoom, 0, "Board room", 64),
         Field([](const S& s) { return std::string(FieldText(s.room)); }),
         "Board room",
         {PRP_ROOM},
         true,
         false},
        {cmd::kCountry,
         Word0(cmd::kCountry, 0x103),
         Field([](const S& s) { return Num(s.countryCode); }),
         "3",
         {PRP_COUNTRYCODE},
         true,
         false},
        {cmd::kSigTout,
         Word0(cmd::kSigTout, 0x10A),
         Field([](const S& s) { return Num(s.signalGeneratorTimeout); }),
         "10",
         {PRP_SIGGENTOUT},
         true,
         false},
        {cmd::kDver, Word0(cmd::kDver, 8), Nothing(), "", {}, false, false},
        {cmd::kSftyMute,
         Word0(cmd::kSftyMute, 2),  // toggles the stored 0
         [](Fixture& f) {
             // Read through the getter, where on is VARIANT_TRUE and prints as -1. The mute is not
             // part of the document, so the row expects no dirty mark.
             VARIANT_BOOL mute = 0;
             f.unit->get_SafetyMute(&mute);
             return Num(mute);
         },
         "-1",
         {PRP_SAFETYMUTE},
         false,
         true},
        {cmd::kSysResult,
         [](Fixture& f) {
             // The high half of word 0 is the number of the check and the low half its result, so
             // 3 << 16 | 1 is check 3 with result 1.
             auto packet = f.Report(cmd::kSysResult, 3u << 16 | 1);
             packet->SetArgString(1, "Pass", 40);
             return packet;
         },
         [](Fixture& f) {
             // Results reach listeners through the unit's own events, not as a property, so the
             // fired list is empty. The table test reads this after the first report, when there
             // is one entry.
             std::string heard;
             for (const auto& r : f.unitEvents->results) {
                 heard += Num(r.check) + "/" + Num(r.passFail) + "/" + Utf8(r.text) + ";";
             }
             return heard;
         },
         "3/1/Pass;",
         {},
         false,
         false},
        {cmd::kName,
         TextAt(cmd::kName, 0, "Lobby-2", 16),
         [](Fixture& f) {
             // A name has two destinations, the settings and the site, and both are put into one
             // text. The row also expects an unchanged name to fire again.
             std::string told;
             for (const std::string& name : f.site->names) {
                 told += name + ";";
             }
             return std::string(unit_settings::FieldText(f.unit->GetSettings().name)) +
                    ", site told " + told;
         },
         "Lobby-2, site told Lobby-2;",
         {PRP_NAME},
         true,
         true},
        {cmd::kCtrlMaster,
         Word0(cmd::kCtrlMaster, 0x101),
         Field([](const S& s) { return Num(s.ctrlMaster); }),
         "1",
         {PRP_CTRLMASTER},
         true,
         false},
        {cmd::kEnetDomain,
         TextAt(cmd::kEnetDomain, 0, "example.org", 64),
         Field([](const S& s) { return std::string(FieldText(s.network.domainName)); }),
         "example.org",
         {PRP_IPDOMAINNAME},
         true,
         false},
        {cmd::kAmxDuet,
         Word0(cmd::kAmxDuet, 2),  // toggles the stored 0
         Field([](const S& s) { return Num(s.amxDuet); }),
         "1",
         {PRP_AMXDUET},
         true,
         true},
        // Fires for the entry's address and stores nothing.
        {cmd::kSysConfig,
         [](Fixture& f) {
             auto packet = f.Report(cmd::kSysConfig, 4);
             packet->SetArgBytes(1, 1, 3, 4, 5);
             return packet;
         },
         Field([](const S& s) { return Num(s.sysConfig[2].deviceType); }),
         "0",
         {PRP_ALL},
         false,
         true},
        {cmd::kFpPin,
         TextAt(cmd::kFpPin, 0, "1234", 4),
         Field([](const S& s) { return std::string(FieldText(s.frontPanelPasscode)); }),
         "1234",
         {PRP_FRONTPANELPASSCODE},
         true,
         false},
        {cmd::kFpLock,
         Word0(cmd::kFpLock, 0x102),
         Field([](const S& s) { return Num(s.lockFrontPanel); }),
         "2",
         {PRP_LOCKFRONTPANEL},
         true,
         false},
    };
}

TEST(UnitPackets, HandlerTable_EachCommandStoresFiresAndMarksDirtyAsItShould) {
    UtcZone utc;
    for (const HandlerRow& row : HandlerRows()) {
        SCOPED_TRACE(row.command);
        // Each row starts from a new unit, because the expected values of toggles and of unchanged
        // fields depend on the defaults.
        Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
        f.SetComm(true);
        // With the time fixed, the clock reads back exactly as reported, with no second passing in
        // between.
        f.unit->SetTimeSource([] { return std::time_t{1'200'000'000}; });
        // Clears what the setup caused, so that the dirty mark and the events below come from the
        // report alone.
        f.ClearDirty();
        f.events->Reset();

        // True for every row, including those that store nothing: the unit consumes the packet
        // either way.
        EXPECT_TRUE(f.Receive(*row.report(f)));
        EXPECT_EQ(row.stored(f), row.expected);
        EXPECT_EQ(f.events->Get().data, row.fired);
        EXPECT_EQ(f.Dirty(), row.dirty);

        // The same report again: only what always counts as a change fires again.
        f.events->Reset();
        EXPECT_TRUE(f.Receive(*row.report(f)));
        // Nothing may fire unless the row is marked as always and has something to fire. A
        // repeated unit id stays silent, while a repeated toggle flips the value back and fires
        // again.
        EXPECT_EQ(f.events->Get().data.empty(), !row.always || row.fired.empty());
    }
}

TEST(UnitPackets, HandlerTable_CoversTheCommandsTheUnitTakesAndNoOthers) {
    std::set<std::uint16_t> handled;
    for (const HandlerRow& row : HandlerRows()) {
        // The insert fails on a command already seen, so a duplicate row is reported.
        EXPECT_TRUE(handled.insert(row.command).second) << row.command;
    }
    // Pins the number of handled commands. A new handler needs a row in the table and a higher
    // count here.
    EXPECT_EQ(handled.size(), 41u);

    // Every other command addressed to the unit itself goes on to its children, which take none.
    Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
    f.SetComm(true);
    f.ClearDirty();
    for (std::uint16_t command = 1; command <= 192; ++command) {
        std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(command, 0);
        // A number for which no packet can be made gives null and is skipped, as are the handled
        // commands.
        if (handled.count(command) != 0 || !packet) {
            continue;
        }
        // Packets that would otherwise name a channel are pointed at the unit's own group, so they
        // are not routed to a child by their address.
        if (packet->IsChannelAddressed()) {
            packet->SetAddress(0, grp_U, 0);
        }
        f.Address(*packet);
        EXPECT_FALSE(f.Receive(*packet)) << packet->GetCommandName();
    }
    EXPECT_FALSE(f.Dirty());
    EXPECT_EQ(f.events->Get().data, std::vector<ePropertyOrd>{});
}

TEST(UnitPackets, ReportsForNothingTheUnitKeeps_ChangeNothing) {
    Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
    f.SetComm(true);
    f.ClearDirty();
    auto nine = f.Report(cmd::kPrgString, 9);
    nine->SetArgString(1, "Lost", 80);
    // An index beyond the stored strings is consumed all the same, but no string changes.
    EXPECT_TRUE(f.Receive(*nine));
    // Channel 2 of group U holds the site's values, not the unit's: it goes on.
    const std::uint8_t data[] = {1, 2, 3};
    auto siteValues = f.BlockReply(2, data, sizeof data);
    EXPECT_FALSE(f.Receive(*siteValues));
    for (const auto& text : f.unit->GetProgramStrings()) {
        EXPECT_STREQ(text.data(), "");
    }
    EXPECT_FALSE(f.Dirty());
    EXPECT_TRUE(f.events->Get().data.empty());
}

TEST(UnitPackets, RecordReply_InvalidForTheModel_Dropped) {
    Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
    f.SetComm(true);
    f.ClearDirty();
    unit_settings::sUnitSettings record = unit_settings::DefaultSettings(1);
    unit_settings::SetFieldText(record.name, "Lobby-1");
    record.deviceId = 9;  // a Jyr has device ids 0 to 7
    const auto wire = unit_settings::ToNetworkOrder(record);
    // The record is rejected as a whole: its name is valid, yet the old one stays and the site is
    // not told. Receive still returns true, since the packet was for this unit.
    EXPECT_TRUE(f.Receive(*f.BlockReply(0, wire.data(), wire.size())));
    EXPECT_EQ(unit_settings::FieldText(f.unit->GetSettings().name), "DovranceJyr-00");
    EXPECT_TRUE(f.events->Get().data.empty());
    EXPECT_FALSE(f.Dirty());
    EXPECT_TRUE(f.site->names.empty());
}

// Texts of a record fill their fields without a terminator: every read stops at the field.
TEST(UnitPackets, RecordTexts_WithoutTerminators_AreReadWithinTheirFields) {
    Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
    f.SetComm(true);
    unit_settings::sUnitSettings record = unit_settings::DefaultSettings(1);
    // Fills each field to its last byte, leaving no room for a terminator.
    std::memset(record.hostDspDate, 'H', sizeof record.hostDspDate);
    std::memset(record.satelliteDspDate, 'S', sizeof record.satelliteDspDate);
    std::memset(record.telcoDspDate, 'T', sizeof record.telcoDspDate);
    std::memset(record.fpgaVersion, 'F', sizeof record.fpgaVersion);
    std::memset(record.room, 'R', sizeof record.room);
    std::memset(record.network.domainName, 'D', sizeof record.network.domainName);
    const auto wire = unit_settings::ToNetworkOrder(record);
    ASSERT_TRUE(f.Receive(*f.BlockReply(0, wire.data(), wire.size())));

    struct Text {
        HRESULT (CCOMQVXUnitObj::*get)(BSTR*);
        std::size_t length;
        char16_t fill;
    };

    // Each length is the full size of the field. A read that ran on into the next field would give
    // a longer text or a different letter.
    const Text texts[] = {{&CCOMQVXUnitObj::get_HostDSPDate, 24, u'H'},
                          {&CCOMQVXUnitObj::get_SatDSPDate, 24, u'S'},
                          {&CCOMQVXUnitObj::get_TelcoDSPDate, 24, u'T'},
                          {&CCOMQVXUnitObj::get_FPGAVer, 15, u'F'},
                          {&CCOMQVXUnitObj::get_Room, 64, u'R'},
                          {&CCOMQVXUnitObj::get_DomainName, 64, u'D'}};
    for (const Text& text : texts) {
        BSTR value;
        ASSERT_EQ(((*f.unit).*text.get)(&value), S_OK);
        EXPECT_EQ(value, std::u16string(text.length, text.fill));
    }

    // Reports of texts longer than their fields keep the terminator.
    auto room = f.Report(cmd::kLocRoom, 0);
    // As long as the field itself: of 64 characters 63 are kept, and of the 16 in the name below
    // 15, because the last byte stays the terminator.
    room->SetArgString(0, std::string(64, 'r'), 64);
    auto name = f.Report(cmd::kName, 0);
    name->SetArgString(0, std::string(16, 'n'), 16);
    ASSERT_TRUE(f.Receive(*room));
    ASSERT_TRUE(f.Receive(*name));
    EXPECT_EQ(unit_settings::FieldText(f.unit->GetSettings().room), std::string(63, 'r'));
    EXPECT_EQ(unit_settings::FieldText(f.unit->GetSettings().name), std::string(15, 'n'));
}

TEST(UnitPackets, MacroMask_SetBitsQueryTheirObjectsClearBitsResetThem) {
    Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
    // Word 8 covers macros 1 to 32 and word 7 the next 32, so bit 0 of word 7 is macro 33. A new
    // packet is made for each call, as the mask is sent twice.
    auto mask = [&f] {
        auto packet = f.Report(cmd::kMmask, 0x1);  // preset 1
        packet->SetArg(8, 0x2);                    // macro 2
        packet->SetArg(7, 0x1);                    // macro 33
        return packet;
    };
    // Before the critical data is asked for, the mask is consumed and changes nothing.
    ASSERT_TRUE(f.Receive(*mask()));
    EXPECT_TRUE(f.Child(UnitChildKind::Preset, 1)->Device().Queried().empty());
    {
        CQVXBaseObj::Guard guard(*f.unit);
        f.unit->ReceiveComm(false, true);
    }
    ASSERT_TRUE(f.Receive(*mask()));

    const std::vector<ePropertyOrd> asked{PRP_QVXPRESET};
    // Exactly one query for an object whose bit is set.
    EXPECT_EQ(f.Child(UnitChildKind::Preset, 1)->Device().Queried(), asked);
    EXPECT_TRUE(f.Child(UnitChildKind::Preset, 2)->Device().Queried().empty());
    // A clear bit means the object is known to be empty, so it becomes current without a query
    // being sent for it.
    EXPECT_EQ(f.Child(UnitChildKind::Preset, 2)->Device().GetQuality(), QUALITY_CURRENT);
    const std::vector<ePropertyOrd> askedMacro{PRP_QVXMACRO};
    EXPECT_EQ(f.Child(UnitChildKind::Macro, 2)->Device().Queried(), askedMacro);
    EXPECT_EQ(f.Child(UnitChildKind::Macro, 33)->Device().Queried(), askedMacro);
    EXPECT_TRUE(f.Child(UnitChildKind::Macro, 1)->Device().Queried().empty());
    EXPECT_EQ(f.Child(UnitChildKind::Macro, 1)->Device().GetQuality(), QUALITY_CURRENT);
    VARIANT_BOOL has = 0;
    f.unit->get_HasMacro(33, &has);
    EXPECT_EQ(has, VARIANT_TRUE);
    // Number 0 names no single macro; it reads true here while macros 2 and 33 exist.
    f.unit->get_HasMacro(0, &has);
    EXPECT_EQ(has, VARIANT_TRUE);
}

TEST(UnitPackets, ClockReport_ReadMonthFirstWithTheYearRule) {
    UtcZone utc;

    struct Row {
        std::uint32_t date;
        std::uint32_t time;
        const char* text;  // null: not a date, the packet is not taken
    };

    // The year comes in several forms: 2008 is taken as it stands, 8 means 2008, and 99 and 108
    // count from 1900, giving 1999 and 2008. The rows with null each break one limit, such as 29
    // February in a year that is not a leap year, 31 April, month 13, day 0, hour 24 or minute 60.
    const Row rows[] = {
        {ClockDate(1, 2, 2008), ClockTime(10, 20, 30), "02/01/2008 10:20:30"},
        {ClockDate(31, 12, 8), ClockTime(23, 59, 59), "12/31/2008 23:59:59"},
        {ClockDate(7, 3, 108), ClockTime(0, 0, 0), "03/07/2008 00:00:00"},
        {ClockDate(7, 3, 99), ClockTime(1, 2, 3), "03/07/1999 01:02:03"},
        {ClockDate(29, 2, 2008), ClockTime(12, 0, 0), "02/29/2008 12:00:00"},
        {ClockDate(29, 2, 2009), ClockTime(12, 0, 0), nullptr},
        {ClockDate(31, 4, 2009), ClockTime(12, 0, 0), nullptr},
        {ClockDate(1, 13, 2009), ClockTime(12, 0, 0), nullptr},
        {ClockDate(0, 1, 2009), ClockTime(12, 0, 0), nullptr},
        {ClockDate(1, 1, 2009), ClockTime(24, 0, 0), nullptr},
        {ClockDate(1, 1, 2009), ClockTime(12, 60, 0), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.date);
        Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
        std::time_t now = 1'000'000'000;
        f.unit->SetTimeSource([&now] { return now; });
        // The time source stands still, so the text can be compared again after a rejected report.
        const std::string before = ClockText(f);
        auto packet = f.Report(cmd::kClock, row.date);
        packet->SetArg(1, row.time);
        // Removes an error left by an earlier row, so that the text taken below belongs to this
        // report.
        com::ClearErrorInfo();
        // A bad date is not consumed, unlike a bad settings record, which is dropped but counts as
        // taken.
        EXPECT_EQ(f.Receive(*packet), row.text != nullptr);
        if (row.text) {
            EXPECT_EQ(ClockText(f), row.text);
        } else {
            EXPECT_EQ(unittest::TakeErrorText(), unit_text::kBadTime);
            EXPECT_EQ(ClockText(f), before);
        }
    }
}

TEST(UnitPackets, ClockReport_KeptAsAnOffsetThatRunsWithTheComputersClock) {
    UtcZone utc;
    Fixture f(ID_QVXQarUnit, 2, With::PresetsOnly);
    std::time_t now = 1'000'000'000;
    // Captured by reference, so that moving now forward later also moves the unit's clock.
    f.unit->SetTimeSource([&now] { return now; });
    auto packet = f.Report(cmd::kClock, ClockDate(1, 2, 2008));
    packet->SetArg(1, ClockTime(10, 20, 30));
    ASSERT_TRUE(f.Receive(*packet));
    // 3661 seconds are 1 hour, 1 minute and 1 second, which takes 10:20:30 to 11:21:31. A clock
    // kept as a fixed time would still show the reported value.
    now += 3661;
    EXPECT_EQ(ClockText(f), "02/01/2008 11:21:31");
}

}  // namespace
