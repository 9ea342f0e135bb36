/*
 * Drives the site object through its COM-style methods and checks what it returns, the error text
 * it leaves, the events its sink hears and the packets its engine captures. Each test builds up
 * the unit table with Add, then either calls a property or command directly, sends a packet
 * through Send, or injects a unit's answer with Deliver. State carries over inside a test: the
 * unit table, the per-address communication flags and the macro settings decide where later
 * packets go. TakeSent drains the engine, so a second call sees just what was sent since the
 * first.
 */
#include "service/objects/site.h"

#include <gtest/gtest.h>

#include "platform/com/error_info.h"
#include "service/codec/command_numbers.h"
#include "tests/service/objects/site_fixture.h"

namespace {

using sitetest::ErrorText;
using sitetest::FakeUnit;
using SiteTest = sitetest::SiteTest;

// The unit table.

TEST_F(SiteTest, AddUnit_AddressLimitsAndDuplicates) {
    com::ComPtr<IDispatch> unit;
    // Device ID 8 lies outside this model's range, which takes 0 to 7, and type 56 further down is
    // one past the last type in the unit table. Both give the same range text.
    EXPECT_EQ(m_site->get_AddUnit(ID_DovranceQZUnit, 8, unit.ReleaseAndGetAddressOf()), kErrRange);
    EXPECT_EQ(ErrorText(), u"Type or ID out of Range.");
    EXPECT_EQ(m_site->get_AddUnit(static_cast<eObjectType>(56), 0, unit.ReleaseAndGetAddressOf()),
              kErrRange);
    EXPECT_EQ(ErrorText(), u"Type or ID out of Range.");

    EXPECT_TRUE(Add(ID_QVXPluxUnit, 15));
    EXPECT_EQ(m_site->get_AddUnit(ID_QVXPluxUnit, 15, unit.ReleaseAndGetAddressOf()), kErrRange);
    EXPECT_EQ(ErrorText(), u"Device Already Exists at that DeviceID.");
    // ReleaseAndGetAddressOf empties the pointer before the call, so a null here means that the
    // refused call handed out no unit.
    EXPECT_EQ(unit.Get(), nullptr);

    VARIANT_BOOL dirty = VARIANT_FALSE;
    m_site->get_Dirty(&dirty);
    EXPECT_EQ(dirty, VARIANT_TRUE);
}

TEST_F(SiteTest, AddUnit_CreationFails_ErrorAndNothingAdded) {
    Make(true);
    SiteOptions options;
    options.clock = &m_clock;
    options.startTick = false;
    // The factory returns an empty pointer to stand for a unit that cannot be created. The address
    // itself is valid, so the call gets past the range checks and fails with not-found instead of
    // a range error.
    options.unitFactory = [](eObjectType) { return std::unique_ptr<SiteUnit>(); };
    com::ComPtr<CCOMQVXSite> site = CCOMQVXSite::Create(std::move(options));
    com::ComPtr<IDispatch> unit;
    EXPECT_EQ(site->get_AddUnit(ID_QVXTykUnit, 0, unit.ReleaseAndGetAddressOf()), kErrNotFound);
    EXPECT_EQ(unit.Get(), nullptr);
    // Starts at -1 so that the 0 below can come only from the call.
    int count = -1;
    site->get_GetUnitCount(ID_QVXAll, &count);
    EXPECT_EQ(count, 0);
}

TEST_F(SiteTest, RemoveUnit_ValidatesFirst_LostOnce_AddressFreeAgain) {
    Add(ID_QVXTykUnit, 3);
    // Two separate checks are told apart by their texts: ID 9 is outside the model's range, while
    // ID 4 is a valid address with no unit in it. Neither may raise a lost event.
    EXPECT_EQ(m_site->RemoveUnit(ID_QVXTykUnit, 9), kErrRange);
    EXPECT_EQ(ErrorText(), u"Type or ID out of Range.");
    EXPECT_EQ(m_site->RemoveUnit(ID_QVXTykUnit, 4), kErrRange);
    EXPECT_EQ(ErrorText(), u"A Device does not Exist at that DeviceID");
    EXPECT_TRUE(m_sink->Get().lost.empty());

    EXPECT_EQ(m_site->RemoveUnit(ID_QVXTykUnit, 3), S_OK);
    ASSERT_EQ(m_sink->Get().lost.size(), 1u);
    EXPECT_EQ(m_sink->Get().lost[0], std::make_pair(ID_QVXTykUnit, 3));
    // Starts true so that the false below must have been written by the call.
    VARIANT_BOOL has = VARIANT_TRUE;
    m_site->get_HasUnit(ID_QVXTykUnit, 3, &has);
    EXPECT_EQ(has, VARIANT_FALSE);
    // Adding at the same address again succeeds only if the removal really emptied the slot;
    // otherwise it would be refused as a duplicate.
    EXPECT_TRUE(Add(ID_QVXTykUnit, 3));
}

TEST_F(SiteTest, Walks_CountFirstNextInSlotOrder) {
    // The units are added with IDs 2, 5, 0 but the walk yields 5, 2, 0, so the order is that of
    // the table slots and not of the adding.
    Add(ID_QVXPluxUnit, 2);
    Add(ID_QVXTykUnit, 5);
    Add(ID_DovranceMorkUnit, 0);
    int count = 0;
    m_site->get_GetUnitCount(ID_QVXAll, &count);
    EXPECT_EQ(count, 3);
    m_site->get_GetUnitCount(ID_QVXPluxUnit, &count);
    EXPECT_EQ(count, 1);

    std::vector<std::uint32_t> order;
    com::ComPtr<IDispatch> unit;
    m_site->get_GetFirstUnit(ID_QVXAll, unit.ReleaseAndGetAddressOf());
    while (unit) {
        CQVXBaseObj* base = core::LiveObjects::FindByDispatch(unit.Get());
        order.push_back(base->GetOwnIndex());
        // The next unit goes into a pointer of its own because the current one is still an
        // argument of the call. Reusing it for the result would release and clear it at the same
        // time. A null result ends the loop.
        com::ComPtr<IDispatch> next;
        m_site->get_GetNextUnit(ID_QVXAll, unit.Get(), next.ReleaseAndGetAddressOf());
        unit = next;
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{5, 2, 0}));
}

