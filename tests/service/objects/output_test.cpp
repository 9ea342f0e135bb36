/*
 * Runs a real output object below a fake site and a fake unit, and watches what it does to its
 * record, the packets it sends and the changes it reports. Puts go from the object to the site's
 * packet queue, while received packets go in through the site's Deliver and must change the record
 * without being echoed. The packet queue, the hub's change list and the dirty flag are shared by
 * all steps of a test, so tests empty them after preparing and before the step they measure. The
 * later tests cover whole-record transfer, retries, saving and the import of older records.
 */
#include "service/objects/output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/error_info.h"
#include "platform/sync/clock.h"
#include "service/codec/command_numbers.h"
#include "service/codec/level_query.h"
#include "service/store/byte_order.h"
#include "tests/service/objects/object_tree.h"
#include "tests/support/test_device.h"

namespace {

using objtest::FakeSite;
using objtest::FakeUnit;
using testdev::Advise;
using testdev::EventSink;

// Must be the device type of ID_QVXTykUnit, the unit SetUp builds: received packets are addressed
// with it and SentPackets expects it in the sent ones.
constexpr std::uint8_t kOutputUnitType = 3;
constexpr std::uint8_t kOutputUnitId = 1;
constexpr std::uint32_t kOutputChannel = 3;

// What one sent packet said.
struct SentPacket {
    // The defaults let a table row name only what matters, so {cmd::kGain, -1000} leaves word1 at
    // 0, which the put test takes as "not compared".
    std::uint16_t command = 0;
    std::int16_t value = 0;
    std::uint32_t word1 = 0;
    std::uint8_t channel = 0;
    std::uint8_t group = 0;
};

// Makes texts of an exact length for the tests on either side of a field's limit.
std::u16string Repeat(std::size_t n) {
    return std::u16string(n, u'x');
}

// A received packet of a channel-addressed command for (group, channel).
std::unique_ptr<CQVXBinPacket> OutputReport(std::uint16_t command,
                                      std::uint8_t channel,
                                      std::int16_t value,
                                      bool absolute = true) {
    // The device type and id must match the fixture's unit. The group is fixed to grp_O here; a
    // test for another group calls SetAddress again on the result.
    auto packet = std::make_unique<CQVXBinPacket>();
    EXPECT_TRUE(packet->SetCommand(command));
    packet->SetDeviceType(kOutputUnitType);
    packet->SetDeviceId(kOutputUnitId);
    packet->SetAbsolute(absolute);
    packet->SetAddress(channel, grp_O, value);
    return packet;
}

class OutputTest : public ::testing::Test {
  protected:
    void SetUp() override { Build(ID_QVXTykUnit, {kOutputChannel}); }

    void TearDown() override { TakeDown(); }

    // Appends to m_outputs without clearing it, so a test that builds again must call TakeDown
    // first; otherwise m_output would be set to an output of the earlier unit.
    void Build(eObjectType unitType, const std::vector<std::uint32_t>& numbers) {
        m_site = FakeSite::Create(m_clock);
        m_unit = FakeUnit::Create(*m_site, unitType, kOutputUnitId);
        for (const std::uint32_t number : numbers) {
            com::ComPtr<CCOMQVXOutput> output = CCOMQVXOutput::CreateObject();
            m_unit->Adopt(*output, number);
            m_outputs.push_back(output);
        }
        m_output = m_outputs.front();
        // Building may leave packets and changes behind, so both are dropped and each test starts
        // from an empty queue and an empty change list.
        m_site->TakePackets();
        m_site->Hub().Reset();
    }

    // Detaches the outputs before the unit that holds them, all under the site's guard. The list
    // is emptied at the end, so the next Build starts anew. If SetUp made no site, there is
    // nothing to undo.
    void TakeDown() {
        if (!m_site) {
            return;
        }
        CQVXBaseObj::Guard guard(*m_site);
        for (const com::ComPtr<CCOMQVXOutput>& output : m_outputs) {
            output->Detach();
        }
        m_unit->Detach();
        m_outputs.clear();
    }

    // Takes the packets out of the site's queue, so a second call returns only what was sent in
    // between. It also checks the sender's address, which ties it to units of type
    // kOutputUnitType.
    std::vector<SentPacket> SentPackets() {
        std::vector<SentPacket> sent;
        for (const auto& packet : m_site->TakePackets()) {
            sent.push_back({packet->GetCommand(),
                            packet->GetValue(),
                            packet->GetArg(1),
                            packet->GetChannel(),
                            packet->GetGroup()});
            EXPECT_EQ(packet->GetDeviceType(), kOutputUnitType);
            EXPECT_EQ(packet->GetDeviceId(), kOutputUnitId);
        }
        return sent;
    }

    // Returns a copy made under the guard, so a test can keep it and compare it with the record
    // after a later step.
    sOutput Record() {
        CQVXBaseObj::Guard guard(*m_output);
        return m_output->GetRecord();
    }

    std::u16string Name() {
        BSTR name;
        EXPECT_EQ(m_output->get_Name(&name), S_OK);
        return name;
    }

    eQuality Quality() {
        eQuality quality = QUALITY_UNKNOWN;
        m_output->get_Quality(&quality);
        return quality;
    }

