// Faders, processing blocks, virtual references, the signal generator and gating groups under
// the real site and units, behind a capturing engine.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "service/objects/fader.h"
#include "service/objects/gating_group.h"
#include "service/objects/proc_block.h"
#include "service/objects/signal_generator.h"
#include "service/objects/virtual_ref.h"
#include "service/store/byte_order.h"
#include "tests/service/objects/channel_site.h"
#include "tests/support/test_device.h"

namespace {

using sitetest::ChannelSiteTest;

// Each test gets its objects from Fresh, which builds a new site and unit. The tests then call the
// COM interfaces and check the result against what the engine captured, the site's dirty flag and
// the record.
class FaderProcBlockTest : public ChannelSiteTest {
  protected:
    struct Objects {
        com::ComPtr<IQVXFader> fader;
        com::ComPtr<IQVXProcBlock> block;

        // The cast to the concrete class holds because the unit hands out its own CCOMQVXProcBlock
        // behind the interface. It adds no reference, so the result may be used only while `block`
        // holds the object.
        CCOMQVXProcBlock& Block() { return *static_cast<CCOMQVXProcBlock*>(block.Get()); }

        // The record is returned by value, copied while the guard is held, so a test can read or
        // change its copy after the lock is gone.
        sProcBlock BlockRecord() {
            CQVXBaseObj::Guard guard(Block());
            return Block().GetRecord();
        }
    };