TEST_F(SiteTest, UnitComm_OutsideTableTrue_EmptySlotFalseUntilAPacket) {
    VARIANT_BOOL comm = VARIANT_FALSE;
    // Type 99 has no slot in the table, and such an address counts as in communication.
    m_site->get_UnitComm(static_cast<eObjectType>(99), 0, &comm);
    EXPECT_EQ(comm, VARIANT_TRUE);
    m_site->get_UnitComm(ID_QVXQarUnit, 1, &comm);
    EXPECT_EQ(comm, VARIANT_FALSE);
    // No unit was added at this address: a packet arriving from it is enough to mark it as in
    // communication.
    Deliver(FromUnit(cmd::kVer, ID_QVXQarUnit, 1, 0));
    m_site->get_UnitComm(ID_QVXQarUnit, 1, &comm);
    EXPECT_EQ(comm, VARIANT_TRUE);
}

TEST_F(SiteTest, SwapUnitsByType_MovesUnitsAndMarksDirty) {
    Add(ID_QVXPluxUnit, 1);
    {
        // Add has left the site dirty. Clearing the mark here lets the last check prove that the
        // swap sets it again; the block ends the guard before the swap calls.
        CQVXBaseObj::Guard guard(*m_site);
        m_site->SetDirty(false);
    }
    // Address 16 is one past the highest address, 15, and the text names which of the two
    // arguments is wrong. Tyk address 9 below passes that limit but exceeds the model's own range,
    // so it gets the general text.
    EXPECT_EQ(m_site->SwapUnitsByType(ID_QVXPluxUnit, short{16}, short{2}), kErrRange);
    EXPECT_EQ(ErrorText(), u"Device A out of Range");
    EXPECT_EQ(m_site->SwapUnitsByType(ID_QVXPluxUnit, short{1}, short{16}), kErrRange);
    EXPECT_EQ(ErrorText(), u"Device B out of Range");
    EXPECT_EQ(m_site->SwapUnitsByType(ID_QVXTykUnit, short{1}, short{9}), kErrRange);
    EXPECT_EQ(ErrorText(), u"Type or ID out of Range.");

    EXPECT_EQ(m_site->SwapUnitsByType(ID_QVXPluxUnit, short{1}, short{12}), S_OK);
    // The target slot was empty, so the swap amounts to a move from 1 to 12: the old slot is left
    // empty and the unit's own index follows it.
    EXPECT_EQ(Unit(ID_QVXPluxUnit, 1), nullptr);
    ASSERT_NE(Unit(ID_QVXPluxUnit, 12), nullptr);
    EXPECT_EQ(Unit(ID_QVXPluxUnit, 12)->GetOwnIndex(), 12u);
    VARIANT_BOOL dirty = VARIANT_FALSE;
    m_site->get_Dirty(&dirty);
    EXPECT_EQ(dirty, VARIANT_TRUE);
}

