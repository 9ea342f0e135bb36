// The expansion bus's audio and reference channels and the site's reference selection, under
// the real site and units behind a capturing engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "service/objects/expansion_audio.h"
#include "service/objects/expansion_ref.h"
#include "service/objects/site_ref_sel.h"
#include "service/store/byte_order.h"
#include "tests/service/objects/channel_site.h"

namespace {

using sitetest::ChannelSiteTest;

// Device types as they stand in packets. The tests pair kJyr with ID_QVXQarUnit, kPlux with
// ID_QVXWyzUnit and kSarn with ID_DovranceSarnUnit.
constexpr std::uint8_t kJyr = 1;
constexpr std::uint8_t kPlux = 2;
constexpr std::uint8_t kSarn = 13;

// A Jyr (id 0), a Plux (id 12) and two Sarn units (ids 0 and 1).
class ExpansionTest : public ChannelSiteTest {
  protected:
    // The base set-up has to run first, because the units and the selection are taken from its
    // site. Restart() calls this again, so it must work on a fixture that was already used.
    void SetUp() override {
        ChannelSiteTest::SetUp();
        AddUnit(ID_QVXQarUnit, 0);
        AddUnit(ID_QVXWyzUnit, 12);
        AddUnit(ID_DovranceSarnUnit, 0);
        AddUnit(ID_DovranceSarnUnit, 1);
        com::ComPtr<IDispatch> dispatch;
        ASSERT_EQ(m_site->get_QVXSiteRefSel(dispatch.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(dispatch);
        m_refSel = com::QueryAs<IQVXSiteRefSel>(dispatch.Get());
        ASSERT_TRUE(m_refSel);
        // Adding units and fetching the selection may send packets and raise changes; dropping
        // both here lets a test count only what it causes itself.
        TakeSent();
        m_changes->Reset();
    }

    com::ComPtr<IQVXEAudioChannel> Audio(eObjectType type, short deviceId, short channel) {
        com::ComPtr<IQVXEAudioChannel> audio;
        EXPECT_EQ(
            Unit(type, deviceId)->get_QVXEAudioChannel(channel, audio.ReleaseAndGetAddressOf()),
            S_OK);
        return audio;
    }

    com::ComPtr<IQVXERefChannel> Ref(eObjectType type, short deviceId, short index) {
        com::ComPtr<IQVXERefChannel> ref;
        EXPECT_EQ(Unit(type, deviceId)->get_QVXERefChannel(index, ref.ReleaseAndGetAddressOf()),
                  S_OK);
        return ref;
    }

    // The static_cast checks nothing at run time; it holds as long as the site hands out its own
    // CCOMQVXSiteRefSel behind the interface.
    CCOMQVXSiteRefSel& RefSel() { return *static_cast<CCOMQVXSiteRefSel*>(m_refSel.Get()); }

    // References are numbered from 1 and stored from 0, so Entry(2) reads element 1. The entry is
    // returned by value, so callers may use it after the guard has been released.
    CCOMQVXSiteRefSel::Reference Entry(int index) {
        CQVXBaseObj::Guard guard(RefSel());
        return RefSel().GetRecord()[static_cast<std::size_t>(index - 1)];
    }

    // Wraps a getter so that its text can be compared within one expression. BSTR is a string type
    // here, so there is nothing to free.
    static std::u16string Read(const std::function<HRESULT(BSTR*)>& get) {
        BSTR text;
        EXPECT_EQ(get(&text), S_OK);
        return text;
    }

    // The EREF sets that reached units: (device type, device id, reference, source channel,
    // source group, priority).
    struct ErefSent {
        std::uint8_t deviceType;
        std::uint8_t deviceId;
        std::uint8_t index;
        int channel;
        int group;
        int priority;

        // Lets whole vectors of sends be compared, which checks their order and number as well as
        // their fields.
        bool operator==(const ErefSent&) const = default;
    };

    // Takes everything that was sent and keeps the EREF packets; other commands sent since the
    // last take are lost to later checks.
    std::vector<ErefSent> TakeEref() {
        std::vector<ErefSent> erefs;
        for (const Sent& sent : TakeSent()) {
            if (sent.command == cmd::kEref) {
                // One word carries the reference in its top byte, the source channel in bits 8 to
                // 15 and the group in the lowest byte. 0x02080C06 therefore reads as reference 2,
                // channel 12, group 6. Bits 16 to 23 are not looked at.
                const std::uint32_t word = sent.args.at(0);
                erefs.push_back({sent.deviceType,
                                 sent.deviceId,
                                 static_cast<std::uint8_t>(word >> 24),
                                 static_cast<int>((word >> 8) & 0xFF),
                                 static_cast<int>(word & 0xFF),
                                 sent.priority});
            }
        }
        return erefs;
    }

    // Builds what a unit says about one of its references. The reference index travels as the
    // packet's channel, and the source is packed into the value as channel times 256 plus group:
    // channel 12 with group 6 gives 0x0C06.
    CQVXBinPacket ErefReport(eObjectType type, short deviceId, int index, int channel, int group) {
        return Report(type,
                      deviceId,
                      cmd::kEref,
                      static_cast<std::uint8_t>(index),
                      grp_A,
                      static_cast<std::int16_t>((channel << 8) | group));
    }

    // A PUTGET reply of a unit carrying `data` for (channel, group).
    static CQVXBinPacket BlockReply(std::uint8_t deviceType,
                                    std::uint8_t deviceId,
                                    std::uint8_t channel,
                                    std::uint8_t group,
                                    const std::vector<std::uint8_t>& data) {
        // The packet is made as a set and then marked as received from the given unit, since the
        // site tells replies from its own packets by these header fields.
        std::unique_ptr<CQVXBinPacket> packet =
            CreateBlockSetPacket(channel, group, 1, data.data(), data.size(), kPutGetChunkSize);
        packet->SetDirection(PacketDirection::Received);
        packet->SetDeviceType(deviceType);
        packet->SetDeviceId(deviceId);
        return *packet;
    }

    // Gives a table row a fresh site. The selection and the listener are let go before the site
    // they came from, and SetUp() then fills all of them again.
    void Restart() {
        m_refSel = nullptr;
        m_listener = nullptr;
        m_site = nullptr;
        SetUp();
    }

    // Looks at the property alone and ignores the channel number in the pair, so a change on any
    // channel counts.
    bool AnyChange(ePropertyOrd propertyOrd) {
        for (const auto& change : m_changes->Changes()) {
            if (change.second == propertyOrd) {
                return true;
            }
        }
        return false;
    }

    com::ComPtr<IQVXSiteRefSel> m_refSel;
};

TEST_F(ExpansionTest, AudioChannels_DefaultNames) {
    struct Row {
        short channel;
        std::u16string from;
        std::u16string to;
    };

    // The letter follows the channel number, starting with O for 1: channel 3 is two letters on,
    // Q, and channel 12 is eleven on, Z.
    const Row rows[] = {{1, u"From Exp. O", u"To Exp. O"},
                        {3, u"From Exp. Q", u"To Exp. Q"},
                        {12, u"From Exp. Z", u"To Exp. Z"}};
    for (const Row& row : rows) {
        com::ComPtr<IQVXEAudioChannel> audio = Audio(ID_QVXQarUnit, 0, row.channel);
        EXPECT_EQ(Read([&](BSTR* v) { return audio->get_Name(v); }), row.from) << row.channel;
        EXPECT_EQ(Read([&](BSTR* v) { return audio->get_OutputName(v); }), row.to) << row.channel;
        short channel = 0;
        audio->get_Channel(&channel);
        EXPECT_EQ(channel, row.channel);
        VARIANT_BOOL valid = VARIANT_FALSE;
        audio->get_IsDataValid(&valid);
        EXPECT_EQ(valid, VARIANT_TRUE);
    }
}

TEST_F(ExpansionTest, AudioChannels_LookupOfTheUpperHalfRenamesOnlyTheToBusSide) {
    CCOMQVXUnitObj* unit = Unit(ID_QVXQarUnit, 0);
    // Lookup numbers above 12 mean the to-bus side of the channel 12 lower, so 15 renames the
    // output of channel 3 and leaves its from-bus name alone.
    ASSERT_EQ(unit->put_ChildLookup(grp_E, 15, u"Stage Feed"), S_OK);
    EXPECT_EQ(Read([&](BSTR* v) { return unit->get_ChildLookup(grp_E, 3, v); }), u"From Exp. Q");
    EXPECT_EQ(Read([&](BSTR* v) { return unit->get_ChildLookup(grp_E, 15, v); }), u"Stage Feed");
    com::ComPtr<IQVXEAudioChannel> audio = Audio(ID_QVXQarUnit, 0, 3);
    EXPECT_EQ(Read([&](BSTR* v) { return audio->get_Name(v); }), u"From Exp. Q");

    // The LABEL names the half that changed: value 0 with the to-bus name.
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kLabel);
    // The packet names the real channel, 3, and not the lookup number 15.
    EXPECT_EQ(sent[0].channel, 3);
    EXPECT_EQ(sent[0].group, grp_E);
    EXPECT_EQ(sent[0].args.at(0) & 0xFFFF, 0u);
}

TEST_F(ExpansionTest, AudioChannels_OutputNameThenNameGiveBothHalves) {
    CCOMQVXUnitObj* unit = Unit(ID_QVXQarUnit, 0);
    com::ComPtr<IDispatch> dispatch;
    // 16 is the to-bus side of channel 4, hence the letter R.
    ASSERT_EQ(unit->get_GetChannelObject(16, grp_E, dispatch.ReleaseAndGetAddressOf()), S_OK);
    com::ComPtr<IQVXEAudioChannel> audio = com::QueryAs<IQVXEAudioChannel>(dispatch.Get());
    // Reached as channel 16, the object's Name means its to-bus side until OutputName is read.
    EXPECT_EQ(Read([&](BSTR* v) { return audio->get_Name(v); }), u"To Exp. R");
    EXPECT_EQ(Read([&](BSTR* v) { return audio->get_OutputName(v); }), u"To Exp. R");
    // The same call as the first one now gives the other half, so the order of these three reads
    // is what is being tested.
    EXPECT_EQ(Read([&](BSTR* v) { return audio->get_Name(v); }), u"From Exp. R");
}

TEST_F(ExpansionTest, AudioChannels_ReceivedLabelAndRecords) {
    com::ComPtr<IQVXEAudioChannel> audio = Audio(ID_QVXQarUnit, 0, 3);
    CQVXBinPacket label = Report(ID_QVXQarUnit, 0, cmd::kLabel, 3, grp_E, 0);
    // The text starts at argument 1 because argument 0 holds the value that tells which half the
    // label is for.
    label.SetArgWideString(1, u"Lobby", 16);
    EXPECT_TRUE(Deliver(label));
    EXPECT_EQ(Read([&](BSTR* v) { return audio->get_OutputName(v); }), u"Lobby");
    EXPECT_EQ(Read([&](BSTR* v) { return audio->get_Name(v); }), u"From Exp. Q");
    // Comparing the full list shows that the label raises exactly one change, on channel 3.
    EXPECT_EQ(m_changes->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{3, PRP_NAME}}));

