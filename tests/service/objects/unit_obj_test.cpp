/*
 * Tests the unit object through a shared fixture: which children a model gets, which packets it
 * takes, what a report changes and how block replies are handled. Most tests build a Fixture for
 * one model, feed a report to Receive, then read the outcome from the unit's getters, from its
 * children, or from the packets and names that f.site records. Calls such as SendProperty,
 * SetPresetMode, ReceiveComm and ExpectLog are made while a CQVXBaseObj::Guard is held.
 */
#include "service/objects/unit_obj.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "tests/service/objects/unit_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using unittest::FakeChild;
using unittest::Fixture;
using unittest::Sent;

// Outputs are numbered from 1, so the outputs field is both their count and the index of the last
// one.
struct StampRow {
    eObjectType type;
    std::uint8_t deviceType;
    int outputs;
};

TEST(UnitObj, EachModel_MakesItsChildrenAndStampsItsDeviceType) {
    const StampRow rows[] = {{ID_QVXTykUnit, 3, 9},
                             {ID_QVXQarUnit, 1, 12},
                             {ID_QVXWyzUnit, 2, 2},
                             {ID_DovranceQZUnit, 10, 0},
                             {ID_DovranceSarnUnit, 13, 13},
                             {ID_DovranceMorkUnit, 16, 12}};
    for (const StampRow& row : rows) {
        SCOPED_TRACE(row.type);
        Fixture f(row.type, 5);
        // Outputs, presets, macros and the matrix exist as kinds here; nothing else.
        EXPECT_EQ(f.kinds.made.size(), static_cast<std::size_t>(row.outputs + 32 + 255 + 1));
        int count = 0;
        f.unit->get_ChildCount(&count);
        // For ID_QVXTykUnit this is 9 outputs, 32 presets, 255 macros and 1 matrix, 297 in all.
        EXPECT_EQ(count, row.outputs + 32 + 255 + 1);
        // A model with 0 outputs has no such child to send through, so its stamp is not checked
        // here.
        if (row.outputs > 0) {
            CQVXUnitChild* output = f.unit->FindChild(UnitChildKind::Output, row.outputs);
            ASSERT_NE(output, nullptr);
            // Index 1 is the output's own number and index 0 the device id given to the fixture.
            EXPECT_EQ(output->BaseObject().GetIndex(1), static_cast<std::uint32_t>(row.outputs));
            EXPECT_EQ(output->BaseObject().GetIndex(0), 5u);
            CQVXBaseObj::Guard guard(*f.unit);
            output->BaseObject().SendProperty(PRP_GAIN);
            // Asserted rather than expected, because the lines below read sent[0].
            ASSERT_EQ(f.site->sent.size(), 1u);
            EXPECT_EQ(f.site->sent[0].packet->GetDeviceType(), row.deviceType);
            EXPECT_EQ(f.site->sent[0].packet->GetDeviceId(), 5);
        }
    }
}

TEST(UnitObj, MissingKind_NoChildrenAndInvalidArgument) {
    Fixture f(ID_QVXQarUnit);
    IQVXMIC* mic = nullptr;
    // A kind this model lacks gives kErrNoChild whatever the index, while an index beyond an
    // existing kind gives kErrRange, as output 13 of 12 does below.
    EXPECT_EQ(f.unit->get_QVXMIC(1, &mic), kErrNoChild);
    EXPECT_EQ(mic, nullptr);
    BSTR name;
    EXPECT_EQ(f.unit->get_ChildLookup(grp_M, 1, &name), kErrNoChild);
    EXPECT_EQ(f.unit->get_ChildLookup(grp_W, 1, &name), kErrNoChild);
    EXPECT_EQ(f.unit->get_ChildLookup(grp_U, 1, &name), S_FALSE);
    IQVXTelcoRX* telco = nullptr;
    // Unlike the microphone, a missing telco child is reported as success with a null pointer, so
    // callers must test the pointer and not just the result.
    EXPECT_EQ(f.unit->get_QVXTelcoRX(&telco), S_OK);
    EXPECT_EQ(telco, nullptr);
    IQVXOutput* output = nullptr;
    EXPECT_EQ(f.unit->get_QVXOutput(13, &output), kErrRange);
    EXPECT_EQ(f.unit->get_QVXOutput(12, &output), S_OK);
    ASSERT_NE(output, nullptr);
    // The getter hands out a counted reference, which the caller has to release.
    reinterpret_cast<IUnknown*>(output)->Release();
    // The unit already has a model and children, so creating it again is refused.
    EXPECT_EQ(f.unit->CreateUnit(ID_QVXQarUnit), kErrRange);
}

