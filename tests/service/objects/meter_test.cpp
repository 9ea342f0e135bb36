/*
 * Exercises the meters of one output inside a fake site and unit: the switch, the level, what they
 * take from the channel, and what remains after detaching. Levels arrive by two routes, as a level
 * query reply handed to the site's poller or as a level command delivered by the site. The sink
 * listens to the input meter, so changes are checked both by getters and by the events raised. The
 * fixture builds site, unit and output in that order and detaches the output before the unit.
 */
#include "service/objects/meter.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/com/error_info.h"
#include "platform/sync/clock.h"
#include "service/codec/command_numbers.h"
#include "service/codec/level_query.h"
#include "service/objects/output.h"
#include "tests/service/objects/object_tree.h"
#include "tests/support/test_device.h"

namespace {

using level_query::LevelEntry;
using objtest::FakeSite;
using objtest::FakeUnit;
using testdev::Advise;
using testdev::EventSink;

// Device type found in packets for the fixture's unit: the poll test expects it in the request,
// and LevelReply puts it in the answer.
constexpr std::uint8_t kMerqDeviceType = 3;
constexpr std::uint8_t kDeviceId = 1;
// The tests below write this number as a plain 3 in their level entries, so both must change
// together.
constexpr std::uint32_t kOutput = 3;

// Answers as the fixture's unit would. Levels are in hundredths, so an entry of -2000 reads back
// from the meter as -20.0. The entries must be ones that Encode accepts, because its result is
// used without a check.
std::unique_ptr<CQVXBinPacket> LevelReply(const std::vector<LevelEntry>& entries) {
    auto packet = std::make_unique<CQVXBinPacket>();
    packet->SetCommand(cmd::kLvlQuery);
    packet->SetDeviceType(kMerqDeviceType);
    packet->SetDeviceId(kDeviceId);
    const auto data = level_query::Encode(entries);
    packet->SetData(data->data(), data->size());
    return packet;
}

class MeterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_site = FakeSite::Create(m_clock);
        m_unit = FakeUnit::Create(*m_site, ID_QVXTykUnit, kDeviceId);
        m_output = CCOMQVXOutput::CreateObject();
        m_unit->Adopt(*m_output, kOutput);
        m_output->get_GetMeter(MT_INPUT, m_input.ReleaseAndGetAddressOf());
        m_output->get_GetMeter(MT_POSTGAIN, m_postGain.ReleaseAndGetAddressOf());
        m_sink = com::Make<EventSink>();
        // Only the input meter is watched. A level change on the post-gain meter therefore leaves
        // no event in m_sink.
        Advise(m_input.Get(), m_sink.Get());
        // Takes away whatever the setup sent, so that the poll test can expect exactly one packet.
        m_site->TakePackets();
    }

    void TearDown() override { DetachAll(); }

    // Detaches child before parent under the site's guard. The detach test calls this itself and
    // TearDown calls it again, so Detach has to bear a second call.
    void DetachAll() {
        CQVXBaseObj::Guard guard(*m_site);
        m_output->Detach();
        m_unit->Detach();
    }

    CQVXMeterCollection& Poller() { return *m_site->GetMeterPoller(); }

    double Level(IQVXMeter* meter) {
        // Starts at a value no test expects, so a getter that writes nothing cannot pass for a
        // level of 0.0.
        double level = 99;
        meter->get_Level(&level);
        return level;
    }

    platform::sync::FakeClock m_clock;
    com::ComPtr<FakeSite> m_site;
    com::ComPtr<FakeUnit> m_unit;
    com::ComPtr<CCOMQVXOutput> m_output;
    com::ComPtr<IQVXMeter> m_input;
    com::ComPtr<IQVXMeter> m_postGain;
    com::ComPtr<EventSink> m_sink;
};

TEST_F(MeterTest, Status_SwitchesRegisterWithTheSitesPoller) {
    // Starts opposite to the expected value, so the check fails if the getter leaves it untouched.
    eOnOffToggle status = ON;
    m_input->get_Status(&status);
    EXPECT_EQ(status, OFF);
    ASSERT_EQ(m_input->put_Status(TOGGLE), S_OK);
    m_input->get_Status(&status);
    EXPECT_EQ(status, ON);
    EXPECT_EQ(Poller().GetMeterCount(), 1u);
    ASSERT_EQ(m_input->put_Status(TOGGLE), S_OK);
    m_input->get_Status(&status);
    EXPECT_EQ(status, OFF);
    EXPECT_EQ(Poller().GetMeterCount(), 0u);

    com::ClearErrorInfo();
    // A value outside the toggles gives both a range error and an error text, which is why old
    // error info is cleared first.
    EXPECT_EQ(m_input->put_Status(static_cast<eOnOffToggle>(3)), kErrRange);
    EXPECT_EQ(com::TakeErrorInfo()->description, u"Invalid toggle value.");
}

