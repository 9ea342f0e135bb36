/*
 * Tests the site values object: the 920-byte record behind it, the rules for its properties, and
 * the packets that carry it to and from units. The fixture gets the object from a control site
 * whose engine captures packets, so a put can be followed from the property to the wire. Incoming
 * records are made with Wire and injected with Deliver. Later tests cover retries, the values that
 * the site and this object share, and copying and saving. Access to the record itself is made
 * under the object's guard.
 */
#include "service/objects/site_values.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "service/records/site_values_record.h"
#include "tests/service/objects/control_site.h"
#include "tests/support/temp_dir.h"

namespace {

using sitetest::CapturingEngine;
using sitetest::ControlSiteTest;

TEST(SiteValuesScramble, EveryByteRoundTripsAndZeroStays) {
    // Zero maps to itself, so the terminator of a scrambled text can still be found.
    EXPECT_EQ(ScrambleByte(0), 0);
    int moved = 0;
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(UnscrambleByte(ScrambleByte(b)), b) << byte;
        // Counts the bytes that scrambling really changes. The round trip alone would also pass if
        // the function returned its input.
        moved += ScrambleByte(b) != b ? 1 : 0;
    }
    EXPECT_GT(moved, 200);
    // Room for the 12 characters an account field accepts, plus the terminator.
    char field[13];
    PutScrambled(field, sizeof field, "Brenlowe");
    EXPECT_EQ(std::string_view(field, 8).find("Brenlowe"), std::string_view::npos);
    EXPECT_EQ(GetScrambled(field, sizeof field), "Brenlowe");
}

TEST(SiteValuesRecord, HostAndNetworkOrderRoundTrip) {
    sSiteValues values{};
    InitSiteValuesRecord(values);
    // A negative offset, so that the swap is also tried on a value with its high bits set.
    values.timeZone = -3600;
    const sSiteValues host = values;
    SwapSiteValuesRecord(values);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&values);
    // 920 is 0x0398, so as a big-endian word at the start of the record it ends in 03 98.
    EXPECT_EQ(bytes[3], 0x98);  // 920, big-endian
    EXPECT_EQ(bytes[2], 0x03);
    EXPECT_EQ(bytes[23], 1);   // Daylight
    // The port starts at odd offset 667, so the fields are packed without alignment. Moving or
    // resizing a field would break the layout shared with the units.
    EXPECT_EQ(bytes[667], 0);  // port 162, big-endian
    EXPECT_EQ(bytes[668], 162);
    // The same function converts both ways: applied twice it must restore the record byte for
    // byte.
    SwapSiteValuesRecord(values);
    EXPECT_EQ(std::memcmp(&values, &host, sizeof values), 0);
}

class SiteValuesTest : public ControlSiteTest {
  protected:
    std::vector<UnitAt> Units() const override { return {kJyr, kSarn}; }

    void SetUp() override {
        ControlSiteTest::SetUp();
        com::ComPtr<IDispatch> dispatch;
        ASSERT_EQ(m_site->get_QVXSiteValues(dispatch.ReleaseAndGetAddressOf()), S_OK);
        m_values = com::QueryAs<IQVXSiteValues>(dispatch.Get());
        ASSERT_TRUE(m_values);
        // Drops whatever the setup sent, so that the tests count only their own packets.
        m_engine->TakeSent();
    }

    CCOMQVXSiteValues& Object() { return *static_cast<CCOMQVXSiteValues*>(m_values.Get()); }

    // Returns a copy taken under the guard, so callers can compare it later without holding the
    // guard.
    sSiteValues Record() {
        CQVXBaseObj::Guard guard(Object());
        return Object().GetNetSettings();
    }

    std::u16string Text(HRESULT (IQVXSiteValues::*get)(BSTR*)) {
        BSTR text;
        EXPECT_EQ((m_values.Get()->*get)(&text), S_OK);
        return text;
    }

    // Compares raw bytes, so a change in any field shows, even in one that no test reads through a
    // property.
    static bool Differ(const sSiteValues& a, const sSiteValues& b) {
        return std::memcmp(&a, &b, sizeof a) != 0;
    }

    // The record as a unit sends it.
    static std::vector<std::uint8_t> Wire(sSiteValues values) {
        // The parameter is a copy, so swapping it leaves the caller's record in host order.
        SwapSiteValuesRecord(values);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&values);
        return {bytes, bytes + sizeof values};
    }

    // As a member it is built before SetUp runs, and so before the values object is fetched there.
    test::IsolatedEnvironment m_env;
    com::ComPtr<IQVXSiteValues> m_values;
};