    bool Dirty() {
        VARIANT_BOOL dirty = VARIANT_FALSE;
        m_output->get_Dirty(&dirty);
        return dirty == VARIANT_TRUE;
    }

    // The flag is cleared on the site but read through the output in Dirty, so a test sees whether
    // its own step marked the document.
    void ClearDirty() {
        CQVXBaseObj::Guard guard(*m_site);
        m_site->SetDirty(false);
    }

    platform::sync::FakeClock m_clock;
    com::ComPtr<FakeSite> m_site;
    com::ComPtr<FakeUnit> m_unit;
    std::vector<com::ComPtr<CCOMQVXOutput>> m_outputs;
    // The first entry of m_outputs, for tests that need just one output.
    com::ComPtr<CCOMQVXOutput> m_output;
};

// The name and the type name follow different rules: output 13 of a Sarn is named "Speaker" but
// its type name stays "Output", while output 9 of a Tyk has "Speaker" for both.
TEST_F(OutputTest, Defaults_SpeakerPerUnitType) {
    struct Case {
        eObjectType unitType;
        std::uint32_t number;
        std::u16string name;
        double gain;
        std::u16string typeName;
    };

    const Case cases[] = {
        {ID_QVXTykUnit, 9, u"Speaker", -10, u"Speaker"},
        {ID_DovranceSarnUnit, 13, u"Speaker", -10, u"Output"},
        {ID_QVXQarUnit, 9, u"Output 9", 0, u"Output"},
        {ID_QVXTykUnit, 8, u"Output 8", 0, u"Output"},
        {ID_DovranceSarnUnit, 9, u"Output 9", 0, u"Output"},
    };
    for (const Case& c : cases) {
        // SetUp has already built a Tyk unit, and each case needs its own unit type, so the
        // earlier tree goes first.
        TakeDown();
        m_outputs.clear();
        Build(c.unitType, {c.number});
        const std::string label = std::to_string(c.unitType) + "/" + std::to_string(c.number);
        EXPECT_EQ(Name(), c.name) << label;
        // This and the out values below start at something other than the expected result, so a
        // getter that writes nothing fails the test.
        double gain = 1;
        m_output->get_Gain(&gain);
        EXPECT_DOUBLE_EQ(gain, c.gain) << label;
        BSTR typeName;
        m_output->get_TypeName(&typeName);
        EXPECT_EQ(typeName, c.typeName) << label;
        short channel = 0;
        m_output->get_Channel(&channel);
        EXPECT_EQ(channel, static_cast<short>(c.number)) << label;
        eOnOffToggle nom = OFF;
        m_output->get_NOM(&nom);
        EXPECT_EQ(nom, ON) << label;
        VARIANT_BOOL valid = VARIANT_FALSE;
        m_output->get_IsDataValid(&valid);
        EXPECT_EQ(valid, VARIANT_TRUE) << label;
    }
}

TEST_F(OutputTest, Identity) {
    LONG type = 0;
    m_output->get_TypeID(&type);
    EXPECT_EQ(type, ID_QVXOutput);
    short meters = 0;
    m_output->get_NumMeters(&meters);
    EXPECT_EQ(meters, 2);
    // The same kind number as the older record that the document test imports.
    EXPECT_EQ(m_output->GetOldFormatKind(), 11);
    // Starts from the dispatch interface, as a script client would, and moves from one channel
    // interface to the other through QueryInterface.
    com::ComPtr<IQVXChannel> channel = com::QueryAs<IQVXChannel>(m_output->GetDispatch().Get());
    EXPECT_TRUE(channel);
    EXPECT_TRUE(com::QueryAs<IQVXIOChannel>(channel.Get()));
}

// One put on a fresh output, after an optional preparation.
struct PutCase {
    // Used in the messages, since all cases run in one test.
    const char* name;
    // Its packets and its dirty mark are cleared before the put, so only the put itself is
    // measured.
    std::function<void(CCOMQVXOutput&)> prepare;
    std::function<HRESULT(CCOMQVXOutput&)> put;
    std::u16string error;  // empty: the put succeeds
    std::vector<SentPacket> sent;
};

TEST_F(OutputTest, Puts_RangesTextsAndPackets) {
    const auto none = [](CCOMQVXOutput&) {};
    const std::u16string range = u"Value must be between -65 and 20.";
    // The whole value is tested before it is narrowed to a byte: 257 and 258 have the low bytes 1
    // and 2, which would otherwise pass as ON and TOGGLE. A toggle is resolved against the stored
    // state before sending, so NOM, which starts on, goes out as 0.
    const std::u16string onOff = u"Value must be between OFF(0) and TOGGLE(2).";
    // The limits are one below the record's arrays, which need room for the closing zero: 16
    // characters for names of 17, and 19 for the serial number of 20. A text that is too long is
    // refused, not cut.
    const std::u16string tooMany = u"Too many characters.";
    const PutCase cases[] = {
        {"gain", none, [](auto& o) { return o.put_Gain(-10); }, {}, {{cmd::kGain, -1000}}},
        {"gain at the top, rounded",
         none,
         [](auto& o) { return o.put_Gain(20.004); },
         {},
         {{cmd::kGain, 2000}}},
        {"gain above the top", none, [](auto& o) { return o.put_Gain(20.006); }, range, {}},
        {"gain below the bottom", none, [](auto& o) { return o.put_Gain(-65.01); }, range, {}},
        {"equal gain sends nothing", none, [](auto& o) { return o.put_Gain(0); }, {}, {}},
        {"gain not limited by Max",
         [](auto& o) { o.put_Max(10); },
         [](auto& o) { return o.put_Gain(15); },
         {},
         {{cmd::kGain, 1500}}},
        {"min", none, [](auto& o) { return o.put_Min(-40); }, {}, {{cmd::kMin, -4000}}},
        {"min above max",
         [](auto& o) { o.put_Max(10); },
         [](auto& o) { return o.put_Min(12); },
         u"Cannot set to > Max",
         {}},
        {"min out of range", none, [](auto& o) { return o.put_Min(-70); }, range, {}},
        {"max", none, [](auto& o) { return o.put_Max(6); }, {}, {{cmd::kMax, 600}}},
        {"max below min",
         [](auto& o) { o.put_Min(0); },
         [](auto& o) { return o.put_Max(-1); },
         u"Cannot set to < Min",
         {}},
        {"min max equal",
         none,
         [](auto& o) { return o.SetMinMax(12, 12); },
         {},
         {{cmd::kMinMax, 1200, 1200}}},
        {"min max negative",
         none,
         [](auto& o) { return o.SetMinMax(-30, -5); },
         {},
         {{cmd::kMinMax, -3000, static_cast<std::uint32_t>(-500)}}},
        {"min max unchanged", none, [](auto& o) { return o.SetMinMax(-65, 20); }, {}, {}},
        {"min max bad min",
         none,
         [](auto& o) { return o.SetMinMax(-66, 0); },
         u"MinVal must be -65.0 to 20.0.",
         {}},
        {"min max bad max",
         none,
         [](auto& o) { return o.SetMinMax(0, 21); },
         u"MaxVal must be -65.0 to 20.0.",
         {}},
        {"min max crossed",
         none,
         [](auto& o) { return o.SetMinMax(5, 4); },
         u"MinVal must be less than MaxVal.",
         {}},
        {"mute on", none, [](auto& o) { return o.put_Mute(ON); }, {}, {{cmd::kMute, 1}}},
        {"mute toggle resolves",
         none,
         [](auto& o) { return o.put_Mute(TOGGLE); },
         {},
         {{cmd::kMute, 1}}},
        {"mute toggle off",
         [](auto& o) { o.put_Mute(ON); },
         [](auto& o) { return o.put_Mute(TOGGLE); },
         {},
         {{cmd::kMute, 0}}},
        {"mute 3",
         none,
         [](auto& o) { return o.put_Mute(static_cast<eOnOffToggle>(3)); },
         onOff,
         {}},
        {"mute 257",
         none,
         [](auto& o) { return o.put_Mute(static_cast<eOnOffToggle>(257)); },
         onOff,
         {}},
        {"mute negative",
         none,
         [](auto& o) { return o.put_Mute(static_cast<eOnOffToggle>(-1)); },
         onOff,
         {}},
        {"NOM toggle", none, [](auto& o) { return o.put_NOM(TOGGLE); }, {}, {{cmd::kNom, 0}}},
        {"NOM 258",
         none,
         [](auto& o) { return o.put_NOM(static_cast<eOnOffToggle>(258)); },
         onOff,
         {}},
        {"name", none, [](auto& o) { return o.put_Name(u"Lobby"); }, {}, {{cmd::kLabel, 0}}},
        {"name of 16",
         none,
         [](auto& o) { return o.put_Name(Repeat(16)); },
         {},
         {{cmd::kLabel, 0}}},
        {"name of 17", none, [](auto& o) { return o.put_Name(Repeat(17)); }, tooMany, {}},
        {"device type low byte",
         none,
         [](auto& o) { return o.put_ExtType(0x1FF); },
         {},
         {{cmd::kDeviceType, 0xFF}}},
        {"device subtype",
         none,
         [](auto& o) { return o.put_ExtSubType(4); },
         {},
         {{cmd::kDeviceSubType, 4}}},
        {"device name",
         none,
         [](auto& o) { return o.put_ExtName(u"Amp"); },
         {},
         {{cmd::kDeviceName, 0, (u'A' << 16) | u'm'}}},
        {"device name of 17", none, [](auto& o) { return o.put_ExtName(Repeat(17)); }, tooMany, {}},
        {"manufacturer",
         none,
         [](auto& o) { return o.put_ExtManufacturer(u"Acme"); },
         {},
         {{cmd::kManufacturer, 0, (u'A' << 16) | u'c'}}},
        {"model of 17", none, [](auto& o) { return o.put_ExtModel(Repeat(17)); }, tooMany, {}},
        {"serial of 19",
         none,
         [](auto& o) { return o.put_ExtSerialNo(Repeat(19)); },
         {},
         {{cmd::kDeviceSerial, 0, (u'x' << 16) | u'x'}}},
        {"serial of 20", none, [](auto& o) { return o.put_ExtSerialNo(Repeat(20)); }, tooMany, {}},
    };
    // The expected word1 of a text is its first two characters, the first in the upper half: "Amp"
    // gives 'A' above 'm'. The maximum of a MinMax packet is sign-extended to 32 bits, so -5 dB is
    // -500 as an unsigned word.
    for (const PutCase& c : cases) {
        // A fresh output for each case, so that a value put by one case can't turn the next into
        // an unchanged put.
        TakeDown();
        Build(ID_QVXTykUnit, {kOutputChannel});
        c.prepare(*m_output);
        m_site->TakePackets();
        ClearDirty();
        const sOutput before = Record();
        // An error left by the preparation or an earlier case would otherwise be taken for this
        // put's.
        com::ClearErrorInfo();
        const HRESULT hr = c.put(*m_output);
        const std::vector<SentPacket> sent = SentPackets();
        if (c.error.empty()) {
            EXPECT_EQ(hr, S_OK) << c.name;
            // The document is marked exactly when a packet went out: a put of an equal value
            // succeeds with neither.
            EXPECT_EQ(Dirty(), !c.sent.empty()) << c.name;
        } else {
            EXPECT_EQ(hr, kErrRange) << c.name;
            const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
            // ASSERT, because the next lines dereference the error info.
            ASSERT_TRUE(info) << c.name;
            EXPECT_EQ(info->description, c.error) << c.name;
            EXPECT_EQ(info->iid, IQVXOutput::kIid) << c.name;
            const sOutput after = Record();
            // A refused put must leave every byte of the record alone, so the whole record is
            // compared and not just the field concerned.
            EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0) << c.name;
            EXPECT_FALSE(Dirty()) << c.name;
        }
        // ASSERT, because the loop below indexes the expected packets by the position of the sent
        // ones.
        ASSERT_EQ(sent.size(), c.sent.size()) << c.name;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].command, c.sent[i].command) << c.name;
            EXPECT_EQ(sent[i].value, c.sent[i].value) << c.name;
            EXPECT_EQ(sent[i].channel, kOutputChannel) << c.name;
            EXPECT_EQ(sent[i].group, grp_O) << c.name;
            // Zero means the row doesn't state the word. The name rows use this: their packets
            // carry characters there, which the next test reads.
            if (c.sent[i].word1 != 0) {
                EXPECT_EQ(sent[i].word1, c.sent[i].word1) << c.name;
            }
        }
        // The record never holds a toggle.
        EXPECT_LT(+Record().head.mute, 2) << c.name;
        EXPECT_LT(+Record().nom, 2) << c.name;
    }
}