TEST_F(MeterTest, Poll_AsksTheUnitAndTheLevelReachesTheMeter) {
    m_input->put_Status(ON);
    m_postGain->put_Status(ON);
    // One timer tick sends a single packet for both meters, as they belong to the same unit.
    Poller().OnTimer();
    auto packets = m_site->TakePackets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->GetDeviceType(), kMerqDeviceType);
    EXPECT_EQ(packets[0]->GetDeviceId(), kDeviceId);
    // Each entry holds output, group, slot and level. Slot 1 is the input meter and slot 2 the
    // post-gain meter; the level is 0 in a request.
    EXPECT_EQ(level_query::Decode(packets[0]->GetRawData()),
              (std::vector<LevelEntry>{{3, grp_O, 1, 0}, {3, grp_O, 2, 0}}));

    Poller().OnReply(*LevelReply({{3, grp_O, 1, -2000}, {3, grp_O, 2, -1250}}));
    EXPECT_DOUBLE_EQ(Level(m_input.Get()), -20.0);
    EXPECT_DOUBLE_EQ(Level(m_postGain.Get()), -12.5);
    // Two levels changed, yet one event is expected, since the sink hears the input meter alone.
    EXPECT_EQ(m_sink->Get().data, std::vector<ePropertyOrd>{PRP_LEVEL});

    // An unchanged level raises nothing.
    Poller().OnReply(*LevelReply({{3, grp_O, 1, -2000}}));
    EXPECT_EQ(m_sink->Get().data.size(), 1u);
}

// Neither meter is switched on here, so a level is dropped on both routes, poller reply and
// delivered command.
TEST_F(MeterTest, Level_OffMeterKeepsItsLevelAndRaisesNothing) {
    Poller().OnReply(*LevelReply({{3, grp_O, 1, -2000}}));
    auto lvl = std::make_unique<CQVXBinPacket>();
    lvl->SetCommand(cmd::kLvl);
    lvl->SetAddress(kOutput, grp_O, 1);
    lvl->SetArg(1, static_cast<std::uint32_t>(-900));
    m_site->Deliver(*lvl);
    EXPECT_DOUBLE_EQ(Level(m_input.Get()), 0.0);
    EXPECT_TRUE(m_sink->Get().data.empty());
}

TEST_F(MeterTest, Level_ReportThroughTheChannelToTheSlot) {
    m_postGain->put_Status(ON);
    auto lvl = std::make_unique<CQVXBinPacket>();
    lvl->SetCommand(cmd::kLvl);
    lvl->SetAddress(kOutput, grp_O, 2);
    // The argument is unsigned, so -900 travels as its 32-bit pattern and has to be read back as
    // signed to give -9.0.
    lvl->SetArg(1, static_cast<std::uint32_t>(-900));
    EXPECT_TRUE(m_site->Deliver(*lvl));
    EXPECT_DOUBLE_EQ(Level(m_postGain.Get()), -9.0);
    // A level report reaches the meter without leaving an entry among the hub's changes.
    EXPECT_TRUE(m_site->Hub().Changes().empty());
    // A slot the output does not have is ignored.
    lvl->SetAddress(kOutput, grp_O, 3);
    EXPECT_TRUE(m_site->Deliver(*lvl));
}

// Renaming the output raises the event on the meter, whose own name was not touched.
TEST_F(MeterTest, ParentName_FollowsTheChannel) {
    m_output->put_Name(u"Hall");
    BSTR name;
    m_input->get_ParentName(&name);
    EXPECT_EQ(name, u"Hall");
    EXPECT_EQ(m_sink->Get().data, std::vector<ePropertyOrd>{PRP_PARENTNAME});
}