TEST_F(SiteValuesTest, Defaults) {
    int zone = 0;
    m_values->get_TimeZone(&zone);
    // Seven hours behind universal time: 7 x 3600 = 25200 seconds.
    EXPECT_EQ(zone, -25200);
    VARIANT_BOOL daylight = VARIANT_FALSE;
    m_values->get_Daylight(&daylight);
    EXPECT_EQ(daylight, VARIANT_TRUE);
    std::uint16_t port = 0;
    m_values->get_SNMPManagerPort(&port);
    EXPECT_EQ(port, 162);
    EXPECT_EQ(Text(&IQVXSiteValues::get_SNMPPublicCommunity), u"norvek");
    EXPECT_EQ(Text(&IQVXSiteValues::get_SNMPPrivateCommunity), u"salvint");
    for (auto get : {&IQVXSiteValues::get_UserName,
                     &IQVXSiteValues::get_ManagerName,
                     &IQVXSiteValues::get_AdminName}) {
        EXPECT_EQ(Text(get), u"Tessaryn");
    }
    for (auto get : {&IQVXSiteValues::get_UserPass,
                     &IQVXSiteValues::get_ManagerPass,
                     &IQVXSiteValues::get_AdminPass}) {
        EXPECT_EQ(Text(get), u"Brenlowe");
    }
    VARIANT_BOOL valid = VARIANT_FALSE;
    m_values->get_IsDataValid(&valid);
    EXPECT_EQ(valid, VARIANT_TRUE);
}

TEST_F(SiteValuesTest, Defaults_FromTheRegistry) {
    const auto key = platform::registry::Registry().CreateKey(
        platform::registry::Hive::LocalMachine, "Software\\Tessaryn\\Dormane\\SiteDefaults");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key.Value().SetString("UserPass", "Kestrel9").Ok());
    // A new site is needed, since the fixture's values object was made before the registry entry
    // was written.
    SiteOptions options;
    options.clock = &m_clock;
    options.startTick = false;
    com::ComPtr<CCOMQVXSite> site = CCOMQVXSite::Create(std::move(options));
    com::ComPtr<IDispatch> dispatch;
    ASSERT_EQ(site->get_QVXSiteValues(dispatch.ReleaseAndGetAddressOf()), S_OK);
    com::ComPtr<IQVXSiteValues> values = com::QueryAs<IQVXSiteValues>(dispatch.Get());
    BSTR text;
    values->get_UserPass(&text);
    EXPECT_EQ(text, u"Kestrel9");
    // Only the entry present in the registry replaces its default; the other passwords keep the
    // built-in one.
    values->get_AdminPass(&text);
    EXPECT_EQ(text, u"Brenlowe");
}