    // Fader 3 and block 2 of a fresh unit of `type` at device id 0.
    Objects Fresh(eObjectType type) {
        // gtest has already run SetUp once for the test, and a table test comes here again for
        // every row. Dropping the old listener and site before SetUp runs again keeps values put
        // by one row out of the next.
        m_listener = nullptr;
        m_site = nullptr;
        SetUp();
        CCOMQVXUnitObj* unit = AddUnit(type, 0);
        Objects o;
        EXPECT_EQ(unit->get_QVXFader(3, o.fader.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(unit->get_QVXProcBlock(2, o.block.ReleaseAndGetAddressOf()), S_OK);
        // Building the tree may itself send packets and mark the site dirty. Both are cleared
        // last, so what a test sees afterwards comes from its own calls.
        TakeSent();
        ClearDirty();
        return o;
    }
};

// Runs each put on a fresh unit and checks four things: the result code, the error text, the
// packet sent and whether the site became dirty. The last two are separate, since some puts change
// stored data without sending, and some do neither.
TEST_F(FaderProcBlockTest, Puts_RangesTextsAndPackets) {
    struct Row {
        // `name` is printed with a failing check, which is how a row is told apart in the shared
        // loop. An empty `error` means the put must succeed; any other text must match the error
        // info exactly.
        const char* name;
        eObjectType unit;
        std::function<HRESULT(Objects&)> put;
        std::u16string error;
        std::uint16_t command;  // 0: nothing sent
        bool dirty;
    };

    // The gain rows sit just past the limits to show that rounding to hundredths comes before the
    // range check: 20.006 becomes 20.01 and is refused, while -65.004 becomes -65.00 and is
    // accepted. The delay rows put the same 300 on two unit types, because the upper limit depends
    // on the unit.
    const Row rows[] = {
        {"fader gain above 20",
         ID_QVXQarUnit,
         [](Objects& o) { return o.fader->put_Gain(20.006); },
         u"Value must be between -65 and 20.",
         0,
         false},
        {"fader gain rounds to -65",
         ID_QVXQarUnit,
         [](Objects& o) { return o.fader->put_Gain(-65.004); },
         {},
         cmd::kGain,
         true},
        {"fader min above max",
         ID_QVXQarUnit,
         [](Objects& o) {
             // Lowers the maximum first, so that 5.01 is refused for crossing it and not for
             // leaving the fixed gain range. This first put succeeds and leaves its own traces,
             // which the checks in the loop allow for.
             o.fader->put_Max(5);
             return o.fader->put_Min(5.01);
         },
         u"Cannot set to > Max",
         0,
         false},
        {"fader min max crossed",
         ID_QVXQarUnit,
         [](Objects& o) { return o.fader->SetMinMax(-10, -20); },
         u"MinVal must be less than MaxVal.",
         0,
         false},
        {"fader mute 3",
         ID_QVXQarUnit,
         [](Objects& o) { return o.fader->put_Mute(static_cast<eOnOffToggle>(3)); },
         u"Value must be between OFF(0) and TOGGLE(2).",
         0,
         false},
        {"block delay 300 on a Jyr",
         ID_QVXQarUnit,
         [](Objects& o) { return o.block->put_Delay(300); },
         u"Value must be between 0 and 2.5e+02.",
         0,
         false},
        {"block delay 300 on a Mork",
         ID_DovranceMorkUnit,
         [](Objects& o) { return o.block->put_Delay(300); },
         {},
         cmd::kDelay,
         true},
        {"block release 99",
         ID_QVXQarUnit,
         [](Objects& o) { return o.block->put_Release(99); },
         u"Value must be between 100 and 2000.",
         0,
         false},
        {"block ratio 21",
         ID_QVXQarUnit,
         [](Objects& o) { return o.block->put_Ratio(21); },
         u"Value must be between 1 and 20.",
         0,
         false},
        {"block ratio",
         ID_QVXQarUnit,
         [](Objects& o) { return o.block->put_Ratio(4); },
         {},
         cmd::kCompress,
         true},
        {"block comp select 3",
         ID_QVXQarUnit,
         [](Objects& o) { return o.block->put_CompSelect(static_cast<eOnOffToggle>(3)); },
         u"Value must be between OFF(0) and TOGGLE(2).",
         0,
         false},
        {"block delay select toggle",
         ID_QVXQarUnit,
         [](Objects& o) { return o.block->put_DelaySelect(TOGGLE); },
         {},
         cmd::kDelaySel,
         true},
        {"block delay units dirty, nothing sent",
         ID_QVXQarUnit,
         [](Objects& o) { return o.block->put_DelayUnits(DLY_METERS); },
         {},
         0,
         true},
        {"block unit distance clean",
         ID_QVXQarUnit,
         [](Objects& o) { return o.block->put_UnitDistance(3.5); },
         {},
         0,
         false},
    };
    for (const Row& row : rows) {
        Objects o = Fresh(row.unit);
        // Error info outlives the call that set it, so it is cleared here; otherwise a text left
        // by an earlier row could satisfy this one.
        com::ClearErrorInfo();
        const HRESULT hr = row.put(o);
        // Taken once and kept, because TakeSent empties the capture and the checks below need both
        // the last packet and the count.
        std::vector<Sent> sent = TakeSent();
        if (row.error.empty()) {
            EXPECT_EQ(hr, S_OK) << row.name;
        } else {
            EXPECT_EQ(hr, kErrRange) << row.name;
            EXPECT_EQ(ErrorText(), row.error) << row.name;
        }
        // A preparing put may have sent its own packet; the row's own is the last.
        if (row.command == 0) {
            // A successful row with command 0 must have sent nothing. A refused row may show
            // packets, since a preparing put can come before the refused one.
            EXPECT_TRUE(sent.empty() || !row.error.empty()) << row.name;
        } else {
            // ASSERT stops the test here, because back() on an empty vector is undefined.
            ASSERT_FALSE(sent.empty()) << row.name;
            EXPECT_EQ(sent.back().command, row.command) << row.name;
        }
        // Packets beyond the row's own come from a preparing put, which dirties the site too. In
        // the "min above max" row `dirty` is false and `command` is 0, so one packet from put_Max
        // gives 1 > 0 and a dirty site is expected. With a command of its own, a row needs more
        // than one packet for that.
        EXPECT_EQ(SiteDirty(), row.dirty || sent.size() > (row.command ? 1u : 0u)) << row.name;
    }
}

// Pins what a new fader and block report before anything is put or received. Faders are named by
// number and blocks by letter, so block 2 is "Process B".
TEST_F(FaderProcBlockTest, Defaults) {
    Objects o = Fresh(ID_QVXQarUnit);
    BSTR name;
    o.fader->get_Name(&name);
    EXPECT_EQ(name, u"Fader 3");
    o.block->get_Name(&name);
    EXPECT_EQ(name, u"Process B");
    // The locals start at values other than the expected ones, so a getter that leaves its output
    // untouched fails the check.
    double attack = 0;
    short release = 0;
    short ratio = 0;
    o.block->get_Attack(&attack);
    o.block->get_Release(&release);
    o.block->get_Ratio(&ratio);
    EXPECT_DOUBLE_EQ(attack, 10.0);
    EXPECT_EQ(release, 500);
    EXPECT_EQ(ratio, 1);
    short count = 0;
    o.block->get_NumFilters(&count);
    EXPECT_EQ(count, 15);
    com::ComPtr<IQVXFilter> filter;
    // 16 is one past the 15 filters just counted, which checks the upper edge of the node range.
    EXPECT_EQ(o.block->get_GetFilter(16, filter.ReleaseAndGetAddressOf()), kErrRange);
    EXPECT_EQ(ErrorText(), u"Node must be 1-15.");
}

// Covers two reports to a fader: a gain sent as a step, which must stop at the fader's own minimum
// and maximum, and a level, which must reach the meter that its type selects.
TEST_F(FaderProcBlockTest, Receive_RelativeGainStopsAtTheLimitsAndLevelsByType) {
    Objects o = Fresh(ID_QVXQarUnit);
    o.fader->SetMinMax(-10, 5);
    TakeSent();
    CQVXBinPacket up = Report(ID_QVXQarUnit, 0, cmd::kGain, 3, grp_F, 1000);
    // Marks the value as a step from the present gain, not a new gain. Both steps are larger than
    // the 15 between the limits, or nearly so, to make the result land on a limit.
    up.SetAbsolute(false);
    EXPECT_TRUE(Deliver(up));
    double gain = 0;
    o.fader->get_Gain(&gain);
    EXPECT_DOUBLE_EQ(gain, 5.0);
    // Starting from 5, a step of -3000 in hundredths would give 5 - 30 = -25, so the gain must
    // stop at the minimum of -10. The report is still taken, as Deliver returns true.
    CQVXBinPacket down = Report(ID_QVXQarUnit, 0, cmd::kGain, 3, grp_F, -3000);
    down.SetAbsolute(false);
    EXPECT_TRUE(Deliver(down));
    o.fader->get_Gain(&gain);
    EXPECT_DOUBLE_EQ(gain, -10.0);

    com::ComPtr<IQVXMeter> first;
    com::ComPtr<IQVXMeter> second;
    o.fader->get_GetMeter(MT_INPUT, first.ReleaseAndGetAddressOf());
    o.fader->get_GetMeter(MT_POSTGAIN, second.ReleaseAndGetAddressOf());
    first->put_Status(ON);
    second->put_Status(ON);
    // Type 2 carries -500 * 2 = -1000 and type 3 carries -1500. The post-gain meter must read
    // -10.0, so it took type 2 and was not overwritten by type 3, while the input meter must stay
    // at 0.0.
    for (const std::int16_t type : {2, 3}) {
        CQVXBinPacket level = Report(ID_QVXQarUnit, 0, cmd::kLvl, 3, grp_F, type);
        // The cast keeps the two's complement bits, so -1000 travels as 0xFFFFFC18 and the
        // receiver has to read the word as signed.
        level.SetArg(1, static_cast<std::uint32_t>(-500 * type));
        Deliver(level);
    }
    // Starts at 1 so that the 0.0 expected from the input meter has to be written by the getter.
    double value = 1;
    first->get_Level(&value);
    EXPECT_DOUBLE_EQ(value, 0.0);
    second->get_Level(&value);
    EXPECT_DOUBLE_EQ(value, -10.0);
    first->put_Status(OFF);
    second->put_Status(OFF);
}

// A record reply of 40 bytes is too short for a fader. Deliver still returns true, because the
// packet found its object, and the failure shows in the quality instead.
TEST_F(FaderProcBlockTest, Record_ShortFaderReplyIsNotCurrent) {
    Objects o = Fresh(ID_QVXQarUnit);
    m_engine->connected = true;
    const std::vector<std::uint8_t> bytes(40, 0);
    std::unique_ptr<CQVXBinPacket> reply =
        CreateBlockSetPacket(3, grp_F, 1, bytes.data(), bytes.size(), kPutGetChunkSize);
    // The helper builds a packet for sending. Direction, device type and device id must be set
    // before Deliver to make it look like a reply from the unit that Fresh created.
    reply->SetDirection(PacketDirection::Received);
    reply->SetDeviceType(1);
    reply->SetDeviceId(0);
    EXPECT_TRUE(Deliver(*reply));
    eQuality quality = QUALITY_UNKNOWN;
    o.fader->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_CURRENT_ERROR);
}

// One compress report carries several fields, but a field that keeps its value must raise no
// event. The ratio goes from 1 to 4 and the compressor gain changes, which makes two events in
// that order.
TEST_F(FaderProcBlockTest, Receive_CompressRaisesOneEventPerChangedField) {
    Objects o = Fresh(ID_QVXQarUnit);
    CQVXBinPacket compress = Report(ID_QVXQarUnit, 0, cmd::kCompress, 2, grp_P, 0x0004);
    // Repeats the defaults of the block: 1000 is the attack of 10.0 in hundredths and 500 is the
    // release. Neither may appear among the changes.
    compress.SetArg(1, (1000u << 16) | 500u);
    compress.SetArg(2, 300);
    EXPECT_TRUE(Deliver(compress));
    EXPECT_EQ(m_changes->Changes(),
              (std::vector<std::pair<short, ePropertyOrd>>{{2, PRP_RATIO}, {2, PRP_COMPGAIN}}));
}

// Compares the whole packet byte for byte, so a change in header, field order or byte order shows
// up here even when sender and receiver still agree with each other.
TEST_F(FaderProcBlockTest, Golden_CompressOfBlockTwoOfAJyr) {
    Objects o = Fresh(ID_QVXQarUnit);
    // Gives the block a threshold other than its default before the ratio is put. The packet from
    // this put is discarded, so the bytes compared below belong to the ratio put alone.
    o.block->put_Threshold(-10);
    TakeSent();
    ASSERT_EQ(o.block->put_Ratio(4), S_OK);
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes,
              (std::vector<std::uint8_t>{0x40, 0x00, 0x00, 0x20, 0x01, 0x00, 0x00, 0x07,
                                         0x00, 0x03, 0x3F, 0x0F, 0x02, 0x05, 0xF6, 0x04,
                                         0x03, 0xE8, 0x01, 0xF4, 0x00, 0x00, 0x00, 0x00}));
}

// A block reply may end after the block's own record or go on with one entry per filter band. Both
// forms must be accepted, and the short one must leave the bands as they were.
TEST_F(FaderProcBlockTest, Record_BlockReplyWithAndWithoutBands) {
    Objects o = Fresh(ID_QVXQarUnit);
    m_engine->connected = true;
    // Starting from the block's current record keeps the other fields acceptable, so the ratio of
    // 8 is the one difference the reply brings.
    sProcBlock record = o.BlockRecord();
    record.compressor.ratio = 8;
    // Turns the fields from host order into the order used on the wire. After this the struct
    // serves as raw bytes, and its members should not be read as numbers.
    record::Swap(proc_block_record::kLayout, record::AsBytes(record));
    std::vector<std::uint8_t> bytes(record::AsBytes(record).begin(), record::AsBytes(record).end());
    // Wraps the bytes as a received reply for block 2 of this unit. The packet is returned by
    // value, so it does not depend on the unique_ptr that dies with the call.
    auto reply = [](const std::vector<std::uint8_t>& data) {
        std::unique_ptr<CQVXBinPacket> packet =
            CreateBlockSetPacket(2, grp_P, 1, data.data(), data.size(), kPutGetChunkSize);
        packet->SetDirection(PacketDirection::Received);
        packet->SetDeviceType(1);
        packet->SetDeviceId(0);
        return *packet;
    };
    EXPECT_TRUE(Deliver(reply(bytes)));
    EXPECT_EQ(o.BlockRecord().compressor.ratio, 8);
    {
        // The inner braces end this guard before the next Deliver; it covers just the look at the
        // filter.
        CQVXBaseObj::Guard guard(o.Block());
        EXPECT_EQ(o.Block().FindFilter(15)->GetBand().frequency, 0u);
    }
    // Appends 15 entries of 10 bytes, 150 in all, in node order. Each begins with its frequency in
    // big-endian form, 1000 for node 1 up to 15000 for node 15, so a band stored at the wrong node
    // would show.
    for (std::uint32_t node = 1; node <= 15; ++node) {
        const std::size_t at = bytes.size();
        bytes.resize(at + 10, 0);
        // The address is taken after resize, which may move the vector's storage.
        byte_order::StoreBe32(&bytes[at], 1000 * node);
        bytes[at + 9] = 1;
    }
    EXPECT_TRUE(Deliver(reply(bytes)));
    // Declared after `o`, so it is destroyed first and the lock is released while the block still
    // exists.
    CQVXBaseObj::Guard guard(o.Block());
    EXPECT_EQ(o.Block().FindFilter(15)->GetBand().frequency, 15000u);
}

// The same approach for a unit's virtual reference, signal generator and gating group, some of
// which depend on the unit type for limits and defaults.
class ControlKindsTest : public ChannelSiteTest {
  protected:
    struct Objects {
        // A plain pointer that holds no reference. Another call to Fresh lets go of the site it
        // belongs to, so do not use it after that.
        CCOMQVXUnitObj* unit = nullptr;
        com::ComPtr<IQVXVirtualRef> ref;
        com::ComPtr<IQVXSignalGenerator> generator;
        com::ComPtr<IQVXGatingGroup> gating;
    };