TEST_F(MeterTest, Quality_IsTheChannels) {
    {
        CQVXBaseObj::Guard guard(*m_output);
        m_output->SetQuality(QUALITY_PENDING_DOWN);
    }
    eQuality quality = QUALITY_UNKNOWN;
    m_input->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_PENDING_DOWN);
}

// Level and name are set before detaching, because the meter must go on returning the last ones:
// -500 stays -5.0. Calls that need the channel are refused, quality reads as current, and the
// meter becomes its own parent.
TEST_F(MeterTest, Detached_KeepsValuesLeavesThePollerAndRefuses) {
    m_input->put_Status(ON);
    Poller().OnReply(*LevelReply({{3, grp_O, 1, -500}}));
    m_output->put_Name(u"Gone");
    DetachAll();
    EXPECT_EQ(Poller().GetMeterCount(), 0u);
    EXPECT_EQ(m_input->put_Status(ON), kMeterDetached);
    EXPECT_EQ(m_input->Refresh(), kMeterDetached);
    EXPECT_DOUBLE_EQ(Level(m_input.Get()), -5.0);
    BSTR name;
    m_input->get_ParentName(&name);
    EXPECT_EQ(name, u"Gone");
    eQuality quality = QUALITY_UNKNOWN;
    m_input->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_CURRENT);
    com::ComPtr<IDispatch> parent;
    m_input->get_Parent(parent.ReleaseAndGetAddressOf());
    EXPECT_TRUE(com::IsSameObject(parent.Get(), m_input.Get()));
}

TEST_F(MeterTest, Released_WhileOnLeavesThePoller) {
    com::ComPtr<CCOMQVXMeter> meter = CCOMQVXMeter::Create();
    meter->SetParentLink(m_output.Get(), m_output.Get(), grp_O, kOutput, MT_INPUT);
    meter->SetAddress(ID_QVXTykUnit, kDeviceId);
    meter->put_Status(ON);
    // Switching on twice must register once; a second registration would show in the count.
    meter->put_Status(ON);
    EXPECT_EQ(Poller().GetMeterCount(), 1u);
    meter = nullptr;
    EXPECT_EQ(Poller().GetMeterCount(), 0u);
    // The poller must hold no pointer to the released meter, or this reply would reach a destroyed
    // object.
    Poller().OnReply(*LevelReply({{3, grp_O, 1, -500}}));
}

TEST_F(MeterTest, Parent_OwnInterfaceForGroupsWithoutOne) {
    com::ComPtr<CCOMQVXMeter> meter = CCOMQVXMeter::Create();
    // For grp_V the parent given in the link is not handed out; get_Parent returns the meter's own
    // interface instead.
    meter->SetParentLink(m_output.Get(), m_output.Get(), grp_V, 1, MT_INPUT);
    com::ComPtr<IDispatch> parent;
    meter->get_Parent(parent.ReleaseAndGetAddressOf());
    EXPECT_TRUE(com::IsSameObject(parent.Get(), static_cast<IQVXMeter*>(meter.Get())));
    meter->SetParentLink(nullptr, nullptr, grp_V, 1, MT_INPUT);
}

TEST_F(MeterTest, FromInterface_VetsThePointer) {
    EXPECT_EQ(CCOMQVXMeter::FromInterface(m_input.Get()),
              static_cast<CCOMQVXMeter*>(m_input.Get()));
    EXPECT_EQ(CCOMQVXMeter::FromInterface(nullptr), nullptr);
    // A non-null pointer to another object, so the null test alone cannot reject it.
    const auto* notAMeter =
        reinterpret_cast<const IQVXMeter*>(static_cast<IDispatch*>(m_output->GetDispatch().Get()));
    EXPECT_EQ(CCOMQVXMeter::FromInterface(notAMeter), nullptr);
}

TEST_F(MeterTest, CoarseGain_RaisedOnChange) {
    auto* meter = CCOMQVXMeter::FromInterface(m_input.Get());
    meter->SetCoarseGain(COARSEGAIN_28);
    // Setting the same gain again must raise nothing, hence the single event below.
    meter->SetCoarseGain(COARSEGAIN_28);
    eCoarseGain gain = COARSEGAIN_0;
    m_input->get_ParentCoarseGain(&gain);
    EXPECT_EQ(gain, COARSEGAIN_28);
    EXPECT_EQ(m_sink->Get().data, std::vector<ePropertyOrd>{PRP_PARENTCOARSEGAIN});
}

}  // namespace
