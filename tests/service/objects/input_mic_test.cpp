// Line inputs, microphone inputs and their filter bands under the real site and units, behind a
// capturing engine.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "service/objects/filter.h"
#include "service/objects/input.h"
#include "service/objects/mic.h"
#include "service/store/byte_order.h"
#include "tests/service/objects/channel_site.h"
#include "tests/support/test_device.h"

namespace {

using sitetest::ChannelSiteTest;

// Make fetches this microphone on each model, the Puts test expects it as the channel of packets
// outside grp_L, and the received reports address it. It must therefore exist on every model used
// here.
constexpr short kMicNumber = 2;

// The device id each model's unit gets in these tests.
short DeviceIdOf(eObjectType type) {
    // The ids differ per model, and a report reaches an object only with the right pair of type
    // and id. Tests that write the id as a literal, such as 0 for ID_QVXQarUnit, which falls to
    // the default, or 3 for the Mork, depend on these values.
    switch (type) {
        case ID_QVXTykUnit:
            return 1;
        case ID_DovranceQZUnit:
            return 2;
        case ID_DovranceMorkUnit:
            return 3;
        default:
            return 0;
    }
}

// The objects a row works on: the unit's first line input, its microphone 2 and that
// microphone's first filter.
struct Channels {
    // A plain pointer that holds no reference, unlike the three interfaces below. It belongs to
    // the site the unit was added to, so it is of no use after Fresh has replaced that site.
    CCOMQVXUnitObj* unit = nullptr;
    com::ComPtr<IQVXInput> line;
    com::ComPtr<IQVXMIC> mic;
    com::ComPtr<IQVXFilter> filter;
    short lineNumber = 0;

    CCOMQVXInput& Line() { return *static_cast<CCOMQVXInput*>(line.Get()); }

    CCOMQVXMIC& Mic() { return *static_cast<CCOMQVXMIC*>(mic.Get()); }

    // Returns a reference, not a snapshot, and the guard covers just the GetRecord call. A test
    // that needs the state before a change copies the result, as micBefore does in the Puts test.
    const sMic& MicRecord() {
        CQVXBaseObj::Guard guard(Mic());
        return Mic().GetRecord();
    }

    const sInput& LineRecord() {
        CQVXBaseObj::Guard guard(Line());
        return Line().GetRecord();
    }