    // Virtual reference 2, the generator and gating group 3 of a fresh unit of `type`.
    Objects Fresh(eObjectType type) {
        m_listener = nullptr;
        m_site = nullptr;
        SetUp();
        Objects o;
        o.unit = AddUnit(type, 0);
        // Results are not checked here, because a unit type need not offer all three objects. Such
        // a pointer may stay null, and the test that loops over unit types checks for it.
        o.unit->get_QVXVirtualRef(2, o.ref.ReleaseAndGetAddressOf());
        o.unit->get_QVXSignalGenerator(o.generator.ReleaseAndGetAddressOf());
        o.unit->get_QVXGatingGroup(3, o.gating.ReleaseAndGetAddressOf());
        TakeSent();
        ClearDirty();
        return o;
    }
};

// Every put here either sends exactly one packet or is refused and sends none. The dirty flag is
// not checked.
TEST_F(ControlKindsTest, Puts_RangesAndTexts) {
    struct Row {
        const char* name;
        eObjectType unit;
        std::function<HRESULT(Objects&)> put;
        std::u16string error;
        std::uint16_t command;  // 0: nothing sent
    };

    // Several rows repeat one value on different unit types: tracking output 10 is refused where
    // the limit is 9 and accepted on another unit. For the last mic mode, 255 is accepted besides
    // 0 to 8, so 254 and 9 are there to show that the values between stay refused.
    const Row rows[] = {
        {"tracking 10 on a Merq",
         ID_QVXTykUnit,
         [](Objects& o) { return o.ref->put_TrackingOutput(10); },
         u"Value must be between 0 and 9.",
         0},
        {"tracking 10 on a Jyr",
         ID_QVXQarUnit,
         [](Objects& o) { return o.ref->put_TrackingOutput(10); },
         {},
         cmd::kRefSet},
        {"tracking 14 on a Sarn",
         ID_DovranceSarnUnit,
         [](Objects& o) { return o.ref->put_TrackingOutput(14); },
         u"Value must be between 0 and 13.",
         0},
        {"generator channel 13",
         ID_QVXQarUnit,
         [](Objects& o) { return o.generator->put_Channel(13); },
         u"Value must be between 1 and 12.",
         0},
        {"generator channel 12 on a Merq",
         ID_QVXTykUnit,
         [](Objects& o) { return o.generator->put_Channel(12); },
         u"Value must be between 1 and 8.",
         0},
        {"generator group 5",
         ID_QVXQarUnit,
         [](Objects& o) { return o.generator->put_Group(grp_P); },
         u"Invalid target group.",
         0},
        {"generator group M on a Plux",
         ID_QVXPluxUnit,
         [](Objects& o) { return o.generator->put_Group(grp_M); },
         u"Invalid target group.",
         0},
        {"generator enable toggle",
         ID_QVXQarUnit,
         [](Objects& o) { return o.generator->put_Enable(TOGGLE); },
         {},
         cmd::kSigGenEn},
        {"gating last mic 255",
         ID_QVXQarUnit,
         [](Objects& o) { return o.gating->put_LastMicMode(255); },
         {},
         cmd::kLmo},
        {"gating last mic 254",
         ID_QVXQarUnit,
         [](Objects& o) { return o.gating->put_LastMicMode(254); },
         u"Value must be between 0 and 8.",
         0},
        {"gating last mic 9",
         ID_QVXQarUnit,
         [](Objects& o) { return o.gating->put_LastMicMode(9); },
         u"Value must be between 0 and 8.",
         0},
        {"gating max mics 9",
         ID_QVXQarUnit,
         [](Objects& o) { return o.gating->put_MaxMics(9); },
         u"Value must be between 0 and 8.",
         0},
        {"gating mode 2",
         ID_QVXQarUnit,
         [](Objects& o) { return o.gating->put_Mode(2); },
         u"Value must be between 0 and 1.",
         0},
        {"gating first mic toggle",
         ID_QVXQarUnit,
         [](Objects& o) { return o.gating->put_FirstMicPriority(2); },
         {},
         cmd::kFmp},
    };
    for (const Row& row : rows) {
        Objects o = Fresh(row.unit);
        com::ClearErrorInfo();
        const HRESULT hr = row.put(o);
        const std::vector<Sent> sent = TakeSent();
        if (row.error.empty()) {
            EXPECT_EQ(hr, S_OK) << row.name;
        } else {
            EXPECT_EQ(hr, kErrRange) << row.name;
            EXPECT_EQ(ErrorText(), row.error) << row.name;
        }
        // ASSERT makes the count certain before sent[0] is read below.
        ASSERT_EQ(sent.size(), row.command ? 1u : 0u) << row.name;
        if (row.command) {
            EXPECT_EQ(sent[0].command, row.command) << row.name;
        }
        // After the put, accepted or refused, the objects must still hold valid data, so a refused
        // value must not have been stored. An object the unit does not offer is skipped.
        for (IQVXBaseObj* object : {static_cast<IQVXBaseObj*>(o.gating.Get()),
                                    static_cast<IQVXBaseObj*>(o.ref.Get()),
                                    static_cast<IQVXBaseObj*>(o.generator.Get())}) {
            VARIANT_BOOL valid = VARIANT_FALSE;
            if (object) {
                object->get_IsDataValid(&valid);
                EXPECT_EQ(valid, VARIANT_TRUE) << row.name;
            }
        }
    }
}

TEST_F(ControlKindsTest, Defaults) {
    Objects o = Fresh(ID_QVXQarUnit);
    BSTR name;
    o.ref->get_Name(&name);
    EXPECT_EQ(name, u"Virtual Ref. 2");
    // Starts at 1, since the default to be read is 0.
    short tracking = 1;
    o.ref->get_TrackingOutput(&tracking);
    EXPECT_EQ(tracking, 0);
    o.gating->get_Name(&name);
    EXPECT_EQ(name, u"Group 3");
    com::ComPtr<IQVXGatingGroup> global;
    // Group 3 is named by number, but group 6 by letter, as "Group B". Its other defaults are read
    // from the same object.
    o.unit->get_QVXGatingGroup(6, global.ReleaseAndGetAddressOf());
    global->get_Name(&name);
    EXPECT_EQ(name, u"Group B");
    short maxMics = 0;
    LONG first = 0;
    global->get_MaxMics(&maxMics);
    global->get_FirstMicPriority(&first);
    EXPECT_EQ(maxMics, 4);
    EXPECT_EQ(first, 1);

    // Reads all six properties into locals that start at other values, ON and SIG_TONE for
    // example, so an untouched output makes the result false. Comparing doubles with == is exact
    // here, as -20.0 and 1000.0 have exact binary forms.
    const auto generatorIs = [](IQVXSignalGenerator* g, eGroup expectedGroup) {
        short channel = 0;
        eGroup group = grp_UNKNOWN;
        eOnOffToggle enable = ON;
        eSigGenType type = SIG_TONE;
        double amplitude = 0;
        double frequency = 0;
        g->get_Channel(&channel);
        g->get_Group(&group);
        g->get_Enable(&enable);
        g->get_SigGenType(&type);
        g->get_Amplitude(&amplitude);
        g->get_Frequency(&frequency);
        return channel == 1 && group == expectedGroup && enable == OFF && type == SIG_PINK &&
               amplitude == -20.0 && frequency == 1000.0;
    };
    EXPECT_TRUE(generatorIs(o.generator.Get(), grp_M));
    // The default target group follows the unit type: grp_M on the first unit, but grp_I on this
    // one, where the table above shows grp_M being refused.
    Objects plux = Fresh(ID_QVXPluxUnit);
    EXPECT_TRUE(generatorIs(plux.generator.Get(), grp_I));
}

TEST_F(ControlKindsTest, Packets_RefSetAndSigGen) {
    Objects o = Fresh(ID_QVXQarUnit);
    ASSERT_EQ(o.ref->put_TrackingOutput(5), S_OK);
    std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // The top byte is the reference's number, 2, and the low end is the tracking output, 5.
    EXPECT_EQ(sent[0].args.at(0), 0x02140005u);

    o.generator->put_Channel(2);
    // Puts a frequency of 10, which the packet checked below does not carry as such.
    o.generator->put_Frequency(10);
    TakeSent();
    ASSERT_EQ(o.generator->put_SigGenType(SIG_TONE), S_OK);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kSigGen);
    // The first word is channel 2, group 3 and type 3. The second is -2000, the default amplitude
    // of -20.0 in hundredths. The third is 2000, or 20.00, although 10 was put, so the frequency
    // sent is held at a lower limit of 20.
    EXPECT_EQ(sent[0].args, (std::vector<std::uint32_t>{0x02030003, 0xFFFFF830, 0x000007D0}));
    ASSERT_EQ(o.generator->put_SigGenType(SIG_PINK), S_OK);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // With pink noise the frequency word is 0, even though the generator was given a frequency
    // earlier.
    EXPECT_EQ(sent[0].args.at(2), 0u);