TEST(UnitObj, Qz_NoOutputs_RangeTexts) {
    Fixture f(ID_DovranceQZUnit);
    IQVXOutput* output = nullptr;
    EXPECT_EQ(f.unit->get_QVXOutput(1, &output), kErrRange);
    BSTR name;
    // The output group is known to this model but has size 0, so index 1 is out of range rather
    // than a missing child.
    EXPECT_EQ(f.unit->get_ChildLookup(grp_O, 1, &name), kErrRange);
    // Starts at -1 so that a 0 can only come from the getter.
    short count = -1;
    f.unit->get_ChannelCount(grp_O, &count);
    EXPECT_EQ(count, 0);
    // Relies on the matrix being the last child made.
    auto* matrix = f.kinds.made.back().get();
    EXPECT_EQ(matrix->inputs, 36);
    EXPECT_EQ(matrix->outputs, 24);
}

TEST(UnitObj, Acceptance_ByTypeAndIdWithWildcards) {
    Fixture f(ID_QVXQarUnit, 2);

    struct Row {
        std::uint8_t deviceType;
        std::uint8_t deviceId;
        bool taken;
    };

    // A false result covers two cases: a packet for another type or id, and one with 255 in either
    // field, which has to stay available to other units.
    const Row rows[] = {
        {1, 2, true}, {1, 3, false}, {3, 2, false}, {255, 2, false}, {1, 255, false}};
    for (const Row& row : rows) {
        auto packet = f.Report(cmd::kBaud, 9600);
        packet->SetDeviceType(row.deviceType);
        packet->SetDeviceId(row.deviceId);
        EXPECT_EQ(f.Receive(*packet), row.taken) << int(row.deviceType) << "/" << int(row.deviceId);
    }
    // Addressed to all: applied, but offered to the other units too.
    LONG baud = 0;
    f.unit->get_BaudRate(&baud);
    EXPECT_EQ(baud, 9600);
}

TEST(UnitObj, Reports_ApplyAndOnlyDocumentStateMarksDirty) {
    struct Row {
        std::uint16_t command;
        std::uint32_t word0;
        bool dirty;
    };

    const Row rows[] = {{cmd::kGate, 5, false},
                        {cmd::kSftyMute, 1, false},
                        {cmd::kBaud, 19200, true},
                        {cmd::kCountry, 3, true},
                        {cmd::kDupdate, 1, false}};
    for (const Row& row : rows) {
        // A new unit for each row, so a dirty mark from one report cannot carry over to the next.
        Fixture f(ID_QVXQarUnit);
        auto packet = f.Report(row.command, row.word0);
        EXPECT_TRUE(f.Receive(*packet));
        VARIANT_BOOL dirty = 0;
        f.unit->get_Dirty(&dirty);
        EXPECT_EQ(dirty != 0, row.dirty) << row.command;
    }
}

TEST(UnitObj, PresenceReport_OnlyChangedMasks) {
    Fixture f(ID_QVXQarUnit);
    auto packet = f.Report(cmd::kAdPresent, 0);
    // The fader mask sits in word 1 from bit 8 up: 0x0300 gives mask 3, which is faders 1 and 2.
    packet->SetArg(1, 0x0300);
    EXPECT_TRUE(f.Receive(*packet));
    LONG mask = 0;
    f.unit->get_FaderPresenceMask(&mask);
    EXPECT_EQ(mask, 3);
    VARIANT_BOOL on = 0;
    EXPECT_EQ(f.unit->get_FaderPresence(2, &on), S_OK);
    EXPECT_EQ(on, VARIANT_TRUE);
    EXPECT_EQ(f.unit->get_FaderPresence(5, &on), kErrRange);
}