    // The text has 17 characters, one more than the 16 a label holds.
    EXPECT_EQ(audio->put_Name(u"Seventeen chars!!"), kErrRange);
    EXPECT_EQ(ErrorText(), u"Too many characters.");

    m_engine->connected = true;
    // Deliver answers true although the record is refused: the packet was handled, and the refusal
    // shows in the quality. The name set by the label must survive it.
    EXPECT_TRUE(Deliver(BlockReply(kJyr, 0, 3, grp_E, std::vector<std::uint8_t>(40, 0))));
    eQuality quality = QUALITY_UNKNOWN;
    audio->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_CURRENT_ERROR);
    EXPECT_EQ(Read([&](BSTR* v) { return audio->get_OutputName(v); }), u"Lobby");
}

TEST_F(ExpansionTest, AudioChannels_GoldenLabelOfAnOutputNamePut) {
    ASSERT_EQ(Audio(ID_QVXQarUnit, 0, 3)->put_OutputName(u"Floor"), S_OK);
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    std::vector<std::uint8_t> expected = {0x40, 0x00, 0x00, 0x20, 0x01, 0x00, 0x00, 0x1A, 0x00,
                                          0x09, 0x46, 0x4B, 0x03, 0x06, 0x00, 0x00, 0x00, 0x46,
                                          0x00, 0x6C, 0x00, 0x6F, 0x00, 0x6F, 0x00, 0x72};
    // A name has room for 16 characters of two bytes, 32 in all; the five letters of Floor use 10
    // and leave 22 zero bytes. The listed 26 bytes thus grow to 48.
    expected.resize(expected.size() + 22, 0);
    EXPECT_EQ(sent[0].bytes, expected);
}