    // SendFor is called on the object itself and not through a COM method, so the test takes the
    // lock.
    CQVXBaseObj::Guard guard(*m_site);
    auto* ref = static_cast<CCOMQVXVirtualRef*>(o.ref.Get());
    // The two calls differ in the group alone: the reference answers for its own group, grp_V, and
    // returns false for grp_ALL.
    EXPECT_FALSE(ref->SendFor(ID_QVXQarUnit, 0, grp_ALL, 2, 0));
    EXPECT_TRUE(ref->SendFor(ID_QVXQarUnit, 0, grp_V, 2, 0));
}

// Follows a full exchange: a report raises a change, a query for everything sends two packets and
// leaves the quality pending, and the two replies bring it back to current.
TEST_F(ControlKindsTest, Receive_RefSetSigGenAndQueries) {
    Objects o = Fresh(ID_QVXQarUnit);
    EXPECT_TRUE(Deliver(Report(ID_QVXQarUnit, 0, cmd::kRefSet, 2, grp_V, 5)));
    EXPECT_EQ(m_changes->Changes(),
              (std::vector<std::pair<short, ePropertyOrd>>{{2, PRP_TRACKOUT}}));

    m_engine->connected = true;
    auto* generator = static_cast<CCOMQVXSignalGenerator*>(o.generator.Get());
    auto events = com::Make<testdev::EventSink>();
    {
        // The connection point is released at the end of this block and the cookie is dropped, so
        // the sink stays advised for the rest of the test.
        com::ComPtr<IConnectionPoint> point;
        generator->FindConnectionPoint(_IQVXBaseObjEvents::kIid, point.ReleaseAndGetAddressOf());
        DWORD cookie = 0;
        point->Advise(static_cast<IDispatch*>(events.Get()), &cookie);
    }
    // Held in an optional so that the lock can be released in the middle of the test, before the
    // events are checked.
    std::optional<CQVXBaseObj::Guard> guard;
    guard.emplace(*m_site);
    EXPECT_TRUE(generator->QueryProperty(PRP_ALL));
    const std::vector<Sent> queries = TakeSent();
    // The settings and the enable state travel in separate commands, so asking for PRP_ALL takes
    // two queries, in this order.
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].command, cmd::kSigGen);
    EXPECT_TRUE(queries[0].query);
    EXPECT_EQ(queries[1].command, cmd::kSigGenEn);
    EXPECT_EQ(generator->GetQuality(), QUALITY_PENDING_DOWN);

    CQVXBinPacket reply = FromUnit(ID_QVXQarUnit, 0, cmd::kSigGen, 0x01030001);
    // -1000 is an amplitude of -10.00, and the 100000 in the next word is a frequency of 1000.00,
    // both in hundredths.
    reply.SetArg(1, static_cast<std::uint32_t>(-1000));
    reply.SetArg(2, 100000);
    // Passed straight to the site, as this test already holds the guard that receiving needs.
    EXPECT_TRUE(m_site->ReceivePacket(reply));
    CQVXBinPacket enable = FromUnit(ID_QVXQarUnit, 0, cmd::kSigGenEn, 2);
    EXPECT_TRUE(m_site->ReceivePacket(enable));
    // The report carried 2, but the record must hold 1, so the value on the wire is not stored as
    // it comes.
    EXPECT_EQ(generator->GetRecord().enable, 1);
    EXPECT_EQ(generator->GetQuality(), QUALITY_CURRENT);
    guard.reset();  // the events fire once the tree lock is released
    EXPECT_EQ(events->Get().data, (std::vector<ePropertyOrd>{PRP_ALL, PRP_SIGENABLE}));
}