    // Returns a copy of one band. Nodes count from 1, and the result of FindFilter is used
    // unchecked, so the node must be one the microphone has, 1 to 4.
    sFilterBand Band(int node) {
        CQVXBaseObj::Guard guard(Mic());
        return Mic().FindFilter(node)->GetBand();
    }
};

// One expected packet. The value is the low half of the first argument word, read as signed; the
// high half, which holds channel and group, is compared through the packet's own fields instead.
struct Expect {
    std::uint16_t command = 0;
    std::uint8_t group = 0;
    std::int16_t value = 0;
    // The second argument word, compared only where a row gives it. Left empty, the word is not
    // looked at.
    std::optional<std::uint32_t> word1{};
};

class InputMicTest : public ChannelSiteTest {
  protected:
    Channels Make(eObjectType type) {
        Channels c;
        c.unit = AddUnit(type, DeviceIdOf(type));
        // The first line input has another number on each model, so it comes from the model's
        // counts; on a Jyr it is 9.
        c.lineNumber = static_cast<short>(c.unit->GetModelCounts().firstLine);
        EXPECT_EQ(c.unit->get_QVXInput(c.lineNumber, c.line.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(c.unit->get_QVXMIC(kMicNumber, c.mic.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(c.mic->get_GetFilter(1, c.filter.ReleaseAndGetAddressOf()), S_OK);
        // Adding the unit and fetching its objects may leave packets, a dirty flag and change
        // notices behind. Clearing all three here lets a test attribute whatever it finds to its
        // own steps.
        TakeSent();
        ClearDirty();
        m_changes->Reset();
        return c;
    }

    // A fresh site holding one unit of `type`.
    Channels Fresh(eObjectType type) {
        // GoogleTest calls SetUp once per test, but the row-driven tests need untouched defaults
        // for each row. The old listener and site are released first, and SetUp is then called by
        // hand to build new ones.
        m_listener = nullptr;
        m_site = nullptr;
        SetUp();
        return Make(type);
    }
};

TEST_F(InputMicTest, Puts_RangesTextsStoredValuesAndPackets) {
    struct Row {
        const char* name;
        eObjectType unit;
        std::function<HRESULT(Channels&)> put;
        std::u16string error;  // empty: accepted
        // Reads the result back after an accepted put. A null function means there is nothing to
        // read, and the loop skips it.
        std::function<bool(Channels&)> stored;
        std::vector<Expect> sent;
    };

    // Builds the standard range message. The bounds are passed as text because some do not print
    // plainly: -100 appears as "-1e+02". Copying char by char to char16_t is right here since the
    // text is pure ASCII.
    const auto range = [](const char* lo, const char* hi) {
        const std::string text = std::string("Value must be between ") + lo + " and " + hi + ".";
        return std::u16string(text.begin(), text.end());
    };
    const std::u16string onOff = u"Value must be between OFF(0) and TOGGLE(2).";
    // Each row runs on a fresh site, so its numbers start from the model's defaults. AGC rows send
    // all four settings in one packet: 0xE700 is threshold -25 and target 0, and 0x00C80258 is
    // attack 200 and gain 600. Gain 18.004 is rounded to 1800 (0x708) and accepted, while
    // SetMinMax compares -65.004 unrounded and refuses it.
    const Row rows[] = {
        {"line AGCAttack keeps tens of ms",
         ID_QVXQarUnit,
         [](Channels& c) { return c.line->put_AGCAttack(155); },
         {},
         [](Channels& c) {
             // The record keeps the attack in tens of milliseconds: 155 / 10 is cut to 15, so the
             // getter returns 150 and not the value put. The packet carries 15 as 0x000F beside
             // the unchanged gain 0x0258.
             LONG attack = 0;
             c.line->get_AGCAttack(&attack);
             return c.LineRecord().agc.attack == 15 && attack == 150;
         },
         {{cmd::kAgcSet, grp_L, static_cast<std::int16_t>(0xE700), 0x000F0258}}},
        {"line AGCAttack too short",
         ID_QVXQarUnit,
         [](Channels& c) { return c.line->put_AGCAttack(99); },
         range("100", "10000"),
         nullptr,
         {}},
        {"line AGCGain rounds into range",
         ID_QVXQarUnit,
         [](Channels& c) { return c.line->put_AGCGain(18.004); },
         {},
         [](Channels& c) { return c.LineRecord().agc.maxGain == 1800; },
         {{cmd::kAgcSet, grp_L, static_cast<std::int16_t>(0xE700), 0x00C80708}}},
        {"line AGCTarget carries the other three",
         ID_QVXQarUnit,
         [](Channels& c) { return c.line->put_AGCTarget(-5); },
         {},
         [](Channels& c) { return c.LineRecord().agc.target == -5; },
         {{cmd::kAgcSet, grp_L, static_cast<std::int16_t>(0xE7FB), 0x00C80258}}},
        {"line AGCThreshold above 0",
         ID_QVXQarUnit,
         [](Channels& c) { return c.line->put_AGCThreshold(1); },
         range("-50", "0"),
         nullptr,
         {}},
        {"line AGC toggle resolves",
         ID_QVXQarUnit,
         [](Channels& c) { return c.line->put_AGC(TOGGLE); },
         {},
         [](Channels& c) { return c.LineRecord().agc.on == 1; },
         {{cmd::kAgc, grp_L, 1}}},
        {"line AGC 3",
         ID_QVXQarUnit,
         [](Channels& c) { return c.line->put_AGC(static_cast<eOnOffToggle>(3)); },
         onOff,
         nullptr,
         {}},
        {"line SetMinMax crossed",
         ID_QVXQarUnit,
         [](Channels& c) { return c.line->SetMinMax(1, 0); },
         u"MinVal must be < MaxVal.",
         nullptr,
         {}},
        {"line SetMinMax compares as given",
         ID_QVXQarUnit,
         [](Channels& c) { return c.line->SetMinMax(-65.004, 0); },
         u"MinVal must be -65.0 to 20.0.",
         nullptr,
         {}},
        {"line SetMinMax",
         ID_QVXQarUnit,
         [](Channels& c) { return c.line->SetMinMax(-10, 0); },
         {},
         [](Channels& c) {
             // Both limits are kept in hundredths, so -10 becomes -1000. The packet has the
             // minimum as its value and the maximum in the second word.
             return c.LineRecord().head.minGain == -1000 && c.LineRecord().head.maxGain == 0;
         },
         {{cmd::kMinMax, grp_L, -1000, 0}}},
        {"mic SetMinMax crossed",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->SetMinMax(1, 0); },
         u"MinVal must be less than MaxVal.",
         nullptr,
         {}},
        {"mic AmbientLevel negated",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->put_AmbientLevel(-30.5); },
         {},
         [](Channels& c) {
             // The sign lives outside the record: -30.5 is stored as 3050, while the getter and
             // the packet both show it as negative.
             double level = 0;
             c.mic->get_AmbientLevel(&level);
             return c.MicRecord().ambientLevel == 3050 && level == -30.5;
         },
         {{cmd::kAmbLvl, grp_M, -3050}}},
        {"mic HoldTime in hundredths of a second",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->put_HoldTime(0.5); },
         {},
         [](Channels& c) { return c.MicRecord().holdTime == 50; },
         {{cmd::kGhold, grp_M, 50}}},
        {"mic GatingMode 4",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->put_GatingMode(static_cast<eAutoManual>(4)); },
         u"Value must be between AUTO(1) and OFF(3).",
         nullptr,
         {}},
        {"mic DecayRate 0",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->put_DecayRate(static_cast<eRate>(0)); },
         u"Value must be between SLOW(1) and FAST(3).",
         nullptr,
         {}},
        {"mic MixerSelect 9",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->put_MixerSelect(9); },
         range("1", "8"),
         nullptr,
         {}},
        {"mic PhantomPower toggle",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->put_PhantomPower(TOGGLE); },
         {},
         [](Channels& c) { return c.MicRecord().phantomPower == 0; },
         {{cmd::kPp, grp_M, 0}}},
        {"mic AEC on the Mork",
         ID_DovranceMorkUnit,
         [](Channels& c) { return c.mic->put_AEC(ON); },
         u"Value must be between OFF(0).",
         nullptr,
         {}},
        {"mic AEC off on the Mork changes nothing",
         ID_DovranceMorkUnit,
         [](Channels& c) { return c.mic->put_AEC(OFF); },
         {},
         nullptr,
         {}},
        {"mic NLP on the Mork",
         ID_DovranceMorkUnit,
         [](Channels& c) { return c.mic->put_NLP(NLP_MEDIUM); },
         u"Value must be equal to OFF(0).",
         nullptr,
         {}},
        {"mic NC on the Mork",
         ID_DovranceMorkUnit,
         [](Channels& c) { return c.mic->put_NC(7); },
         range("6", "6"),
         nullptr,
         {}},
        {"mic NCSel toggle on the Mork",
         ID_DovranceMorkUnit,
         [](Channels& c) { return c.mic->put_NCSel(TOGGLE); },
         u"Value must be between OFF(0).",
         nullptr,
         {}},
        {"mic NC",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->put_NC(12); },
         {},
         [](Channels& c) { return c.MicRecord().ncDepth == 12; },
         {{cmd::kNcd, grp_M, 12}}},
        {"mic NLP above 3",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->put_NLP(static_cast<eNLPType>(4)); },
         range("0", "3"),
         nullptr,
         {}},
        {"mic CoarseGain between steps",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->put_CoarseGain(static_cast<eCoarseGain>(13)); },
         u"Value must be 0, 7, 14, 21, 28, 35, 41, 50 or 56.",
         nullptr,
         {}},
        {"mic CoarseGain",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->put_CoarseGain(COARSEGAIN_28); },
         {},
         [](Channels& c) { return c.MicRecord().coarseGain == 28; },
         {{cmd::kMline, grp_M, 28}}},
        {"mic PAAdaptiveRefGroup not a reference",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->put_PAAdaptiveRefGroup(grp_P); },
         u"Invalid reference group.",
         nullptr,
         {}},
        {"mic PAAdaptiveRefGroup output on the Qz",
         ID_DovranceQZUnit,
         [](Channels& c) { return c.mic->put_PAAdaptiveRefGroup(grp_O); },
         u"Invalid reference group.",
         nullptr,
         {}},
        {"mic PAAdaptiveRefGroup virtual",
         ID_QVXQarUnit,
         [](Channels& c) {
             // Group and channel travel together, so each of the two puts sends the whole
             // reference: first channel 3 with the default output group, then the same channel
             // with the virtual group.
             c.mic->put_PAAdaptiveRefChannel(3);
             return c.mic->put_PAAdaptiveRefGroup(grp_V);
         },
         {},
         [](Channels& c) { return c.MicRecord().paRefGroup == grp_V; },
         {{cmd::kRefSel, grp_M, (grp_O << 8) | 3}, {cmd::kRefSel, grp_M, (grp_V << 8) | 3}}},
        {"mic PAAdaptiveRefChannel above every group",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->put_PAAdaptiveRefChannel(13); },
         range("1", "12"),
         nullptr,
         {}},
        {"mic PAAdaptiveRefChannel on the Qz",
         ID_DovranceQZUnit,
         [](Channels& c) { return c.mic->put_PAAdaptiveRefChannel(5); },
         range("1", "4"),
         nullptr,
         {}},
        {"mic PAAdaptiveRef output 10 on the Merq",
         ID_QVXTykUnit,
         [](Channels& c) { return c.mic->PAAdaptiveRef(10, grp_O); },
         range("1", "9"),
         nullptr,
         {}},
        {"mic PAAdaptiveRef output 10 on the Jyr",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->PAAdaptiveRef(10, grp_O); },
         {},
         [](Channels& c) { return c.MicRecord().paRefChannel == 10; },
         {{cmd::kRefSel, grp_M, (grp_O << 8) | 10}}},
        {"mic PAAdaptiveRef keeps group 8 as 6",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->PAAdaptiveRef(3, grp_A); },
         {},
         [](Channels& c) {
             // Group grp_A is stored and sent as grp_E, yet the getter turns it back into grp_A.
             // The record and the interface therefore differ here, and both sides are checked.
             eGroup group = grp_UNKNOWN;
             c.mic->get_PAAdaptiveRefGroup(&group);
             return c.MicRecord().paRefGroup == grp_E && group == grp_A;
         },
         {{cmd::kRefSel, grp_M, (grp_E << 8) | 3}}},
        {"mic PushToTalkThreshold below -100",
         ID_QVXQarUnit,
         [](Channels& c) { return c.mic->put_PushToTalkThreshold(-100.5); },
         range("-1e+02", "0"),
         nullptr,
         {}},
        {"filter GainSlope of a parametric band",
         ID_QVXQarUnit,
         [](Channels& c) {
             // The gain range depends on the band's type, so the type is set first: -40 is
             // accepted for a parametric band and stored as -4000. Each put sends the band, with
             // node 1 in the high byte of the value and type 6 in the low byte.
             c.filter->put_Type(FT_PARAMETRICEQ);
             return c.filter->put_GainSlope(-40);
         },
         {},
         [](Channels& c) { return c.Band(1).gainSlope == -4000; },
         {{cmd::kFilter, grp_M, 0x0106, 0}, {cmd::kFilter, grp_M, 0x0106, 0}}},
        {"filter GainSlope of a shelving band",
         ID_QVXQarUnit,
         [](Channels& c) {
             // The same -40 is refused once the band is a shelving one, whose range is -15 to 15.
             // The type put before it was accepted, which is why this refused row still expects
             // one packet.
             c.filter->put_Type(FT_LOWSHELVING);
             return c.filter->put_GainSlope(-40);
         },
         range("-15", "15"),
         nullptr,
         {{cmd::kFilter, grp_M, 0x0104, 0}}},
        {"filter GainSlope beyond the record",
         ID_QVXQarUnit,
         [](Channels& c) { return c.filter->put_GainSlope(1000); },
         range("-80", "24"),
         nullptr,
         {}},
        {"filter SetAll gain",
         ID_QVXQarUnit,
         [](Channels& c) { return c.filter->SetAll(FT_PARAMETRICEQ, 1000, -90, 1); },
         u"GainSlope must be -15.0 to 24.0",
         nullptr,
         {}},
        {"filter SetAll bandwidth",
         ID_QVXQarUnit,
         [](Channels& c) { return c.filter->SetAll(FT_PARAMETRICEQ, 1000, -60, 7); },
         range("0", "5"),
         nullptr,
         {}},
        {"filter SetAll type",
         ID_QVXQarUnit,
         [](Channels& c) { return c.filter->SetAll(static_cast<eFilterType>(12), 1000, 0, 1); },
         u"FiltType must be FT_NONE to FT_NOTCH",
         nullptr,
         {}},
        {"filter SetAll sends one band",
         ID_QVXQarUnit,
         [](Channels& c) { return c.filter->SetAll(FT_PARAMETRICEQ, 1000, -60, 5); },
         {},
         [](Channels& c) {
             // Frequency, gain and bandwidth are all kept in hundredths: 1000 becomes 100000, -60
             // becomes -6000 and 5 becomes 500. One call sets the four values and sends a single
             // packet.
             const sFilterBand band = c.Band(1);
             return band.type == 6 && band.frequency == 100000 && band.gainSlope == -6000 &&
                    band.bandwidth == 500;
         },
         {{cmd::kFilter, grp_M, 0x0106, 100000}}},
        {"filter Filtsel toggle",
         ID_QVXQarUnit,
         [](Channels& c) { return c.filter->put_Filtsel(TOGGLE); },
         {},
         [](Channels& c) {
             // A new band is switched on, so the toggle resolves to OFF. The local starts as
             // TOGGLE to show that the getter returns the resolved state; the packet value 0x0100
             // is node 1 with state 0.
             eOnOffToggle filtsel = TOGGLE;
             c.filter->get_Filtsel(&filtsel);
             return filtsel == OFF && c.Band(1).enabled == 0;
         },
         {{cmd::kFiltSel, grp_M, 0x0100}}},
        {"filter Type 0 takes the band out without FILTSEL",
         ID_QVXQarUnit,
         [](Channels& c) {
             // A real filter is set first, so that removing it changes something: the notch at 500
             // goes out as type 0x0B with frequency 50000.
             c.filter->SetAll(FT_NOTCH, 500, 0, 1);
             return c.filter->put_Type(FT_NONE);
         },
         {},
         [](Channels& c) {
             // Setting FT_NONE makes Filtsel read OFF as well. The row expects two FILTER packets
             // and no FILTSEL; the second one carries type 0 and frequency 0.
             eOnOffToggle filtsel = ON;
             c.filter->get_Filtsel(&filtsel);
             return filtsel == OFF;
         },
         {{cmd::kFilter, grp_M, 0x010B, 50000}, {cmd::kFilter, grp_M, 0x0100, 0}}},
    };
    for (const Row& row : rows) {
        Channels c = Fresh(row.unit);
        // Copies, not references: the comparison after a refused put needs the state from before
        // it.
        const sMic micBefore = c.MicRecord();
        const sInput lineBefore = c.LineRecord();
        // Clears the error text left by an earlier row, so that a refusal without a message of its
        // own cannot pass with an old one.
        com::ClearErrorInfo();
        const HRESULT hr = row.put(c);
        const std::vector<Sent> sent = TakeSent();
        if (row.error.empty()) {
            EXPECT_EQ(hr, S_OK) << row.name;
        } else {
            EXPECT_EQ(hr, kErrRange) << row.name;
            EXPECT_EQ(ErrorText(), row.error) << row.name;
            const sMic micAfter = c.MicRecord();
            const sInput lineAfter = c.LineRecord();
            // Filter bands lie outside sMic. In the shelving row the accepted type put has already
            // changed a band, and the microphone record must still compare equal.
            EXPECT_EQ(std::memcmp(&micBefore, &micAfter, sizeof(sMic)), 0) << row.name;
            EXPECT_EQ(std::memcmp(&lineBefore, &lineAfter, sizeof(sInput)), 0) << row.name;
        }
        if (row.stored) {
            EXPECT_TRUE(row.stored(c)) << row.name;
        }
        // Stops the test on a wrong count, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(sent.size(), row.sent.size()) << row.name;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const Expect& e = row.sent[i];
            EXPECT_EQ(sent[i].command, e.command) << row.name;
            EXPECT_EQ(sent[i].group, e.group) << row.name;
            EXPECT_EQ(sent[i].channel, e.group == grp_L ? c.lineNumber : kMicNumber) << row.name;
            // The low half is brought back to a signed number: -3050 travels as 0xF416 and must
            // compare as -3050.
            EXPECT_EQ(static_cast<std::int16_t>(sent[i].args[0] & 0xFFFF), e.value) << row.name;
            if (e.word1) {
                EXPECT_EQ(sent[i].args.at(1), *e.word1) << row.name;
            }
        }
        // A record never holds a toggle nor a value its own check refuses.
        VARIANT_BOOL valid = VARIANT_FALSE;
        // Checked after refused puts as well as accepted ones, on all three objects, since a put
        // on one of them must not leave another with invalid data.
        c.mic->get_IsDataValid(&valid);
        EXPECT_EQ(valid, VARIANT_TRUE) << row.name;
        c.line->get_IsDataValid(&valid);
        EXPECT_EQ(valid, VARIANT_TRUE) << row.name;
        c.filter->get_IsDataValid(&valid);
        EXPECT_EQ(valid, VARIANT_TRUE) << row.name;
    }
}