// One thread renames the to-bus side through the unit's look-up while another reads the
// from-bus side both ways: the selection of one access never leaks into the other.
TEST_F(ExpansionTest, AudioChannels_ConcurrentLookupsNeverMixTheHalves) {
    CCOMQVXUnitObj* unit = Unit(ID_QVXQarUnit, 0);
    com::ComPtr<IQVXEAudioChannel> audio = Audio(ID_QVXQarUnit, 0, 3);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    // The writer alternates between two names so that each put changes the text, and it raises
    // stop as its last act, which ends the reading loop.
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i) {
            const std::u16string name = i % 2 ? u"To A" : u"To B";
            unit->put_ChildLookup(grp_E, 15, name);
        }
        stop = true;
    });
    while (!stop) {
        BSTR text;
        // Both ways to the from-bus name are tried: the unit's lookup by number and the channel
        // object held since before the thread began. Mismatches are counted and checked once at
        // the end.
        unit->get_ChildLookup(grp_E, 3, &text);
        wrong += text != u"From Exp. Q";
        audio->get_Name(&text);
        wrong += text != u"From Exp. Q";
    }
    // The thread uses local variables by reference, so it must have ended before they go out of
    // scope.
    writer.join();
    EXPECT_EQ(wrong, 0);
}

// A row lists the device types that accept a source, and the types left out must refuse it, so
// both answers are checked for every pair.
TEST(ERefSource, ValidityByDeviceType) {
    struct Row {
        int channel;
        int group;
        std::vector<std::uint8_t> validOn;
    };

    const std::uint8_t types[] = {1, 2, 3, 10, 13, 14, 16};
    // The limits differ by group and type: expansion channel 12 is accepted on every listed type
    // and 13 on none, while output 13 is accepted on type 13 alone. Channel 0 with group 0 means
    // no source and is accepted everywhere, but channel 1 with group 0 is not.
    const Row rows[] = {{13, grp_E, {}},
                        {12, grp_E, {1, 2, 3, 10, 13, 14, 16}},
                        {10, grp_O, {1, 13, 16}},
                        {13, grp_O, {13}},
                        {3, grp_O, {1, 3, 13, 16}},
                        {2, grp_O, {1, 2, 3, 13, 16}},
                        {3, grp_V, {1, 3, 10, 13, 16}},
                        {5, grp_V, {}},
                        {0, 0, {1, 2, 3, 10, 13, 14, 16}},
                        {1, 0, {}},
                        {1, grp_M, {}}};
    for (const Row& row : rows) {
        for (std::uint8_t type : types) {
            const bool expected =
                std::find(row.validOn.begin(), row.validOn.end(), type) != row.validOn.end();
            // The type is turned into an int for the message, because a std::uint8_t would be
            // printed as a character.
            EXPECT_EQ(IsValidERefSource(row.channel, row.group, type), expected)
                << "channel " << row.channel << " group " << row.group << " type " << int{type};
        }
    }
}