TEST_F(OutputTest, Puts_NameCarriesItsCharactersAndRenamesTheMeters) {
    ASSERT_EQ(m_output->put_Name(u"Front Left"), S_OK);
    auto packets = m_site->TakePackets();
    ASSERT_EQ(packets.size(), 1u);
    // The label travels as wide characters from argument 1 on, in a field of 16; the packet's
    // value is not part of the text.
    EXPECT_EQ(packets[0]->GetArgWideString(1, 16), u"Front Left");
    com::ComPtr<IQVXMeter> meter;
    ASSERT_EQ(m_output->get_GetMeter(MT_POSTGAIN, meter.ReleaseAndGetAddressOf()), S_OK);
    BSTR parentName;
    meter->get_ParentName(&parentName);
    // The meter reports the new name of its output, not the default it was created under.
    EXPECT_EQ(parentName, u"Front Left");
}

// While the unit records a preset, a new name goes into the record and marks the preset, but
// neither reaches the device nor marks the document as changed.
TEST_F(OutputTest, Puts_WhileRecordingAPresetNameIsKeptNotSent) {
    m_unit->SetRecording(true);
    ClearDirty();
    ASSERT_EQ(m_output->put_Name(u"Preset name"), S_OK);
    EXPECT_EQ(Name(), u"Preset name");
    EXPECT_TRUE(m_site->TakePackets().empty());
    EXPECT_EQ(m_unit->PresetMarks(), 1);
    EXPECT_FALSE(Dirty());
}

