/*
 * Drives the ten-event table of a Jyr unit by each route that can change it: client puts and
 * Clear, a document record, a received block holding the whole table, and a received kTep packet
 * holding one event. The tests then look at the stored bytes, the packets the engine recorded, and
 * the dirty flag, quality and change notices. Clients count events from 1, while the table and the
 * packets count from 0. Packets recorded during preparation stay in m_engine until TakeSent
 * removes them, so tests drain it before the step they measure.
 */
#include "service/objects/timed_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/log/logger.h"
#include "service/codec/stored_command_text.h"
#include "service/store/byte_order.h"
#include "tests/service/objects/control_site.h"

namespace {

using sitetest::ControlSiteTest;

// The four recurrence values differ so that swapped fields show up: they must pack to 0x01020304.
// NumOccur is set to 99 so that a put which stored it would be noticed, since it has to read back
// as 0.
sTimedEv Event(std::u16string command, LONG start, LONG end) {
    sTimedEv event;
    event.InEvent = std::move(command);
    event.StartTime = start;
    event.EndTime = end;
    event.EndOccur = 5;
    event.ReoccurWeek = 1;
    event.ReoccurDay = 2;
    event.ReoccurHour = 3;
    event.ReoccurMin = 4;
    event.NumOccur = 99;  // not the client's to set
    return event;
}

class TimedEventsTest : public ControlSiteTest {
  protected:
    // The base SetUp has to run first, because the unit asked for here comes from that fixture.
    void SetUp() override {
        ControlSiteTest::SetUp();
        ASSERT_EQ(Unit(kJyr)->get_QVXTimedEvents(m_events.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(m_events);
    }

    // The cast reaches GetTable, Serialize and SetLogger on the implementing class. Callers hold a
    // Guard on the object around those calls.
    CCOMQVXTimedEvents& Object() { return *static_cast<CCOMQVXTimedEvents*>(m_events.Get()); }

    // Returns a copy taken under the guard, so a test can keep it as a "before" picture and
    // compare it after later changes.
    timed_event::Table Table() {
        CQVXBaseObj::Guard guard(Object());
        return Object().GetTable();
    }

    // Compares raw bytes, so a difference in any field of any event counts, including fields the
    // client interface does not return.
    static bool Same(const timed_event::Table& a, const timed_event::Table& b) {
        return std::memcmp(a.data(), b.data(), sizeof a) == 0;
    }

    // Starts from VARIANT_FALSE, so a call that fails without setting the value reads as invalid.
    bool Valid() {
        VARIANT_BOOL valid = VARIANT_FALSE;
        m_events->get_IsDataValid(&valid);
        return valid == VARIANT_TRUE;
    }

    // The table as the unit sends it: ten 33-byte events, padded to whole words unless not.
    static std::vector<std::uint8_t> WireTable(const timed_event::Table& table, bool padded) {
        // Ten events of 33 bytes make 330, and the next multiple of four is 332. The two padding
        // bytes stay zero.
        std::vector<std::uint8_t> data(padded ? 332 : 330, 0);
        for (std::size_t i = 0; i < table.size(); ++i) {
            timed_event::ToWire(table[i], data.data() + i * timed_event::kWireSize);
        }
        return data;
    }

    com::ComPtr<IQVXTimedEvents> m_events;
};

// 0 and 11 are the nearest indexes outside the range, and both get and put must refuse them with
// the same text.
TEST_F(TimedEventsTest, Index_RangeText) {
    sTimedEv event;
    for (const short index : {0, 11}) {
        EXPECT_EQ(m_events->get_TimedEvent(index, &event), kErrRange);
        EXPECT_EQ(ErrorText(), u"Value must be between 1 and 10.");
        EXPECT_EQ(m_events->put_TimedEvent(index, Event(u"", 1, 2)), kErrRange);
        EXPECT_EQ(ErrorText(), u"Value must be between 1 and 10.");
    }
}

// Runs the same put with the engine connected and then disconnected. The stored table and the
// packet arguments must not depend on the connection.
TEST_F(TimedEventsTest, PutGet_SameBytesAndTepConnectedOrNot) {
    std::vector<timed_event::Table> tables;
    std::vector<std::vector<std::uint32_t>> teps;
    for (const bool connected : {true, false}) {
        m_engine->connected = connected;
        ASSERT_EQ(m_events->put_TimedEvent(3, Event(u"#.. MUTE 3 O 1", 1000, 2000)), S_OK);
        tables.push_back(Table());
        const auto sent = m_engine->TakeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].command, cmd::kTep);
        teps.push_back(sent[0].args);
        // Overwrites the event so that the second pass has to change the slot again. The packet
        // from this put is then dropped, which keeps the count of one per pass right.
        ASSERT_EQ(m_events->put_TimedEvent(3, Event(u"", 0, 0)), S_OK);
        m_engine->TakeSent();
    }
    EXPECT_TRUE(Same(tables[0], tables[1]));
    EXPECT_EQ(teps[0], teps[1]);