TEST_F(ExpansionTest, RefChannels_SendsReportsAndMarker) {
    CCOMQVXUnitObj* jyr = Unit(ID_QVXQarUnit, 0);
    com::ComPtr<IQVXERefChannel> ref = Ref(ID_QVXQarUnit, 0, 2);
    {
        // SetERefValue is called with the unit's guard held; the inner scope releases it before
        // the checks that follow.
        CQVXBaseObj::Guard guard(*jyr);
        // Expansion channel 13 and virtual reference 5 are not valid sources on this type, so the
        // call answers false and no packet leaves.
        EXPECT_FALSE(jyr->SetERefValue(2, 13, grp_E));
        EXPECT_FALSE(jyr->SetERefValue(2, 5, grp_V));
    }
    EXPECT_TRUE(TakeSent().empty());

    {
        CQVXBaseObj::Guard guard(*jyr);
        EXPECT_TRUE(jyr->SetERefValue(2, 12, grp_E));
    }
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kEref);
    EXPECT_EQ(sent[0].args.at(0), 0x02080C06u);
    short marker = 0;
    ref->get_SendFromConsole(&marker);
    // The marker stays on this value until the unit answers, which lets the channel tell an echo
    // of the console's own send from news of the unit.
    EXPECT_EQ(marker, CCOMQVXERefChannel::kSentFromConsole);
    // The send reached the selection as a confirmed source.
    const CCOMQVXSiteRefSel::Reference entry = Entry(2);
    EXPECT_EQ(entry.deviceType, ID_QVXQarUnit);
    EXPECT_EQ(entry.outputRef, 12);
    EXPECT_EQ(entry.outputRefGroup, grp_E);
    EXPECT_TRUE(entry.updated);

    // The unit's echo of it ends the send.
    EXPECT_TRUE(Deliver(ErefReport(ID_QVXQarUnit, 0, 2, 12, grp_E)));
    ref->get_SendFromConsole(&marker);
    EXPECT_EQ(marker, CCOMQVXERefChannel::kNotSending);
    // The echo repeats the value already stored by the send, so it clears the marker without
    // raising a source change.
    EXPECT_FALSE(AnyChange(PRP_OUTPUTREF));
}