TEST_F(OutputTest, GetMeter_OnlyTheTwoTypes) {
    com::ComPtr<IQVXMeter> meter;
    // Values next to the accepted types, a negative one and a large one; each must leave the
    // pointer null and set the error text.
    for (const int type : {0, 3, -1, 13}) {
        com::ClearErrorInfo();
        EXPECT_EQ(
            m_output->get_GetMeter(static_cast<eMeterType>(type), meter.ReleaseAndGetAddressOf()),
            kErrRange)
            << type;
        EXPECT_FALSE(meter);
        EXPECT_EQ(com::TakeErrorInfo()->description, u"Invalid Type.");
    }
    ASSERT_EQ(m_output->get_GetMeter(MT_POSTGAIN, meter.ReleaseAndGetAddressOf()), S_OK);
    // The start values here and below differ from the expected ones, so a getter that leaves its
    // argument alone is noticed.
    eMeterType type = MT_DEFAULT;
    meter->get_Type(&type);
    EXPECT_EQ(type, MT_POSTGAIN);
    eGroup group = grp_UNKNOWN;
    meter->get_ParentGroup(&group);
    EXPECT_EQ(group, grp_O);
    short channel = 0;
    meter->get_ParentChannel(&channel);
    EXPECT_EQ(channel, 3);
    eObjectType unitType = ID_QVXNone;
    meter->get_ParentUnitType(&unitType);
    EXPECT_EQ(unitType, ID_QVXTykUnit);
    int deviceId = -1;
    meter->get_ParentUnitDeviceID(&deviceId);
    EXPECT_EQ(deviceId, kOutputUnitId);
    com::ComPtr<IDispatch> parent;
    meter->get_Parent(parent.ReleaseAndGetAddressOf());
    // Compares object identity, since two interface pointers to one COM object need not be equal.
    EXPECT_TRUE(com::IsSameObject(parent.Get(), m_output->GetDispatch().Get()));
}