TEST_F(SiteValuesTest, Puts_RulesAndTexts) {
    m_engine->connected = true;

    // A named put with the error it must give.
    struct Case {
        const char* name;
        std::function<HRESULT(IQVXSiteValues&)> put;
        std::u16string error;  // empty: stored
    };

    const std::u16string tooMany = u"Too many characters.";
    const std::u16string badIp = u"Invalid IP Address.";
    // The cases run in order on one object, and an accepted put must change the record. That is
    // why the zero address stands between two others: right after the defaults it might change
    // nothing. Limits are tried on both sides, such as 86400 and 86401 seconds or 12 and 13
    // characters.
    const Case cases[] = {
        {"zone top", [](auto& v) { return v.put_TimeZone(86400); }, {}},
        {"zone over",
         [](auto& v) { return v.put_TimeZone(86401); },
         u"Time Zone must be between -86400 and 86400 seconds from UDT."},
        {"zone under",
         [](auto& v) { return v.put_TimeZone(-86401); },
         u"Time Zone must be between -86400 and 86400 seconds from UDT."},
        {"user 12", [](auto& v) { return v.put_UserName(u"abcdefghijkl"); }, {}},
        {"user 13",
         [](auto& v) { return v.put_UserName(u"abcdefghijklm"); },
         u"Value must be <= 12 Bytes."},
        {"admin pass 13",
         [](auto& v) { return v.put_AdminPass(u"abcdefghijklm"); },
         u"Value must be <= 12 Bytes."},
        {"manager 255.", [](auto& v) { return v.put_SNMPManagerIP(u"255.1.1.1"); }, badIp},
        {"manager short", [](auto& v) { return v.put_SNMPManagerIP(u"10.1"); }, badIp},
        {"manager hex", [](auto& v) { return v.put_SNMPManagerIP(u"0x0A000001"); }, badIp},
        {"manager", [](auto& v) { return v.put_SNMPManagerIP(u"10.0.0.8"); }, {}},
        {"manager zero", [](auto& v) { return v.put_SNMPManagerIP(u"0.0.0.0"); }, {}},
        {"manager again", [](auto& v) { return v.put_SNMPManagerIP(u"10.0.0.7"); }, {}},
        {"smtp mail",
         [](auto& v) { return v.SMTPServer(u"1.2.3.4", u"a@b"); },
         u"Email address is invalid."},
        {"smtp address", [](auto& v) { return v.SMTPServer(u"1.2.3.", u"a@b.c"); }, badIp},
        {"ntp second", [](auto& v) { return v.NTPServers(u"1.2.3.4", u"255.0.0.1"); }, badIp},
        {"country 64", [](auto& v) { return v.put_Country(std::u16string(64, u'c')); }, {}},
        {"country 65", [](auto& v) { return v.put_Country(std::u16string(65, u'c')); }, tooMany},
        {"site name 65", [](auto& v) { return v.put_SiteName(std::u16string(65, u's')); }, tooMany},
        {"zone name 65",
         [](auto& v) { return v.put_TimeZoneName(std::u16string(65, u'z')); },
         tooMany},
        {"context dash",
         [](auto& v) { return v.put_SNMPContext(u"ab-c"); },
         u"Value must be letters and digits only."},
        {"community 31",
         [](auto& v) { return v.put_SNMPPublicCommunity(std::u16string(31, u'p')); },
         tooMany},
        {"community 30",
         [](auto& v) { return v.put_SNMPPublicCommunity(std::u16string(30, u'p')); },
         {}},
    };
    for (const Case& c : cases) {
        const sSiteValues before = Record();
        const HRESULT hr = c.put(*m_values);
        if (c.error.empty()) {
            EXPECT_EQ(hr, S_OK) << c.name;
            EXPECT_TRUE(Differ(before, Record())) << c.name;
        } else {
            EXPECT_EQ(hr, kErrRange) << c.name;
            EXPECT_EQ(ErrorText(), c.error) << c.name;
            // A refused put must leave the whole record alone, which also rules out storing a
            // shortened text.
            EXPECT_FALSE(Differ(before, Record())) << c.name;
        }
    }
    // The 12-letter name is still there although a 13-letter one was tried after it.
    EXPECT_EQ(Text(&IQVXSiteValues::get_UserName), u"abcdefghijkl");
    EXPECT_EQ(Text(&IQVXSiteValues::get_SNMPManagerIP), u"10.0.0.7");
    EXPECT_TRUE(DirtyOf(*m_values));
}