TEST_F(InputMicTest, Put_AGCTargetOnLineInputNineOfAJyrAsOneAgcSet) {
    Channels c = Make(ID_QVXQarUnit);
    // The expected word below has the line number in its top byte, so the test stops if the
    // model's first line input is not 9.
    ASSERT_EQ(c.lineNumber, 9);
    ASSERT_EQ(c.line->put_AGCTarget(-5), S_OK);
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // 0x09 is the line number, and the low half is threshold -25 (0xE7) with target -5 (0xFB). The
    // next word repeats the defaults: attack 200 (0xC8) and gain 600 (0x258).
    EXPECT_EQ(sent[0].args.at(0), 0x0907E7FBu);
    EXPECT_EQ(sent[0].args.at(1), 0x00C80258u);
    EXPECT_EQ(sent[0].priority, 2);
}

TEST_F(InputMicTest, Defaults_PerModel) {
    struct Row {
        eObjectType unit;
        int refChannel;
        eGroup refGroup;  // as read
        int echo;         // AEC and NLP
    };

    // The default reference follows the model: output 12, output 8 on the Tyk, or channel 1 of
    // grp_A on the Qz. Echo is one number for two settings, as AEC and NLP are both 1 by default
    // except on the Mork, where both are 0.
    const Row rows[] = {
        {ID_QVXQarUnit, 12, grp_O, 1},
        {ID_QVXTykUnit, 8, grp_O, 1},
        {ID_DovranceQZUnit, 1, grp_A, 1},
        {ID_DovranceMorkUnit, 12, grp_O, 0},
    };
    for (const Row& row : rows) {
        Channels c = Fresh(row.unit);
        // This and the other locals start with values that differ from the expected ones, so a
        // getter that writes nothing fails the check.
        short channel = 0;
        eGroup group = grp_UNKNOWN;
        c.mic->get_PAAdaptiveRefChannel(&channel);
        c.mic->get_PAAdaptiveRefGroup(&group);
        EXPECT_EQ(channel, row.refChannel) << row.unit;
        EXPECT_EQ(group, row.refGroup) << row.unit;
        eOnOffToggle aec = TOGGLE;
        eNLPType nlp = NLP_AGGRESSIVE;
        c.mic->get_AEC(&aec);
        c.mic->get_NLP(&nlp);
        EXPECT_EQ(aec, row.echo) << row.unit;
        EXPECT_EQ(nlp, row.echo) << row.unit;
        VARIANT_BOOL valid = VARIANT_FALSE;
        c.mic->get_IsDataValid(&valid);
        EXPECT_EQ(valid, VARIANT_TRUE) << row.unit;
    }

    Channels c = Fresh(ID_QVXQarUnit);
    BSTR name;
    c.line->get_Name(&name);
    EXPECT_EQ(name, u"Input 9");
    eOnOffToggle agc = TOGGLE;
    short threshold = 0;
    short target = 1;
    LONG attack = 0;
    double gain = 0;
    c.line->get_AGC(&agc);
    c.line->get_AGCThreshold(&threshold);
    c.line->get_AGCTarget(&target);
    c.line->get_AGCAttack(&attack);
    c.line->get_AGCGain(&gain);
    // These are the record's defaults in interface units: attack 200 is read as 2000 ms, and gain
    // 600 as 6.0.
    EXPECT_EQ(agc, OFF);
    EXPECT_EQ(threshold, -25);
    EXPECT_EQ(target, 0);
    EXPECT_EQ(attack, 2000);
    EXPECT_DOUBLE_EQ(gain, 6.0);
    BSTR typeName;
    c.line->get_TypeName(&typeName);
    EXPECT_EQ(typeName, u"Line Input");
    c.mic->get_TypeName(&typeName);
    EXPECT_EQ(typeName, u"Mic/Line Input");
    short count = 0;
    c.line->get_NumMeters(&count);
    EXPECT_EQ(count, 5);
    c.mic->get_NumMeters(&count);
    EXPECT_EQ(count, 13);
    c.mic->get_NumFilters(&count);
    EXPECT_EQ(count, 4);

    eFilterType type = FT_NOTCH;
    eOnOffToggle filtsel = OFF;
    c.filter->get_Type(&type);
    c.filter->get_Filtsel(&filtsel);
    // A new band has no filter type, yet its selection is on. That differs from a band whose type
    // has been put to FT_NONE, which reads OFF.
    EXPECT_EQ(type, FT_NONE);
    EXPECT_EQ(filtsel, ON);
    EXPECT_EQ(c.Band(1).enabled, 1);
    short node = 0;
    c.filter->get_Node(&node);
    EXPECT_EQ(node, 1);
    // Held to the end of the test, because the filter is found and saved directly, without going
    // through the interface.
    CQVXBaseObj::Guard guard(c.Mic());
    const mem::CMemObj stored = c.Mic().FindFilter(1)->SaveToMemObj(nullptr, SerialTarget::DOC);
    // The document form of a band takes 11 bytes and ends with a 1 for a new band.
    ASSERT_EQ(stored.GetLength(), 11u);
    EXPECT_EQ(stored.GetBytes().back(), 1);
}

