/*
 * Checks the channel settings objects in three ways: which field values and models their validity
 * rules accept, what a default object holds, and whether its record equals the service's byte for
 * byte. The validity tables start from a model's default, apply an optional change and state the
 * expected verdict, so a row leans on the default values that the later tests pin down. The byte
 * tests share SameBytes, which compares whole records, and the round trip sends altered records
 * through FromRecord and ToRecord to show that neither drops or corrects a field.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/settings/amplifier.h"
#include "conversion/settings/expansion_channels.h"
#include "conversion/settings/input_channels.h"
#include "conversion/settings/object_key.h"
#include "conversion/settings/output_channels.h"
#include "conversion/settings/record_label.h"
#include "service/records/fader_record.h"
#include "tests/conversion/record_cases.h"

namespace {

using namespace Settings;
using recordtest::Case;
using recordtest::CheckTable;
using recordtest::kAllModels;
using recordtest::Make;
using recordtest::T;

// The models the service knows, numbered alike there.
constexpr T kServiceModels[] = {T::Jyr, T::Plux, T::Merq, T::Qz, T::Sarn, T::Kasdre};

// Compares the full memory of both records, so reserved bytes and padding count as much as named
// fields. One type parameter serves both sides, so a settings record and a service record of
// different types would not compile. R has to be a plain record, as owned pointers would compare
// by address.
template <typename R>
bool SameBytes(const R& a, const R& b) {
    return std::memcmp(&a, &b, sizeof(R)) == 0;
}

// The reference is a pair: the group decides which channels are allowed, and the model decides
// which groups. Where a row changes only the group, the channel keeps the model's default. Dulve
// starts at group 23, channel 4, so moving it to group 24 alone still passes, while channel 5
// fails.
TEST(ChannelRecords_Validity, Microphone) {
    using M = CMicrophone;
    // CoarseGain is a set of values, not a range: 41 and 50 pass, 42 between them fails, and the
    // default is 56. The echo fields depend on the model as well, so NCSel 1 passes on a Jyr and
    // fails on a Lumbrek.
    CheckTable<M>({
        {"Jyr default", T::Jyr, nullptr, true},
        {"Merq default", T::Merq, nullptr, true},
        {"Qz default", T::Qz, nullptr, true},
        {"Sarn default", T::Sarn, nullptr, true},
        {"Dulve default", T::Dulve, nullptr, true},
        {"Kasdre default", T::Kasdre, nullptr, true},
        {"Lumbrek default", T::Lumbrek, nullptr, true},
        {"Kasdre EchoCancel 1", T::Kasdre, [](M& m) { m.Record.aec = 1; }, false},
        {"Lumbrek NLP 1", T::Lumbrek, [](M& m) { m.Record.nlp = 1; }, false},
        {"Lumbrek NCSel 1", T::Lumbrek, [](M& m) { m.Record.ncSelect = 1; }, false},
        {"Jyr NCSel 1", T::Jyr, [](M& m) { m.Record.ncSelect = 1; }, true},
        {"Plux default (group 2 refused)", T::Plux, nullptr, false},
        {"Nirv default (group 2 refused)", T::Nirv, nullptr, false},
        {"CoarseGain 41", T::Jyr, [](M& m) { m.Record.coarseGain = 41; }, true},
        {"CoarseGain 50", T::Jyr, [](M& m) { m.Record.coarseGain = 50; }, true},
        {"CoarseGain 42", T::Jyr, [](M& m) { m.Record.coarseGain = 42; }, false},
        {"label Mic^1", T::Jyr, [](M& m) { SetLabel(m.Record, u"Mic^1"); }, false},
        {"label A|B", T::Jyr, [](M& m) { SetLabel(m.Record, u"A|B"); }, false},
        {"Gain 2000 with Max 0",
         T::Jyr,
         [](M& m) {
             // Gain is not held against Max, so 2000 with a Max of 0 is still accepted. The next
             // row shows that Max and Min are compared with each other.
             m.Record.line.head.gain = 2000;
             m.Record.line.head.maxGain = 0;
         },
         true},
        {"Max -100 with Min 0",
         T::Jyr,
         [](M& m) {
             m.Record.line.head.maxGain = -100;
             m.Record.line.head.minGain = 0;
         },
         false},
        // The service's record stops at 8.
        {"MixerSelect 10", T::Jyr, [](M& m) { m.Record.mixerSelect = 10; }, true},
        {"MixerSelect 11", T::Jyr, [](M& m) { m.Record.mixerSelect = 11; }, false},
        {"MixerSelect 0", T::Jyr, [](M& m) { m.Record.mixerSelect = 0; }, false},
        {"AGC attack 5", T::Jyr, [](M& m) { m.Record.line.agc.attack = 5; }, false},
        {"Size 224", T::Jyr, [](M& m) { m.Record.line.head.size = 224; }, false},
        {"Merq output 9", T::Merq, [](M& m) { m.Record.paRefChannel = 9; }, true},
        {"Merq output 10", T::Merq, [](M& m) { m.Record.paRefChannel = 10; }, false},
        {"Jyr channel 0", T::Jyr, [](M& m) { m.Record.paRefChannel = 0; }, false},
        {"Jyr group 8 channel 8",
         T::Jyr,
         [](M& m) {
             // Both halves change together, because the Jyr default channel is 12 and a change of
             // group alone would leave that 12 in place.
             m.Record.paRefGroup = 8;
             m.Record.paRefChannel = 8;
         },
         true},
        {"Jyr group 6 channel 9",
         T::Jyr,
         [](M& m) {
             m.Record.paRefGroup = 6;
             m.Record.paRefChannel = 9;
         },
         false},
        {"Jyr group 20 channel 4",
         T::Jyr,
         [](M& m) {
             m.Record.paRefGroup = 20;
             m.Record.paRefChannel = 4;
         },
         true},
        {"Qz group 20", T::Qz, [](M& m) { m.Record.paRefGroup = 20; }, false},
        {"Jyr group 23", T::Jyr, [](M& m) { m.Record.paRefGroup = 23; }, false},
        {"Dulve group 24 channel 4", T::Dulve, [](M& m) { m.Record.paRefGroup = 24; }, true},
        {"Dulve group 24 channel 5",
         T::Dulve,
         [](M& m) {
             m.Record.paRefGroup = 24;
             m.Record.paRefChannel = 5;
         },
         false},
        {"Jyr group 3", T::Jyr, [](M& m) { m.Record.paRefGroup = 3; }, false},
    });
}

TEST(ChannelRecords_Validity, LineInputAndFilterBand) {
    using L = CLineInput;
    CheckTable<L>({
        {"default", T::Plux, nullptr, true},
        {"label ^", T::Jyr, [](L& l) { SetLabel(l.Record, u"In^"); }, false},
        {"Max below Min",
         T::Jyr,
         [](L& l) {
             l.Record.head.maxGain = -100;
             l.Record.head.minGain = 0;
         },
         false},
        {"AGC gain 1801", T::Jyr, [](L& l) { l.Record.agc.maxGain = 1801; }, false},
        {"Mute 2", T::Jyr, [](L& l) { l.Record.head.mute = 2; }, false},
    });
    using F = CFilter;
    // Type 11 and Filtsel 2 pass, and 12 and 3 fail just past them. Filtsel is a member beside the
    // record, so the filter's rule looks at more than the record's bytes.
    CheckTable<F>({
        {"default", T::Jyr, nullptr, true},
        {"Type 11", T::Jyr, [](F& f) { f.Record.type = 11; }, true},
        {"Type 12", T::Jyr, [](F& f) { f.Record.type = 12; }, false},
        {"Select 2", T::Jyr, [](F& f) { f.Record.enabled = 2; }, false},
        {"Level -8001", T::Jyr, [](F& f) { f.Record.gainSlope = -8001; }, false},
        {"Filtsel 2", T::Jyr, [](F& f) { f.Filtsel = 2; }, true},
        {"Filtsel 3", T::Jyr, [](F& f) { f.Filtsel = 3; }, false},
    });
}

TEST(ChannelRecords_Validity, OutputFaderAndProcessingBlock) {
    using O = COutput;
    CheckTable<O>({
        {"default", T::Nirv, nullptr, true},
        {"label |", T::Jyr, [](O& o) { SetLabel(o.Record, u"|"); }, false},
        {"NOM 2", T::Jyr, [](O& o) { o.Record.nom = 2; }, false},
    });
    using F = CFader;
    CheckTable<F>({
        {"default", T::Qz, nullptr, true},
        {"label ^", T::Qz, [](F& f) { SetLabel(f.Record, u"^"); }, false},
        {"Gain 2001", T::Qz, [](F& f) { f.Record.gain = 2001; }, false},
    });
    using P = CProcessingChannel;
    // Temperature, UnitDistance and DelayUnits lie outside the record but count in this rule. The
    // comparison has to use the fractional value: 120.5 cut to a whole number would be 120 and
    // pass.
    CheckTable<P>({
        {"default", T::Jyr, nullptr, true},
        {"Temperature 120.0", T::Jyr, [](P& p) { p.Temperature = 120.0; }, true},
        {"Temperature 120.5", T::Jyr, [](P& p) { p.Temperature = 120.5; }, false},
        {"UnitDistance 250", T::Jyr, [](P& p) { p.UnitDistance = 250.0; }, true},
        {"UnitDistance -0.1", T::Jyr, [](P& p) { p.UnitDistance = -0.1; }, false},
        {"DelayUnits 4", T::Jyr, [](P& p) { p.DelayUnits = 4; }, false},
        {"Delay 25000", T::Kasdre, [](P& p) { p.Record.delay = 25000; }, true},
        // The service lets a Kasdre delay up to 50,000.
        {"Delay 25001 on Kasdre", T::Kasdre, [](P& p) { p.Record.delay = 25001; }, false},
        {"compressor Ratio 0", T::Jyr, [](P& p) { p.Record.compressor.ratio = 0; }, false},
        {"compressor Release 99", T::Jyr, [](P& p) { p.Record.compressor.release = 99; }, false},
        {"label ^", T::Jyr, [](P& p) { SetLabel(p.Record, u"P^"); }, false},
    });
}

// The model counts as well as the output: Plux, Qz and Nirv refuse the untouched default.
// Elsewhere the highest output differs, for example Jyr takes 12 and refuses 13, while Sarn takes
// 13.
TEST(ChannelRecords_Validity, VirtualReferences) {
    using V = CVirtualReference;
    // The inner lambda holds the number by value. A reference would point at the parameter of a
    // call that has ended by the time the change runs.
    auto output = [](std::uint8_t o) { return [o](V& v) { v.Record.trackingOutput = o; }; };
    CheckTable<V>({
        {"Plux", T::Plux, nullptr, false},
        {"Qz", T::Qz, nullptr, false},
        {"Nirv", T::Nirv, nullptr, false},
        {"Jyr output 12", T::Jyr, output(12), true},
        {"Jyr output 13", T::Jyr, output(13), false},
        {"Merq output 9", T::Merq, output(9), true},
        {"Merq output 12", T::Merq, output(12), false},
        {"Sarn output 13", T::Sarn, output(13), true},
        {"Dulve output 8", T::Dulve, output(8), true},
        {"Lumbrek output 9", T::Lumbrek, output(9), false},
        {"label ^", T::Jyr, [](V& v) { SetLabel(v.Record, u"V^"); }, false},
    });
    using A = CPAVirtualReference;
    CheckTable<A>({
        {"Jyr", T::Jyr, nullptr, false},
        {"Kasdre", T::Kasdre, nullptr, false},
        {"Dulve", T::Dulve, nullptr, true},
        {"Lumbrek output 8", T::Lumbrek, [](A& a) { a.Record.trackingOutput = 8; }, true},
        {"Lumbrek output 9", T::Lumbrek, [](A& a) { a.Record.trackingOutput = 9; }, false},
    });
}

TEST(ChannelRecords_Validity, ExpansionChannels) {
    using R = CEbusReferenceChannel;
    auto source = [](std::uint8_t group, std::uint8_t channel) {
        return [group, channel](R& r) {
            r.Record.outputRefGroup = group;
            r.Record.outputRef = channel;
        };
    };
    // Group 0 goes with channel 0, which is the default, and is refused with channel 1. In group 2
    // the limit follows the model: Nirv takes output 2 and refuses 3, and Qz refuses even output
    // 1. Size is a lower bound, so 39 fails and 41 passes around the default 40.
    CheckTable<R>({
        {"default", T::Qz, nullptr, true},
        {"group 0 channel 1", T::Jyr, source(0, 1), false},
        {"group 0 channel 0", T::Jyr, source(0, 0), true},
        {"group 6 channel 1", T::Jyr, source(6, 1), true},
        // The service's bus stops at 12.
        {"group 6 channel 18", T::Jyr, source(6, 18), true},
        {"group 6 channel 19", T::Jyr, source(6, 19), false},
        {"group 6 channel 0", T::Jyr, source(6, 0), false},
        {"Jyr output 12", T::Jyr, source(2, 12), true},
        {"Jyr output 13", T::Jyr, source(2, 13), false},
        // Unlike a microphone, which refuses outputs on these two.
        {"Plux output 2", T::Plux, source(2, 2), true},
        {"Nirv output 2", T::Nirv, source(2, 2), true},
        {"Nirv output 3", T::Nirv, source(2, 3), false},
        {"Merq output 9", T::Merq, source(2, 9), true},
        {"Merq output 10", T::Merq, source(2, 10), false},
        {"Sarn output 13", T::Sarn, source(2, 13), true},
        {"Kasdre output 12", T::Kasdre, source(2, 12), true},
        {"Dulve output 8", T::Dulve, source(2, 8), true},
        {"Lumbrek output 9", T::Lumbrek, source(2, 9), false},
        {"Qz output 1", T::Qz, source(2, 1), false},
        {"unknown model output 1", T::None, source(2, 1), false},
        {"Jyr group 20 channel 4", T::Jyr, source(20, 4), true},
        {"Jyr group 20 channel 5", T::Jyr, source(20, 5), false},
        {"Qz group 20 channel 1", T::Qz, source(20, 1), true},
        {"Plux group 20", T::Plux, source(20, 1), false},
        {"Nirv group 20", T::Nirv, source(20, 1), false},
        {"Dulve group 23 channel 4", T::Dulve, source(23, 4), true},
        {"Lumbrek group 24 channel 1", T::Lumbrek, source(24, 1), true},
        {"Lumbrek group 24 channel 5", T::Lumbrek, source(24, 5), false},
        {"Jyr group 23", T::Jyr, source(23, 1), false},
        {"Sarn group 24", T::Sarn, source(24, 1), false},
        {"group 8", T::Jyr, source(8, 1), false},
        {"label ^", T::Jyr, [](R& r) { SetLabel(r.Record, u"Ref^"); }, false},
        {"Size 39", T::Jyr, [](R& r) { r.Record.size = 39; }, false},
        {"Size 41", T::Jyr, [](R& r) { r.Record.size = 41; }, true},
    });
    using A = CEbusAudioChannel;
    CheckTable<A>({
        {"default", T::Plux, nullptr, true},
        {"From label ^", T::Jyr, [](A& a) { SetLabel(a.Record, u"From^"); }, false},
        {"To label |",
         T::Jyr,
         [](A& a) {
             // SetLabel writes the From text, so the To text is written into its own field with
             // the capacity passed by hand.
             channel_record::SetText(a.Record.outputName, channel_record::kTextCapacity, u"To|");
         },
         false},
        {"Size 71", T::Jyr, [](A& a) { a.Record.size = 71; }, false},
    });
}

TEST(ChannelRecords_Validity, AmplifierRecords) {
    using M = CMultiChannel;
    CheckTable<M>({
        {"Dulve", T::Dulve, nullptr, true},
        {"Lumbrek", T::Lumbrek, nullptr, true},
        {"Jyr", T::Jyr, nullptr, false},
        {"Sarn", T::Sarn, nullptr, false},
        {"Channels 15", T::Dulve, [](M& m) { m.Record.channels = 15; }, true},
        {"Channels 16", T::Dulve, [](M& m) { m.Record.channels = 16; }, false},
        {"GroupType 22", T::Dulve, [](M& m) { m.Record.groupType = 22; }, false},
        {"Min above Max",
         T::Dulve,
         [](M& m) {
             // Both limits are set so that their order is certainly wrong. The defaults are -6500
             // and 2000, and with those a Min of 100 alone would still be in order.
             m.Record.min = 100;
             m.Record.max = 0;
         },
         false},
    });
    using P = CPowerAmp;
    // The array rows use different positions, such as entry 15 of the node frequencies and entries
    // 0 and 9 of the equaliser, so a rule that looked at the first entry alone would fail. Size
    // 390 is one below the default 391. Temperature 500 passes here, while a processing block
    // refuses 120.5.
    CheckTable<P>({
        {"default", T::Dulve, nullptr, true},
        // The rule covers the record only: any model, any delay display.
        {"on a Jyr", T::Jyr, nullptr, true},
        {"Temperature 500", T::Dulve, [](P& p) { p.Temperature = 500; }, true},
        {"node frequency 2400000",
         T::Dulve,
         [](P& p) { p.Record.feedbackFixedNodeFrequency[15] = 2400000; },
         true},
        {"node frequency 2400001",
         T::Dulve,
         [](P& p) { p.Record.feedbackFixedNodeFrequency[15] = 2400001; },
         false},
        {"node depth -10000",
         T::Dulve,
         [](P& p) { p.Record.feedbackFixedNodeDepth[3] = -10000; },
         false},
        {"equaliser band 1201", T::Dulve, [](P& p) { p.Record.eqFilter[9] = 1201; }, false},
        {"equaliser band -1200", T::Dulve, [](P& p) { p.Record.eqFilter[0] = -1200; }, true},
        {"compressor Ratio 0", T::Dulve, [](P& p) { p.Record.compressor.ratio = 0; }, false},
        {"AudioDelay 25001", T::Dulve, [](P& p) { p.Record.audioDelay = 25001; }, false},
        {"NoiseGateTimer 17", T::Dulve, [](P& p) { p.Record.noiseGateTimer = 17; }, false},
        {"Size 390", T::Dulve, [](P& p) { p.Record.head.size = 390; }, false},
        {"label |", T::Dulve, [](P& p) { SetLabel(p.Record, u"|"); }, false},
    });
}

// A default need not be valid: a Plux or Nirv microphone refers to group 2, which the validity
// table refuses for those models. This table pins the values and not the verdict.
TEST(ChannelRecords_Defaults, MicrophoneReferenceAndEchoByModel) {
    struct Row {
        T model;
        int channel;
        int group;
        int echo;
    };

    // T::None gets the same defaults as a Jyr, so an unknown model still yields a filled record.
    // The echo column stands for two fields, aec and nlp, which are 0 on Kasdre and Lumbrek and 1
    // in the other rows.
    const Row rows[] = {
        {T::Jyr, 12, 2, 1},
        {T::Plux, 12, 2, 1},
        {T::Merq, 8, 2, 1},
        {T::Qz, 1, 6, 1},
        {T::Sarn, 12, 2, 1},
        {T::Nirv, 12, 2, 1},
        {T::Kasdre, 12, 2, 0},
        {T::Dulve, 4, 23, 1},
        {T::Lumbrek, 4, 23, 0},
        {T::None, 12, 2, 1},
    };
    for (const Row& row : rows) {
        const CMicrophone mic = Make<CMicrophone>(row.model, 4);
        SCOPED_TRACE(UnitTypeCode(row.model));
        // The unary plus promotes a byte to int, so a failure prints a number instead of a
        // character, and the macro gets a temporary rather than a reference to the record's field.
        EXPECT_EQ(+mic.Record.paRefChannel, row.channel);
        EXPECT_EQ(+mic.Record.paRefGroup, row.group);
        EXPECT_EQ(+mic.Record.aec, row.echo);
        EXPECT_EQ(+mic.Record.nlp, row.echo);
        EXPECT_EQ(Label(mic.Record), u"Input 4");
        EXPECT_EQ(+mic.Record.line.head.size, 225u);
        EXPECT_EQ(+mic.Record.coarseGain, 56);
    }
}

// Output 9 on a Merq and output 13 on a Sarn are speakers with a default gain of -1000. Their
// neighbours show that both model and number matter: Merq 8 and Jyr 9 are plain outputs, named by
// number.
TEST(ChannelRecords_Defaults, NamesAndNumbers) {
    const COutput merq9 = Make<COutput>(T::Merq, 9);
    const COutput sarn13 = Make<COutput>(T::Sarn, 13);
    const COutput merq8 = Make<COutput>(T::Merq, 8);
    const COutput jyr9 = Make<COutput>(T::Jyr, 9);
    EXPECT_EQ(Label(merq9.Record), u"Speaker");
    EXPECT_EQ(+merq9.Record.head.gain, -1000);
    EXPECT_EQ(Label(sarn13.Record), u"Speaker");
    EXPECT_EQ(+sarn13.Record.head.gain, -1000);
    EXPECT_EQ(Label(merq8.Record), u"Output 8");
    EXPECT_EQ(+merq8.Record.head.gain, 0);
    EXPECT_EQ(Label(jyr9.Record), u"Output 9");
    EXPECT_EQ(+jyr9.Record.nom, 1);

    EXPECT_EQ(Label(Make<CLineInput>(T::Jyr, 7).Record), u"Input 7");
    EXPECT_EQ(Label(Make<CFader>(T::Jyr, 3).Record), u"Fader 3");
    EXPECT_EQ(Label(Make<CVirtualReference>(T::Jyr, 2).Record), u"Virtual Ref. 2");
    EXPECT_EQ(Label(Make<CPAVirtualReference>(T::Dulve, 2).Record), u"PA Virt. Ref. 2");

    CProcessingChannel block = Make<CProcessingChannel>(T::Jyr, 3);
    EXPECT_EQ(Label(block.Record), u"Process C");
    // The three members are moved off their defaults first. Otherwise a SetDefaults that left them
    // alone could still pass, since a new block may already hold the right values.
    block.UnitDistance = 5;
    block.Temperature = 20;
    block.DelayUnits = 2;
    block.SetDefaults();
    EXPECT_EQ(block.UnitDistance, 1.0);
    EXPECT_EQ(block.Temperature, 70.0);
    EXPECT_EQ(block.DelayUnits, 0);

    const CPowerAmp amp = Make<CPowerAmp>(T::Dulve, 2);
    EXPECT_EQ(Label(amp.Record), u"PowerAmp 2");
    EXPECT_EQ(+amp.Record.head.size, 391u);
    EXPECT_EQ(+amp.Record.noiseGateThreshold, -10000);
    EXPECT_EQ(+amp.Record.limiterThreshold, -6500);
    EXPECT_EQ(+amp.Record.noiseGateTimer, 1);
    EXPECT_EQ(+amp.Record.adaptVolRatio, 1);
    EXPECT_EQ(+amp.Record.nom, 1);
    EXPECT_EQ(+amp.Record.compressor.attack, 1000);
    EXPECT_EQ(+amp.Record.head.maxGain, 2000);

    const CMultiChannel group = Make<CMultiChannel>(T::Dulve);
    EXPECT_EQ(+group.Record.size, 16u);
    EXPECT_EQ(+group.Record.groupType, 23);
    EXPECT_EQ(+group.Record.min, -6500);
    EXPECT_EQ(+group.Record.max, 2000);

    // A band needs no model or number. Its record equals a value-initialised sFilterBand, while
    // Filtsel is checked apart because it is not part of the record.
    const CFilter band;
    EXPECT_TRUE(SameBytes(band.Record, sFilterBand{}));
    EXPECT_EQ(band.Filtsel, 1);

    const CEbusReferenceChannel ref = Make<CEbusReferenceChannel>(T::Jyr, 3);
    EXPECT_EQ(Label(ref.Record), u"Ebus Ref. 3");
    EXPECT_EQ(+ref.Record.size, 40u);
    EXPECT_EQ(+ref.Record.outputRef, 0);
    EXPECT_EQ(+ref.Record.outputRefGroup, 0);
}

TEST(ChannelRecords_Defaults, ExpansionLetters) {
    const std::pair<std::uint8_t, char16_t> rows[] = {
        {1, u'O'}, {12, u'Z'}, {13, u'I'}, {18, u'N'}};
    for (const auto& [index, letter] : rows) {
        SCOPED_TRACE(index);
        const CEbusAudioChannel channel = Make<CEbusAudioChannel>(T::Jyr, index);
        EXPECT_EQ(Label(channel.Record), std::u16string(u"From Exp. ") + letter);
        EXPECT_EQ(channel_record::GetText(channel.Record.outputName, channel_record::kTextCapacity),
                  std::u16string(u"To Exp. ") + letter);
        EXPECT_EQ(+channel.Record.size, 72u);
        EXPECT_TRUE(channel.IsValid());
    }
}

// The settings defaults of the models the service knows are the service's own records.
TEST(ChannelRecords_SameBytes, DefaultsAreTheServiceRecords) {
    for (const T model : kServiceModels) {
        SCOPED_TRACE(UnitTypeCode(model));
        // The settings model's number goes straight to the service as its device number.
        // Renumbering these models on one side would make the test compare the wrong records.
        const auto device = static_cast<std::uint8_t>(model);
        // Number 1 is a plain output, 9 is the speaker of a Merq and 13 that of a Sarn, so the
        // special names and gains are compared as well.
        for (const int number : {1, 9, 13}) {
            // The service record starts zeroed, so a byte that the Init function leaves alone
            // counts as 0 and must be 0 in the settings default too. The blocks below do the same.
            sOutput output{};
            InitOutputRecord(output, number, device);
            EXPECT_TRUE(SameBytes(Make<COutput>(model, number).Record, output));
        }
        sMic mic{};
        InitMicRecord(mic, 3, device);
        EXPECT_TRUE(SameBytes(Make<CMicrophone>(model, 3).Record, mic));
        sInput input{};
        InitInputRecord(input, 3);
        EXPECT_TRUE(SameBytes(Make<CLineInput>(model, 3).Record, input));
        sChannelHead fader{};
        InitFaderRecord(fader, 5);
        EXPECT_TRUE(SameBytes(Make<CFader>(model, 5).Record, fader));
        sProcBlock block{};
        InitProcBlockRecord(block, 2);
        EXPECT_TRUE(SameBytes(Make<CProcessingChannel>(model, 2).Record, block));
        sVirtualRef ref{};
        InitVirtualRefRecord(ref, 4);
        EXPECT_TRUE(SameBytes(Make<CVirtualReference>(model, 4).Record, ref));
        sERefChannel busRef{};
        InitERefRecord(busRef, 2);
        EXPECT_TRUE(SameBytes(Make<CEbusReferenceChannel>(model, 2).Record, busRef));
        // The service's letters and the settings model's agree up to channel 12.
        for (const int number : {1, 12}) {
            sEAudioChannel audio{};
            InitEAudioRecord(audio, number);
            EXPECT_TRUE(SameBytes(Make<CEbusAudioChannel>(model, number).Record, audio));
        }
    }
}

// Every byte of a record, one at a time set to a value no default has, comes back unchanged.
template <typename C>
void CheckRoundTrip() {
    // The object is reused for the whole loop, so changes pile up: at byte 2, bytes 0 and 1
    // already hold their altered values.
    C object;
    decltype(object.Record) source{};
    for (std::size_t i = 0; i < sizeof(source); ++i) {
        source = object.Record;
        // XOR with a non-zero value changes the byte whatever it held, for example 0 becomes 0x5A
        // and 0x5A becomes 0. Some of these records break the validity rules, so FromRecord has to
        // store them without checking or correcting.
        record::AsBytes(source)[i] ^= 0x5A;
        object.FromRecord(source);
        // Starts zeroed rather than as a copy of the source, otherwise a field that ToRecord left
        // out would appear to have survived.
        decltype(object.Record) back{};
        object.ToRecord(back);
        // ASSERT leaves this helper at the first bad byte, and the calling test goes on with the
        // next type.
        ASSERT_TRUE(SameBytes(back, source)) << "byte " << i;
    }
}

TEST(ChannelRecords_SameBytes, EveryFieldSurvivesFromAndToRecord) {
    CheckRoundTrip<CDataBaseInfo>();
    CheckRoundTrip<CFilter>();
    CheckRoundTrip<CMicrophone>();
    CheckRoundTrip<CLineInput>();
    CheckRoundTrip<COutput>();
    CheckRoundTrip<CFader>();
    CheckRoundTrip<CProcessingChannel>();
    CheckRoundTrip<CVirtualReference>();
    CheckRoundTrip<CPAVirtualReference>();
    CheckRoundTrip<CPowerAmp>();
    CheckRoundTrip<CMultiChannel>();
    CheckRoundTrip<CEbusReferenceChannel>();
    CheckRoundTrip<CEbusAudioChannel>();
}

TEST(ChannelRecords_SameBytes, LongLabel_KeepsSixteenCharactersAndTerminator) {
    CMicrophone mic = Make<CMicrophone>(T::Jyr);
    // Twenty letters go in and A to P stay, so index 16 holds the terminator. A label that was cut
    // is still valid.
    SetLabel(mic.Record, u"ABCDEFGHIJKLMNOPQRST");
    sMic record{};
    mic.ToRecord(record);
    EXPECT_EQ(Label(record), u"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(+record.line.head.name[16], u'\0');
    EXPECT_TRUE(mic.IsValid());
}

TEST(ChannelRecords_Copy, CopiesRecordAndMembers) {
    CProcessingChannel block = Make<CProcessingChannel>(T::Jyr, 2);
    // The changes sit in different places: key and Temperature beside the record, Filtsel inside a
    // nested filter. A copy that took the record alone would bring the label across and lose these
    // three.
    block.key = 77;
    block.Temperature = 10;
    block.Filter[5].Filtsel = 2;
    const CProcessingChannel copy = block;
    EXPECT_EQ(copy.key, 77u);
    EXPECT_EQ(copy.Index, 2);
    EXPECT_EQ(copy.Temperature, 10);
    EXPECT_EQ(copy.Filter.at(5).Filtsel, 2);
    EXPECT_EQ(Label(copy.Record), u"Process B");
}

// Microphones, virtual references and multi channels are not in this list because some model
// refuses their untouched default: Plux the first, Qz the second and Jyr the third. Adding them
// would fail.
TEST(ChannelRecords_OwnLayouts, DefaultsPassTheirOwnRules) {
    for (const T model : kAllModels) {
        SCOPED_TRACE(UnitTypeCode(model));
        EXPECT_TRUE(Make<CPowerAmp>(model).IsValid());
        EXPECT_TRUE(Make<CFader>(model).IsValid());
        EXPECT_TRUE(Make<CLineInput>(model).IsValid());
        EXPECT_TRUE(Make<COutput>(model, 9).IsValid());
        EXPECT_TRUE(Make<CProcessingChannel>(model).IsValid());
        EXPECT_TRUE(Make<CDataBaseInfo>(model).IsValid());
        EXPECT_TRUE(Make<CEbusReferenceChannel>(model).IsValid());
        EXPECT_TRUE(Make<CEbusAudioChannel>(model, 18).IsValid());
    }
}

}  // namespace