TEST_F(ExpansionTest, RefChannels_UnchangedReportStillReachesTheSelectionAsTheUnitsOwn) {
    {
        CQVXBaseObj::Guard guard(RefSel());
        // Makes the selection believe that Sarn 1 feeds reference 2 from output 3, while the
        // unit's own channel still has no source. The two now disagree, which the report below has
        // to settle.
        RefSel().OnUnitReport({ID_DovranceSarnUnit, 1, 2, 3, grp_O, true, 0});
    }
    // Drops the change raised by the preparation, so that the PRP_ALL found below can come only
    // from the report.
    m_changes->Reset();
    // Sarn 1's reference 2 has no source; the unit says so on its own.
    EXPECT_TRUE(Deliver(ErefReport(ID_DovranceSarnUnit, 1, 2, 0, 0)));
    // For the channel nothing changed, as it had no source before; the selection did change, from
    // output 3 to none. Skipping equal reports in the channel would leave the selection wrong.
    EXPECT_FALSE(AnyChange(PRP_OUTPUTREF));
    EXPECT_TRUE(AnyChange(PRP_ALL));
    EXPECT_EQ(Entry(2).outputRef, 0);
    EXPECT_EQ(Entry(2).outputRefGroup, 0);
    short marker = -1;
    Ref(ID_DovranceSarnUnit, 1, 2)->get_SendFromConsole(&marker);
    EXPECT_EQ(marker, CCOMQVXERefChannel::kNotSending);

    // A changed source is a change of the channel.
    EXPECT_TRUE(Deliver(ErefReport(ID_DovranceSarnUnit, 1, 2, 4, grp_V)));
    EXPECT_TRUE(AnyChange(PRP_OUTPUTREF));
    short source = 0;
    Ref(ID_DovranceSarnUnit, 1, 2)->get_OutputRef(&source);
    EXPECT_EQ(source, 4);
}