TEST_F(InputMicTest, Lookups_MetersAndFilters) {
    Channels c = Make(ID_QVXQarUnit);
    com::ComPtr<IQVXMeter> meter;
    // A meter type that the channel lacks is refused by type, even though it is a valid type
    // elsewhere.
    EXPECT_EQ(c.line->get_GetMeter(MT_NONGATED, meter.ReleaseAndGetAddressOf()), kErrRange);
    EXPECT_EQ(ErrorText(), u"Invalid Type.");
    ASSERT_EQ(c.line->get_GetMeter(MT_POSTAGC, meter.ReleaseAndGetAddressOf()), S_OK);
    eMeterType type = MT_DEFAULT;
    meter->get_Type(&type);
    EXPECT_EQ(type, MT_POSTAGC);
    com::ComPtr<IQVXFilter> filter;
    // The nodes just outside the range of the four filters, one at each end.
    for (const int node : {0, 5}) {
        EXPECT_EQ(c.mic->get_GetFilter(node, filter.ReleaseAndGetAddressOf()), kErrRange);
        EXPECT_EQ(ErrorText(), u"Node must be 1-n.");
    }
    ASSERT_EQ(c.mic->get_GetMeter(MT_ERLE, meter.ReleaseAndGetAddressOf()), S_OK);

    // The set of meters depends on the model: MT_ERLE, found above on the Jyr's microphone, is
    // refused on the Mork, while MT_TAILTIME is there.
    Channels mork = Fresh(ID_DovranceMorkUnit);
    EXPECT_EQ(mork.mic->get_GetMeter(MT_ERLE, meter.ReleaseAndGetAddressOf()), kErrRange);
    EXPECT_EQ(ErrorText(), u"Invalid Type.");
    EXPECT_EQ(mork.mic->get_GetMeter(MT_TAILTIME, meter.ReleaseAndGetAddressOf()), S_OK);
}