// A generator report has its target channel and group where other packets have their address. The
// generator must take it as its own, although the address appears to name an input, and store that
// target.
TEST_F(ControlKindsTest, Receive_SigGenReportNamingItsTargetInput) {
    Objects o = Fresh(ID_QVXQarUnit);
    auto* generator = static_cast<CCOMQVXSignalGenerator*>(o.generator.Get());

    struct Case {
        std::uint8_t channel;
        std::uint8_t group;
    };

    for (const Case c : {Case{3, grp_I}, Case{2, grp_M}, Case{1, grp_L}}) {
        // Converted to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << "group " << int{c.group});
        // Channel in the top byte, group in the next and type at the bottom, so channel 3 gives
        // 0x03 as the first byte. The parentheses can be left out because << binds tighter than |.
        const std::uint32_t word0 = std::uint32_t{c.channel} << 24 | std::uint32_t{c.group} << 16 |
                                    std::uint32_t{SIG_WHITE};
        CQVXBinPacket report = FromUnit(ID_QVXQarUnit, 0, cmd::kSigGen, word0);
        // As parsing from the wire leaves it: the first word read as channel and group too.
        report.SetAddress(c.channel, c.group, SIG_WHITE);
        EXPECT_TRUE(Deliver(report));
        EXPECT_EQ(generator->GetRecord().channel, c.channel);
        EXPECT_EQ(generator->GetRecord().group, c.group);
        EXPECT_EQ(generator->GetRecord().type, SIG_WHITE);
    }
}