TEST(UnitObj, ChannelPacket_GoesToItsChildOnly) {
    Fixture f(ID_QVXQarUnit);
    auto packet = CreateSetPacket(testdev::kCmdMute, 1);
    // The address selects output 3, and the 1 given to CreateSetPacket is the value its mute byte
    // takes.
    packet->SetAddress(3, grp_O, 1);
    packet->SetDeviceType(1);
    packet->SetDeviceId(2);
    packet->SetDirection(PacketDirection::Received);
    EXPECT_TRUE(f.Receive(*packet));
    auto* output = static_cast<testdev::TestDevice*>(
        &f.unit->FindChild(UnitChildKind::Output, 3)->BaseObject());
    EXPECT_EQ(output->MuteByte(), 1);
    auto* other = static_cast<testdev::TestDevice*>(
        &f.unit->FindChild(UnitChildKind::Output, 2)->BaseObject());
    EXPECT_EQ(other->MuteByte(), 0);
}

TEST(UnitObj, PresetRecording_CapturesAndPutGetGoesThrough) {
    Fixture f(ID_QVXQarUnit);
    CQVXBaseObj::Guard guard(*f.unit);
    f.unit->SetPresetMode(true, 3);
    FakeChild* preset = static_cast<FakeChild*>(f.unit->FindChild(UnitChildKind::Preset, 3));
    // While preset 3 is recording, the send ends up in the preset and nothing reaches the site.
    f.unit->FindChild(UnitChildKind::Output, 1)->BaseObject().SendProperty(PRP_GAIN);
    EXPECT_EQ(preset->captured.size(), 1u);
    EXPECT_TRUE(f.site->sent.empty());
    preset->m_captures = false;
    // Not captured: the put is refused and the stored value kept.
    EXPECT_EQ(f.unit->put_BaudRate(9600), kErrRange);
    LONG baud = 0;
    f.unit->get_BaudRate(&baud);
    EXPECT_EQ(baud, 57600);
    // Block queries pass to the site even during recording. This is the first packet there, as the
    // refused put sent none.
    auto block = CreateBlockQueryPacket(0, grp_U, 1, 1);
    EXPECT_TRUE(f.unit->SendPacket(block, 2));
    EXPECT_EQ(f.site->sent.size(), 1u);
    f.unit->SetPresetMode(false, 3);
    EXPECT_EQ(f.site->lastListener, 3);
}

TEST(UnitObj, LocalPresetAndMacro_ExecuteWhileOffline) {
    Fixture f(ID_QVXQarUnit);
    auto preset = f.Report(cmd::kPreset, 0);
    // A preset report carries its number in the address, a macro report in word 0.
    preset->SetAddress(5, grp_S, 1);
    EXPECT_TRUE(f.Receive(*preset));
    EXPECT_EQ(static_cast<FakeChild*>(f.unit->FindChild(UnitChildKind::Preset, 5))->executed, 1);
    short last = 0;
    f.unit->get_LastPreset(&last);
    EXPECT_EQ(last, 5);
    auto macro = f.Report(cmd::kMacro, 7);
    EXPECT_TRUE(f.Receive(*macro));
    EXPECT_EQ(static_cast<FakeChild*>(f.unit->FindChild(UnitChildKind::Macro, 7))->executed, 1);
    f.unit->get_LastMacro(&last);
    EXPECT_EQ(last, 7);
}

TEST(UnitObj, MacroMask_BitsMapToMacrosAndPresets) {
    Fixture f(ID_QVXQarUnit);
    {
        // The inner scope releases the guard before the report is received. ReceiveComm has to
        // come first, because a mask that arrives before it changes nothing.
        CQVXBaseObj::Guard guard(*f.unit);
        f.unit->ReceiveComm(false, true);
    }
    auto mask = f.Report(cmd::kMmask, 0x5);  // presets 1 and 3
    mask->SetArg(8, 0x1);                    // macro 1
    // Macro words run backwards from word 8: macro n is bit (n - 1) % 32 of word 8 - (n - 1) / 32.
    // For 255 that is bit 30 of word 1.
    mask->SetArg(1, 0x40000000);             // macro 255
    EXPECT_TRUE(f.Receive(*mask));
    VARIANT_BOOL has = 0;
    f.unit->get_HasPreset(3, &has);
    EXPECT_EQ(has, VARIANT_TRUE);
    f.unit->get_HasPreset(2, &has);
    EXPECT_EQ(has, VARIANT_FALSE);
    f.unit->get_HasMacro(1, &has);
    EXPECT_EQ(has, VARIANT_TRUE);
    f.unit->get_HasMacro(255, &has);
    EXPECT_EQ(has, VARIANT_TRUE);
    f.unit->get_HasMacro(2, &has);
    EXPECT_EQ(has, VARIANT_FALSE);
}