TEST(MicRecord_Reference, ValidityPerDeviceType) {
    struct Row {
        std::uint8_t deviceType;
        std::uint8_t group;
        std::uint8_t channel;
        bool valid;
    };

    // The highest output allowed varies with the device type: 10 is refused for type 3, which
    // accepts 9, while type 13 accepts 13 and type 10 refuses even output 1. Groups grp_E, grp_A
    // and grp_V are tried up to channel 4 and grp_E is refused at 5. Channel 0 is refused, and
    // grp_P is not a reference group.
    const Row rows[] = {
        {1, grp_O, 12, true},
        {1, grp_O, 10, true},
        {3, grp_O, 10, false},
        {3, grp_O, 9, true},
        {13, grp_O, 13, true},
        {16, grp_O, 12, true},
        {10, grp_O, 1, false},
        {10, grp_E, 1, true},
        {1, grp_E, 4, true},
        {1, grp_E, 5, false},
        {1, grp_A, 4, true},
        {1, grp_V, 4, true},
        {1, grp_O, 0, false},
        {1, grp_P, 1, false},
    };
    for (const Row& row : rows) {
        sMic mic;
        // Starts from a record initialised for the type, so that the reference set below is the
        // part that decides the result.
        InitMicRecord(mic, 1, row.deviceType);
        mic.paRefGroup = row.group;
        mic.paRefChannel = row.channel;
        EXPECT_EQ(IsValidMicRecord(mic, row.deviceType), row.valid)
            << int{row.deviceType} << "/" << int{row.group} << "/" << int{row.channel};
    }

    // The Mork's microphones take a reference only with the echo canceller off.
    sMic mork;
    InitMicRecord(mork, 1, 16);
    EXPECT_TRUE(IsValidMicRecord(mork, 16));
    // Sets one field at a time on a fresh copy, so each is shown to be refused by itself. The same
    // record passes as device type 1, which ties the refusal to the type and not to the value.
    for (std::uint8_t sMic::*field : {&sMic::aec, &sMic::nlp, &sMic::ncSelect}) {
        sMic echo = mork;
        echo.*field = 1;
        EXPECT_FALSE(IsValidMicRecord(echo, 16));
        EXPECT_TRUE(IsValidMicRecord(echo, 1));
    }
    // 13 lies between the gain steps 7 and 14, so the check must refuse it although both
    // neighbours are valid.
    sMic coarse = mork;
    coarse.coarseGain = 13;
    EXPECT_FALSE(IsValidMicRecord(coarse, 16));
}