// Properties.

TEST_F(SiteTest, TextPuts_RefusedBeyondLimitOrField_WithRangeText) {
    // A property under test as a pair of member pointers, with the longest text it accepts and the
    // error text expected for one character more.
    struct Case {
        HRESULT (CCOMQVXSite::*put)(const BSTR&);
        HRESULT (CCOMQVXSite::*get)(BSTR*);
        std::size_t longest;
        std::u16string_view text;
    };

    const Case cases[] = {
        {&CCOMQVXSite::put_Name, &CCOMQVXSite::get_Name, 64, u"Value must be 0-64 characters."},
        {&CCOMQVXSite::put_Author, &CCOMQVXSite::get_Author, 64, u"Value must be 0-64 characters."},
        {&CCOMQVXSite::put_FilePassword,
         &CCOMQVXSite::get_FilePassword,
         64,
         u"Value must be 0-64 characters."},
        {&CCOMQVXSite::put_Description,
         &CCOMQVXSite::get_Description,
         511,
         u"Value must be 0-511 characters."},
        {&CCOMQVXSite::put_TCPAddress,
         &CCOMQVXSite::get_TCPAddress,
         63,
         u"Value must be 0-63 characters."},
        {&CCOMQVXSite::put_TCPUser,
         &CCOMQVXSite::get_TCPUser,
         63,
         u"Value must be 0-63 characters."},
        {&CCOMQVXSite::put_TCPPass,
         &CCOMQVXSite::get_TCPPass,
         63,
         u"Value must be 0-63 characters."},
    };
    for (const Case& c : cases) {
        const std::u16string fits(c.longest, u'a');
        EXPECT_EQ(((*m_site).*c.put)(fits), S_OK);
        // The overlong text uses another letter than the accepted one, so reading back the first
        // value shows that the refused put neither stored nor truncated anything.
        EXPECT_EQ(((*m_site).*c.put)(std::u16string(c.longest + 1, u'b')), kErrRange);
        EXPECT_EQ(ErrorText(), c.text);
        BSTR value;
        ((*m_site).*c.get)(&value);
        EXPECT_EQ(value, fits);
    }
}