    sStoredCommand command{};
    ASSERT_EQ(stored_command::FromText(u"#.. MUTE 3 O 1", command), stored_command::Compiled::Ok);
    std::uint8_t wire[16];
    stored_command::ToWire(command, wire);
    // Word 0 is the zero-based index, so event 3 gives 2. Start, end and end occurrence follow,
    // then week, day, hour and minute as one word with the week in the top byte, and last the 16
    // command bytes as four big-endian words.
    const std::vector<std::uint32_t> expected{2,
                                              1000,
                                              2000,
                                              5,
                                              0x01020304,
                                              byte_order::LoadBe32(wire),
                                              byte_order::LoadBe32(wire + 4),
                                              byte_order::LoadBe32(wire + 8),
                                              byte_order::LoadBe32(wire + 12)};
    EXPECT_EQ(teps[0], expected);
    EXPECT_EQ(std::memcmp(&tables[0][2].command, &command, sizeof command), 0);

    ASSERT_EQ(m_events->put_TimedEvent(3, Event(u"#.. MUTE 3 O 1", 1000, 2000)), S_OK);
    sTimedEv read;
    ASSERT_EQ(m_events->get_TimedEvent(3, &read), S_OK);
    EXPECT_EQ(read.InEvent, u"#.. MUTE 3 O 1");
    EXPECT_EQ(read.StartTime, 1000);
    EXPECT_EQ(read.EndTime, 2000);
    EXPECT_EQ(read.EndOccur, 5);
    EXPECT_EQ(read.ReoccurWeek, 1);
    EXPECT_EQ(read.ReoccurDay, 2);
    EXPECT_EQ(read.ReoccurHour, 3);
    EXPECT_EQ(read.ReoccurMin, 4);
    EXPECT_EQ(read.NumOccur, 0);
    LONG context = 0;
    m_events->get_ContextEvent(&context);
    // The context event uses the client's numbering, so it is 3 here although the packet carried
    // 2.
    EXPECT_EQ(context, 3);
    EXPECT_TRUE(DirtyOf(*m_events));
}

// Empty text is a legal command: the put succeeds, the table stays valid and a packet still goes
// out.
TEST_F(TimedEventsTest, EmptyCommand_ValidAndStillSent) {
    ASSERT_EQ(m_events->put_TimedEvent(1, Event(u"", 10, 0)), S_OK);
    EXPECT_TRUE(Valid());
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kTep);
    EXPECT_EQ(sent[0].args[0], 0u);
    sTimedEv read;
    m_events->get_TimedEvent(1, &read);
    EXPECT_EQ(read.InEvent, u"");
    const timed_event::Table table = Table();
    const std::uint16_t number = table[0].command.command;
    EXPECT_EQ(number, 0);
    // An event put with empty text is not all zero bytes: its command number is 0 but its device
    // type is 254.
    EXPECT_EQ(table[0].command.deviceType, 254);
}

TEST_F(TimedEventsTest, RefusedCommand_LeavesTheEventAsItWas) {
    ASSERT_EQ(m_events->put_TimedEvent(2, Event(u"#.. MUTE 3 O 1", 1, 2)), S_OK);
    m_engine->TakeSent();
    const timed_event::Table before = Table();

    struct Case {
        std::u16string text;
        std::u16string error;
    };

    // Both texts fail with the same code and differ in the error text. The first names an unknown
    // command; the second is a known one whose two values, -10.00 and 10.00, are more than an
    // event can hold.
    const Case cases[] = {
        {u"#.. NOSUCH 1", u"Invalid command."},
        {u"#.. MINMAX 2 O -10.00 10.00", u"Valid command, but uses more than 1 binary argument."},
    };
    for (const Case& c : cases) {
        // The times 50 and 60 differ from the stored 1 and 2, so a put that wrote them before
        // refusing the command would fail the comparison.
        EXPECT_EQ(m_events->put_TimedEvent(2, Event(c.text, 50, 60)), kErrRange);
        EXPECT_EQ(ErrorText(), c.error);
        EXPECT_TRUE(Same(Table(), before));
    }
    EXPECT_TRUE(m_engine->TakeSent().empty());
}