// A received AGCSET is one change of the set, whichever of its four values changed.
TEST_F(InputMicTest, Receive_AgcSetRaisesOneThresholdChangeForAnyChange) {
    struct Row {
        const char* name;
        std::uint16_t value;  // threshold in the high byte, target in the low byte
        std::uint32_t word1;  // attack in the high half, maximum gain in the low half
        bool changes;
    };

    // The defaults: threshold -25 (0xE7), target 0, attack 200 (0xC8), gain 600 (0x258).
    const Row rows[] = {
        {"nothing", 0xE700, 0x00C80258, false},
        {"attack only", 0xE700, 0x00640258, true},
        {"threshold only", 0xF600, 0x00C80258, true},
        {"target only", 0xE7F6, 0x00C80258, true},
        {"gain only", 0xE700, 0x00C80064, true},
        {"all four", 0xF6F6, 0x00640064, true},
    };
    for (const Row& row : rows) {
        // Line inputs and microphones each handle the report, so every row runs for both, on a new
        // site each time to start from the defaults again.
        for (const eGroup group : {grp_L, grp_M}) {
            Channels c = Fresh(ID_QVXQarUnit);
            const short number = group == grp_L ? c.lineNumber : kMicNumber;
            CQVXBinPacket report = Report(ID_QVXQarUnit,
                                          0,
                                          cmd::kAgcSet,
                                          number,
                                          group,
                                          static_cast<std::int16_t>(row.value));
            report.SetArg(1, row.word1);
            // The report counts as handled even when it changes nothing; only the notice and the
            // dirty flag depend on a difference.
            EXPECT_TRUE(Deliver(report)) << row.name;
            const std::vector<std::pair<short, ePropertyOrd>> expected =
                row.changes
                    ? std::vector<std::pair<short, ePropertyOrd>>{{number, PRP_AGCTHRESHOLD}}
                    : std::vector<std::pair<short, ePropertyOrd>>{};
            EXPECT_EQ(m_changes->Changes(), expected) << row.name << " group " << group;
            EXPECT_EQ(SiteDirty(), row.changes) << row.name << " group " << group;
            // A microphone record holds the AGC settings inside its line part, one level deeper
            // than a line input does.
            const sAGCSubRecord agc = group == grp_L ? c.LineRecord().agc : c.MicRecord().line.agc;
            EXPECT_EQ(agc.threshold, static_cast<std::int8_t>(row.value >> 8)) << row.name;
            EXPECT_EQ(agc.target, static_cast<std::int8_t>(row.value & 0xFF)) << row.name;
            const std::uint32_t attack = agc.attack;
            const std::uint32_t maxGain = agc.maxGain;
            EXPECT_EQ(attack, row.word1 >> 16) << row.name;
            EXPECT_EQ(maxGain, row.word1 & 0xFFFF) << row.name;
        }
    }
}

TEST_F(InputMicTest, Receive_FilterByNodeAndWildcard) {
    Channels c = Make(ID_QVXQarUnit);
    auto filter = [](std::uint8_t node) {
        // Builds a band report for the given node: the node goes in the high byte and type 6 in
        // the low byte. The last word packs gain and bandwidth, so 0xFED4 is -300 and 0x0064 is
        // 100.
        CQVXBinPacket packet = Report(ID_QVXQarUnit,
                                      0,
                                      cmd::kFilter,
                                      kMicNumber,
                                      grp_M,
                                      static_cast<std::int16_t>((node << 8) | 6));
        packet.SetArg(1, 100000);
        packet.SetArg(2, 0xFED40064);
        return packet;
    };
    EXPECT_TRUE(Deliver(filter(3)));
    for (int node = 1; node <= 4; ++node) {
        EXPECT_EQ(c.Band(node).type, node == 3 ? 6 : 0) << node;
    }
    EXPECT_EQ(c.Band(3).gainSlope, -300);
    EXPECT_EQ(c.Band(3).bandwidth, 100);
    EXPECT_EQ(m_changes->Changes(),
              (std::vector<std::pair<short, ePropertyOrd>>{{kMicNumber, PRP_ALL}}));
    EXPECT_TRUE(SiteDirty());

    m_changes->Reset();
    // Node 255 addresses all the bands. The microphone applies it to its own four but returns
    // false, so that further receivers are offered the packet too.
    EXPECT_FALSE(Deliver(filter(255))) << "a wildcard node is offered on";
    for (int node = 1; node <= 4; ++node) {
        EXPECT_EQ(c.Band(node).type, 6) << node;
    }
    // Band 3 already holds these values from the first report, so three of the four bands change
    // and three notices are raised.
    EXPECT_EQ(m_changes->Changes().size(), 3u);
}

TEST_F(InputMicTest, Receive_UnchangedSelectionsAnnounceWithoutDirtying) {
    Channels c = Make(ID_QVXQarUnit);
    // Each report repeats a value that the microphone already has. The third has node 2 in the
    // high byte and on in the low byte.
    const CQVXBinPacket reports[] = {
        Report(ID_QVXQarUnit, 0, cmd::kGrpSel, kMicNumber, grp_M, 5),
        Report(ID_QVXQarUnit, 0, cmd::kRefSel, kMicNumber, grp_M, (grp_O << 8) | 12),
        Report(ID_QVXQarUnit, 0, cmd::kFiltSel, kMicNumber, grp_M, 0x0201),
    };
    // Runs parallel to the reports above, so the two lists must keep the same order. Unlike
    // AGCSET, these commands raise their notice even when nothing differs; the selection of a
    // filter is announced as PRP_BYPASS.
    const ePropertyOrd ordinals[] = {PRP_MIXERSELECT, PRP_PAADAPTIVEREF, PRP_BYPASS};
    for (std::size_t i = 0; i < std::size(reports); ++i) {
        m_changes->Reset();
        EXPECT_TRUE(Deliver(reports[i])) << i;
        ASSERT_EQ(m_changes->Changes().size(), 1u) << i;
        EXPECT_EQ(m_changes->Changes()[0].second, ordinals[i]) << i;
        EXPECT_FALSE(SiteDirty()) << i;
    }
    // A received reference is stored as the unit sends it.
    EXPECT_TRUE(
        Deliver(Report(ID_QVXQarUnit, 0, cmd::kRefSel, kMicNumber, grp_M, (grp_A << 8) | 2)));
    // The record keeps grp_A here, whereas the same group set through the interface is stored as
    // grp_E.
    EXPECT_EQ(c.MicRecord().paRefGroup, grp_A);
    EXPECT_TRUE(SiteDirty());
}