TEST_F(SiteTest, TCPPass_CancelKeepsPasswordAndCancelsCredentials) {
    m_site->put_TCPUser(u"admin");
    m_site->put_TCPPass(u"secret");
    // This text is a marker and not a password. The stored password stays, and the credentials
    // count as cancelled until an ordinary password is put.
    m_site->put_TCPPass(u"{cancel}");
    BSTR value;
    m_site->get_TCPPass(&value);
    EXPECT_EQ(value, u"secret");
    std::u16string user;
    std::u16string password;
    // The result reports the cancellation, so true means that there are no credentials to use, and
    // false that user and password were filled in.
    EXPECT_TRUE(m_site->GetCredentials(user, password));
    EXPECT_TRUE(user.empty());
    m_site->put_TCPPass(u"other");
    EXPECT_FALSE(m_site->GetCredentials(user, password));
    EXPECT_EQ(user, u"admin");
    EXPECT_EQ(password, u"other");
}

TEST_F(SiteTest, MacroUnit_ModelRangeAndUnitMustExist) {
    Add(ID_QVXPluxUnit, 12);
    // The device type must be set before the unit, because the unit address is checked against
    // that type. For this model 16 is out of range, while 11 is in range but has no unit.
    m_site->put_MacroDeviceType(ID_QVXPluxUnit);
    EXPECT_EQ(m_site->put_MacroUnit(12), S_OK);
    EXPECT_EQ(m_site->put_MacroUnit(16), kErrRange);
    EXPECT_EQ(m_site->put_MacroUnit(11), kErrRange);
    EXPECT_EQ(ErrorText(), u"Unit does not exist at that address.");
    m_site->put_MacroDeviceType(ID_QVXTykUnit);
    // After the change of type the same kind of address is judged by the other model, where 8 is
    // refused. Macro records accept up to 255.
    EXPECT_EQ(m_site->put_MacroUnit(8), kErrRange);
    EXPECT_EQ(m_site->put_MacroRecord(256), kErrRange);
    EXPECT_EQ(m_site->put_MacroRecord(255), S_OK);
}

// Routing.

TEST_F(SiteTest, SendPacket_RefusedOutOfCommunication_BroadcastsPass) {
    Add(ID_QVXTykUnit, 0);
    auto toUnit = CreateQueryPacket(cmd::kVer);
    // Type 3 is how packets address ID_QVXTykUnit. The unit is in the table but has not been heard
    // from, so a packet addressed to it is refused.
    toUnit->SetDeviceType(3);
    toUnit->SetDeviceId(0);
    EXPECT_FALSE(Send(std::move(toUnit)));

    m_site->SetUnitComm(ID_QVXTykUnit, 0, true);
    // A new packet is needed because the first one was moved into Send.
    toUnit = CreateQueryPacket(cmd::kVer);
    toUnit->SetDeviceType(3);
    toUnit->SetDeviceId(0);
    EXPECT_TRUE(Send(std::move(toUnit)));
    for (std::uint8_t broadcast : {kDeviceThis, kDeviceAll}) {
        auto packet = CreateQueryPacket(cmd::kVer);
        packet->SetDeviceType(broadcast);
        packet->SetDeviceId(broadcast);
        EXPECT_TRUE(Send(std::move(packet)));
    }
    // One addressed packet after the unit came into communication plus the two broadcasts; the
    // refused one never reached the engine.
    EXPECT_EQ(m_engine->TakeSent().size(), 3u);
}

TEST_F(SiteTest, SendPacket_PutGetOfGroup15Channel3GoesToEveryUnit) {
    auto block = CreateBlockQueryPacket(3, 15, 1, 1);
    block->SetDeviceType(3);
    block->SetDeviceId(0);
    // Out of communication, an addressed packet would be refused. This one passes because the site
    // first changes its address to all units.
    m_site->SetUnitComm(ID_QVXTykUnit, 0, false);
    EXPECT_TRUE(Send(std::move(block)));
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].deviceType, kDeviceAll);
    EXPECT_EQ(sent[0].deviceId, kDeviceAll);
}