TEST_F(OutputTest, Receive_MuteToggleFlipsAndRewritesThePacket) {
    m_output->put_Mute(ON);
    // Drops the put's own packet. The sink is connected only after the put, so it hears nothing
    // but the received change.
    m_site->TakePackets();
    auto sink = com::Make<EventSink>();
    Advise(m_output->GetDispatch().Get(), sink.Get());
    auto packet = OutputReport(cmd::kMute, kOutputChannel, 2);
    EXPECT_TRUE(m_site->Deliver(*packet));
    EXPECT_EQ(+Record().head.mute, 0);
    // The toggle is resolved in the packet too: stored 1 and received 2 give 0 in both the record
    // and the packet, so whoever handles the packet later sees the final state.
    EXPECT_EQ(packet->GetValue(), 0);
    EXPECT_EQ(sink->Get().data, std::vector<ePropertyOrd>{PRP_MUTE});
    EXPECT_TRUE(m_site->TakePackets().empty());
}

TEST_F(OutputTest, Receive_GainRules) {
    struct Case {
        const char* name;
        // In hundredths of a dB, like the record; the put below takes dB, hence the division by
        // 100.
        std::int16_t stored;
        std::int16_t value;
        // A relative packet adds its value to the stored gain and stops at the limits: 1800 + 500
        // = 2300 becomes 2000, and -6400 - 500 = -6900 becomes -6500.
        bool absolute;
        std::int16_t expected;
    };

    const Case cases[] = {
        {"absolute", 0, -1000, true, -1000},
        {"relative step", 1000, 500, false, 1500},
        {"relative up to Max", 1800, 500, false, 2000},
        {"relative down to Min", -6400, -500, false, -6500},
        {"absolute beyond Max is taken as sent", 0, 1999, true, 1999},
    };
    for (const Case& c : cases) {
        {
            CQVXBaseObj::Guard guard(*m_output);
            m_output->put_Gain(c.stored / 100.0);
        }
        m_site->TakePackets();
        // The put that sets the starting gain may report a change of its own, which must not be
        // counted.
        m_site->Hub().Reset();
        auto packet = OutputReport(cmd::kGain, kOutputChannel, c.value, c.absolute);
        EXPECT_TRUE(m_site->Deliver(*packet)) << c.name;
        EXPECT_EQ(+Record().head.gain, c.expected) << c.name;
        const auto changes = m_site->Hub().Changes();
        // A change is reported only when the stored value really differs; ASSERT guards the access
        // to the first entry.
        ASSERT_EQ(changes.size(), c.expected == c.stored ? 0u : 1u) << c.name;
        if (!changes.empty()) {
            EXPECT_EQ(changes[0].propertyOrd, PRP_GAIN);
            EXPECT_EQ(changes[0].address.typeId, ID_QVXTykUnit);
            EXPECT_EQ(changes[0].address.deviceId, kOutputUnitId);
            EXPECT_EQ(changes[0].address.group, grp_O);
            EXPECT_EQ(changes[0].address.channel, 3);
        }
    }
}

TEST_F(OutputTest, Receive_WildcardChannelReachesEveryOutputAndIsNotTaken) {
    TakeDown();
    Build(ID_QVXTykUnit, {1, 2, 3});
    auto packet = OutputReport(cmd::kGain, kAnyChannel, -600);
    // Deliver returns false although each of the three outputs applied the gain: a packet for any
    // channel is not claimed by one of them.
    EXPECT_FALSE(m_site->Deliver(*packet));
    for (const auto& output : m_outputs) {
        CQVXBaseObj::Guard guard(*output);
        EXPECT_EQ(+output->GetRecord().head.gain, -600);
    }
    // One change for each output, not one for the packet.
    EXPECT_EQ(m_site->Hub().Changes().size(), 3u);
}

TEST_F(OutputTest, Receive_OtherChannelOrGroupNotTaken) {
    auto other = OutputReport(cmd::kGain, 4, -600);
    EXPECT_FALSE(m_site->Deliver(*other));
    auto mic = OutputReport(cmd::kGain, kOutputChannel, -600);
    // Same channel number, but a different group: both must match for the output to take the
    // packet.
    mic->SetAddress(kOutputChannel, grp_M, -600);
    EXPECT_FALSE(m_site->Deliver(*mic));
    EXPECT_EQ(+Record().head.gain, 0);
}