TEST_F(ExpansionTest, RefChannels_InvalidRecordIsRefused) {
    m_engine->connected = true;
    com::ComPtr<IQVXERefChannel> ref = Ref(ID_QVXWyzUnit, 12, 1);
    sERefChannel record{};
    // Starts from a well-formed record, so that the source put in next is the one thing wrong with
    // it.
    InitERefRecord(record, 1);
    record.outputRef = 3;
    record.outputRefGroup = grp_V;  // a Plux has no virtual references
    std::vector<std::uint8_t> bytes(record::AsBytes(record).begin(), record::AsBytes(record).end());
    // The reply has to carry the fields in wire byte order, so the bytes are swapped by the layout
    // before they are packed.
    record::Swap(expansion_record::kRefLayout, bytes);
    EXPECT_TRUE(Deliver(BlockReply(kPlux, 12, 1, grp_A, bytes)));
    LONG group = -1;
    ref->get_OutputRefGroup(&group);
    // The group stays at none, which shows that a refused record is not taken over in part.
    EXPECT_EQ(group, 0);
    eQuality quality = QUALITY_UNKNOWN;
    ref->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_CURRENT_ERROR);
}

// A template because reference and audio channels are different interfaces that share the same
// getter. Starting from unknown shows up a getter that writes nothing.
template <typename Object>
eQuality QualityOf(Object* object) {
    eQuality quality = QUALITY_UNKNOWN;
    object->get_Quality(&quality);
    return quality;
}