// Asked again at the site's tick, three times, then given up.
TEST(UnitObj, EmptyRecordReplies_AskedAgainOnTheTickThreeTimesThenGivenUp) {
    Fixture f(ID_QVXQarUnit);
    f.site->comm = true;
    // Counts the record queries sent since the last call and empties the list, so each call covers
    // one step.
    auto recordQueries = [&f] {
        std::size_t count = 0;
        for (const Sent& s : f.site->sent) {
            count += s.packet->GetCommand() == cmd::kPutGet ? 1 : 0;
        }
        f.site->sent.clear();
        return count;
    };
    // Throws away what was sent before the first empty reply.
    recordQueries();
    for (int i = 0; i < 5; ++i) {
        auto reply = CreateBlockSetPacket(0, grp_U, 1, nullptr, 0, kPutGetChunkSize);
        reply->ClearRawData();
        reply->SetDeviceType(1);
        reply->SetDeviceId(2);
        reply->SetDirection(PacketDirection::Received);
        f.Receive(*reply);
        EXPECT_EQ(recordQueries(), 0u) << i << ": not at once";
        {
            CQVXBaseObj::Guard guard(*f.site);
            f.site->ServeRecordRetries();
        }
        // Rounds 0, 1 and 2 each give one query at the tick; rounds 3 and 4 give none.
        EXPECT_EQ(recordQueries(), i < 3 ? 1u : 0u) << i;
    }
}

TEST(UnitObj, RecordReply_TakenWithDefaultPasscodeAndNameToSite) {
    Fixture f(ID_QVXQarUnit);
    unit_settings::sUnitSettings record = unit_settings::DefaultSettings(1);
    unit_settings::SetFieldText(record.name, "Room-A");
    unit_settings::SetFieldText(record.frontPanelPasscode, "");
    const auto wire = unit_settings::ToNetworkOrder(record);
    // Channel 0 of grp_U carries the settings record, in network byte order.
    auto reply = CreateBlockSetPacket(0, grp_U, 1, wire.data(), wire.size(), kPutGetChunkSize);
    reply->SetDeviceType(1);
    reply->SetDeviceId(2);
    reply->SetDirection(PacketDirection::Received);
    EXPECT_TRUE(f.Receive(*reply));
    BSTR text;
    f.unit->get_Name(&text);
    EXPECT_EQ(text, u"Room-A");
    f.unit->get_FrontPanelPasscode(&text);
    EXPECT_EQ(text, u"6382");
    ASSERT_EQ(f.site->names.size(), 1u);
    EXPECT_EQ(f.site->names[0], "Room-A");
    // The test never raises communication itself: taking a valid record does it.
    VARIANT_BOOL comm = 0;
    f.unit->get_UnitComm(&comm);
    EXPECT_EQ(comm, VARIANT_TRUE);
}

TEST(UnitObj, LogReply_WrittenOnlyWhenPending) {
    Fixture f(ID_QVXQarUnit);
    test::TempDir dir;
    const std::filesystem::path path = dir.Path() / "unit.log";
    const std::uint8_t data[] = {'l', 'o', 'g'};
    // Makes a new reply for each call. Channel 1 of grp_U carries the log, where channel 0 carries
    // the record.
    auto reply = [&] {
        auto packet = CreateBlockSetPacket(1, grp_U, 1, data, sizeof data, kPutGetChunkSize);
        packet->SetDeviceType(1);
        packet->SetDeviceId(2);
        packet->SetDirection(PacketDirection::Received);
        return packet;
    };
    // With no log expected the reply is still consumed, but no file is written.
    EXPECT_TRUE(f.Receive(*reply()));
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        CQVXBaseObj::Guard guard(*f.unit);
        f.unit->ExpectLog(com::Utf8ToUtf16Lossy(path.string()));
    }
    EXPECT_TRUE(f.Receive(*reply()));
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
    // ExpectLog covers a single reply, so the next one must not bring the removed file back.
    std::filesystem::remove(path);
    EXPECT_TRUE(f.Receive(*reply()));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