TEST_F(OutputTest, Receive_FieldsAndOrdinals) {
    struct Case {
        const char* name;
        // A function rather than a packet, because each case delivers the same content twice and
        // handling may rewrite a packet.
        std::function<std::unique_ptr<CQVXBinPacket>()> make;
        ePropertyOrd ordinal;
        std::function<bool(const sOutput&)> check;
    };

    const Case cases[] = {
        {"label",
         [] {
             auto p = OutputReport(cmd::kLabel, kOutputChannel, 0);
             p->SetArgWideString(1, u"Stage", 16);
             return p;
         },
         PRP_NAME,
         [](const sOutput& o) { return channel_record::GetText(o.head.name, 17) == u"Stage"; }},
        {"NOM off",
         [] { return OutputReport(cmd::kNom, kOutputChannel, 0); },
         PRP_NOM,
         [](const sOutput& o) { return o.nom == 0; }},
        {"min",
         [] { return OutputReport(cmd::kMin, kOutputChannel, -3000); },
         PRP_MIN,
         [](const sOutput& o) { return o.head.minGain == -3000; }},
        {"max",
         [] { return OutputReport(cmd::kMax, kOutputChannel, 1000); },
         PRP_MAX,
         [](const sOutput& o) { return o.head.maxGain == 1000; }},
        {"min max",
         [] {
             // The minimum travels as the packet's value and the maximum as argument 1. Both
             // fields change under the single ordinal PRP_MINMAX.
             auto p = OutputReport(cmd::kMinMax, kOutputChannel, -2000);
             p->SetArg(1, 500);
             return p;
         },
         PRP_MINMAX,
         [](const sOutput& o) { return o.head.minGain == -2000 && o.head.maxGain == 500; }},
        {"device type",
         [] { return OutputReport(cmd::kDeviceType, kOutputChannel, 7); },
         PRP_EXTTYPE,
         [](const sOutput& o) { return o.io.extType == 7; }},
        {"device subtype",
         [] { return OutputReport(cmd::kDeviceSubType, kOutputChannel, 9); },
         PRP_EXTSUBTYPE,
         [](const sOutput& o) { return o.io.extSubType == 9; }},
        {"serial",
         [] {
             auto p = OutputReport(cmd::kDeviceSerial, kOutputChannel, 0);
             // All 19 characters are used, so a serial number cut to the 16 of the other texts
             // would fail.
             p->SetArgWideString(1, u"ABCDEFGHIJKLMNOPQRS", 19);
             return p;
         },
         PRP_EXTSERIALNO,
         [](const sOutput& o) {
             return channel_record::GetText(o.io.extSerialNo, 20) == u"ABCDEFGHIJKLMNOPQRS";
         }},
        {"device name",
         [] {
             auto p = OutputReport(cmd::kDeviceName, kOutputChannel, 0);
             p->SetArgWideString(1, u"Amp", 16);
             return p;
         },
         PRP_EXTNAME,
         [](const sOutput& o) { return channel_record::GetText(o.io.extName, 17) == u"Amp"; }},
    };
    // The cases share one output, so their order matters: "min max" sets -2000 and 500 over the
    // -3000 and 1000 of the two cases before it, and so changes both fields.
    for (const Case& c : cases) {
        m_site->Hub().Reset();
        ClearDirty();
        auto packet = c.make();
        EXPECT_TRUE(m_site->Deliver(*packet)) << c.name;
        EXPECT_TRUE(c.check(Record())) << c.name;
        const auto changes = m_site->Hub().Changes();
        ASSERT_EQ(changes.size(), 1u) << c.name;
        EXPECT_EQ(changes[0].propertyOrd, c.ordinal) << c.name;
        EXPECT_TRUE(Dirty()) << c.name;
        // The same again changes nothing.
        m_site->Hub().Reset();
        auto again = c.make();
        // An unchanged report is still claimed; it just raises no change.
        EXPECT_TRUE(m_site->Deliver(*again)) << c.name;
        EXPECT_TRUE(m_site->Hub().Changes().empty()) << c.name;
    }
    // Received values must not go back out, or the device and the service would keep answering
    // each other.
    EXPECT_TRUE(m_site->TakePackets().empty());
}

TEST_F(OutputTest, Record_SentWholeAndReadBackThroughTheWire) {
    // Turns the site's communication on before the transfer, whose progress is then followed
    // through the quality.
    m_site->SetComm(true);
    m_output->put_Name(u"Balcony");
    m_output->put_Gain(-12.5);
    m_output->put_ExtManufacturer(u"Acme");
    m_output->put_ExtSerialNo(u"SN-0000000000000001");
    // The puts above sent a packet each; only the whole-record write should remain to be counted.
    m_site->TakePackets();
    ASSERT_EQ(m_output->SendComm(VARIANT_FALSE, VARIANT_FALSE), S_OK);
    EXPECT_EQ(Quality(), QUALITY_PENDING_UP);
    auto packets = m_site->TakePackets();
    ASSERT_EQ(packets.size(), 1u);
    CQVXBinPacket& write = *packets[0];
    EXPECT_EQ(write.GetCommand(), cmd::kPutGet);
    EXPECT_FALSE(write.IsQuery());
    // The whole 190-byte record goes out in one packet.
    EXPECT_EQ(write.GetRawLength(), sizeof(sOutput));
    EXPECT_TRUE(write.GetOwner());
    // Network order on the wire: the gain big-endian at offset 39.
    EXPECT_EQ(static_cast<std::int16_t>(byte_order::LoadBe16(write.GetRawData().data() + 39)),
              -1250);

    // The wire form, parsed, is the reply another output takes as its record.
    const std::vector<std::uint8_t> wire = write.Serialize();
    CQVXBinPacket reply;
    ASSERT_TRUE(reply.Parse(wire.data(), wire.size(), true, false));
    // The new output holds only defaults, so the name, gain and serial number found below must
    // have come from the reply. The wire bytes were copied before, so taking down the tree does
    // not touch them.
    TakeDown();
    Build(ID_QVXTykUnit, {kOutputChannel});
    m_site->SetComm(true);
    auto sink = com::Make<EventSink>();
    Advise(m_output->GetDispatch().Get(), sink.Get());
    EXPECT_TRUE(m_site->Deliver(reply));
    EXPECT_EQ(Name(), u"Balcony");
    EXPECT_EQ(+Record().head.gain, -1250);
    BSTR serial;
    m_output->get_ExtSerialNo(&serial);
    EXPECT_EQ(serial, u"SN-0000000000000001");
    // A whole record raises one PRP_ALL event, not one event for each field that differs.
    EXPECT_EQ(sink->Get().data, std::vector<ePropertyOrd>{PRP_ALL});
    EXPECT_EQ(Quality(), QUALITY_CURRENT);
    // Meters follow the name.
    com::ComPtr<IQVXMeter> meter;
    m_output->get_GetMeter(MT_INPUT, meter.ReleaseAndGetAddressOf());
    BSTR parentName;
    meter->get_ParentName(&parentName);
    EXPECT_EQ(parentName, u"Balcony");
}