TEST_F(SiteTest, SendPacket_MacroRecordingCapturesAllButVerAndPutGet) {
    Add(ID_QVXTykUnit, 2);
    // These three puts together switch recording on: packets sent from here go into macro 4 of
    // unit 2 and not to the engine.
    m_site->put_MacroDeviceType(ID_QVXTykUnit);
    m_site->put_MacroUnit(2);
    m_site->put_MacroRecord(4);
    auto gain = CreateSetPacket(18, 100);
    gain->SetDeviceType(3);
    gain->SetDeviceId(2);
    // Send reports success although nothing goes out, since the unit's macro took the packet. The
    // unit was never put in communication, so recording does not depend on it.
    EXPECT_TRUE(Send(std::move(gain)));
    auto ver = CreateQueryPacket(cmd::kVer);
    ver->SetDeviceType(kDeviceAll);
    ver->SetDeviceId(kDeviceAll);
    EXPECT_TRUE(Send(std::move(ver)));

    FakeUnit* unit = Unit(ID_QVXTykUnit, 2);
    ASSERT_EQ(unit->macroPackets.size(), 1u);
    EXPECT_EQ(unit->macroPackets[0], std::make_pair(4, std::uint16_t{18}));
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // The version query bypasses the recording and is the only packet the engine got.
    EXPECT_EQ(sent[0].command, cmd::kVer);

    // A unit without that macro takes nothing: the packet goes to the units.
    unit->hasMacros = false;
    auto gain2 = CreateSetPacket(18, 200);
    // Sent as a broadcast because the unit is not in communication and would not be reached by its
    // own address.
    gain2->SetDeviceType(kDeviceAll);
    gain2->SetDeviceId(kDeviceAll);
    EXPECT_TRUE(Send(std::move(gain2)));
    ASSERT_EQ(m_engine->TakeSent().size(), 1u);
    EXPECT_EQ(unit->macroPackets.size(), 1u);

    // No unit at the macro address: refused.
    m_site->RemoveUnit(ID_QVXTykUnit, 2);
    auto mute = CreateSetPacket(41, 1);
    mute->SetDeviceType(kDeviceAll);
    mute->SetDeviceId(kDeviceAll);
    // The macro settings still name the removed unit. The packet is refused even though it is a
    // broadcast, so it does not fall back to the engine as it does when just the macro is absent.
    EXPECT_FALSE(Send(std::move(mute)));
}

// Site commands.

TEST_F(SiteTest, SiteCommand_SafetyMuteSentOnceAtPriority3) {
    EXPECT_EQ(m_site->SiteCommand(u"#** SFTYMUTE 1"), S_OK);
    // Repeating the current state succeeds without sending, so one packet is expected below.
    EXPECT_EQ(m_site->SiteCommand(u"#** SFTYMUTE 1"), S_OK);
    auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kSftyMute);
    EXPECT_EQ(sent[0].priority, 3);
    VARIANT_BOOL mute = VARIANT_FALSE;
    m_site->get_SafetyMute(&mute);
    EXPECT_EQ(mute, VARIANT_TRUE);

    Add(ID_QVXTykUnit, 0);
    Add(ID_QVXQarUnit, 0);
    EXPECT_EQ(m_site->SiteCommand(u"#** SFTYMUTE 0"), S_OK);
    // One pending mute for each of the two units in the table, although neither has been heard
    // from.
    EXPECT_EQ(m_engine->pendingSafetyMutes, 2);
}

TEST_F(SiteTest, SiteCommand_NotSent_SafetyMuteKept) {
    // With the engine refusing packets the command fails, and the stored mute state must stay off:
    // it changes only when the command could be sent.
    m_engine->accept = false;
    EXPECT_EQ(m_site->SiteCommand(u"#** SFTYMUTE 1"), kErrRange);
    EXPECT_EQ(ErrorText(), u"Could not write command to protocol");
    VARIANT_BOOL mute = VARIANT_TRUE;
    m_site->get_SafetyMute(&mute);
    EXPECT_EQ(mute, VARIANT_FALSE);
}