// An end before the start is refused and changes nothing; an end equal to the start or after it,
// and no end (0) with any start, are taken and sent.
TEST_F(TimedEventsTest, EndBeforeStart_RefusedAndNothingChanged) {
    ASSERT_EQ(m_events->put_TimedEvent(5, Event(u"#.. MUTE 3 O 1", 1, 2)), S_OK);
    m_engine->TakeSent();

    struct Case {
        const char* name;
        LONG start;
        LONG end;
        bool taken;
    };

    constexpr LONG kStart = 1'700'000'000;
    // A start of -1 is 0xFFFFFFFF when read as unsigned, the largest possible. It is taken with
    // end 0 because 0 means no end and is exempt from the order check.
    const Case cases[] = {
        {"end a minute before the start", kStart, kStart - 60, false},
        {"end a second before the start", kStart, kStart - 1, false},
        {"end at the start", kStart, kStart, true},
        {"end a minute after the start", kStart, kStart + 60, true},
        {"no end", kStart, 0, true},
        {"no end and no start", 0, 0, true},
        {"no end and the latest start", -1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The put before the loop and each accepted case leave the object dirty, so the flag is
        // cleared to show what this case does.
        ClearDirty();
        const timed_event::Table before = Table();
        // The command ends in 0 where the first stored one ends in 1, so a refused put that had
        // already replaced the command would be seen.
        const HRESULT hr = m_events->put_TimedEvent(5, Event(u"#.. MUTE 3 O 0", c.start, c.end));
        const auto sent = m_engine->TakeSent();
        if (c.taken) {
            EXPECT_EQ(hr, S_OK);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].command, cmd::kTep);
            sTimedEv read;
            ASSERT_EQ(m_events->get_TimedEvent(5, &read), S_OK);
            EXPECT_EQ(read.StartTime, c.start);
            EXPECT_EQ(read.EndTime, c.end);
            EXPECT_TRUE(DirtyOf(*m_events));
            EXPECT_TRUE(Valid());
        } else {
            EXPECT_EQ(hr, kErrRange);
            EXPECT_EQ(ErrorText(), u"End Date / Time must not be before Start Date / Time.");
            EXPECT_TRUE(sent.empty());
            EXPECT_TRUE(Same(Table(), before));
            EXPECT_FALSE(DirtyOf(*m_events));
        }
    }
}

// Only puts are refused: a document's record holding an event that ends before it starts is
// loaded and saved as it stands.
TEST_F(TimedEventsTest, DocumentWithEndBeforeStart_LoadsAsItStands) {
    timed_event::Table stored = Table();
    stored[0].startTime = 500;
    stored[0].endTime = 400;
    std::vector<std::uint8_t> record(sizeof stored);
    // The document record has the table's in-memory layout, not the 33-byte wire form, so a plain
    // copy is enough to build one.
    std::memcpy(record.data(), stored.data(), sizeof stored);
    {
        CQVXBaseObj::Guard guard(Object());
        ASSERT_GT(Object().Serialize(
                      SerialDirection::Load, SerialTarget::DOC, record.data(), record.size()),
                  0);
    }
    EXPECT_TRUE(Same(Table(), stored));
    std::vector<std::uint8_t> saved(record.size());
    {
        CQVXBaseObj::Guard guard(Object());
        ASSERT_GT(Object().Serialize(
                      SerialDirection::Save, SerialTarget::DOC, saved.data(), saved.size()),
                  0);
    }
    EXPECT_EQ(saved, record);
    EXPECT_TRUE(m_engine->TakeSent().empty());
}

TEST_F(TimedEventsTest, ReceivedTable_InvalidEventKeepsTheStoredOne) {
    ASSERT_EQ(m_events->put_TimedEvent(1, Event(u"#.. MUTE 3 O 1", 1, 2)), S_OK);
    // Clears the traces of the put above, so the dirty flag and notices checked below come from
    // the received table alone.
    ClearDirty();
    m_changes->Reset();
    timed_event::Table incoming = Table();
    incoming[0].startTime = 500;
    incoming[0].endTime = 400;  // start after a non-zero end
    // Event 2 gets the same start of 500 but no end, so one block carries both an event to reject
    // and one to accept.
    incoming[1] = incoming[0];
    incoming[1].endTime = 0;  // no end: any start
    Deliver(BlockFromUnit(kJyr, grp_Q, 0, WireTable(incoming, true)));
    const timed_event::Table after = Table();
    // Event 1 keeps its earlier times 1 and 2 while event 2 takes the new start. The unary plus
    // passes EXPECT_EQ a plain value, as the macro binds its arguments by reference.
    EXPECT_EQ(+after[0].startTime, 1u);
    EXPECT_EQ(+after[0].endTime, 2u);
    EXPECT_EQ(+after[1].startTime, 500u);
    EXPECT_EQ(QualityOf(*m_events), QUALITY_CURRENT);
    // One notice covers the whole block, however many events it changed.
    EXPECT_EQ(m_changes->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{1, PRP_ALL}}));
    EXPECT_TRUE(DirtyOf(*m_events));
    EXPECT_TRUE(Valid());
}

