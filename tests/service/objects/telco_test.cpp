/*
 * Tests the telephone receive and transmit objects of a site whose engine records what is sent
 * instead of reaching a unit. Calls go in through the COM interfaces and are checked in the frames
 * taken from the engine; traffic the other way is built as packets, passed to Deliver and read
 * back through the getters. The engine's sent list, the change list, the error sink and the dirty
 * mark are shared by all steps of a test, so they are emptied before a step whose effects are to
 * be counted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "service/objects/phone_book.h"
#include "service/objects/telco_rx.h"
#include "service/objects/telco_tx.h"
#include "service/store/byte_order.h"
#include "tests/service/objects/control_site.h"

namespace {

using sitetest::ControlSiteTest;
using sitetest::ErrorText;

// A Merq (model 50), a Plux (52) and a Sarn (54) at device id 0, each with a telephone line.
class TelcoTest : public ControlSiteTest {
  protected:
    static constexpr UnitAt kSarn{ID_DovranceSarnUnit, 0};

    std::vector<UnitAt> Units() const override { return {kMerq, kPlux, kSarn}; }

    // The base SetUp has to run first, since it provides the site and units used here. Fetching
    // the objects may leave traces, so the sent frames, changes and dirty mark are cleared last
    // and each test sees only its own effects.
    void SetUp() override {
        ControlSiteTest::SetUp();
        ASSERT_EQ(Unit(kSarn)->get_QVXTelcoRX(m_rx.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(Unit(kSarn)->get_QVXTelcoTX(m_tx.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(Unit(kSarn)->get_QVXPhoneBook(m_book.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(m_rx && m_tx && m_book);
        m_engine->TakeSent();
        m_changes->Reset();
        ClearDirty();
    }

    // A report of the Sarn's telephone receive channel: the value and the argument words.
    CQVXBinPacket RxReport(std::uint16_t command,
                           std::uint32_t value,
                           const std::vector<std::uint32_t>& words = {}) {
        CQVXBinPacket packet = FromUnit(kSarn, command, value);
        // The address word carries channel, group and the low 16 bits of the value, read as
        // signed: 0xFBE6 arrives as -1050. Because that word is argument 0, the extra words start
        // at argument 1.
        packet.SetAddress(1, grp_TELCORX, static_cast<std::int16_t>(value));
        for (std::size_t i = 0; i < words.size(); ++i) {
            packet.SetArg(i + 1, words[i]);
        }
        return packet;
    }

    // A report carrying text from word 1.
    CQVXBinPacket RxText(std::uint16_t command, const std::string& text, std::size_t n) {
        CQVXBinPacket packet = RxReport(command, 0);
        // The size n is the width of the text field in bytes, not the length of the text. A
        // 16-byte field fills words 1 to 4, so a second text can follow from word 5.
        packet.SetArgString(1, text, n);
        return packet;
    }

    std::u16string LastNumber() {
        BSTR value;
        m_rx->get_LastNumber(&value);
        return std::u16string(value);
    }

    std::int32_t CallDuration() {
        // No call lasts -1 seconds, so a getter that leaves its output alone cannot pass for an
        // idle line.
        std::int32_t seconds = -1;
        m_rx->get_CallDuration(&seconds);
        return seconds;
    }

    com::ComPtr<IQVXTelcoRX> m_rx;
    com::ComPtr<IQVXTelcoTX> m_tx;
    com::ComPtr<IQVXPhoneBook> m_book;
};

// Nothing has been delivered or put by the test at this point, so the getters show the values a
// new object starts with, and these already pass the object's own validity check.
TEST_F(TelcoTest, Defaults_AsTheRecordsSay) {
    BSTR name;
    m_rx->get_Name(&name);
    EXPECT_EQ(name, u"Telco RX");
    short rings = 0;
    m_rx->get_AutoAnswerRings(&rings);
    EXPECT_EQ(rings, 2);
    short hook = 0;
    m_rx->get_HookLength(&hook);
    EXPECT_EQ(hook, 250);
    short nc = 0;
    m_rx->get_NC(&nc);
    EXPECT_EQ(nc, 6);
    VARIANT_BOOL valid = VARIANT_FALSE;
    m_rx->get_IsDataValid(&valid);
    EXPECT_EQ(valid, VARIANT_TRUE);
    m_tx->get_Name(&name);
    EXPECT_EQ(name, u"Telco TX");
    eOnOffToggle nom = OFF;
    m_tx->get_NOM(&nom);
    EXPECT_EQ(nom, ON);
    // The other two models hand out a receive object as well; only its presence is checked.
    for (const UnitAt unit : {kMerq, kPlux}) {
        com::ComPtr<IQVXTelcoRX> rx;
        EXPECT_EQ(Unit(unit)->get_QVXTelcoRX(rx.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_TRUE(rx) << unit.type;
    }
}

TEST_F(TelcoTest, Dial_GoldenFrameOnASarn) {
    ASSERT_EQ(m_rx->Dial(u"12,34#"), S_OK);
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // The whole frame is compared byte for byte. The tail of the second row, 01 11 00 00, is the
    // address word for channel 1, group 17 and value 0, and the third row is the dialled text in
    // ASCII.
    std::vector<std::uint8_t> expected{0x40, 0x00, 0x00, 0x20, 0x0D, 0x00, 0x00, 0x68,
                                       0x00, 0x0C, 0xE0, 0x2D, 0x01, 0x11, 0x00, 0x00,
                                       0x31, 0x32, 0x2C, 0x33, 0x34, 0x23};
    // Six characters and 38 zeros make a text field of 44 bytes, the longest number Dial accepts.
    // The field is sent at full width however short the number is.
    expected.resize(expected.size() + 38, 0);
    EXPECT_EQ(sent[0].bytes, expected);
}

TEST_F(TelcoTest, Puts_RefusedOutsideWhatTheRecordHolds) {
    struct Case {
        const char* name;
        // Wrapped in a function so that the call is made inside the loop, right before its error
        // text is read.
        std::function<HRESULT()> put;
        // Left empty where only the error code is checked and not the message.
        std::u16string text;
    };

    // Several cases sit just past a limit: 45 characters against 44, a boost of 16 or -1 against 0
    // to 15. The casts build enum values that have no enumerator, which a COM client can pass as
    // plain numbers.
    const std::vector<Case> cases{
        {"dial x",
         [&] { return m_rx->Dial(u"12x"); },
         u"DTMF Values must be 0-9, A-D, #, *, or comma."},
        {"dial 45",
         [&] { return m_rx->Dial(std::u16string(45, u'1')); },
         u"Dial Value must be 1-44 characters."},
        {"dial none", [&] { return m_rx->Dial(u""); }, u"Dial Value must be 1-44 characters."},
        {"local hyphen",
         [&] { return m_rx->put_LocalNumber(u"555-0100"); },
         u"Invalid Phone Number."},
        {"local 17",
         [&] { return m_rx->put_LocalNumber(std::u16string(17, u'5')); },
         u"Too many characters."},
        {"ta 2", [&] { return m_rx->put_TAMode(static_cast<eTAMode>(2)); }, {}},
        {"ad 4", [&] { return m_rx->put_AutoDisconnect(static_cast<eAutoDiscType>(4)); }, {}},
        {"boost 16", [&] { return m_rx->put_RXBoostLevel(16); }, u"Value must be 0 - 15 dB."},
        {"boost -1", [&] { return m_rx->put_RXBoostLevel(-1); }, u"Value must be 0 - 15 dB."},
        {"hook 49", [&] { return m_rx->put_HookLength(49); }, {}},
        {"speed 21", [&] { return m_rx->SpeedDial(21); }, {}},
        {"tx nom 3",
         [&] { return m_tx->put_NOM(static_cast<eOnOffToggle>(3)); },
         u"Value must be between OFF(0) and TOGGLE(2)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.put(), kErrRange) << c.name;
        const std::u16string text = ErrorText();
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text) << c.name;
        }
    }
    // Checked once after the loop, so it covers every refusal: a refused value neither reaches the
    // unit nor marks the document as changed.
    EXPECT_TRUE(m_engine->TakeSent().empty());
    EXPECT_FALSE(DirtyOf(*Unit(kSarn)));
    EXPECT_EQ(m_rx->put_RXBoostLevel(12), S_OK);
    // Lower-case tone letters are accepted and go out as capitals: "a1" is sent as 0x41, 0x31 and
    // two zero bytes.
    EXPECT_EQ(m_rx->Dial(u"a1"), S_OK);
    // Every level up to 15 is the unit's to take, not only the steps of the strip.
    EXPECT_EQ(m_rx->put_RXBoostLevel(5), S_OK);
    EXPECT_EQ(m_rx->put_RXBoostLevel(15), S_OK);
    const auto sent = m_engine->TakeSent();
    // Three boost puts and one dial, in call order, so the dial is at index 1. The last put, 15,
    // is the one the getter must return.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].command, 131);
    EXPECT_EQ(sent[1].command, 104);
    EXPECT_EQ(sent[1].args.at(1), 0x41310000u) << "\"A1\"";
    EXPECT_EQ(sent[3].command, 131);
    short boost = 0;
    ASSERT_EQ(m_rx->get_RXBoostLevel(&boost), S_OK);
    EXPECT_EQ(boost, 15);
}

// The unit reads these values from the address word and reports them there, so a value sent
// anywhere else comes back as 0 and overwrites what was put.
TEST_F(TelcoTest, ValuePuts_TravelInTheAddressWordAndSurviveTheirEcho) {
    struct Case {
        const char* name;
        std::function<HRESULT()> put;
        std::uint16_t command;
        // The number as it travels, which is also what read must return. A level in dB travels in
        // hundredths, so -10.5 is -1050 and its reader multiplies by 100 to compare like with
        // like.
        std::int16_t value;
        std::function<std::int32_t()> read;
    };

    const Case cases[] = {
        {"AutoAnswerRings",
         [&] { return m_rx->put_AutoAnswerRings(3); },
         cmd::kAaRings,
         3,
         [&] {
             short v = 0;
             m_rx->get_AutoAnswerRings(&v);
             return std::int32_t{v};
         }},
        {"AutoAnswer",
         [&] { return m_rx->put_AutoAnswer(1); },
         cmd::kAa,
         1,
         [&] {
             std::int32_t v = 0;
             m_rx->get_AutoAnswer(&v);
             return v;
         }},
        {"HookLength",
         [&] { return m_rx->put_HookLength(500); },
         cmd::kHookD,
         500,
         [&] {
             short v = 0;
             m_rx->get_HookLength(&v);
             return std::int32_t{v};
         }},
        {"RingerLevel",
         [&] { return m_rx->put_RingerLevel(-10.5); },
         cmd::kRingerLvl,
         -1050,
         [&] {
             double v = 0;
             m_rx->get_RingerLevel(&v);
             return static_cast<std::int32_t>(v * 100);
         }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.put(), S_OK) << c.name;
        const auto sent = m_engine->TakeSent();
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].command, c.command) << c.name;
        ASSERT_FALSE(sent[0].args.empty()) << c.name;
        // The low half of argument 0 is taken as signed 16 bits, otherwise -1050 would read as
        // 64486.
        EXPECT_EQ(static_cast<std::int16_t>(sent[0].args[0] & 0xFFFF), c.value) << c.name;
        // The unit echoes the words it was sent.
        Deliver(RxReport(
            c.command, sent[0].args[0] & 0xFFFF, {sent[0].args.begin() + 1, sent[0].args.end()}));
        // Read only after the echo was delivered, so this covers both the put and the object's
        // handling of the report that follows it.
        EXPECT_EQ(c.read(), c.value) << c.name;
    }
}

TEST_F(TelcoTest, Methods_SendTheirCommands) {
    EXPECT_EQ(m_rx->HookFlash(), S_OK);
    EXPECT_EQ(m_rx->Null(), S_OK);
    EXPECT_EQ(m_rx->ReDial(), S_OK);
    EXPECT_EQ(m_rx->RingerTest(), S_OK);
    // Commands are gathered in sending order, which must match the order of the four calls. All of
    // them go to the receive channel, group 17 and channel 1, at the same priority.
    std::vector<std::uint16_t> commands;
    for (const auto& sent : m_engine->TakeSent()) {
        commands.push_back(sent.command);
        EXPECT_EQ(sent.group, 17);
        EXPECT_EQ(sent.channel, 1);
        EXPECT_EQ(sent.priority, 2);
    }
    EXPECT_EQ(commands, (std::vector<std::uint16_t>{105, 107, 129, 146}));
}

// Follows one call from start to end. The steps build on each other: digits collect after the line
// report of 1, the duration runs on the test clock, and the line report of 0 ends the call.
TEST_F(TelcoTest, LineReports_LastNumberAndCallDuration) {
    Deliver(RxReport(cmd::kTe, 0));
    Deliver(RxReport(cmd::kTe, 1));
    Deliver(RxText(cmd::kDial, "5", 40));
    EXPECT_EQ(LastNumber(), u"5");
    // A single digit is added to the number so far, giving "56", while the longer text "987" below
    // replaces it.
    Deliver(RxText(cmd::kDial, "6", 40));
    EXPECT_EQ(LastNumber(), u"56");
    Deliver(RxText(cmd::kDial, "987", 40));
    EXPECT_EQ(LastNumber(), u"987");

    // One minute and thirty seconds is 90. The object then counts on by itself: advancing the
    // clock by 10,000 ms gives 100 without another report.
    Deliver(RxText(cmd::kCallDur, "00:01:30", 8));
    EXPECT_EQ(CallDuration(), 90);
    m_clock.Advance(10'000);
    EXPECT_EQ(CallDuration(), 100);
    Deliver(RxText(cmd::kCallDur, "99:99:9x", 8));
    EXPECT_EQ(CallDuration(), 100) << "a malformed duration changes nothing";
    // Drops whatever was sent so far, so that the single frame found below comes from the end of
    // the call.
    m_engine->TakeSent();
    // Going back to 0 clears the duration and makes the object ask the unit for the dialled
    // number, as a query and not as a dial order.
    Deliver(RxReport(cmd::kTe, 0));
    EXPECT_EQ(CallDuration(), 0);
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kDial);
    EXPECT_TRUE(sent[0].query);
}

// A ring or a caller's details come from the line and are not an edit by the user. Listeners are
// told, but the unit must not become dirty, which the ring case checks.
TEST_F(TelcoTest, LineEvents_AnnouncedButTheDocumentStaysClean) {
    Deliver(RxReport(cmd::kRing, 0));
    EXPECT_EQ(m_changes->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{1, PRP_RING}}));
    EXPECT_FALSE(DirtyOf(*Unit(kSarn)));

    m_changes->Reset();
    CQVXBinPacket callerId = RxText(cmd::kCallerId, "5550100", 16);
    // The number fills words 1 to 4 and the name starts at word 5. The name is read back as
    // CallerID and the number as LocalNumber, yet one change is announced for both.
    callerId.SetArgString(5, "Front desk", 16);
    Deliver(callerId);
    BSTR value;
    m_rx->get_CallerID(&value);
    EXPECT_EQ(value, u"Front desk");
    m_rx->get_LocalNumber(&value);
    EXPECT_EQ(value, u"5550100");
    EXPECT_EQ(m_changes->Changes(),
              (std::vector<std::pair<short, ePropertyOrd>>{{1, PRP_CALLERID}}));
}

TEST_F(TelcoTest, Meters_TypesThreeAndFourAreErlAndErle) {
    com::ComPtr<IQVXMeter> three;
    com::ComPtr<IQVXMeter> five;
    ASSERT_EQ(m_rx->get_GetMeter(static_cast<eMeterType>(3), three.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(m_rx->get_GetMeter(MT_ERL, five.ReleaseAndGetAddressOf()), S_OK);
    // Comparing pointers shows that type 3 leads to the very same meter object, not to a second
    // one with equal values.
    EXPECT_EQ(three.Get(), five.Get());
    com::ComPtr<IQVXMeter> none;
    EXPECT_EQ(m_rx->get_GetMeter(static_cast<eMeterType>(8), none.ReleaseAndGetAddressOf()),
              kErrRange);
    EXPECT_EQ(ErrorText(), u"Invalid Type.");
    short count = 0;
    m_rx->get_NumMeters(&count);
    EXPECT_EQ(count, 7);

    // LVL 5 names the third meter (index 2), the ERL meter; a meter takes levels while it is on.
    five->put_Status(ON);
    // The address word names the meter by type and word 1 holds the level in hundredths. The cast
    // keeps the bits of the negative number, so -1234 is read as -12.34.
    Deliver(RxReport(cmd::kLvl, MT_ERL, {static_cast<std::uint32_t>(-1234)}));
    double level = 0;
    five->get_Level(&level);
    EXPECT_DOUBLE_EQ(level, -12.34);
    five->put_Status(OFF);
}

// The same block is delivered twice, differing only in the flag that marks it as sent by the unit
// on its own. Flagged, it updates gain and NC but leaves the ringer choice; as a reply it replaces
// that too.
TEST_F(TelcoTest, RecordReplies_UnsolicitedTakesOnlyWhatTheUnitChanges) {
    auto& rx = *static_cast<CCOMQVXTelcoRX*>(m_rx.Get());
    sTelcoRx changed;
    {
        // The guard covers just the copy of the record and is released before anything is
        // delivered to the object.
        CQVXBaseObj::Guard guard(rx);
        changed = rx.GetRecord();
    }
    // Gain is stored in hundredths of a dB, so -300 is read as -3.0.
    changed.head.gain = -300;
    changed.nc = 9;
    changed.ringerSel = 3;
    // Turns the copy into the unit's byte order in place, so fields have to be set before this and
    // not read as numbers afterwards.
    record::Swap(telco_rx_record::kLayout, record::AsBytes(changed));
    std::vector<std::uint8_t> data(sizeof changed);
    std::memcpy(data.data(), &changed, sizeof changed);
    CQVXBinPacket unsolicited = BlockFromUnit(kSarn, grp_TELCORX, 1, data);
    // The flag is added to those already set, so the rest of the packet stays as a block reply
    // would have it.
    unsolicited.SetFlags(unsolicited.GetFlags() | kFlagFromUnit);
    Deliver(unsolicited);
    double gain = 0;
    m_rx->get_Gain(&gain);
    EXPECT_DOUBLE_EQ(gain, -3.0);
    short value = 0;
    m_rx->get_NC(&value);
    EXPECT_EQ(value, 9);
    m_rx->get_RingerSel(&value);
    EXPECT_EQ(value, 1) << "not the unit's to change on its own";

    Deliver(BlockFromUnit(kSarn, grp_TELCORX, 1, data));
    m_rx->get_RingerSel(&value);
    EXPECT_EQ(value, 3) << "a reply brings the whole record";
}

// The levels the property takes are the levels the object's check and a unit's record take.
TEST_F(TelcoTest, RxBoostLevel_OneRangeForThePropertyTheCheckAndAUnitRecord) {
    struct Case {
        short level;
        bool taken;
    };

    const Case cases[] = {{0, true}, {5, true}, {15, true}, {16, false}};
    auto& rx = *static_cast<CCOMQVXTelcoRX*>(m_rx.Get());
    auto boost = [&] {
        // Outside the accepted range, so a getter that writes nothing matches none of the cases.
        short value = -1;
        m_rx->get_RXBoostLevel(&value);
        return value;
    };
    auto valid = [&] {
        VARIANT_BOOL value = VARIANT_FALSE;
        m_rx->get_IsDataValid(&value);
        return value == VARIANT_TRUE;
    };
    for (const Case& c : cases) {
        // Puts a known value in place that is not among the cases. A refused level must leave this
        // 1 behind, and an accepted one must visibly replace it.
        ASSERT_EQ(m_rx->put_RXBoostLevel(1), S_OK);
        EXPECT_EQ(m_rx->put_RXBoostLevel(c.level), c.taken ? S_OK : kErrRange) << c.level;
        EXPECT_EQ(boost(), c.taken ? c.level : 1) << c.level;
        // Holds for refused levels too, because the record keeps its last good value.
        EXPECT_TRUE(valid()) << c.level;

        // Back to 1, so that the level left by the put above cannot be mistaken for one taken from
        // the record.
        ASSERT_EQ(m_rx->put_RXBoostLevel(1), S_OK);
        sTelcoRx record;
        {
            CQVXBaseObj::Guard guard(rx);
            record = rx.GetRecord();
        }
        // The only field that differs from the object's present record, so a refusal can come from
        // nothing else.
        record.rxBoostLevel = static_cast<std::uint8_t>(c.level);
        record::Swap(telco_rx_record::kLayout, record::AsBytes(record));
        std::vector<std::uint8_t> data(sizeof record);
        std::memcpy(data.data(), &record, sizeof record);
        // Emptied here so that the count below covers this one delivery.
        m_sink->Reset();
        Deliver(BlockFromUnit(kSarn, grp_TELCORX, 1, data));
        EXPECT_EQ(boost(), c.taken ? c.level : 1) << c.level << " from the unit";
        EXPECT_TRUE(valid()) << c.level << " from the unit";
        const auto errors = m_sink->Get().errors;
        // A record with level 16 is turned down with exactly one error and the old level stays; an
        // accepted record reports none.
        EXPECT_EQ(errors.size(), c.taken ? 0u : 1u) << c.level;
        if (!errors.empty()) {
            EXPECT_NE(errors[0].second.find(u"Invalid Telco object"), std::u16string::npos);
        }
    }
}

TEST_F(TelcoTest, TransmitReply_ShortRecordGivesCurrentError) {
    m_engine->connected = true;
    // The block of 20 zero bytes is too short for a transmit record. Data did arrive, so the
    // quality becomes current with an error instead of plain current.
    Deliver(BlockFromUnit(kSarn, grp_TELCOTX, 1, std::vector<std::uint8_t>(20, 0)));
    EXPECT_EQ(QualityOf(*m_tx), QUALITY_CURRENT_ERROR);
}

}  // namespace