TEST_F(SiteTest, SiteCommand_ResetSetsFlagAndStopsMeters) {
    m_site->put_MetersEnabled(VARIANT_TRUE);
    EXPECT_EQ(m_site->SiteCommand(u"#** RESET"), S_OK);
    // The flag stays set until ClearResetPending is called; sending the reset does not clear it by
    // itself.
    EXPECT_TRUE(m_site->IsResetPending());
    VARIANT_BOOL meters = VARIANT_TRUE;
    m_site->get_MetersEnabled(&meters);
    EXPECT_EQ(meters, VARIANT_FALSE);
    ASSERT_EQ(m_engine->TakeSent().size(), 1u);
    m_site->ClearResetPending();
    EXPECT_FALSE(m_site->IsResetPending());
}

TEST_F(SiteTest, SiteCommand_ClockGoesToEveryUnitDayFirst_UClockIsSent) {
    Add(ID_QVXTykUnit, 0);
    Add(ID_QVXPluxUnit, 9);
    EXPECT_EQ(m_site->SiteCommand(u"#** CLOCK 31 12 2008 23 59 58 3"), S_OK);
    // The clock command is handed to the unit objects, so the site itself sends nothing. The
    // arguments run day, month, year, then the time: 31 12 2008 becomes 31/12/2008.
    EXPECT_TRUE(m_engine->TakeSent().empty());
    EXPECT_EQ(Unit(ID_QVXTykUnit, 0)->clock, u"31/12/2008 23:59:58 3");
    EXPECT_EQ(Unit(ID_QVXPluxUnit, 9)->clock, u"31/12/2008 23:59:58 3");

    EXPECT_EQ(m_site->SiteCommand(u"#** UCLOCK 1"), S_OK);
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, 33);
    // UCLOCK goes out as a packet and leaves the clocks the units were given unchanged.
    EXPECT_EQ(Unit(ID_QVXTykUnit, 0)->clock, u"31/12/2008 23:59:58 3");
}

TEST_F(SiteTest, SiteCommand_Malformed_NotAValidTextCommand) {
    // Too few arguments, no command prefix, an unknown command name and an empty text all end in
    // the same error, and none sends a packet.
    for (std::u16string_view text :
         {u"#** CLOCK 31 12 2008", u"garbage", u"#** NOSUCHCMD 1", u""}) {
        EXPECT_EQ(m_site->SiteCommand(std::u16string(text)), kErrRange);
        EXPECT_EQ(ErrorText(), u"Not a valid Text Command");
    }
    EXPECT_TRUE(m_engine->TakeSent().empty());
}

TEST_F(SiteTest, SafetyMuteReports_AggregatedOverUnitsInCommunication) {
    Add(ID_QVXTykUnit, 0);
    Add(ID_QVXTykUnit, 1);
    const auto mute = [this] {
        VARIANT_BOOL value = VARIANT_FALSE;
        m_site->get_SafetyMute(&value);
        return value == VARIANT_TRUE;
    };
    // This packet brings unit 1 into communication without a mute report. It then counts as off,
    // which keeps the site's value off when unit 0 alone reports on.
    Deliver(FromUnit(cmd::kVer, ID_QVXTykUnit, 1, 0));
    Deliver(FromUnit(cmd::kSftyMute, ID_QVXTykUnit, 0, 1));
    EXPECT_FALSE(mute()) << "unit 1 is still off";
    Deliver(FromUnit(cmd::kSftyMute, ID_QVXTykUnit, 1, 1));
    EXPECT_TRUE(mute());
    Deliver(FromUnit(cmd::kSftyMute, ID_QVXTykUnit, 0, 0));
    EXPECT_FALSE(mute());
    const auto data = m_sink->Get().data;
    // The site's value changed twice, to on and back to off. The first report left it unchanged
    // and so raised no event.
    EXPECT_EQ(std::count(data.begin(), data.end(), PRP_SAFETYMUTE), 2);
}

}  // namespace
