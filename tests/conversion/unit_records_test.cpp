/*
 * Puts the records of units and of the whole site through their defaults, validity rules and
 * conversions to and from the stored layouts. Validity tests take a valid base, apply one row's
 * change to a copy and compare the verdict of IsValid. Conversion tests write with ToRecord, read
 * back with FromRecord and in places compare raw bytes, since parts of two layouts must match
 * exactly. Some defaults are read from the registry while an object is constructed, so registry
 * values have to be written before the object that should pick them up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/settings/object_key.h"
#include "conversion/settings/site_wide_values.h"
#include "conversion/settings/telephone.h"
#include "conversion/settings/unit.h"
#include "conversion/settings/unit_values.h"
#include "conversion/settings/voip.h"
#include "platform/registry/registry.h"
#include "service/records/site_defaults.h"
#include "service/records/text_field.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace Settings;
using T = eRecordUnitType;

// An IPv4 address as the records hold it: its octets in memory order.
constexpr std::uint32_t Ip(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    // The first octet goes into the lowest byte, which a little-endian machine stores first:
    // Ip(10, 0, 0, 5) is 0x0500000A. Each octet is widened before its shift, so that 255 << 24
    // does not overflow a signed int.
    return std::uint32_t{a} | std::uint32_t{b} << 8 | std::uint32_t{c} << 16 |
           std::uint32_t{d} << 24;
}

// One table row: a label for the failure message, the edit to make, and the verdict expected
// afterwards.
template <typename C>
struct Change {
    const char* what;
    std::function<void(C&)> apply;
    bool valid;
};

// Judges each row on a fresh copy of the base, so edits do not add up and rows can be moved or
// removed freely. A caller passes its own base when a default-constructed object is not valid.
template <typename C>
void ExpectVerdicts(const std::vector<Change<C>>& changes, const C& base = C{}) {
    // With an invalid base, the rows that expect false would pass for the wrong reason.
    // ASSERT_TRUE returns from this helper alone, so the calling test still goes on to its next
    // table.
    ASSERT_TRUE(base.IsValid());
    for (const Change<C>& change : changes) {
        C object = base;
        change.apply(object);
        EXPECT_EQ(object.IsValid(), change.valid) << change.what;
    }
}

// Gives the default plan in the form DialPlanData holds it, two capital hex digits per character,
// so that '<' becomes "3C".
std::string DialPlanHex(std::string_view domain) {
    std::vector<char> buffer(kDialPlanBytes);
    EXPECT_TRUE(BuildDefaultDialPlan(buffer, domain));
    std::string hex;
    // The loop stops at the terminator the builder writes, not at the end of the buffer, so unused
    // bytes behind the text do not reach the result.
    for (const char* c = buffer.data(); *c != '\0'; ++c) {
        constexpr char kDigits[] = "0123456789ABCDEF";
        // The cast to an unsigned byte comes first because a char above 0x7F may be negative, and
        // shifting it would give an index outside the digit table.
        hex += kDigits[static_cast<std::uint8_t>(*c) >> 4];
        hex += kDigits[static_cast<std::uint8_t>(*c) & 0x0F];
    }
    return hex;
}

// --- Telephone and VoIP --------------------------------------------------------------------

TEST(TelephoneRecords_Validity, ReceiveChannels) {
    // Builds the edit for a given number. The text is captured by value as a pointer to a string
    // literal, which outlives the stored function.
    const auto setLast = [](auto text) {
        return [text](CTelcoRx& rx) { unit_settings::SetFieldText(rx.Record.lastNumber, text); };
    };
    // Boost is checked as a range, not as a list of steps: 4 passes although it lies between 3 and
    // 6, and 15 passes while 16 fails. Dialled numbers may hold digits, comma, star and hash, but
    // no hyphen, space or letter. The size must be exactly 136, so 135 fails.
    ExpectVerdicts<CTelcoRx>({
        {"boost 3", [](CTelcoRx& rx) { rx.Record.rxBoostLevel = 3; }, true},
        {"boost 6", [](CTelcoRx& rx) { rx.Record.rxBoostLevel = 6; }, true},
        {"boost 9", [](CTelcoRx& rx) { rx.Record.rxBoostLevel = 9; }, true},
        {"boost 12", [](CTelcoRx& rx) { rx.Record.rxBoostLevel = 12; }, true},
        {"boost 4", [](CTelcoRx& rx) { rx.Record.rxBoostLevel = 4; }, true},
        {"boost 15", [](CTelcoRx& rx) { rx.Record.rxBoostLevel = 15; }, true},
        {"boost 16", [](CTelcoRx& rx) { rx.Record.rxBoostLevel = 16; }, false},
        {"ringer 5", [](CTelcoRx& rx) { rx.Record.ringerSel = 5; }, false},
        {"9,555*12#", setLast("9,555*12#"), true},
        {"555-1", setLast("555-1"), false},
        {"555 1", setLast("555 1"), false},
        {"555A", setLast("555A"), false},
        {"size 135", [](CTelcoRx& rx) { rx.Record.head.size = 135; }, false},
        {"size 136", [](CTelcoRx& rx) { rx.Record.head.size = 136; }, true},
        {"label", [](CTelcoRx& rx) { rx.Record.head.name[0] = u'|'; }, false},
        {"cadence 2", [](CTelcoRx& rx) { rx.RingCadence = 2; }, false},
        {"on time 7", [](CTelcoRx& rx) { rx.RingOnTime = 7; }, true},
        {"on time 8", [](CTelcoRx& rx) { rx.RingOnTime = 8; }, false},
        {"off time 8", [](CTelcoRx& rx) { rx.RingOffTime = 8; }, true},
        {"off time 9", [](CTelcoRx& rx) { rx.RingOffTime = 9; }, false},
        {"min above max",
         [](CTelcoRx& rx) {
             // The two gains are tested against each other here: a minimum of 2000 over a maximum
             // of 0 leaves no usable range.
             rx.Record.head.minGain = 2000;
             rx.Record.head.maxGain = 0;
         },
         false},
    });
    // The VoIP limits are not those of the telephone line: ringer 5 passes here and fails for
    // CTelcoRx, so the two rules cannot share one constant.
    ExpectVerdicts<CVoipRx>({
        {"ringer 5", [](CVoipRx& rx) { rx.Record.ringerSel = 5; }, true},
        {"ringer 6", [](CVoipRx& rx) { rx.Record.ringerSel = 6; }, false},
        {"transfer 555A",
         [](CVoipRx& rx) { unit_settings::SetFieldText(rx.Record.transferNumber, "555A"); },
         false},
        {"conference 9,1#",
         [](CVoipRx& rx) { unit_settings::SetFieldText(rx.Record.conferenceNumber, "9,1#"); },
         true},
        {"DTMF level 1201", [](CVoipRx& rx) { rx.Record.dtmfLvl = 1201; }, false},
        {"NC 5", [](CVoipRx& rx) { rx.Record.nc = 5; }, false},
    });
}

TEST(TelephoneRecords_Validity, TransmitChannelsAndProxy) {
    ExpectVerdicts<CTelcoTx>({
        {"NOM 2", [](CTelcoTx& tx) { tx.Record.nom = 2; }, false},
        {"size 45", [](CTelcoTx& tx) { tx.Record.head.size = 45; }, false},
    });
    ExpectVerdicts<CVoipTx>({{"label", [](CVoipTx& tx) { tx.Record.head.name[0] = u'^'; }, false}});
    // Beyond the range of each port, the ports are compared with one another: giving TLS and TCP
    // the same 5061 fails. For UDP, 1023 is refused and 1024 accepted.
    ExpectVerdicts<CVoipProxy>({
        {"TLS on the TCP port",
         [](CVoipProxy& p) { p.Record.sipTlsPort = p.Record.sipTcpPort = 5061; },
         false},
        {"UDP 1023", [](CVoipProxy& p) { p.Record.sipUdpPort = 1023; }, false},
        {"UDP 1024", [](CVoipProxy& p) { p.Record.sipUdpPort = 1024; }, true},
        {"status 3", [](CVoipProxy& p) { p.Record.proxyStatus = 3; }, false},
    });
    ExpectVerdicts<CVoipCommon>({
        {"RTP port 1023", [](CVoipCommon& c) { c.Record.sipRtpBasePort = 1023; }, false},
        {"payload 95", [](CVoipCommon& c) { c.Record.dtmfPayload = 95; }, false},
        {"VAD -21", [](CVoipCommon& c) { c.Record.vadThreshold = -21; }, false},
        {"min SE 89", [](CVoipCommon& c) { c.Record.sipMinSeTimer = 89; }, false},
    });
}

TEST(TelephoneRecords_Validity, DialPlan) {
    CVoipDialPlan plan;
    EXPECT_FALSE(plan.IsValid()) << "the default plan names no domain";
    // The base needs a plan that names a domain, since the default one is refused. Every row below
    // then starts from this corrected copy.
    plan.DialPlanData = DialPlanHex("sip.example");
    // An empty plan and a bad plan are told apart: clearing DialPlanData passes, while text that
    // is not hexadecimal, or that decodes to SYSCONFIG lines alone, fails. Prefixes differ too, as
    // an empty localPrefix is refused and an empty emergExt is allowed. The memset row writes 16
    // nines and leaves no terminator.
    ExpectVerdicts<CVoipDialPlan>(
        {
            {"LocalPrefix empty",
             [](CVoipDialPlan& p) { unit_settings::SetFieldText(p.Record.localPrefix, ""); },
             false},
            {"EmergExt empty",
             [](CVoipDialPlan& p) { unit_settings::SetFieldText(p.Record.emergExt, ""); },
             true},
            {"EmergExt 91A",
             [](CVoipDialPlan& p) { unit_settings::SetFieldText(p.Record.emergExt, "91A"); },
             false},
            {"prefix unterminated",
             [](CVoipDialPlan& p) { std::memset(p.Record.longDistPrefix, '9', 16); },
             false},
            {"no plan", [](CVoipDialPlan& p) { p.DialPlanData.clear(); }, true},
            {"plan not hexadecimal", [](CVoipDialPlan& p) { p.DialPlanData = "3CZZ"; }, false},
            {"only SYSCONFIG lines",
             [](CVoipDialPlan& p) {
                 // "<SYSCONFIG/>\n\n": empty lines do not count.
                 p.DialPlanData = "3C535953434F4E4649472F3E0A0A";
             },
             false},
            {"max digits 45", [](CVoipDialPlan& p) { p.Record.localMaxDigits = 45; }, false},
            {"extension 16", [](CVoipDialPlan& p) { p.Record.extensionLength = 16; }, false},
        },
        plan);
}

TEST(TelephoneRecords_Defaults, PlanCodecsAndChannels) {
    // A buffer one byte short is refused before anything is written, which the untouched 'x' at
    // its front shows.
    std::vector<char> small(kDialPlanBytes - 1, 'x');
    EXPECT_FALSE(BuildDefaultDialPlan(small, {}));
    EXPECT_EQ(small.front(), 'x');

    std::vector<char> buffer(kDialPlanBytes);
    // Without a domain the builder still succeeds and puts a notice line in the plan. With one,
    // the dial string ends in "@" and the domain.
    ASSERT_TRUE(BuildDefaultDialPlan(buffer, {}));
    const std::string text(buffer.data());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_TRUE(text.ends_with("</TSDIALPLAN>\n"));
    EXPECT_TRUE(text.starts_with("<TSDIALPLAN>\n"));
    EXPECT_NE(text.find("No SIP target domain (proxy) specified.\n"), std::string::npos);
    ASSERT_TRUE(BuildDefaultDialPlan(buffer, "pbx.local"));
    EXPECT_NE(std::string(buffer.data()).find("DIAL_STRING=\"sip:+&@pbx.local\"/>\n"),
              std::string::npos);

    const CVoipDialPlan plan;
    // "3C545344" is the hex form of "<TSD", the start of the opening tag.
    EXPECT_TRUE(plan.DialPlanData.starts_with("3C545344"));
    EXPECT_EQ(plan.DialPlanData, DialPlanHex({}));
    EXPECT_EQ(unit_settings::FieldText(plan.Record.internationalPrefix), "9011");
    EXPECT_EQ(unit_settings::FieldText(plan.Record.operatorExtension), "0");
    EXPECT_EQ(+plan.Record.size, 193u);

    const CVoipCommon common;
    // Eight codecs are listed and the remaining nine of the 17 entries are zero, because an array
    // initialiser fills the rest with zeros.
    const std::array<std::uint8_t, 17> codecs{255, 254, 253, 252, 251, 250, 249, 248};
    EXPECT_EQ(common.CodecPriority, codecs);
    fw::_SVoipCommon record{};
    CVoipCommon changed;
    // Index 16 is the last entry, so a conversion that copied one codec too few would lose this
    // value.
    changed.CodecPriority[16] = 7;
    changed.ToRecord(record);
    EXPECT_EQ(+record.codecPriority[16], 7);
    CVoipCommon back;
    back.FromRecord(record);
    EXPECT_EQ(back.CodecPriority, changed.CodecPriority);

    const CTelcoRx rx;
    EXPECT_EQ(+rx.Record.head.size, 136u);
    EXPECT_EQ(channel_record::GetText(rx.Record.head.name, 17), u"Telco RX");
    EXPECT_EQ(+rx.Record.autoAnswerRings, 2);
    EXPECT_EQ(+rx.Record.hookLength, 250);
    EXPECT_EQ(channel_record::GetText(CVoipRx().Record.head.name, 17), u"Voip RX");
    EXPECT_EQ(+CVoipRx().Record.dtmfLvl, -1000);
    EXPECT_EQ(channel_record::GetText(CTelcoTx().Record.head.name, 17), u"Telco TX");
    EXPECT_EQ(channel_record::GetText(CVoipTx().Record.head.name, 17), u"Voip TX");
    EXPECT_EQ(+CVoipTx().Record.nom, 1);
}

// Loads a service record into the settings, stores it and reads it back. The ring cadence and
// times are members of CTelcoRx beside its Record, so they are set on the settings object and
// checked separately.
TEST(TelephoneRecords_SameBytes, ReceiveRecordSharesTheServiceBytes) {
    sTelcoRx service{};
    InitTelcoRxRecord(service);
    service.autoAnswerRings = 3;
    service.hookLength = 1234;
    unit_settings::SetFieldText(service.lastNumber, "9,555");
    unit_settings::SetFieldText(service.localNumber, "12#");
    service.rxBoostLevel = 9;
    service.dtmfLevel = -700;
    service.ncSel = 1;

    CTelcoRx settings;
    settings.FromRecord(service);
    settings.RingCadence = 1;
    settings.RingOnTime = 5;
    settings.RingOffTime = 6;
    fw::_STelcoRx stored{};
    settings.ToRecord(stored);
    // The first 4 bytes of the service record are left out of the comparison; the 129 bytes from
    // offset 4 must equal the shared block. Moving or resizing a field on one side alone breaks
    // this.
    EXPECT_EQ(std::memcmp(stored.shared, record::AsBytes(service).data() + 4, 129), 0);
    EXPECT_EQ(+stored.ringOnTime, 5);

    CTelcoRx back;
    back.FromRecord(stored);
    EXPECT_EQ(+back.Record.hookLength, 1234);
    EXPECT_EQ(+back.Record.autoAnswerRings, 3);
    EXPECT_EQ(unit_settings::FieldText(back.Record.lastNumber), "9,555");
    EXPECT_EQ(unit_settings::FieldText(back.Record.localNumber), "12#");
    EXPECT_EQ(+back.Record.dtmfLevel, -700);
    EXPECT_EQ(+back.Record.ncSel, 1);
    EXPECT_EQ(back.RingCadence, 1);
    EXPECT_EQ(back.RingOffTime, 6);
}

TEST(TelephoneRecords_Proxy, CaCertsAndCertificateFiles) {
    // Created before the proxy because the proxy's constructor takes its default sign-in values
    // from the registry when they are present there.
    test::IsolatedEnvironment environment;
    CVoipProxy proxy;
    EXPECT_EQ(unit_settings::FieldText(proxy.Record.sipAuthUser), "admin");
    EXPECT_EQ(unit_settings::FieldText(proxy.Record.sipAuthPassword), "hodrevan");
    ASSERT_EQ(proxy.SipCACerts.size(), 5u);
    // Index 4 is the last of the five stored certificate names. The entry at 7 has no place in the
    // record, so it is dropped on writing and the object read back again holds five.
    proxy.SipCACerts[4] = "ca4.pem";
    proxy.SipCACerts[7] = "ignored.pem";
    fw::_SVoipProxy record{};
    proxy.ToRecord(record);
    EXPECT_EQ(unit_settings::FieldText(record.sipCaCerts[4]), "ca4.pem");
    CVoipProxy back;
    back.FromRecord(record);
    EXPECT_EQ(back.SipCACerts.size(), 5u);
    EXPECT_EQ(back.SipCACerts[4], "ca4.pem");

    CGetTLSChunkType file;
    // 70 characters do not fit the stored name: 63 survive the round trip. The file size is stored
    // as given, so 12 comes back although the data here is 10 characters long.
    file.fileName = std::string(70, 'n');
    file.fileSize = 12;
    file.fileData = "-----BEGIN";
    auto chunk = std::make_unique<fw::_SGetTLSChunkType>();
    file.ToRecord(*chunk);
    CGetTLSChunkType read;
    read.FromRecord(*chunk);
    EXPECT_EQ(read.fileName, std::string(63, 'n'));
    EXPECT_EQ(read.fileSize, 12u);
    EXPECT_EQ(read.fileData, "-----BEGIN");
    read.SetDefaults();
    EXPECT_TRUE(read.fileName.empty() && read.fileData.empty() && read.fileSize == 0);
}

// --- Unit values ---------------------------------------------------------------------------

CUnitValues Values(T model, std::string_view name = "ROOM-2") {
    CUnitValues values;
    // The model has to be set before SetDefaults, which picks the name and meter by UnitType. The
    // default name holds small letters and would fail IsValid, so it is replaced afterwards with
    // one that passes.
    values.UnitType = UnitTypeCode(model);
    values.SetDefaults();
    unit_settings::SetFieldText(values.Record.name, name);
    return values;
}

TEST(UnitRecords_Validity, UnitValues) {
    using C = CUnitValues;
    ExpectVerdicts<C>(
        {
            {"baud 4800", [](C& v) { v.Record.auxBaud = 4800; }, false},
            {"baud 115200", [](C& v) { v.Record.auxBaud = 115200; }, true},
            {"name 2ROOM",
             [](C& v) { unit_settings::SetFieldText(v.Record.name, "2ROOM"); },
             false},
            {"name ROOM-",
             [](C& v) { unit_settings::SetFieldText(v.Record.name, "ROOM-"); },
             false},
            {"name Room", [](C& v) { unit_settings::SetFieldText(v.Record.name, "Room"); }, false},
            {"name -ROOM",
             [](C& v) { unit_settings::SetFieldText(v.Record.name, "-ROOM"); },
             false},
            {"name A1-B2", [](C& v) { unit_settings::SetFieldText(v.Record.name, "A1-B2"); }, true},
            {"static 10.0.0.255",
             [](C& v) {
                 v.Record.netConfig.dhcp = 0;
                 v.Record.netConfig.ipAddress = Ip(10, 0, 0, 255);
             },
             false},
            {"static 0.0.0.0", [](C& v) { v.Record.netConfig.dhcp = 0; }, true},
            {"DHCP ignores the address",
             [](C& v) { v.Record.netConfig.ipAddress = Ip(10, 0, 0, 255); },
             true},
            {"DHCP 2", [](C& v) { v.Record.netConfig.dhcp = 2; }, false},
            {"device id 12", [](C& v) { v.Record.deviceId = 12; }, false},
            {"country 17", [](C& v) { v.Record.country = 17; }, false},
            {"size 542", [](C& v) { v.Record.size = 542; }, false},
            {"PIN 12a4",
             [](C& v) { unit_settings::SetFieldText(v.Record.frontPanelPin, "12a4"); },
             false},
            {"contrast 64", [](C& v) { v.Record.lcdContrast = 64; }, false},
            {"Plux meter",
             [](C& v) {
                 // This same meter is the default of a Plux and passes there, so the verdict on a
                 // meter depends on the model as well as on the three numbers.
                 v.Record.timeOutMeter = {1, 16, 2};
             },
             false},
            {"position 3 of an output",
             [](C& v) {
                 v.Record.timeOutMeter = {12, 2, 3};
             },
             false},
            {"microphone 8, position 4",
             [](C& v) {
                 // The highest position allowed depends on the channel: {8, 1, 4} passes for a
                 // microphone, while {9, 1, 3} in the next row is refused at a lower position.
                 v.Record.timeOutMeter = {8, 1, 4};
             },
             true},
            {"input 9 at position 3",
             [](C& v) {
                 v.Record.timeOutMeter = {9, 1, 3};
             },
             false},
            {"Nirv options not tested", [](C& v) { v.Record.nirvVlan = 4095; }, true},
        },
        Values(T::Jyr));

    for (const auto& [mask, valid] : std::vector<std::pair<std::uint32_t, bool>>{
             {Ip(255, 255, 255, 0), true},
             {Ip(255, 0, 255, 0), false},
             {Ip(0, 255, 255, 255), false},
             {Ip(255, 7, 0, 0), false},
             {Ip(255, 255, 255, 255), true},
             {0, true},
         }) {
        CUnitValues v = Values(T::Jyr);
        // DHCP is turned off because the address settings are not judged while it is on. The
        // address is a usable host, which leaves the mask to decide the verdict.
        v.Record.netConfig.dhcp = 0;
        v.Record.netConfig.ipAddress = Ip(10, 0, 0, 5);
        v.Record.netConfig.subnet = mask;
        EXPECT_EQ(v.IsValid(), valid) << std::hex << mask;
    }

    EXPECT_TRUE(Values(T::Plux).IsValid()) << "the Plux default meter on a Plux";
    // The Nirv fields are judged for a Nirv unit: the 4095 that passed on a Jyr in the table above
    // fails here.
    CUnitValues nirv = Values(T::Nirv);
    EXPECT_TRUE(nirv.IsValid());
    nirv.Record.nirvVlan = 4095;
    EXPECT_FALSE(nirv.IsValid());
    nirv.Record.nirvVlan = 4094;
    nirv.Record.nirvOptions[3] = 64;
    EXPECT_FALSE(nirv.IsValid());

    CUnitValues dulve = Values(T::Dulve);
    EXPECT_TRUE(dulve.IsValid());
    // For a Dulve the power amplifier's common meter is judged too. {18, 6, 1} passes, while {9,
    // 3, 0} and {1, 3, 2} are refused.
    dulve.Record.powerAmpCommon = {18, 6, 1};
    EXPECT_TRUE(dulve.IsValid());
    dulve.Record.powerAmpCommon = {9, 3, 0};
    EXPECT_FALSE(dulve.IsValid());
    dulve.Record.powerAmpCommon = {1, 3, 2};
    EXPECT_FALSE(dulve.IsValid());
}

TEST(UnitRecords_Defaults, UnitValuesAndTheirMembers) {
    // The helper blanks the name after setting defaults, so the second SetDefaults has to write it
    // again, which shows that it overwrites current values.
    CUnitValues values = Values(T::Merq, "");
    EXPECT_EQ(+values.Record.size, 543u);
    EXPECT_EQ(unit_settings::FieldText(values.Record.name), "");
    values.SetDefaults();
    EXPECT_EQ(unit_settings::FieldText(values.Record.name), "DovranceMerq-00");
    EXPECT_FALSE(values.IsValid()) << "default names hold small letters";
    EXPECT_EQ(+values.Record.serialNo, 0xFFFFFFFFu);
    EXPECT_EQ(unit_settings::FieldText(values.Record.frontPanelPin), "6382");
    // All bits are set except bit 23.
    EXPECT_EQ(+values.Record.logMask, 0xFF7FFFFFu);
    EXPECT_EQ(+values.Record.netConfig.dhcp, 1);
    EXPECT_EQ(+values.Record.macAddress[5], 0xFF);
    EXPECT_EQ(+values.Record.nirvOptions[2], 5);
    EXPECT_EQ(+values.Record.nirvVlan, 1u);
    EXPECT_EQ(+values.Record.version.rev, 6);

    values.ProgramStrings[3] = "text";
    values.Description = u"d";
    // Two slots are filled, one of them with a single non-zero field, to show that this is enough
    // for a slot to count as used.
    values.Record.sysConfig[2] = {1, 2, 3, 4};
    values.Record.sysConfig[13] = {0, 0, 0, 9};
    values.Record.ipMask[7] = Ip(10, 0, 0, 1);
    // The source is the object's own Record, so FromRecord must cope with reading from and writing
    // to the same memory. Slots that are all zero get no entry in SysConfig, hence two entries,
    // while IPMask keeps all eight whatever they hold.
    values.FromRecord(values.Record);
    ASSERT_EQ(values.SysConfig.size(), 2u);
    EXPECT_EQ(values.SysConfig.at(2).Record.deviceId, 3);
    EXPECT_EQ(values.SysConfig.at(13).Record.channel, 9);
    EXPECT_EQ(values.IPMask.size(), 8u);
    EXPECT_EQ(values.IPMask[7], Ip(10, 0, 0, 1));

    // The maps, not the older Record, decide what is written: slot 2 still has data in
    // values.Record, but once erased from SysConfig it comes out as zero.
    values.SysConfig.erase(2);
    values.SysConfig[5].Record.testState = 1;
    values.SysConfig[14].Record.testState = 1;
    values.IPMask[0] = 7;
    fw::_SUnitValues record{};
    values.ToRecord(record);
    EXPECT_EQ(+record.sysConfig[2].deviceId, 0);
    EXPECT_EQ(+record.sysConfig[5].testState, 1);
    EXPECT_EQ(+record.ipMask[0], 7u);
    // Members outside the Record are reset as well, or a reused object would carry the previous
    // unit's strings and description.
    values.SetDefaults();
    EXPECT_TRUE(values.ProgramStrings.empty());
    EXPECT_TRUE(values.Description.empty());
}

// --- Site-wide values ----------------------------------------------------------------------

TEST(SiteRecords_Validity, SiteWideValues) {
    test::IsolatedEnvironment environment;
    using C = CSiteWideValues;
    ExpectVerdicts<C>({
        {"AdminPass empty",
         [](C& s) { unit_settings::SetFieldText(s.Values.adminPass, ""); },
         false},
        {"account erased",
         [](C& s) {
             // Both bytes must be 0xFF for the account to count as erased. The row after this one
             // sets the first byte alone and passes.
             s.Values.userName[0] = '\xFF';
             s.Values.userName[9] = '\xFF';
         },
         false},
        {"first byte 0xFF only", [](C& s) { s.Values.userName[0] = '\xFF'; }, true},
        {"SMTPAddress mail",
         [](C& s) { unit_settings::SetFieldText(s.Values.smtpEmail, "mail"); },
         false},
        {"SMTPAddress a@b",
         [](C& s) { unit_settings::SetFieldText(s.Values.smtpEmail, "a@b"); },
         true},
        {"community with a space",
         [](C& s) { unit_settings::SetFieldText(s.Values.snmpPublicCommunity, "nor vek"); },
         false},
        {"community with a hyphen",
         [](C& s) { unit_settings::SetFieldText(s.Values.snmpPrivateCommunity, "sal-vint"); },
         false},
        {"TimeZone 86401", [](C& s) { s.Values.timeZone = 86401; }, false},
        {"TimeZone -86400", [](C& s) { s.Values.timeZone = -86400; }, true},
        {"time server x.x.x.0", [](C& s) { s.Values.timeServer2 = Ip(10, 1, 1, 0); }, false},
        {"mail server 10.1.1.1", [](C& s) { s.Values.smtpServer = Ip(10, 1, 1, 1); }, true},
        {"daylight 2", [](C& s) { s.Values.daylight = 2; }, false},
        {"privacy 2", [](C& s) { s.Values.snmpPrivacy = 2; }, false},
        {"size 961", [](C& s) { s.Values.size = 961; }, false},
    });
}

TEST(SiteRecords_Defaults, AccountsFromTheRegistry) {
    test::IsolatedEnvironment environment;
    {
        // Constructed while the registry key is still missing, so the built-in values apply. The
        // block ends this object's life before the registry is filled.
        const CSiteWideValues site;
        EXPECT_EQ(unit_settings::FieldText(site.Values.userName), "Tessaryn");
        EXPECT_EQ(unit_settings::FieldText(site.Values.adminPass), "Brenlowe");
        EXPECT_EQ(unit_settings::FieldText(site.Values.snmpPrivateCommunity), "salvint");
        EXPECT_EQ(unit_settings::FieldText(site.Values.snmpPublicCommunity), "norvek");
        EXPECT_EQ(unit_settings::FieldText(site.Values.siteName), "Site1");
        EXPECT_EQ(+site.Values.size, 962u);
        EXPECT_EQ(+site.Values.timeZone, -25200);
        EXPECT_EQ(+site.Values.snmpManagerPort, 162);
    }
    const auto key = platform::registry::Registry().CreateKey(
        platform::registry::Hive::LocalMachine, site_defaults::kKey);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key.Value().SetString("UserPass", "Kestrel9").Ok());
    ASSERT_TRUE(key.Value().SetString("SipAuthPassword", "Larch77").Ok());
    // A new object is needed because the registry is read during construction. Each value falls
    // back on its own: userPass now comes from the registry, while managerPass, which was not
    // written there, keeps its built-in value.
    const CSiteWideValues site;
    EXPECT_EQ(unit_settings::FieldText(site.Values.userPass), "Kestrel9");
    EXPECT_EQ(unit_settings::FieldText(site.Values.managerPass), "Brenlowe");
    const CVoipProxy proxy;
    EXPECT_EQ(unit_settings::FieldText(proxy.Record.sipAuthPassword), "Larch77");
    EXPECT_EQ(unit_settings::FieldText(proxy.Record.sipAuthUser), "admin");
}

// The stored record holds a 42-byte mail server name that the service record lacks. Everything up
// to byte 626 sits at the same offset in both, and what follows is shifted by 42. The 920 service
// bytes compared here plus 42 give 962, the default size value.
TEST(SiteRecords_SameBytes, MailServerNameInsertedBeforeItsAddress) {
    test::IsolatedEnvironment environment;
    sSiteValues service{};
    InitSiteValuesRecord(service);
    service.smtpServer = Ip(10, 2, 3, 4);
    service.snmpManagerPort = 1620;
    unit_settings::SetFieldText(service.smtpEmail, "ops@site");
    service.snmpPrivacyKey[19] = 0xAB;
    unit_settings::SetFieldText(service.siteName, "Hall");

    CSiteWideValues site;
    site.Values = service;
    site.SMTPServer = "mail.site";
    fw::_SSiteWideValues record{};
    site.ToRecord(record);
    // Reading the record through a byte pointer is allowed by the aliasing rules and makes the
    // fixed offsets below visible. Inserting or resizing a field before them breaks these checks.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    const auto serviceBytes = record::AsBytes(service);
    EXPECT_EQ(std::memcmp(bytes, serviceBytes.data(), 626), 0);
    EXPECT_EQ(std::memcmp(bytes + 626 + 42, serviceBytes.data() + 626, 920 - 626), 0);
    EXPECT_EQ(std::string(record.smtpServer), "mail.site");
    std::uint32_t address = 0;
    // 626 + 42 = 668 is where the numeric address lands after the name. It is copied out with
    // memcpy, which needs no alignment.
    std::memcpy(&address, bytes + 668, sizeof address);
    EXPECT_EQ(address, Ip(10, 2, 3, 4));
    EXPECT_EQ(bytes[874 + 19], 0xAB);

    CSiteWideValues back;
    back.FromRecord(record);
    EXPECT_EQ(back.SMTPServer, "mail.site");
    // The whole service record must come back unchanged, so removing the name on reading has to
    // undo the shift exactly.
    EXPECT_EQ(std::memcmp(&back.Values, &service, sizeof service), 0);
}

// --- Fresh units ---------------------------------------------------------------------------

struct FreshUnit {
    // The values one model is expected to start with. The name is spelled out because it does not
    // follow from the model by a fixed pattern.
    T model;
    std::uint32_t rows;
    std::uint32_t columns;
    std::uint8_t sigGenGroup;
    std::string name;
    fw::_SDefaultMeter meter;
};

// Returns the unit as a plain CUnit, which gives all models one function type and lets them share
// a table. The model's defaults must therefore already be in the CUnit part after construction.
template <T Model>
CUnit MakeUnit() {
    return CUnitOf<Model>();
}

TEST(UnitRecords_FreshUnits, EveryModelCarriesItsDefaults) {
    test::IsolatedEnvironment environment;
    const std::vector<std::pair<FreshUnit, std::function<CUnit()>>> units{
        {{T::Jyr, 42, 46, 3, "DovranceJyr-00", {12, 2, 2}}, MakeUnit<T::Jyr>},
        {{T::Plux, 21, 21, 1, "DovrancePlux-00", {1, 16, 2}}, MakeUnit<T::Plux>},
        {{T::Merq, 35, 40, 3, "DovranceMerq-00", {8, 2, 2}}, MakeUnit<T::Merq>},
        {{T::Qz, 42, 30, 3, "DovranceQz-00", {1, 3, 2}}, MakeUnit<T::Qz>},
        {{T::Sarn, 43, 48, 3, "DovranceSarn-00", {12, 2, 2}}, MakeUnit<T::Sarn>},
        {{T::Nirv, 21, 21, 1, "DovranceNirv-00", {1, 25, 2}}, MakeUnit<T::Nirv>},
        {{T::Kasdre, 42, 46, 3, "DovranceMork-00", {12, 2, 2}}, MakeUnit<T::Kasdre>},
        {{T::Dulve, 39, 47, 3, "DovranceDulve00", {8, 2, 2}}, MakeUnit<T::Dulve>},
        {{T::Lumbrek, 38, 46, 3, "DovrLumbrek-00", {8, 2, 2}}, MakeUnit<T::Lumbrek>},
    };
    for (const auto& [expected, make] : units) {
        // Units are made inside the loop, after the environment exists, since the table stores
        // functions and not finished objects.
        const CUnit unit = make();
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(unit.Matrix.Rows, expected.rows);
        EXPECT_EQ(unit.Matrix.Columns, expected.columns);
        EXPECT_EQ(unit.SignalGenerator.Record.group, expected.sigGenGroup);
        EXPECT_EQ(unit_settings::FieldText(unit.UnitValues.Record.name), expected.name);
        EXPECT_EQ(+unit.UnitValues.Record.timeOutMeter.channel, expected.meter.channel);
        EXPECT_EQ(+unit.UnitValues.Record.timeOutMeter.group, expected.meter.group);
        EXPECT_EQ(+unit.UnitValues.Record.timeOutMeter.position, expected.meter.position);
        // Apart from its name, the default record passes the model's own rule.
        CUnitValues renamed = unit.UnitValues;
        unit_settings::SetFieldText(renamed.Record.name, "UNIT-1");
        EXPECT_TRUE(renamed.IsValid());
        // Low and High differ in the third argument, 1 for Low and 0 for High. Pins count from 1,
        // and all 25 commands of both sets are compared byte for byte with what DefaultGpioCommand
        // builds for the model's code.
        for (int pin = 1; pin <= 25; ++pin) {
            const auto code = UnitTypeCode(expected.model);
            const fw::_sBinCmd1 low = DefaultGpioCommand(1, pin, 1, code);
            EXPECT_EQ(std::memcmp(unit.GPIO.Low.PinCommand(1, pin), &low, sizeof low), 0);
            const fw::_sBinCmd1 high = DefaultGpioCommand(1, pin, 0, code);
            EXPECT_EQ(std::memcmp(unit.GPIO.High.PinCommand(1, pin), &high, sizeof high), 0);
        }
        // A fresh unit has defaults in its fixed parts but no entries in its lists and maps, so
        // code that reads one must not expect a first microphone or preset to exist.
        EXPECT_TRUE(unit.Microphone.empty() && unit.Preset.empty() && unit.Phonebook.empty() &&
                    unit.VoipProxy.empty() && unit.TimedEvent.empty() && unit.Macro.empty());
        EXPECT_TRUE(unit.UnitValues.SysConfig.empty());
        EXPECT_TRUE(unit.UnitValues.ProgramStrings.empty());
    }
}

}  // namespace