TEST_F(SiteValuesTest, Sends_ByOrdinal) {
    m_engine->connected = true;

    struct Case {
        const char* name;
        std::function<HRESULT(IQVXSiteValues&)> put;
        std::uint16_t command;
        // Compared with the first arguments of the packet; the remaining ones are not checked, and
        // an empty list checks none.
        std::vector<std::uint32_t> firstWords;
    };

    // Texts are packed four characters to a word with the first in the high byte and zeros at the
    // end, so NZ becomes 0x4E5A0000. Zone and daylight share command 34, which carries the
    // daylight flag and then the offset. The daylight case therefore expects the 3600 set by the
    // case before it, and the order of the two matters.
    const Case cases[] = {
        {"site name", [](auto& v) { return v.put_SiteName(u"Hall"); }, 185, {0x48616C6C}},
        {"country", [](auto& v) { return v.put_Country(u"NZ"); }, 88, {0x4E5A0000}},
        {"ntp",
         [](auto& v) { return v.NTPServers(u"10.0.0.1", u"10.0.0.2"); },
         142,
         {0x0A000001, 0x0A000002}},
        {"zone", [](auto& v) { return v.put_TimeZone(3600); }, 34, {1, 3600}},
        {"daylight", [](auto& v) { return v.put_Daylight(VARIANT_FALSE); }, 34, {0, 3600}},
        {"user", [](auto& v) { return v.put_UserName(u"op"); }, 64, {}},
        {"port", [](auto& v) { return v.put_SNMPManagerPort(1162); }, 151, {1162}},
        {"smtp",
         [](auto& v) { return v.SMTPServer(u"10.0.0.9", u"a@b.c"); },
         141,
         {0x0A000009, 0x6140622E, 0x63000000}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.put(*m_values), S_OK) << c.name;
        const auto sent = m_engine->TakeSent();
        // Each accepted put sends exactly one packet, addressed to all units.
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].command, c.command) << c.name;
        EXPECT_EQ(sent[0].deviceType, 255) << c.name;
        EXPECT_EQ(sent[0].deviceId, 255) << c.name;
        EXPECT_EQ(sent[0].priority, 2) << c.name;
        for (std::size_t i = 0; i < c.firstWords.size(); ++i) {
            EXPECT_EQ(sent[0].args[i], c.firstWords[i]) << c.name << " word " << i;
        }
        // A change to an account has no command of its own: the whole record goes out as a block
        // with group 9 and channel 2.
        if (c.command == 64) {
            EXPECT_EQ(sent[0].group, 9);
            EXPECT_EQ(sent[0].channel, 2);
            ASSERT_EQ(sent[0].data.size(), 920u);
            sSiteValues record{};
            std::memcpy(&record, sent[0].data.data(), sizeof record);
            // The block travels in network order, so it is swapped back before the scrambled name
            // is read.
            SwapSiteValuesRecord(record);
            EXPECT_EQ(GetScrambled(record.userName, 13), "op");
            // The values wait for confirmation after the whole record was sent up.
            EXPECT_EQ(QualityOf(*m_values), QUALITY_PENDING_UP);
        }
    }
    ASSERT_EQ(m_site->SendComm(VARIANT_FALSE, VARIANT_FALSE), S_OK);
    // Discards the packets of the call above, so that the count below belongs to SendProperty
    // alone.
    m_engine->TakeSent();
    {
        // SendProperty is called directly on the object, so the guard is taken here and released
        // before the packets are examined.
        CQVXBaseObj::Guard guard(*m_site);
        m_site->SendProperty(PRP_ALL);
    }
    const auto all = m_engine->TakeSent();
    ASSERT_EQ(all.size(), 2u);  // the site values and the web pages
    EXPECT_EQ(all[0].group, 9);
    EXPECT_EQ(all[1].group, 22);

    // Offline nothing goes out, the value is kept.
    m_engine->connected = false;
    ASSERT_EQ(m_values->put_Country(u"AU"), S_OK);
    EXPECT_TRUE(m_engine->TakeSent().empty());
    EXPECT_EQ(Text(&IQVXSiteValues::get_Country), u"AU");
}

TEST_F(SiteValuesTest, ReceivedRecord) {
    m_engine->connected = true;
    const sSiteValues before = Record();
    // One byte, and one byte short of the full 920. Both must be refused as a whole, without
    // copying the part that did arrive.
    for (const std::size_t size : {1u, 919u}) {
        std::vector<std::uint8_t> data = Wire(before);
        data.resize(size);
        Deliver(BlockFromUnit(kJyr, 9, 2, data));
        EXPECT_EQ(QualityOf(*m_values), QUALITY_CURRENT_ERROR) << size;
        EXPECT_FALSE(Differ(before, Record())) << size;
    }

    sSiteValues invalid = before;
    // Above the limit of 86400 seconds that the property also enforces, so a record of the right
    // size is still refused for its content.
    invalid.timeZone = 90000;
    Deliver(BlockFromUnit(kJyr, 9, 2, Wire(invalid)));
    // Still the default offset: nothing of the refused record was taken over.
    EXPECT_EQ(Record().timeZone, -25200);
    EXPECT_EQ(QualityOf(*m_values), QUALITY_CURRENT_ERROR);
    // One event for the run of refused records, naming the values as the site's, whichever unit
    // answered.
    const std::u16string refused = u"[ Channel: 2 Group: U ] Invalid Site Wide object ";
    auto heard = m_sink->Get().asyncErrors;
    // Three records were refused up to here, but only the first raised an event.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].second, refused);

    m_changes->Reset();
    sSiteValues changed = before;
    std::memset(changed.country, 'Q', sizeof changed.country);  // no terminator
    Deliver(BlockFromUnit(kJyr, 9, 2, Wire(changed)));
    // The field is full, so the getter has to stop at its 64 characters and cannot rely on a
    // terminator.
    EXPECT_EQ(Text(&IQVXSiteValues::get_Country), std::u16string(64, u'Q'));
    EXPECT_EQ(QualityOf(*m_values), QUALITY_CURRENT);
    // A whole record is reported as one change covering all properties, not as one for each field.
    EXPECT_EQ(m_changes->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{0, PRP_ALL}}));
    EXPECT_TRUE(DirtyOf(*m_values));

    // A record taken ends the run: the next refused one is told again.
    Deliver(BlockFromUnit(kSarn, 9, 2, Wire(invalid)));
    heard = m_sink->Get().asyncErrors;
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].second, refused);
    EXPECT_EQ(Text(&IQVXSiteValues::get_Country), std::u16string(64, u'Q'));

    // A single field from a unit.
    m_changes->Reset();
    // Command 88 is the one that put_Country sends. Coming from a unit it updates that field alone
    // and raises a change for ordinal 37.
    CQVXBinPacket country = FromUnit(kJyr, 88, 0);
    country.SetArgString(0, "Fiji", 64);
    Deliver(country);
    EXPECT_EQ(Text(&IQVXSiteValues::get_Country), u"Fiji");
    EXPECT_EQ(m_changes->Changes(),
              (std::vector<std::pair<short, ePropertyOrd>>{{0, static_cast<ePropertyOrd>(37)}}));
}