TEST_F(InputMicTest, Receive_LevelsAndCoarseGainReachTheMeters) {
    Channels c = Make(ID_QVXQarUnit);
    com::ComPtr<IQVXMeter> agcMeter;
    ASSERT_EQ(c.line->get_GetMeter(MT_AGC, agcMeter.ReleaseAndGetAddressOf()), S_OK);
    agcMeter->put_Status(ON);
    // The value of a level report names the meter, and the second word holds the level in
    // hundredths as a signed number: -1234 is read as -12.34.
    CQVXBinPacket level = Report(ID_QVXQarUnit, 0, cmd::kLvl, 9, grp_L, MT_AGC);
    level.SetArg(1, static_cast<std::uint32_t>(-1234));
    EXPECT_TRUE(Deliver(level));
    double value = 0;
    agcMeter->get_Level(&value);
    EXPECT_DOUBLE_EQ(value, -12.34);
    agcMeter->put_Status(OFF);

    EXPECT_TRUE(Deliver(Report(ID_QVXQarUnit, 0, cmd::kMline, kMicNumber, grp_M, COARSEGAIN_35)));
    EXPECT_EQ(c.MicRecord().coarseGain, 35);
    // Walks the meter types by number from MT_INPUT to MT_ROOMLOSS; a gap in that range would stop
    // the test at the ASSERT. A gain received for the microphone must show in each of these
    // meters.
    for (int type = MT_INPUT; type <= MT_ROOMLOSS; ++type) {
        com::ComPtr<IQVXMeter> meter;
        ASSERT_EQ(
            c.mic->get_GetMeter(static_cast<eMeterType>(type), meter.ReleaseAndGetAddressOf()),
            S_OK);
        eCoarseGain gain = COARSEGAIN_0;
        meter->get_ParentCoarseGain(&gain);
        EXPECT_EQ(gain, COARSEGAIN_35) << type;
    }
}

TEST_F(InputMicTest, Receive_EchoCancellerReportsPassOnTheMork) {
    Channels c = Make(ID_DovranceMorkUnit);
    // A false result means that the microphone did not take the report: on the Mork the echo
    // canceller stays off, and listeners hear nothing.
    EXPECT_FALSE(Deliver(Report(ID_DovranceMorkUnit, 3, cmd::kAec, kMicNumber, grp_M, 1)));
    EXPECT_EQ(c.MicRecord().aec, 0);
    EXPECT_TRUE(m_changes->Changes().empty());
}

TEST_F(InputMicTest, Golden_FilterOfMicThreeOfAJyr) {
    // Adds its own unit instead of using Make, as it works on microphone 3 and node 2, away from
    // the channel and band used in most other tests.
    AddUnit(ID_QVXQarUnit, 0);
    com::ComPtr<IQVXMIC> mic;
    ASSERT_EQ(Unit(ID_QVXQarUnit, 0)->get_QVXMIC(3, mic.ReleaseAndGetAddressOf()), S_OK);
    com::ComPtr<IQVXFilter> filter;
    ASSERT_EQ(mic->get_GetFilter(2, filter.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(filter->SetAll(FT_PARAMETRICEQ, 1000, -3, 1), S_OK);
    std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // The last ten bytes can be followed from the call: 02 is the node, 06 the type, 00 01 86 A0
    // the frequency 100000, FE D4 the gain -300 and 00 64 the bandwidth 100.
    EXPECT_EQ(sent[0].bytes,
              (std::vector<std::uint8_t>{0x40, 0x00, 0x00, 0x20, 0x01, 0x00, 0x00, 0x0E,
                                         0x00, 0x03, 0xCC, 0x13, 0x03, 0x03, 0x02, 0x06,
                                         0x00, 0x01, 0x86, 0xA0, 0xFE, 0xD4, 0x00, 0x64}));

    ASSERT_EQ(filter->put_Type(FT_NONE), S_OK);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // Taking the filter out keeps node 2 in the first word with type 0, and sends frequency, gain
    // and bandwidth as zeros, not as the values last set.
    EXPECT_EQ(sent[0].args, (std::vector<std::uint32_t>{0x03030200, 0, 0}));
}

// A PUTGET reply carrying `bytes` for (group, channel) of the Jyr at id 0.
CQVXBinPacket RecordReply(std::uint8_t group,
                          std::uint8_t channel,
                          const std::vector<std::uint8_t>& bytes,
                          std::int16_t value = 0) {
    // The arguments are swapped on purpose: this helper takes group before channel, and
    // CreateBlockSetPacket takes channel before group. Both are small integers, so the compiler
    // would not notice a mix-up.
    std::unique_ptr<CQVXBinPacket> packet =
        CreateBlockSetPacket(channel, group, 1, bytes.data(), bytes.size(), kPutGetChunkSize);
    packet->SetValue(value);
    // The packet is built as an outgoing block, so direction, device type and device id are set by
    // hand to make it look like a reply from the Jyr with id 0.
    packet->SetDirection(PacketDirection::Received);
    packet->SetDeviceType(1);
    packet->SetDeviceId(0);
    return *packet;
}

// Takes the record by value, so the swap to wire order leaves the caller's record alone and it can
// be changed and sent again. The swap function must be the one for the same record type.
template <typename Record>
std::vector<std::uint8_t> Wire(Record record, void (*swap)(Record&)) {
    swap(record);
    const auto bytes = record::AsBytes(record);
    return {bytes.begin(), bytes.end()};
}

TEST_F(InputMicTest, Record_MicReplyWithAndWithoutBands) {
    Channels c = Make(ID_QVXQarUnit);
    m_engine->connected = true;
    auto sink = com::Make<sitetest::SiteSink>();
    ASSERT_TRUE(sitetest::Advise(*m_site, *sink));

    sMic record = c.MicRecord();
    record.gateRatio = 20;
    record.coarseGain = 41;
    std::vector<std::uint8_t> bytes = Wire(record, SwapMicRecord);
    // The bands follow the record in node order. Each gets its own frequency, 50000 times its
    // node, so bands stored under the wrong node would show.
    for (std::uint8_t node = 1; node <= 4; ++node) {
        sFilterBand band{};
        band.type = FT_NOTCH;
        band.frequency = 50000u * node;
        band.enabled = 1;
        const std::vector<std::uint8_t> wire = Wire(band, SwapFilterBandRecord);
        bytes.insert(bytes.end(), wire.begin(), wire.end());
    }
    ASSERT_EQ(bytes.size(), mic_record::kBlockSize);
    EXPECT_TRUE(Deliver(RecordReply(grp_M, kMicNumber, bytes)));
    EXPECT_EQ(c.MicRecord().gateRatio, 20);
    for (int node = 1; node <= 4; ++node) {
        EXPECT_EQ(c.Band(node).frequency, 50000u * node) << node;
    }
    eQuality quality = QUALITY_UNKNOWN;
    c.mic->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_CURRENT);
    com::ComPtr<IQVXMeter> meter;
    c.mic->get_GetMeter(MT_GATED, meter.ReleaseAndGetAddressOf());
    eCoarseGain gain = COARSEGAIN_0;
    meter->get_ParentCoarseGain(&gain);
    // A whole record passes its coarse gain on to the meters, just as a single gain report does.
    EXPECT_EQ(gain, COARSEGAIN_41);

    // The record alone leaves the bands as they are.
    record.gateRatio = 25;
    // Delivers the bytes of the record alone. The new gate ratio is taken, while band 2 keeps the
    // 100000 from the reply before.
    EXPECT_TRUE(Deliver(RecordReply(grp_M, kMicNumber, Wire(record, SwapMicRecord))));
    EXPECT_EQ(c.MicRecord().gateRatio, 25);
    EXPECT_EQ(c.Band(2).frequency, 100000u);

    // An invalid record is reported and kept out.
    record.coarseGain = 13;
    // The reply still counts as handled. The stored gain stays at 41, and the refusal shows in the
    // quality and in the error sent to the sink.
    EXPECT_TRUE(Deliver(RecordReply(grp_M, kMicNumber, Wire(record, SwapMicRecord))));
    EXPECT_EQ(c.MicRecord().coarseGain, 41);
    c.mic->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_CURRENT_ERROR);
    const auto errors = sink->Get().asyncErrors;
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().second.find(u"Invalid MIC object"), std::u16string::npos);

    // The whole record goes out with its bands.
    ASSERT_EQ(c.mic->SendComm(VARIANT_FALSE, VARIANT_FALSE), S_OK);
    const std::vector<Sent> sent = TakeSent();
    // Nothing has emptied the engine since Make, so a count of one also shows that the three
    // replies above led to no packet.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kPutGet);
    CQVXBinPacket written;
    ASSERT_TRUE(written.Parse(sent[0].bytes.data(), sent[0].bytes.size(), true, false));
    // Whole words on the wire; the fourth band ends the block.
    ASSERT_GE(written.GetRawLength(), mic_record::kBlockSize);
    // Three bands of 10 bytes each precede the fourth, whose frequency comes first: 50000 * 4 =
    // 200000.
    EXPECT_EQ(byte_order::LoadBe32(written.GetRawData().data() + sizeof(sMic) + 30), 200000u);
}