TEST_F(OutputTest, Record_QueryAsksForTheWholeRecord) {
    m_site->SetComm(true);
    ASSERT_EQ(m_output->ReceiveComm(VARIANT_FALSE, VARIANT_FALSE), S_OK);
    auto packets = m_site->TakePackets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->GetCommand(), cmd::kPutGet);
    // The same command as the whole-record write; only the query flag tells them apart.
    EXPECT_TRUE(packets[0]->IsQuery());
    EXPECT_EQ(packets[0]->GetChannel(), kOutputChannel);
    EXPECT_EQ(packets[0]->GetGroup(), grp_O);
    EXPECT_EQ(Quality(), QUALITY_PENDING_DOWN);
}

// A PUTGET reply carrying `record` (host order) in network order.
std::unique_ptr<CQVXBinPacket> RecordReply(sOutput record, std::size_t length = sizeof(sOutput)) {
    // The record is passed by value, so the caller's copy stays in host order. A smaller length
    // gives a truncated reply, and 0 an empty one.
    SwapOutputRecord(record);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    auto packet = CreateBlockSetPacket(kOutputChannel, grp_O, 1, bytes, length, kPutGetChunkSize);
    packet->SetDeviceType(kOutputUnitType);
    packet->SetDeviceId(kOutputUnitId);
    return packet;
}

TEST_F(OutputTest, Record_InvalidOrShortReplyKeepsTheRecordWithQualityFive) {
    m_site->SetComm(true);
    const sOutput stored = Record();
    sOutput crossed = stored;
    // Each limit lies in the allowed range; only their order breaks the record, with a maximum of
    // -1000 below a minimum of 0.
    crossed.head.maxGain = -1000;
    crossed.head.minGain = 0;
    sOutput toggled = stored;
    toggled.head.mute = 2;

    struct Case {
        const char* name;
        std::unique_ptr<CQVXBinPacket> reply;
        // A complete record that fails validation is complained about; a short one sets the same
        // quality silently.
        bool complaint;
    };

    Case cases[] = {
        {"maximum below minimum", RecordReply(crossed), true},
        {"mute toggle", RecordReply(toggled), true},
        {"100 bytes", RecordReply(stored, 100), false},
    };
    for (Case& c : cases) {
        {
            CQVXBaseObj::Guard guard(*m_output);
            // Set again for each reply, so that the error quality checked below comes from this
            // reply and not from the one before.
            m_output->SetQuality(QUALITY_PENDING_DOWN);
        }
        m_site->Hub().Reset();
        // The reply is claimed even though its content is refused.
        EXPECT_TRUE(m_site->Deliver(*c.reply)) << c.name;
        const sOutput after = Record();
        EXPECT_EQ(std::memcmp(&after, &stored, sizeof(stored)), 0) << c.name;
        EXPECT_EQ(Quality(), QUALITY_CURRENT_ERROR) << c.name;
        EXPECT_TRUE(m_site->Hub().Changes().empty()) << c.name;
        const auto complaints = m_site->Complaints();
        if (c.complaint) {
            ASSERT_FALSE(complaints.empty()) << c.name;
            EXPECT_NE(complaints.back().find(u"Invalid Output object passed"), std::u16string::npos)
                << c.name;
        }
    }
    // Two in total shows that the short reply added none.
    EXPECT_EQ(m_site->Complaints().size(), 2u);
}