// The site's own records that a unit answers without data: asked again on the site's tick three
// times, then given up with quality 5 and one error event that names the record by its channel
// and group (the objects' index under the site is no unit); the next connection asks anew.
TEST_F(SiteValuesTest, SharedRecordsAnsweredWithoutData_AskedAgainThenGivenUpAndAnewOnReconnect) {
    com::ComPtr<IDispatch> designer;
    ASSERT_EQ(m_site->get_QVXWebDesigner(designer.ReleaseAndGetAddressOf()), S_OK);

    // A shared record: its address in packets, the object whose quality is watched and the exact
    // error text, trailing space included. The text for the web pages leaves out the channel,
    // which is 0.
    struct Case {
        const char* name;
        std::uint8_t group;
        std::uint8_t channel;
        com::ComPtr<IQVXBaseObj> object;
        std::u16string_view error;
    };

    const Case cases[] = {
        {"site values",
         grp_U,
         2,
         com::QueryAs<IQVXBaseObj>(m_values.Get()),
         u"[ Channel: 2 Group: U ] No record data received "},
        {"web designer",
         grp_W,
         0,
         com::QueryAs<IQVXBaseObj>(designer.Get()),
         u"[ Group: W ] No record data received "},
    };
    // TakeSent empties the engine, so the packets are collected here. Otherwise counting for the
    // first record would throw away those of the second.
    std::vector<CapturingEngine::Sent> sent;
    // Moves newly sent packets into the collection and then counts the read requests for one
    // record since the collection was last cleared.
    auto reads = [&](const Case& c) {
        for (CapturingEngine::Sent& s : m_engine->TakeSent()) {
            sent.push_back(std::move(s));
        }
        const auto n = std::count_if(sent.begin(), sent.end(), [&](const auto& s) {
            return s.command == cmd::kPutGet && s.query && s.group == c.group &&
                   s.channel == c.channel;
        });
        return static_cast<std::size_t>(n);
    };
    // Searches the whole list of the sink, which is never cleared here. The count therefore grows
    // by one with each connection that ends in giving up.
    auto errors = [&](const Case& c) {
        const auto heard = m_sink->Get().asyncErrors;
        return std::count_if(
            heard.begin(), heard.end(), [&](const auto& e) { return e.second == c.error; });
    };
    // The second round shows that a new connection starts with a full set of retries, even though
    // the first one gave up.
    for (int connection = 1; connection <= 2; ++connection) {
        m_engine->GoOnline(true);
        m_clock.Advance(3001);
        m_site->Tick();  // the quiet time is over: the site pulls its records
        for (const Case& c : cases) {
            // The first request of the connection, not yet a retry.
            EXPECT_EQ(reads(c), 1u) << c.name << ", connection " << connection;
        }
        // One pass more than the retry limit. With a limit of 3, replies 1 to 3 each lead to a new
        // request and reply 4 ends in the error quality.
        for (int reply = 1; reply <= 1 + CQVXBaseObj::kMaxRecordRetries; ++reply) {
            sent.clear();
            for (const Case& c : cases) {
                Deliver(BlockFromUnit(kJyr, c.group, c.channel, {}));
                // An empty answer must not trigger a request by itself. The retry waits for the
                // tick, which keeps a unit that answers at once from causing an endless exchange.
                EXPECT_EQ(reads(c), 0u) << c.name << ": not at once";
            }
            m_site->Tick();
            const bool retried = reply <= CQVXBaseObj::kMaxRecordRetries;
            for (const Case& c : cases) {
                EXPECT_EQ(reads(c), retried ? 1u : 0u) << c.name << ", reply " << reply;
                EXPECT_EQ(QualityOf(*c.object),
                          retried ? QUALITY_PENDING_DOWN : QUALITY_CURRENT_ERROR)
                    << c.name << ", reply " << reply;
            }
        }
        // A further tick without a reply must not start the requests again, and must not repeat
        // the error.
        sent.clear();
        m_site->Tick();
        for (const Case& c : cases) {
            EXPECT_EQ(reads(c), 0u) << c.name << ": given up";
            EXPECT_EQ(errors(c), connection) << c.name;
        }
        // Going offline lets the next round come online as a new connection.
        m_engine->GoOnline(false);
    }
}