TEST_F(InputMicTest, Record_LineInputReplies) {
    Channels c = Make(ID_QVXQarUnit);
    m_engine->connected = true;
    sInput record = c.LineRecord();
    record.agc.on = 1;
    sInput invalid = record;
    // 5 stands for 50 ms, below the shortest attack of 100 ms, so the record as a whole fails its
    // check.
    invalid.agc.attack = 5;
    const std::vector<std::uint8_t> full = Wire(record, SwapInputRecord);

    struct Row {
        const char* name;
        CQVXBinPacket reply;
        eQuality quality;
        std::uint8_t agc;
    };

    // The rows share one channel and their order matters: the first turns the AGC on, and the two
    // refused replies must leave it on. The last reply is cut to 150 bytes and has value 0, which
    // marks no partial record.
    const Row rows[] = {
        {"whole record", RecordReply(grp_L, 9, full), QUALITY_CURRENT, 1},
        {"invalid",
         RecordReply(grp_L, 9, Wire(invalid, SwapInputRecord)),
         QUALITY_CURRENT_ERROR,
         1},
        {"150 bytes",
         RecordReply(grp_L, 9, {full.begin(), full.begin() + 150}),
         QUALITY_CURRENT_ERROR,
         1},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(Deliver(row.reply)) << row.name;
        eQuality quality = QUALITY_UNKNOWN;
        c.line->get_Quality(&quality);
        EXPECT_EQ(quality, row.quality) << row.name;
        EXPECT_EQ(c.LineRecord().agc.on, row.agc) << row.name;
    }

    // A short reply of value 1 starts a record of the current layout: the rest is kept.
    sInput renamed = c.LineRecord();
    channel_record::SetText(renamed.head.name, channel_record::kTextCapacity, u"Lectern");
    renamed.agc.on = 0;  // beyond the reply: not taken
    const std::vector<std::uint8_t> wire = Wire(renamed, SwapInputRecord);
    // With value 1 a short reply is accepted: the first 100 bytes, which include the name, are
    // taken. The AGC switch lies after them and keeps its 1, although the record the bytes came
    // from had 0.
    EXPECT_TRUE(Deliver(RecordReply(grp_L, 9, {wire.begin(), wire.begin() + 100}, 1)));
    BSTR name;
    c.line->get_Name(&name);
    EXPECT_EQ(name, u"Lectern");
    EXPECT_EQ(c.LineRecord().agc.on, 1);
    eQuality quality = QUALITY_UNKNOWN;
    c.line->get_Quality(&quality);
    // The accepted reply also clears the error quality that the rows above left behind.
    EXPECT_EQ(quality, QUALITY_CURRENT);
}

TEST_F(InputMicTest, SendFor_GroupTestsPerClass) {
    Channels c = Make(ID_QVXQarUnit);
    // The guard of the site, not of one channel, is held for all the calls below, which go
    // straight to the objects.
    CQVXBaseObj::Guard guard(*m_site);
    EXPECT_TRUE(c.Line().SendFor(ID_QVXQarUnit, 0, grp_I, 9, 0));
    EXPECT_TRUE(c.Line().SendFor(ID_QVXQarUnit, 0, grp_ALL, 9, 0));
    EXPECT_FALSE(c.Line().SendFor(ID_QVXQarUnit, 0, grp_M, 9, 0));
    EXPECT_TRUE(c.Mic().SendFor(ID_QVXQarUnit, 0, grp_I, kMicNumber, 0));
    // The two classes differ for grp_ALL: a line input sends for it, while a microphone does not.
    // The microphone does answer a query for it, so sending and querying must keep separate group
    // tests.
    EXPECT_FALSE(c.Mic().SendFor(ID_QVXQarUnit, 0, grp_ALL, kMicNumber, 0));
    EXPECT_TRUE(c.Mic().QueryFor(ID_QVXQarUnit, 0, grp_ALL, kMicNumber, 0));
    EXPECT_FALSE(c.Mic().QueryFor(ID_QVXQarUnit, 0, grp_L, kMicNumber, 0));
}

}  // namespace