TEST_F(TimedEventsTest, ReceivedTable_UnpaddedEmptiesAndEmptyAsksAgainAtTheTick) {
    ASSERT_EQ(m_events->put_TimedEvent(4, Event(u"#.. MUTE 3 O 1", 1, 2)), S_OK);
    // The block repeats the current table, yet without the two padding bytes its events are not
    // taken: the table ends up all zero, and the quality is still current.
    Deliver(BlockFromUnit(kJyr, grp_Q, 0, WireTable(Table(), false)));
    EXPECT_TRUE(Same(Table(), timed_event::Table{}));
    EXPECT_EQ(QualityOf(*m_events), QUALITY_CURRENT);

    m_engine->connected = true;
    m_engine->TakeSent();
    Deliver(BlockFromUnit(kJyr, grp_Q, 0, {}));
    // An empty block only marks the data as in error. The new query waits for the site's next
    // tick.
    EXPECT_TRUE(m_engine->TakeSent().empty());
    EXPECT_EQ(QualityOf(*m_events), QUALITY_CURRENT_ERROR);
    m_site->Tick();
    auto sent = m_engine->TakeSent();
    // The tick may send other traffic too, so everything but block transfers of group Q is dropped
    // before counting.
    std::erase_if(sent,
                  [](const auto& s) { return s.command != cmd::kPutGet || s.group != grp_Q; });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].query);
    EXPECT_EQ(sent[0].group, grp_Q);
}

TEST_F(TimedEventsTest, ReceivedTep_ChangesOneEvent) {
    sStoredCommand command{};
    ASSERT_EQ(stored_command::FromText(u"#.. MUTE 2 O 0", command), stored_command::Compiled::Ok);
    std::uint8_t wire[16];
    stored_command::ToWire(command, wire);
    // Word 0 is 6, which is event 7 for the client.
    CQVXBinPacket tep = FromUnit(kJyr, cmd::kTep, 6);
    tep.SetArg(1, 7);
    tep.SetArg(2, 8);
    tep.SetArg(3, 9);
    tep.SetArgBytes(4, 1, 2, 3, 4);
    for (std::size_t word = 0; word < 4; ++word) {
        tep.SetArg(5 + word, byte_order::LoadBe32(wire + 4 * word));
    }
    Deliver(tep);
    sTimedEv read;
    ASSERT_EQ(m_events->get_TimedEvent(7, &read), S_OK);
    EXPECT_EQ(read.InEvent, u"#.. MUTE 2 O 0");
    EXPECT_EQ(read.StartTime, 7);
    EXPECT_EQ(read.ReoccurMin, 4);
    LONG context = 0;
    m_events->get_ContextEvent(&context);
    EXPECT_EQ(context, 7);
    EXPECT_EQ(m_changes->Changes(),
              (std::vector<std::pair<short, ePropertyOrd>>{{1, PRP_TIMEDEVENT}}));

    // The same event again, and an index past the table, change nothing.
    m_changes->Reset();
    Deliver(tep);
    // Index 10 is the first one past the table, whose last zero-based index is 9.
    tep.SetArg(0, 10);
    Deliver(tep);
    EXPECT_TRUE(m_changes->Changes().empty());
}

TEST_F(TimedEventsTest, ClearSendsTheWholeTable) {
    ASSERT_EQ(m_events->put_TimedEvent(4, Event(u"#.. MUTE 3 O 1", 1, 2)), S_OK);
    m_engine->TakeSent();
    ASSERT_EQ(m_events->Clear(), S_OK);
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kPutGet);
    EXPECT_EQ(sent[0].group, grp_Q);
    // Clear sends one block of 330 zero bytes, 10 times 33 without padding, instead of a kTep for
    // each event.
    EXPECT_EQ(sent[0].data, std::vector<std::uint8_t>(330, 0));
    EXPECT_EQ(QualityOf(*m_events), QUALITY_PENDING_UP);
}

TEST_F(TimedEventsTest, DebugPrint_OnlyWhenTheLoggerWantsIt) {
    platform::log::Log log(platform::log::Level::Warning);
    auto capture = std::make_shared<platform::log::CaptureSink>();
    log.AddSink(capture);
    platform::log::Logger logger(log, "dormane");
    {
        CQVXBaseObj::Guard guard(Object());
        Object().SetLogger(&logger);
    }
    // The validity check is what prints the events. At Warning it must log nothing; at Debug it
    // logs one record per event.
    EXPECT_TRUE(Valid());
    EXPECT_TRUE(capture->Records().empty());
    log.SetThreshold(platform::log::Level::Debug);
    EXPECT_TRUE(Valid());
    const auto records = capture->Records();
    ASSERT_EQ(records.size(), timed_event::kEvents);
    EXPECT_EQ(records[0].message,
              "DEBUG: Timed Event Data: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ");
    {
        CQVXBaseObj::Guard guard(Object());
        // The logger is a local of this test while the object belongs to the fixture, so it is
        // detached before the logger goes out of scope.
        Object().SetLogger(nullptr);
    }
}

}  // namespace