TEST_F(SiteValuesTest, SiteSeams) {
    ASSERT_EQ(m_site->put_Name(u"Lobby"), S_OK);
    // The site's name and the name in the values are one and the same, so a put on either side is
    // seen on the other.
    EXPECT_EQ(Text(&IQVXSiteValues::get_SiteName), u"Lobby");
    ASSERT_EQ(m_values->put_SiteName(u"Atrium"), S_OK);
    BSTR name;
    m_site->get_Name(&name);
    EXPECT_EQ(name, u"Atrium");
    EXPECT_EQ(m_site->put_Name(std::u16string(65, u'n')), kErrRange);

    ASSERT_EQ(m_values->put_ManagerName(u"boss"), S_OK);
    ASSERT_EQ(m_values->put_ManagerPass(u"Secret1"), S_OK);
    // User name and password differ from the stored ones in case only and still match, giving the
    // manager's level, 2.
    ASSERT_EQ(m_site->put_TCPUser(u"BOSS"), S_OK);
    ASSERT_EQ(m_site->put_TCPPass(u"secret1"), S_OK);
    eAuth level = AUTH_NONE;
    ASSERT_EQ(m_site->get_CurrentAccessLevel(&level), S_OK);
    EXPECT_EQ(level, static_cast<eAuth>(2));
    ASSERT_EQ(m_site->put_TCPPass(u"wrong"), S_OK);
    m_site->get_CurrentAccessLevel(&level);
    // With the right user but a wrong password no access is left, so the level is worked out from
    // the current credentials and not remembered.
    EXPECT_EQ(level, AUTH_NONE);

    // False comes first because true is the default; that way both puts change the value the site
    // reads.
    for (const VARIANT_BOOL daylight : {VARIANT_FALSE, VARIANT_TRUE}) {
        ASSERT_EQ(m_values->put_Daylight(daylight), S_OK);
        // Taken after the put, so the property is called without the site's guard held and only
        // the direct read is covered by it.
        CQVXBaseObj::Guard guard(*m_site);
        EXPECT_EQ(m_site->IsDaylightSaving(), daylight == VARIANT_TRUE);
    }

    sSiteValues copied{};
    {
        CQVXBaseObj::Guard guard(*m_site);
        EXPECT_TRUE(GetSiteNetworkRecord(m_site.Get(), copied));
        // A unit is not a site, so the call fails. It also clears the output, which still held the
        // record from the call before.
        EXPECT_FALSE(GetSiteNetworkRecord(Unit(kJyr), copied));
    }
    EXPECT_EQ(copied.size, 0u);  // cleared by the unit's call
    {
        CQVXBaseObj::Guard guard(*m_site);
        ASSERT_TRUE(m_site->CopyNetworkRecord(copied));
    }
    EXPECT_FALSE(Differ(copied, Record()));
}