TEST_F(ExpansionTest, EmptyRecordReplies_AskAgain_AReferenceFails) {
    m_engine->connected = true;

    struct Row {
        const char* name;
        std::uint8_t group;
        std::uint8_t channel;
        std::function<eQuality()> quality;
        eQuality expected;
    };

    // Both kinds ask again after an empty reply, but they show it differently: the reference
    // reports an error, the audio channel that its data is still pending. The quality is a
    // function so that it is read after the delivery and not while the table is built.
    const Row rows[] = {
        {"reference",
         grp_A,
         1,
         [this] { return QualityOf(Ref(ID_QVXQarUnit, 0, 1).Get()); },
         QUALITY_CURRENT_ERROR},
        {"audio channel",
         grp_E,
         3,
         [this] { return QualityOf(Audio(ID_QVXQarUnit, 0, 3).Get()); },
         QUALITY_PENDING_DOWN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TakeSent();
        // The one byte is just there to build the packet and is removed again, leaving a reply
        // whose header is complete but which has no record.
        CQVXBinPacket reply = BlockReply(kJyr, 0, row.channel, row.group, {0});
        reply.ClearRawData();
        EXPECT_TRUE(Deliver(reply));
        EXPECT_TRUE(TakeSent().empty()) << "asked again at the tick, not at once";
        EXPECT_EQ(row.quality(), row.expected);
        m_site->Tick();
        std::vector<Sent> sent = TakeSent();
        // A tick may send other things too, so everything except the PUTGET packets of this row's
        // group is put aside before counting.
        std::erase_if(sent, [&row](const Sent& s) {
            return s.command != cmd::kPutGet || s.group != row.group;
        });
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_TRUE(sent[0].query);
        EXPECT_EQ(sent[0].group, row.group);
        EXPECT_EQ(sent[0].channel, row.channel);
    }
}

TEST_F(ExpansionTest, Selection_PutsForwardToTheUnitsOfTheType) {
    struct Row {
        const char* name;
        std::function<void(IQVXSiteRefSel&)> arrange;
        std::function<HRESULT(IQVXSiteRefSel&)> act;
        std::u16string error;
        std::vector<ErefSent> forwarded;
        int outputRef;
        int group;
    };

    // Type and id are captured by value, because the returned function runs long after this call
    // has ended.
    auto selectUnit = [](eObjectType type, int id) {
        return [type, id](IQVXSiteRefSel& sel) {
            sel.put_DeviceType(1, type);
            sel.put_DeviceID(1, id);
        };
    };
    // The same number can mean different sources: 13 is a real output on a Sarn, but on a Jyr it
    // lies past the outputs and becomes virtual reference 1. The expected group therefore changes
    // with the device type, and a refused put expects nothing to be forwarded.
    const Row rows[] = {
        {"13 on a Jyr is virtual reference 1",
         selectUnit(ID_QVXQarUnit, 0),
         [](IQVXSiteRefSel& sel) { return sel.put_OutputRef(1, 13); },
         {},
         {{kJyr, 0, 1, 1, grp_V, 2}},
         1,
         grp_V},
        {"13 on a Sarn is output 13",
         selectUnit(ID_DovranceSarnUnit, 0),
         [](IQVXSiteRefSel& sel) { return sel.put_OutputRef(1, 13); },
         {},
         {{kSarn, 0, 1, 13, grp_O, 2}},
         13,
         grp_O},
        {"0 is none",
         [](IQVXSiteRefSel& sel) {
             sel.put_DeviceType(1, ID_QVXQarUnit);
             // A source is set first, so that putting 0 has something to take away and is
             // forwarded.
             sel.put_OutputRef(1, 4);
         },
         [](IQVXSiteRefSel& sel) { return sel.put_OutputRef(1, 0); },
         {},
         {{kJyr, 0, 1, 0, 0, 2}},
         0,
         0},
        {"18 is out of range",
         selectUnit(ID_QVXQarUnit, 0),
         [](IQVXSiteRefSel& sel) { return sel.put_OutputRef(1, 18); },
         u"Value must be between 0 and 17.",
         {},
         0,
         0},
        {"the stored type again",
         selectUnit(ID_DovranceSarnUnit, 1),
         [](IQVXSiteRefSel& sel) { return sel.put_DeviceType(1, ID_DovranceSarnUnit); },
         {},
         {},
         0,
         0},
        {"index 5",
         selectUnit(ID_QVXQarUnit, 0),
         [](IQVXSiteRefSel& sel) { return sel.put_OutputRef(5, 1); },
         u"Value must be between 1 and 4.",
         {},
         0,
         0},
    };
    for (const Row& row : rows) {
        // Rows change the selection and the units, so each one starts on a new site.
        Restart();
        row.arrange(*m_refSel);
        // Arranging a row may forward sends of its own; they are dropped so that the list below
        // belongs to the tested put.
        TakeSent();
        const HRESULT hr = row.act(*m_refSel);
        // A row without an error text expects success, so the text also decides which result code
        // is right.
        EXPECT_EQ(hr, row.error.empty() ? S_OK : kErrRange) << row.name;
        if (!row.error.empty()) {
            EXPECT_EQ(ErrorText(), row.error) << row.name;
        }
        EXPECT_EQ(TakeEref(), row.forwarded) << row.name;
        int outputRef = -1;
        m_refSel->get_OutputRef(1, &outputRef);
        eGroup group = grp_UNKNOWN;
        m_refSel->get_OutputRefGroup(1, &group);
        EXPECT_EQ(Entry(1).outputRef, row.outputRef) << row.name;
        EXPECT_EQ(group, row.group) << row.name;
    }
}

TEST_F(ExpansionTest, Selection_MovingAReferenceBetweenUnits) {
    m_refSel->put_DeviceType(1, ID_DovranceSarnUnit);
    m_refSel->put_DeviceID(1, 1);
    m_refSel->put_OutputRef(1, 13);
    EXPECT_EQ(TakeEref(), (std::vector<ErefSent>{{kSarn, 1, 1, 13, grp_O, 2}}));
    ASSERT_EQ(m_refSel->put_DeviceID(1, 0), S_OK);
    // The new unit gets the source first, then the old one is told to drop it, so the move costs
    // two sends. Source 0 with group 0 is how a unit is told to let go.
    EXPECT_EQ(TakeEref(),
              (std::vector<ErefSent>{{kSarn, 0, 1, 13, grp_O, 2}, {kSarn, 1, 1, 0, 0, 2}}));
    int id = -1;
    m_refSel->get_DeviceID(1, &id);
    EXPECT_EQ(id, 0);
}

TEST_F(ExpansionTest, Selection_ClearRefsReachesEveryUnitIncludingHighPluxIds) {
    for (CCOMQVXUnitObj* unit :
         {Unit(ID_QVXQarUnit, 0), Unit(ID_QVXWyzUnit, 12), Unit(ID_DovranceSarnUnit, 1)}) {
        CQVXBaseObj::Guard guard(*unit);
        // Output 2 is a valid source on all three device types, so the same call works for each
        // unit.
        ASSERT_TRUE(unit->SetERefValue(3, 2, grp_O));
    }
    TakeSent();
    const CCOMQVXSiteRefSel::Record before = RefSel().GetRecord();
    ASSERT_EQ(m_refSel->ClearRefs(), S_OK);
    // One send per unit that has a source: references 1, 2 and 4 and the untouched Sarn 0 get
    // none.
    EXPECT_EQ(TakeEref(),
              (std::vector<ErefSent>{
                  {kJyr, 0, 3, 0, 0, 2}, {kPlux, 12, 3, 0, 0, 2}, {kSarn, 1, 3, 0, 0, 2}}));
    // Clearing acts on the units and leaves the selection's own record as it was.
    EXPECT_EQ(RefSel().GetRecord(), before);
}

TEST_F(ExpansionTest, Selection_UnitReports) {
    m_engine->connected = true;
    // Sarn 0 confirms output 3 as reference 1; then Sarn 1 claims it: Sarn 0 is told to let go.
    EXPECT_TRUE(Deliver(ErefReport(ID_DovranceSarnUnit, 0, 1, 3, grp_O)));
    EXPECT_TRUE(Entry(1).updated);
    EXPECT_EQ(Entry(1).deviceId, 0);
    TakeSent();
    EXPECT_TRUE(Deliver(ErefReport(ID_DovranceSarnUnit, 1, 1, 3, grp_O)));
    // This let-go is triggered by a report and goes out with priority 1, whereas those caused by
    // puts in the tests above have priority 2.
    EXPECT_EQ(TakeEref(), (std::vector<ErefSent>{{kSarn, 0, 1, 0, 0, 1}}));
    EXPECT_EQ(Entry(1).deviceId, 1);

    // Reports from ids above 15 are not the site's.
    const CCOMQVXSiteRefSel::Record before = RefSel().GetRecord();
    {
        CQVXBaseObj::Guard guard(*m_site);
        const std::int32_t values[4] = {5, grp_O, 1, 0};
        // Called directly with id 16, because no unit with such an id was added to the site; the
        // unit object passed along is Sarn 0.
        m_site->RouteERef(*Unit(ID_DovranceSarnUnit, 0), 16, 1, values);
    }
    EXPECT_EQ(RefSel().GetRecord(), before);

    // A new connection starts empty.
    m_changes->Reset();
    m_engine->GoOnline(true);
    for (int index = 1; index <= 4; ++index) {
        // Starts as true so that the getter must really write false for the check to pass.
        VARIANT_BOOL updated = VARIANT_TRUE;
        m_refSel->get_UpdatedRef(index, &updated);
        EXPECT_EQ(updated, VARIANT_FALSE) << index;
    }
    EXPECT_TRUE(AnyChange(PRP_ALL));
    // The claim of Sarn 1 from the old connection is forgotten too, not just its confirmation.
    EXPECT_EQ(Entry(1).deviceType, ID_QVXNone);
}

}  // namespace
