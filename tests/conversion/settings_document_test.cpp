/*
 * Compares the XML text written for settings objects with golden files, expected element lists and
 * selected lines. Document writes into a string under a chosen root name, while SingleObjectFile
 * goes through a real file and lets the writer name the root. Lines then splits the text into
 * opening elements, and Children, FirstLine, AllLines and AtDepth select from these. The tests go
 * from whole documents down to single values, and also check when class attributes are written and
 * that writing leaves the source object unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/settings/settings_writer.h"
#include "conversion/settings/site_settings.h"
#include "conversion/settings/xml_archive.h"
#include "service/records/channel_record.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace Settings;

// Takes the output through a callback that appends each chunk and returns true, so the result is
// the whole document in memory. A failed write is reported by EXPECT_TRUE, but the text gathered
// so far is still returned and compared.
template <typename T>
std::string Document(const char* name, const T& object) {
    std::string out;
    EXPECT_TRUE(WriteSettingsStream(
        [&out](std::string_view bytes) {
            out += bytes;
            return true;
        },
        [&](CXmlArchive& archive) { WriteRootElement(archive, name, object); }));
    return out;
}

// Loads the expected file as raw bytes from the source tree, so line endings, tabs and a final
// newline count in the comparison as much as the elements do.
std::string Golden(const char* name) {
    const std::vector<std::uint8_t> bytes =
        test::FileBytes(fs::path(TESSARYN_SOURCE_DIR) / "tests" / "conversion" / "golden" / name);
    return {bytes.begin(), bytes.end()};
}

// Writes object as a single-object document into a fresh folder and reads it back.
template <typename T>
std::string SingleObjectFile(const T& object) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "object.xml";
    // No root name is passed here, unlike in Document: WriteSettingsFile derives it from the
    // object's type, which the root test below depends on.
    EXPECT_TRUE(WriteSettingsFile(path, object));
    const std::vector<std::uint8_t> bytes = test::FileBytes(path);
    return {bytes.begin(), bytes.end()};
}

// One line of a document: its depth (tabs), the element name and the rest of the line.
struct Line {
    std::size_t depth;
    std::string name;
    std::string text;
};

// Relies on the writer putting one element on a line, indented by tabs. For a line of one tab and
// <Gain>5</Gain> it yields depth 1, name Gain and the text from the < onward. Blank lines, closing
// tags and lines that don't start with < after the tabs are dropped, so a container is counted
// once, by its opening line.
std::vector<Line> Lines(const std::string& document) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < document.size()) {
        const std::size_t end = document.find('\n', start);
        // On a last line without a newline, end is npos and the length becomes huge; substr cuts
        // it at the end of the text, and the next statement then ends the loop.
        const std::string line = document.substr(start, end - start);
        start = end == std::string::npos ? document.size() : end + 1;
        const std::size_t depth = line.find_first_not_of('\t');
        if (depth == std::string::npos || line[depth] != '<' || line[depth + 1] == '/') {
            continue;
        }
        // The name ends at a space when attributes follow and at > when there are none, so an
        // element is found by the same name in both forms.
        const std::size_t nameEnd = line.find_first_of(" >", depth);
        lines.push_back({depth, line.substr(depth + 1, nameEnd - depth - 1), line.substr(depth)});
    }
    return lines;
}

// The names of the elements right below the root, in order.
std::vector<std::string> Children(const std::string& document, std::size_t depth = 1) {
    std::vector<std::string> names;
    for (const Line& line : Lines(document)) {
        if (line.depth == depth) {
            names.push_back(line.name);
        }
    }
    return names;
}

// The whole line of the first element called name at depth or below.
std::string FirstLine(const std::string& document, std::string_view name) {
    for (const Line& line : Lines(document)) {
        if (line.name == name) {
            return line.text;
        }
    }
    // A real result begins with <, so this word can't be confused with an element and serves as
    // the expected value where an element must be absent.
    return "none";
}

// Depth is ignored, so elements of the same name in nested or neighbouring containers are
// collected together in document order. Tests that index the result either cut the document down
// first or count the items that come before.
std::vector<std::string> AllLines(const std::string& document, std::string_view name) {
    std::vector<std::string> found;
    for (const Line& line : Lines(document)) {
        if (line.name == name) {
            found.push_back(line.text);
        }
    }
    return found;
}

using Names = std::vector<std::string>;

// The lines of the elements called name at depth (the root's children have depth 1; the root
// of a document cut out of a larger one counts from its own depth).
Names AtDepth(const std::string& document, std::string_view name, std::size_t depth) {
    Names found;
    for (const Line& line : Lines(document)) {
        if (line.name == name && line.depth == depth) {
            found.push_back(line.text);
        }
    }
    return found;
}

// The six elements that open the list of faders, inputs, outputs and other channel classes; Concat
// adds what a class writes after them.
const Names kHead = {"Size", "Label", "Mute", "Gain", "Max", "Min"};

// The first list is taken by value, so extending it leaves shared constants such as kHead and
// kCommon as they were.
Names Concat(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SettingsDocument_Golden, EmptySite_ExactBytesEvenWithMetersInTheRoot) {
    test::IsolatedEnvironment environment;
    CSiteSettings site;
    // The meter item is there so that the comparison covers a site whose MeterView has an entry:
    // nothing of it may show up in the bytes.
    site.MeterView[1] = CMeterViewItem{};
    EXPECT_EQ(Document("SiteSettings", site), Golden("empty_site.xml"));
}

TEST(SettingsDocument_Golden, JyrMicrophoneWithTwoBands) {
    CMicrophone mic;
    // The model and index are set before SetDefaults, the same order that recordtest::Make uses.
    mic.UnitType = UnitTypeCode(eRecordUnitType::Jyr);
    mic.Index = 1;
    mic.SetDefaults();
    mic.key = MakeObjectKey(0, 1, 2, 16, 1, 0, 0);
    CFilter first;
    first.Record = sFilterBand{100000, -300, 100, 2, 1};
    CFilter second;
    second.Filtsel = 2;
    // Band keys repeat the microphone's own key, unit type 1, unit 2, object type 16 and object 1,
    // and differ from it in the last two bytes, the filter type and the band number.
    mic.Filter[MakeObjectKey(0, 1, 2, 16, 1, kFilterBand, 1)] = first;
    mic.Filter[MakeObjectKey(0, 1, 2, 16, 1, kFilterBand, 2)] = second;
    EXPECT_EQ(SingleObjectFile(mic), Golden("cmicrophone_jyr.xml"));
}

TEST(SettingsDocument_Golden, ProcessingBlockWithSignedThreshold) {
    CProcessingChannel block;
    block.Index = 2;
    block.SetDefaults();
    // The byte 0xF6 is 246 unsigned and -10 as a signed 8-bit value, so this setting reveals
    // whether the threshold is written with its sign.
    block.Record.compressor.threshold = static_cast<std::int8_t>(0xF6);
    EXPECT_EQ(SingleObjectFile(block), Golden("cprocessing.xml"));
}

TEST(SettingsDocument_Golden, PresetWithTwoPackets) {
    CPreset preset;
    // The ampersand can't stand bare in XML text, so this label exercises escaping.
    preset.Label = u"Evening & Late";
    preset.Length = 4;
    preset.YesMask = 3;
    // 0x8000 has just bit 15 set: 32768 as an unsigned number but -32768 as a signed 16-bit one.
    // The golden file fixes which of the two is written.
    preset.NoMask = 0x8000;
    preset.State = 1;
    preset.Description = "Lights down";
    // The packets have different lengths, 32 digits and 2, so the golden file also fixes how a
    // short one is written.
    preset.HexPackets = {"40000100FE0041000200000000000000", "0A"};
    EXPECT_EQ(SingleObjectFile(preset), Golden("cpreset.xml"));
}

TEST(SettingsDocument_Golden, JyrGpioPortWithItsDefaultCommandsListed) {
    CGPIO gpio;
    gpio.SetUnitType(UnitTypeCode(eRecordUnitType::Jyr));
    gpio.LoadDefaultCommands();
    // Loading the commands doesn't list them by itself: until BuildHexPackets has run, the
    // document shows a packet count of 0.
    gpio.BuildHexPackets();
    EXPECT_EQ(SingleObjectFile(gpio), Golden("cgpio_jyr.xml"));
}

TEST(SettingsDocument_Golden, PluxAndNirvUnitsAtTheirDefaults) {
    test::IsolatedEnvironment environment;
    CSiteSettings site;
    site.Units_Plux[MakeUnitKey(UnitTypeCode(eRecordUnitType::Plux), 0)] = CUnit_Plux();
    site.Units_Nirv[MakeUnitKey(UnitTypeCode(eRecordUnitType::Nirv), 1)] = CUnit_Nirv();
    EXPECT_EQ(Document("SiteSettings", site), Golden("site_plux_nirv.xml"));
}

// Guards both the root name and its attributes. The root is the first class met in a document and
// so gets class_id 0. CGPIO is the exception in the version, with 0 where the other ten kinds have
// 200.
TEST(SettingsDocument_Roots, EveryStandAloneKind_RootNamedAfterItsClass) {
    const std::vector<std::pair<std::function<std::string()>, std::string>> cases = {
        {[] { return SingleObjectFile(CMacro()); }, "CMacro"},
        {[] { return SingleObjectFile(CFader()); }, "CFader"},
        {[] { return SingleObjectFile(CLineInput()); }, "CLineInput"},
        {[] { return SingleObjectFile(CMicrophone()); }, "CMicrophone"},
        {[] { return SingleObjectFile(COutput()); }, "COutput"},
        {[] { return SingleObjectFile(CProcessingChannel()); }, "CProcessingChannel"},
        {[] { return SingleObjectFile(CTelcoRx()); }, "CTelcoRx"},
        {[] { return SingleObjectFile(CPreset()); }, "CPreset"},
        {[] { return SingleObjectFile(CTelcoTx()); }, "CTelcoTx"},
        {[] { return SingleObjectFile(CMatrix()); }, "CMatrix"},
        {[] { return SingleObjectFile(CGPIO()); }, "CGPIO"},
    };
    for (const auto& [write, root] : cases) {
        const std::string version = root == "CGPIO" ? "0" : "200";
        EXPECT_EQ(FirstLine(write(), root),
                  "<" + root + " class_id=\"0\" tracking_level=\"0\" version=\"" + version + "\">")
            << root;
    }
}

// A document to produce and the element names expected in it. Writing is held back in a function,
// so it happens inside the loop that checks the case; name labels a failure.
struct ListCase {
    const char* name;
    std::function<std::string()> write;
    Names expected;
};

// Captures a copy of the object, so the returned function stays valid after the caller's object is
// gone. The default argument lets Writes<CFader>() stand for a default-constructed object.
template <typename T>
std::function<std::string()> Writes(T object = T()) {
    return [object] { return Document("Root", object); };
}

// Lists the direct children of the root for classes that have no golden file of their own as well
// as some that do. The comparison covers order and number, so an element that is added, lost,
// renamed or moved fails the case. The bus is the one object prepared beforehand, with Index 1 and
// its defaults; the others are default-constructed.
TEST(SettingsDocument_Elements, EveryOtherClass_ItsElementList) {
    CEbusAudioChannel bus;
    bus.Index = 1;
    bus.SetDefaults();
    const ListCase cases[] = {
        {"CFader", Writes<CFader>(), kHead},
        {"CLineInput", Writes<CLineInput>(), Concat(kHead, {"DataBase", "AGCValues"})},
        {"COutput", Writes<COutput>(), Concat(kHead, {"DataBase", "NOM"})},
        {"CTelcoTx", Writes<CTelcoTx>(), Concat(kHead, {"NOM"})},
        {"CVoipTx", Writes<CVoipTx>(), Concat(kHead, {"NOM"})},
        {"CTelcoRx",
         Writes<CTelcoRx>(),
         Concat(kHead,
                {"TAMode",         "AutoAnswer",  "AARings",       "RingerSel",   "RingerEnable",
                 "AutoDisconnect", "HookLength",  "LastSpeedDial", "TelcoEnable", "LastNumber",
                 "LevelControl",   "LocalNumber", "Vorellphase",   "RXReduct",    "RXBoost",
                 "RXBoostEn",      "AConn",       "AConnLvl",      "DToneLvl",    "RingerLvl",
                 "DTMFLvl",        "NC",          "NCSel",         "RingCadence", "RingOnTime",
                 "RingOffTime"})},
        {"CMultiChannel",
         Writes<CMultiChannel>(),
         {"Size", "GroupType", "Channels", "Mute", "Gain", "Min", "Max"}},
        {"CEbusAudioChannel", Writes(bus), {"Size", "Label"}},
        {"CEbusReferenceChannel",
         Writes<CEbusReferenceChannel>(),
         {"Size", "Label", "RefChannel", "RefGroup"}},
        {"CVirtualReference", Writes<CVirtualReference>(), {"Size", "Label", "Output"}},
        {"CPAVirtualReference", Writes<CPAVirtualReference>(), {"Size", "Label", "Output"}},
        {"CGatingGroup",
         Writes<CGatingGroup>(),
         {"Size", "Label", "FirstMicPriority", "LastMic", "MaxMics", "Mode"}},
        {"CPowerAmp",
         Writes<CPowerAmp>(),
         Concat(kHead,
                {"DataBase",
                 "NOM",
                 "AdaptVolSel",
                 "AdaptVolThresh",
                 "AdaptVolGain",
                 "AdaptVolRatio",
                 "FeedbackSel",
                 "FeedbackMode",
                 "FeedbackNodesFixed",
                 "FeedbackRingSel",
                 "FeedbackBandW",
                 "FeedbackDepth",
                 "FeedbackGain",
                 "FeedbackFixedNodeFrequency",
                 "FeedbackFixedNodeDepth",
                 "FeedbackFixedNodesActive",
                 "SoundMaskSel",
                 "SoundMaskMode",
                 "SoundMaskLevel",
                 "SoundMaskTimer",
                 "NoiseGateSel",
                 "NoiseGateMode",
                 "NoiseGateThreshold",
                 "NoiseGateTimer",
                 "NoiseGateFilter",
                 "Compressor",
                 "CompDelaySel",
                 "CompDelay",
                 "AudioDelaySel",
                 "AudioDelay",
                 "EqSel",
                 "EqFilter",
                 "Polarity",
                 "LimiterSel",
                 "LimiterThreshold",
                 "SoftClipSel",
                 "Impedance",
                 "UnitDistance",
                 "Temperature",
                 "DelayUnits",
                 "Filter"})},
        {"CMatrix", Writes<CMatrix>(), {"Rows", "Columns", "Data"}},
        {"CMacro",
         Writes<CMacro>(),
         {"Size", "Label", "Length", "Description", "Version", "HexPackets"}},
        {"CGPIO", Writes<CGPIO>(), {"Low", "High"}},
        {"CTimedEvent",
         Writes<CTimedEvent>(),
         {"StartTime",
          "EndTime",
          "EndOccur",
          "ReoccurWeek",
          "ReoccurDay",
          "ReoccurHour",
          "ReoccurMin",
          "Event",
          "NumOccur"}},
        {"CSignalGenerator",
         Writes<CSignalGenerator>(),
         {"Channel", "Group", "Enable", "Type", "Amplitude", "Frequency"}},
        {"CPhonebookEntry", Writes<CPhonebookEntry>(), {"Label", "Number", "SpeedDial"}},
        {"CVoipRx",
         Writes<CVoipRx>(),
         Concat(kHead, {"AutoAnswer",   "AARings",       "RingerSel",      "RingerEnable",
                        "HookLength",   "LastSpeedDial", "VoipEnable",     "LastNumber",
                        "LevelControl", "LocalNumber",   "Vorellphase",    "AConn",
                        "AConnLvl",     "DToneLvl",      "RingerLvl",      "DTMFLvl",
                        "NC",           "NCSel",         "TransferNumber", "ConferenceNumber"})},
        {"CVoipCommon",
         Writes<CVoipCommon>(),
         {"Size",
          "SipRTCPEnable",
          "SipRTPBasePort",
          "SipReferTimeout",
          "SipRetranTimer1",
          "SipRetranTimer2",
          "SipRetranTimer4",
          "SipSRTPEnable",
          "SipSRTPCipher",
          "SipSRTPMac",
          "SipSRTPKdr",
          "SipSRTCPEnable",
          "DTMFRelayEnable",
          "DTMFPayload",
          "CodecPriority",
          "VADEnable",
          "AdaptiveVADEnable",
          "VADThreshold",
          "VADNoiseMatching",
          "SipSessionTimerEnable",
          "SipSessionTimer",
          "SipMinSETimer",
          "SipRegistrationTimer"}},
        {"CVoipDialPlan",
         Writes<CVoipDialPlan>(),
         {"Size",
          "SendKey",
          "DialTimer",
          "InterDigitTimer",
          "FirstDigitTimer",
          "DialPlanMode",
          "DialPlanSource",
          "EmergExtEnable",
          "EmergExt",
          "ExtensionEnable",
          "ExtensionLength",
          "LocalEnable",
          "LocalPrefix",
          "LocalMinDigits",
          "LocalMaxDigits",
          "LongDistEnable",
          "LongDistPrefix",
          "LongDistMinDigits",
          "LongDistMaxDigits",
          "InternationalEnable",
          "InternationalPrefix",
          "InternationalMinDigits",
          "InternationalMaxDigits",
          "OperatorExtEnable",
          "OperatorExtension",
          "EnetProv",
          "EnetTFTPIP",
          "TargetAddress",
          "DialPlanData"}},
        {"CVoipProxy", Writes<CVoipProxy>(), {"Size",
                                              "ProxyDomainType",
                                              "ProxyDomainName",
                                              "ProxyRegisterEnable",
                                              "ProxyAddress",
                                              "ProxyPort",
                                              "OutboundProxyEnable",
                                              "OutboundProxyPort",
                                              "OutboundProxyAddress",
                                              "SipAuthEnable",
                                              "SipAuthUser",
                                              "SipAuthPassword",
                                              "SipTransportMethod",
                                              "SipUDPPort",
                                              "SipTCPPort",
                                              "SipTLSPort",
                                              "SipPrivateCert",
                                              "SipLocalCert",
                                              "SipCACerts",
                                              "numCACerts",
                                              "ProxyStatus",
                                              "CertificateData"}},
        {"CUnitValues", Writes<CUnitValues>(), {"Size",           "Name",
                                                "SerialNo",       "DeviceID",
                                                "AudioMaster",    "Version",
                                                "TimeOutMeter",   "FrontPanelLock",
                                                "FrontPanelPin",  "FrontPanelTimeOut",
                                                "SiggenTout",     "AuxBaud",
                                                "AuxFlow",        "LastMacro",
                                                "LastPreset",     "LastPrgmString",
                                                "NetConfig",      "MacAddress",
                                                "DictionaryVer",  "TelnetEnable",
                                                "TelnetPort",     "Room",
                                                "HostDSPDate",    "SatDSPDate",
                                                "TelcoDSPDate",   "AmpDSPDate",
                                                "LocatorDate",    "FPGAVer",
                                                "CtrlMaster",     "LcdContrast",
                                                "AMXDuet",        "SerEcho",
                                                "Country",        "IPMask",
                                                "SysConfig",      "LogMask",
                                                "PowerAmpCommon", "NameServerLastIPAddr",
                                                "ProgramStrings", "Description",
                                                "StackPosition"}},
        {"CEnetValues",
         Writes<CEnetValues>(),
         {"DHCP", "Addr", "Subnet", "Gateway", "DNS", "DNSAddr1", "DNSAddr2", "DomainName"}},
    };
    for (const ListCase& c : cases) {
        // Children looks at depth 1 here, so containers such as DataBase or Compressor count by
        // name alone; the next test opens some of them.
        EXPECT_EQ(Children(c.write()), c.expected) << c.name;
    }
}

// Looks inside the containers by asking for depths 2 and 4. At a given depth the children of
// successive containers run together into one list, so the expected names must be read as
// consecutive groups rather than as one record.
TEST(SettingsDocument_Elements, NestedRecords_TheirListsAndForms) {
    CUnitValues values;
    // 0xC8 is 200 unsigned and -56 as a signed byte, the form expected in Major.
    values.Record.version.major = static_cast<std::int8_t>(0xC8);
    // Indexing with 3 creates the single SysConfig entry. It is the item that stands alone after
    // the second count, and its four fields lie at depth 4, below the item and its second. The
    // final count and item_version with no item after them belong to an empty list.
    values.SysConfig[3].Record = {1, 2, 3, 4};
    const std::string unitValues = Document("Root", values);
    EXPECT_EQ(FirstLine(unitValues, "Major"), "<Major>-56</Major>");
    EXPECT_EQ(Children(unitValues, 2),
              (Names{"Major",          "Minor",        "Rev",   "Channel",
                     "Group",          "Position",     "DHCP",  "Addr",
                     "Subnet",         "Gateway",      "DNS",   "DNSAddr1",
                     "DNSAddr2",       "DomainName",   "count", "item_version",
                     "item",           "item",         "item",  "item",
                     "item",           "item",         "item",  "item",
                     "count",          "item_version", "item",  "AdaptVolRefChan",
                     "AdaptVolRefGrp", "Energy",       "count", "item_version"}));
    EXPECT_EQ(Children(unitValues, 4),
              (Names{"TestState", "TestTypeID", "TestDevID", "TestChannel"}));
    EXPECT_EQ(FirstLine(unitValues, "IPMask"), "<IPMask>");

    CLineInput input;
    input.Record.agc.threshold = static_cast<std::int8_t>(0xF6);
    const std::string line = Document("Root", input);
    // The fields of DataBase come first and those of AGCValues follow directly, since both
    // containers sit at depth 1.
    EXPECT_EQ(Children(line, 2),
              (Names{"Type",
                     "SubType",
                     "Name",
                     "Manufacturer",
                     "Model",
                     "SerialNo",
                     "Enable",
                     "Threshold",
                     "Target",
                     "Attack",
                     "Gain"}));
    EXPECT_EQ(FirstLine(line, "Threshold"), "<Threshold>-10</Threshold>");
}

// Checks sequences of plain values: the two labels of a bus, then the number arrays of a power
// amplifier. Their containers and items carry no class attributes and have no item_version after
// the count.
TEST(SettingsDocument_Elements, BusLabelsAndPowerAmpSequences) {
    CEbusAudioChannel bus;
    // Index 12 yields the letter Z in both default labels, one for each direction.
    bus.Index = 12;
    bus.SetDefaults();
    const std::string labels = Document("Root", bus);
    EXPECT_NE(labels.find("\t<Label>\n"
                          "\t\t<count>2</count>\n"
                          "\t\t<item>From Exp. Z</item>\n"
                          "\t\t<item>To Exp. Z</item>\n"
                          "\t</Label>\n"),
              std::string::npos)
        << labels;
    // Clears both labels in the raw record. Each field holds 17 UTF-16 units, which is 34 bytes,
    // so the second starts at 4 + 34 = 38. An empty label must still be written as an item, with
    // the count staying at 2.
    channel_record::SetText(record::AsBytes(bus.Record).data() + 4, 17, u"");
    channel_record::SetText(record::AsBytes(bus.Record).data() + 38, 17, u"");
    EXPECT_NE(Document("Root", bus)
                  .find("\t\t<count>2</count>\n"
                        "\t\t<item></item>\n"
                        "\t\t<item></item>\n"),
              std::string::npos);

    CPowerAmp amp;
    amp.Record.feedbackFixedNodeFrequency[15] = -7;
    amp.Record.eqFilter[0] = -1200;
    const std::string document = Document("Root", amp);
    EXPECT_EQ(FirstLine(document, "FeedbackFixedNodeFrequency"), "<FeedbackFixedNodeFrequency>");
    EXPECT_EQ(FirstLine(document, "EqFilter"), "<EqFilter>");
    const std::vector<std::string> items = AllLines(document, "item");
    // The items of three arrays follow one another: 16 frequencies at 0 to 15, another 16 values
    // at 16 to 31, and the 10 equalizer values from 32. So items[15] is the last frequency and
    // items[32] the first equalizer value. Other containers must add no item, or these positions
    // shift.
    ASSERT_EQ(items.size(), 16u + 16u + 10u);
    EXPECT_EQ(items[15], "<item>-7</item>");
    EXPECT_EQ(items[32], "<item>-1200</item>");
}

// Covers three lists with different rules: codec priorities of fixed length, certificate names
// ordered by their number, and certificate records of which just the first shows class attributes.
TEST(SettingsDocument_Voip, CodecsCertificatesAndCaNames) {
    CVoipCommon common;
    const std::string codecs = Document("Root", common);
    // The default list has 17 entries: 255 down to 248 makes eight, and nine zeros fill the rest.
    // The zeros are written too, since the count covers the whole array.
    std::string expected = "\t<CodecPriority>\n\t\t<count>17</count>\n";
    for (const char* n : {"255", "254", "253", "252", "251", "250", "249", "248"}) {
        expected += std::string("\t\t<item>") + n + "</item>\n";
    }
    for (int i = 0; i < 9; ++i) {
        expected += "\t\t<item>0</item>\n";
    }
    expected += "\t</CodecPriority>\n";
    EXPECT_NE(codecs.find(expected), std::string::npos) << codecs;

    CVoipProxy proxy;
    // The numbers are given out of order and one is negative. They must come out as -1, 0, 4,
    // which is ascending signed order and not the order of insertion.
    proxy.SipCACerts = {{4, "d.pem"}, {-1, "z.pem"}, {0, "a.pem"}};
    // Deliberately differs from the three names above: the stored number is written as it is and
    // isn't derived from the list.
    proxy.Record.numCaCerts = 9;
    proxy.CertificateData[1].fileName = "ca.pem";
    proxy.CertificateData[1].fileSize = 12;
    const std::string document = Document("Root", proxy);
    std::vector<std::string> firsts = AllLines(document, "first");
    EXPECT_EQ(firsts, (Names{"<first>-1</first>", "<first>0</first>", "<first>4</first>"}));
    EXPECT_EQ(FirstLine(document, "numCACerts"), "<numCACerts>9</numCACerts>");
    EXPECT_EQ(FirstLine(document, "CertificateData"), "<CertificateData>");
    const std::size_t at = document.find("<CertificateData>");
    // SipCACerts has items as well, so the text is cut at CertificateData. As this is the last
    // element of the class, the items left are its seven records.
    const std::string certificates = document.substr(at);
    EXPECT_EQ(AllLines(certificates, "item").size(), 7u);
    EXPECT_EQ(AllLines(certificates, "item")[0],
              "<item class_id=\"3\" tracking_level=\"0\" version=\"0\">");
    EXPECT_EQ(AllLines(certificates, "item")[1], "<item>");
    EXPECT_EQ(AllLines(certificates, "fileName")[1], "<fileName>ca.pem</fileName>");
    EXPECT_EQ(AllLines(certificates, "fileSize")[1], "<fileSize>12</fileSize>");
    // Index 6 is the last record. Its data is empty, yet the element is still written, so each
    // record keeps the same set of fields.
    EXPECT_EQ(AllLines(certificates, "fileData")[6], "<fileData></fileData>");
}

// The unit elements of each model in order.
const Names kCommon = {"UnitValues",
                       "GPIO",
                       "VirtualReference",
                       "TimedEvent",
                       "Matrix",
                       "Preset",
                       "SignalGenerator",
                       "EbusAudioChannel",
                       "EbusReferenceChannel",
                       "LineInput",
                       "Macro"};

template <typename Unit>
std::string UnitDocument() {
    return Document("Root", Unit());
}

// A unit document is kCommon followed by a list that depends on the model. Merq and Sarn share one
// list and Jyr and Kasdre another, while the other five models have their own. The order differs
// too: Dulve has PAVirtualReference before ProcessingChannel, Lumbrek after it.
TEST(SettingsDocument_Units, EveryModel_CommonMembersThenItsOwn) {
    const Names merqSarn = {"Phonebook",
                            "GatingGroup",
                            "Microphone",
                            "TelcoRx",
                            "Output",
                            "TelcoTx",
                            "ProcessingChannel",
                            "Fader"};
    const Names jyrKasdre = {"GatingGroup", "Microphone", "Output", "ProcessingChannel", "Fader"};
    const ListCase cases[] = {
        {"Merq", UnitDocument<CUnit_Merq>, merqSarn},
        {"Sarn", UnitDocument<CUnit_Sarn>, merqSarn},
        {"Jyr", UnitDocument<CUnit_Jyr>, jyrKasdre},
        {"Kasdre", UnitDocument<CUnit_Kasdre>, jyrKasdre},
        {"Qz", UnitDocument<CUnit_Qz>, {"GatingGroup", "Microphone", "ProcessingChannel", "Fader"}},
        {"Dulve",
         UnitDocument<CUnit_Dulve>,
         {"Phonebook",
          "GatingGroup",
          "Microphone",
          "PowerAmp",
          "MultiChannel",
          "TelcoRx",
          "Output",
          "TelcoTx",
          "PAVirtualReference",
          "ProcessingChannel"}},
        {"Lumbrek",
         UnitDocument<CUnit_Lumbrek>,
         {"GatingGroup",
          "Microphone",
          "Output",
          "PowerAmp",
          "MultiChannel",
          "ProcessingChannel",
          "PAVirtualReference"}},
        {"Plux", UnitDocument<CUnit_Plux>, {"Phonebook", "TelcoRx", "Output", "TelcoTx"}},
        {"Nirv",
         UnitDocument<CUnit_Nirv>,
         {"Phonebook", "Output", "VoipRx", "VoipTx", "VoipCommon", "VoipDialPlan", "VoipProxy"}},
    };
    for (const ListCase& c : cases) {
        EXPECT_EQ(Children(c.write()), Concat(kCommon, c.expected)) << c.name;
    }
}

// The unit types have members that their model doesn't write. Several are filled here so that
// their absence comes from the model's list and not from their being empty; TelcoTx is left at its
// default and must be absent too.
TEST(SettingsDocument_Units, MembersOutsideTheModelsList_NeverWritten) {
    CUnit_Qz qz;
    qz.Output[1] = COutput();
    qz.Phonebook.emplace_back();
    qz.TelcoRx.Index = 7;
    qz.VoipProxy[1] = CVoipProxy();
    const std::string document = Document("Root", qz);
    for (const char* name : {"Output", "Phonebook", "TelcoRx", "TelcoTx", "VoipProxy"}) {
        EXPECT_EQ(FirstLine(document, name), "none") << name;
    }

    CUnit_Nirv nirv;
    // The key 5 is arbitrary for this check: the single entry must give a count of 1, whatever its
    // key.
    nirv.VoipProxy[5] = CVoipProxy();
    const std::string voip = Document("Root", nirv);
    EXPECT_NE(FirstLine(voip, "VoipRx").find("version=\"200\""), std::string::npos);
    const std::size_t at = voip.find("<VoipProxy");
    // The search starts at VoipProxy because other containers in the document have a count and an
    // item_version of their own. The version of the proxies is 0, while VoipRx has 200.
    EXPECT_NE(voip.find("\t\t<count>1</count>\n\t\t<item_version>0</item_version>", at),
              std::string::npos);
}

// The item version belongs to the list and not to its entries, so it appears even when there is no
// entry to take it from.
TEST(SettingsDocument_Units, EmptyPhonebook_Count0ItemVersion200) {
    const std::string document = UnitDocument<CUnit_Merq>();
    const std::size_t at = document.find("<Phonebook");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(document.find("\t\t<count>0</count>\n\t\t<item_version>200</item_version>\n", at),
              std::string::npos);
}

// Class attributes are written the first time a type occurs in a document and left out afterwards.
// Two units with one fader each show this on two levels: the second unit is bare, and so are its
// fader map and the fader inside it.
TEST(SettingsDocument_Attributes, SecondUnitAndItsFaderMap_CarryNone) {
    CSiteSettings site;
    CUnit_Jyr first;
    first.Fader[MakeObjectKey(0, 1, 0, 12, 1, 0, 0)] = CFader();
    CUnit_Jyr second;
    second.Fader[MakeObjectKey(0, 1, 1, 12, 1, 0, 0)] = CFader();
    site.Units_Jyr[MakeUnitKey(1, 0)] = first;
    site.Units_Jyr[MakeUnitKey(1, 1)] = second;
    const std::string document = Document("SiteSettings", site);
    // The opening tag is searched without its > because attributes follow the name. The cut text
    // starts at the < itself, so its first line has depth 0, while the lines below keep their full
    // indentation.
    const std::size_t at = document.find("<Units_Jyr");
    const std::string jyr = document.substr(at, document.find("</Units_Jyr>") - at);
    EXPECT_NE(jyr.find("<count>2</count>"), std::string::npos);
    // The units are the "second" of the map's pairs, the faders those of the fader maps.
    EXPECT_EQ(AtDepth(jyr, "second", 3),
              (Names{"<second class_id=\"11\" tracking_level=\"0\" version=\"200\">", "<second>"}));
    // From the root down, Units_Jyr is at depth 1, its item at 2, the unit at 3, the Fader map at
    // 4, that map's item at 5 and the fader at 6.
    const Names faderItems = AtDepth(jyr, "second", 6);
    ASSERT_EQ(faderItems.size(), 2u);
    EXPECT_NE(faderItems[0].find("class_id"), std::string::npos);
    EXPECT_EQ(faderItems[1], "<second>");
    const std::vector<std::string> faders = AllLines(jyr, "Fader");
    ASSERT_EQ(faders.size(), 2u);
    EXPECT_NE(faders[0].find("class_id"), std::string::npos);
    EXPECT_EQ(faders[1], "<Fader>");
    EXPECT_NE(AllLines(jyr, "item")[0].find("class_id"), std::string::npos);
    // MakeUnitKey(1, 0) puts the unit type 1 in bits 40 to 47, and 2 to the power of 40 is
    // 1099511627776. Keys are written as decimal numbers.
    EXPECT_EQ(AllLines(jyr, "first")[0], "<first>1099511627776</first>");
}

// The rule of the previous test applied to a list: the entries share one type, so the first item
// has the attributes and the later ones are bare, although each still writes its own number.
TEST(SettingsDocument_Attributes, PhonebookOfThree_OnlyTheFirstEntryCarriesThem) {
    CUnit_Plux plux;
    for (const char* number : {"100", "200", "300"}) {
        CPhonebookEntry entry;
        // Four bytes are the three digits and the terminating zero.
        std::memcpy(entry.Record.number, number, 4);
        plux.Phonebook.push_back(entry);
    }
    const std::string document = Document("Root", plux);
    const std::size_t at = document.find("<Phonebook");
    const std::string book = document.substr(at, document.find("</Phonebook>") - at);
    EXPECT_NE(book.find("<count>3</count>\n\t\t<item_version>200</item_version>"),
              std::string::npos);
    const std::vector<std::string> items = AllLines(book, "item");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_NE(items[0].find("version=\"200\""), std::string::npos);
    EXPECT_EQ(items[1], "<item>");
    EXPECT_EQ(AllLines(book, "Number"),
              (Names{"<Number>100</Number>", "<Number>200</Number>", "<Number>300</Number>"}));
}

// The grid is written as a map of the crosspoints in use. The first half clears the defaults to
// get an empty map, and the second fills two cells and checks their numbers, order and values.
TEST(SettingsDocument_Control, MatrixData_CrosspointNumbersAndEmptyGrid) {
    CMatrix matrix;
    matrix.UnitType = UnitTypeCode(eRecordUnitType::Plux);
    matrix.SetDefaults();
    // SetDefaults may leave crosspoints in the grid, so each cell is reset. Cells in this state
    // are skipped by the writer, which gives the count of 0.
    for (CMatrixElement& element : matrix.Grid) {
        element = CMatrixElement();
    }
    EXPECT_NE(Document("Root", matrix)
                  .find("\t<Data class_id=\"1\" tracking_level=\"0\" "
                        "version=\"0\">\n\t\t<count>0</count>\n"),
              std::string::npos);

    CMatrixElement& cell = matrix.At(2, 3);
    cell.row = 2;
    cell.col = 3;
    // The four ends become the bytes of the number, highest first: 3, 1, 2, 4 is 0x03010204, or
    // 50397700.
    cell.SetEnds(3, 1, 2, 4);
    cell.MatrixValues = {1, -600};
    // Here 6, 13, 6, 13 is 0x060D060D, or 101516813. Cell (1, 1) is written after cell (2, 3), so
    // the order follows this number and not the position in the grid.
    matrix.At(1, 1).SetEnds(6, 13, 6, 13);
    matrix.At(1, 1).MatrixValues.status = 6;
    const std::string document = Document("Root", matrix);
    EXPECT_EQ(AllLines(document, "first"),
              (Names{"<first>50397700</first>", "<first>101516813</first>"}));
    EXPECT_NE(document.find("\t\t\t\t<row>2</row>\n\t\t\t\t<col>3</col>\n"), std::string::npos);
    // Gain is written ahead of Status, although the initializer above gives the status first.
    EXPECT_NE(document.find("<Gain>-600</Gain>\n\t\t\t\t\t<Status>1</Status>"), std::string::npos);
    EXPECT_TRUE(matrix.Data.empty());  // writing leaves the object as it was
}

// Follows the packets of a port pair from none, before the build, to the full list after it, and
// checks at which position a changed command appears.
TEST(SettingsDocument_Control, GpioPacketsAfterABuild_PortOneFirst) {
    CGPIO gpio;
    gpio.SetUnitType(UnitTypeCode(eRecordUnitType::Jyr));
    gpio.LoadDefaultCommands();
    EXPECT_NE(SingleObjectFile(gpio).find("<HexPackets class_id=\"2\" tracking_level=\"0\" "
                                          "version=\"0\">\n\t\t\t<count>0</count>"),
              std::string::npos);

    fw::_sBinCmd1 command{};
    // Sixteen different byte values make a swapped, shifted or lost byte visible in the hex text.
    for (std::uint8_t i = 0; i < 16; ++i) {
        record::AsBytes(command)[i] = static_cast<std::uint8_t>(i + 1);
    }
    ASSERT_TRUE(gpio.Low.SetPinCommand(command, 1, 1));
    // The packets are built from the commands held at this moment, so the build must follow
    // SetPinCommand for the new command to be listed.
    gpio.BuildHexPackets();
    const std::string document = SingleObjectFile(gpio);
    const std::vector<std::string> items = AllLines(document, "item");
    ASSERT_EQ(items.size(), 100u);
    EXPECT_EQ(items[0], "<item>0102030405060708090A0B0C0D0E0F10</item>");
    // Pin 25 and all of port 2 hold the blank command: command 0, one word, checksum 0x3EFF (the
    // sum of its big-endian words), kept in host order.
    const std::string blank = "<item>40000000FEFE00000100FF3E00000000</item>";
    // Low takes items 0 to 49 and High 50 to 99, each with 25 pins for port 1 and then 25 for port
    // 2. Index 24 is therefore pin 25 of port 1, and 25 to 49 are port 2; adding 50 gives the same
    // pins in High.
    for (std::size_t i = 24; i < 50; ++i) {
        EXPECT_EQ(items[i], blank) << i;
        EXPECT_EQ(items[50 + i], blank) << i;
    }
    EXPECT_EQ(AllLines(document, "High")[0], "<High>");
}

TEST(SettingsDocument_Control, TimedEventCommand_32DigitsAndTheRecordUnchanged) {
    CTimedEvent event;
    // An all-zero command must come out as 32 zeros, two digits for each of its 16 bytes, and not
    // be replaced by the blank command that a new event holds.
    event.Record.event = fw::_sBinCmd1{};
    event.Record.startTime = -5;
    EXPECT_EQ(FirstLine(Document("Root", event), "SBinCmd1"),
              "<SBinCmd1>00000000000000000000000000000000</SBinCmd1>");
    EXPECT_EQ(FirstLine(Document("Root", event), "StartTime"), "<StartTime>-5</StartTime>");

    CTimedEvent blank;
    // A copy taken before writing is compared byte by byte afterwards, so a conversion for output
    // that altered the record in place would be caught. In the blank command, the words 0x4000,
    // 0xFEFE and 0x0001 add up to 0x13EFF; the low 16 bits, 0x3EFF, appear as FF3E.
    const fw::_sBinCmd1 before = blank.Record.event;
    EXPECT_EQ(FirstLine(Document("Root", blank), "SBinCmd1"),
              "<SBinCmd1>40000000FEFE00000100FF3E00000000</SBinCmd1>");
    EXPECT_EQ(std::memcmp(&before, &blank.Record.event, sizeof before), 0);
}

}  // namespace