TEST_F(SiteValuesTest, PasteWithChildren_MakesTheUnitsAndTakesBothRecords) {
    mem::CMemObjCollection store;
    // Both sites get this same clipboard, which is how the copy made by one reaches the other.
    auto clipboard = std::make_shared<core::ServerClipboard>(store);
    SiteOptions options;
    options.clock = &m_clock;
    options.startTick = false;
    options.clipboard = clipboard;
    // The options are passed as a copy and not moved, because the target site is created from them
    // too.
    com::ComPtr<CCOMQVXSite> source = CCOMQVXSite::Create(options);
    com::ComPtr<IDispatch> unit;
    ASSERT_EQ(source->get_AddUnit(ID_QVXQarUnit, 4, unit.ReleaseAndGetAddressOf()), S_OK);
    com::ComPtr<IDispatch> dispatch;
    source->get_QVXSiteValues(dispatch.ReleaseAndGetAddressOf());
    com::QueryAs<IQVXSiteValues>(dispatch.Get())->put_City(u"Nelson");
    source->get_QVXWebDesigner(dispatch.ReleaseAndGetAddressOf());
    auto designer = com::QueryAs<IQVXWebDesigner>(dispatch.Get());
    com::ComPtr<IQVXPageModifier> page;
    ASSERT_EQ(designer->get_CreatePageModifier(u"Dialer.htm", page.ReleaseAndGetAddressOf()), S_OK);
    page->put_KeyValue(u"Title", u"Front desk");
    // Changes to a page reach the designer with the commit, so it has to come before the copy.
    ASSERT_EQ(designer->CommitPageModifier(page.Get()), S_OK);
    ASSERT_EQ(source->Copy(VARIANT_TRUE, VARIANT_TRUE), S_OK);

    options.clipboard = clipboard;
    com::ComPtr<CCOMQVXSite> target = CCOMQVXSite::Create(options);
    // The target has no units yet, so the unit found below must have been created by the paste.
    ASSERT_EQ(target->Paste(VARIANT_TRUE), S_OK);
    VARIANT_BOOL has = VARIANT_FALSE;
    target->get_HasUnit(ID_QVXQarUnit, 4, &has);
    EXPECT_EQ(has, VARIANT_TRUE);
    target->get_QVXSiteValues(dispatch.ReleaseAndGetAddressOf());
    BSTR city;
    com::QueryAs<IQVXSiteValues>(dispatch.Get())->get_City(&city);
    EXPECT_EQ(city, u"Nelson");
    target->get_QVXWebDesigner(dispatch.ReleaseAndGetAddressOf());
    VARIANT_BOOL hasPage = VARIANT_FALSE;
    com::QueryAs<IQVXWebDesigner>(dispatch.Get())->get_HasPageModifier(u"Dialer.htm", &hasPage);
    EXPECT_EQ(hasPage, VARIANT_TRUE);
}

TEST_F(SiteValuesTest, SavedDocument_OwnerOnlyAndNoAccountInClear) {
    // A password that occurs nowhere else, so that finding it in the file could only mean that it
    // was written in clear.
    ASSERT_EQ(m_values->put_AdminPass(u"Plainview42"), S_OK);
    test::TempDir dir;
    const std::filesystem::path path = dir.Path() / "site.dvn";
    const std::string text = path.string();
    ASSERT_EQ(m_site->SaveDocument(BSTR(text.begin(), text.end()), VARIANT_TRUE, VARIANT_TRUE),
              S_OK);

    struct stat info {};

    ASSERT_EQ(::stat(text.c_str(), &info), 0);
    // Only the owner may read or write the file: it holds account data that is scrambled in a
    // reversible way.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // Besides the new password this looks for the default name and password, which the other
    // accounts still carry.
    for (const char* secret : {"Plainview42", "Brenlowe", "Tessaryn"}) {
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    }

    SiteOptions options;
    options.clock = &m_clock;
    options.startTick = false;
    com::ComPtr<CCOMQVXSite> opened = CCOMQVXSite::Create(std::move(options));
    ASSERT_EQ(opened->OpenDocument(BSTR(text.begin(), text.end()), VARIANT_TRUE, VARIANT_FALSE),
              S_OK);
    com::ComPtr<IDispatch> dispatch;
    opened->get_QVXSiteValues(dispatch.ReleaseAndGetAddressOf());
    BSTR pass;
    com::QueryAs<IQVXSiteValues>(dispatch.Get())->get_AdminPass(&pass);
    // The password comes back after opening, so it was stored in scrambled form and not left out
    // of the document.
    EXPECT_EQ(pass, u"Plainview42");
}

}  // namespace