// Checks the record functions without a site or unit. For references the second argument selects
// the range: 10 is refused for 3 and accepted for 13, and 0 is refused for 10.
TEST(ControlRecords, Validity) {
    sVirtualRef ref;
    InitVirtualRefRecord(ref, 1);
    ref.trackingOutput = 10;
    EXPECT_FALSE(IsValidVirtualRefRecord(ref, 3));
    EXPECT_TRUE(IsValidVirtualRefRecord(ref, 13));
    ref.trackingOutput = 0;
    EXPECT_FALSE(IsValidVirtualRefRecord(ref, 10));

    sGatingGroup group;
    InitGatingGroupRecord(group, 1);
    EXPECT_TRUE(IsValidGatingGroupRecord(group));
    group.lastMicMode = 9;
    EXPECT_FALSE(IsValidGatingGroupRecord(group));
    // 255 is valid although 9 is not, which matches what put_LastMicMode accepts.
    group.lastMicMode = 255;
    EXPECT_TRUE(IsValidGatingGroupRecord(group));

    sSigGen gen;
    InitSigGenRecord(gen, 3);
    gen.channel = 12;
    EXPECT_FALSE(IsValidSigGenRecord(gen, 3));
    // Channel 12 was refused with the group that InitSigGenRecord set. Channel 8 of grp_I must
    // pass for the same second argument, so the record becomes valid again.
    gen.group = grp_I;
    gen.channel = 8;
    EXPECT_TRUE(IsValidSigGenRecord(gen, 3));
}

}  // namespace