// An empty reply is asked again at the site's tick, not at once; a reply with data starts the
// count anew; the empty reply after the last retry gives up with quality 5 and a complaint.
TEST_F(OutputTest, Record_EmptyReplyAskedAgainOnTheTickAFewTimes) {
    m_site->SetComm(true);
    auto empty = RecordReply(Record(), 0);
    // Round 0 uses two retries and then gets data. Round 1 must again allow three before giving up
    // at i = 4; if the count had not started anew, it would give up at i = 2.
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= 4; ++i) {
            EXPECT_TRUE(m_site->Deliver(*empty));
            EXPECT_TRUE(m_site->Deliver(*empty)) << "a second empty reply asks no more";
            EXPECT_TRUE(m_site->TakePackets().empty()) << i << ": not at once";
            // Stands for the site's tick, which sends the query that the empty replies asked for.
            // Two empty replies before one tick lead to one query.
            m_site->ServeRetries();
            const auto packets = m_site->TakePackets();
            if (i <= 3) {
                ASSERT_EQ(packets.size(), 1u) << i;
                EXPECT_TRUE(packets[0]->IsQuery());
                EXPECT_EQ(packets[0]->GetCommand(), cmd::kPutGet);
                EXPECT_EQ(Quality(), QUALITY_PENDING_DOWN);
            } else {
                EXPECT_TRUE(packets.empty());
                EXPECT_EQ(Quality(), QUALITY_CURRENT_ERROR);
            }
            if (round == 0 && i == 2) {
                EXPECT_TRUE(m_site->Deliver(*RecordReply(Record())));
                EXPECT_EQ(Quality(), QUALITY_CURRENT);
                // Ends round 0 early, so only round 1 reaches the point of giving up.
                break;
            }
        }
    }
    // Round 0 recovered and adds none, and the second empty reply at i = 4 doesn't repeat the
    // complaint.
    ASSERT_EQ(m_site->Complaints().size(), 1u);
    EXPECT_NE(m_site->Complaints()[0].find(u"No record data received"), std::u16string::npos);
}

TEST_F(OutputTest, Document_SerializeRoundTripAndOlderRecord) {
    m_output->put_Name(u"Saved");
    m_output->put_NOM(OFF);
    // Held to the end of the test, since the calls below use the object directly and the imported
    // record is read through a reference.
    CQVXBaseObj::Guard guard(*m_output);
    const mem::CMemObj saved = m_output->SaveToMemObj(nullptr, SerialTarget::DOC);
    EXPECT_EQ(saved.GetLength(), sizeof(sOutput));
    // Saved under the object's own type number, not under the older kind 11.
    EXPECT_EQ(saved.GetType(), static_cast<std::uint32_t>(ID_QVXOutput));
    EXPECT_TRUE(m_output->IsSameAs(&saved, SerialTarget::DOC, false));

    std::vector<std::uint8_t> older(CQfsConvertOutput::kSize, 0);
    // The older name is held in 8-bit characters. These 20 are more than the record's 16, so the
    // import below keeps "Old Output Name " with its trailing space.
    std::memcpy(older.data(), "Old Output Name Long", 20);
    older[21] = 1;                                                                // mute
    // Older documents are little-endian, unlike the wire. The fields also have no alignment, as
    // the maximum at offset 27 shows, so they are stored bytewise.
    byte_order::StoreLe16(older.data() + 22, static_cast<std::uint16_t>(-700));   // gain
    older[24] = 0;                                                                // NOM
    byte_order::StoreLe16(older.data() + 27, 1500);                               // maximum
    byte_order::StoreLe16(older.data() + 29, static_cast<std::uint16_t>(-4000));  // minimum
    // The older kind, then the address at which the output finds its record: the unit's device id
    // and the channel.
    mem::CMemObj record(11, kOutputUnitId, kOutputChannel, 0, 0);
    record.SetData(older);
    std::unique_ptr<CQfsBase> importer = m_output->CreateImporter(record);
    ASSERT_TRUE(importer);
    m_output->ImportFromOld(*importer);
    const sOutput& imported = m_output->GetRecord();
    EXPECT_EQ(channel_record::GetText(imported.head.name, 17), u"Old Output Name ");
    EXPECT_EQ(+imported.head.mute, 1);
    EXPECT_EQ(+imported.head.gain, -700);
    EXPECT_EQ(+imported.nom, 0);
    EXPECT_EQ(+imported.head.maxGain, 1500);
    EXPECT_EQ(+imported.head.minGain, -4000);
    // The imported fields must also form a record that validation accepts, size included.
    EXPECT_TRUE(IsValidOutputRecord(imported));
}

// The return value tells the caller whether the address was this output's. A wrong channel or a
// wrong group gives false and sends nothing.
TEST_F(OutputTest, SendFor_OnlyItsOwnAddress) {
    CQVXBaseObj::Guard guard(*m_site);
    EXPECT_FALSE(m_output->SendFor(ID_QVXTykUnit, kOutputUnitId, grp_O, 4, 0));
    EXPECT_FALSE(m_output->SendFor(ID_QVXTykUnit, kOutputUnitId, grp_M, 3, 0));
    EXPECT_TRUE(m_site->TakePackets().empty());
    EXPECT_TRUE(m_output->SendFor(ID_QVXTykUnit, kOutputUnitId, grp_O, 3, 0));
    EXPECT_TRUE(m_output->QueryFor(ID_QVXTykUnit, kOutputUnitId, grp_O, 3, 0));
    const auto packets = m_site->TakePackets();
    // One packet for each matching call, in call order: first the write, then the query.
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_FALSE(packets[0]->IsQuery());
    EXPECT_TRUE(packets[1]->IsQuery());
}

}  // namespace
