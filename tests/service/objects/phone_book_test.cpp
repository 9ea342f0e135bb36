/*
 * Drives the phone book of one unit from both sides: through the calls a client makes on its
 * interface, and through packets delivered as if the unit had sent them. Client calls are judged
 * by the returned code, the error text, the resulting list of names and the packets queued for the
 * unit. Delivered packets are judged by the list, its quality and the change events raised. The
 * fixture drains the queue and the event log after fetching the book, so each test counts only
 * what it caused itself.
 */
#include "service/objects/phone_book.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/service/objects/control_site.h"

namespace {

using sitetest::ControlSiteTest;
using sitetest::ErrorText;

class PhoneBookTest : public ControlSiteTest {
  protected:
    std::vector<UnitAt> Units() const override { return {kSarn}; }

    void SetUp() override {
        ControlSiteTest::SetUp();
        ASSERT_EQ(Unit(kSarn)->get_QVXPhoneBook(m_book.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(m_book);
        m_engine->TakeSent();
        m_changes->Reset();
    }

    short Count() {
        // Starts at -1 so that a call which leaves the count unwritten can't pass for an empty
        // book.
        short count = -1;
        m_book->get_EntryCount(&count);
        return count;
    }

    std::vector<std::u16string> Names() {
        std::vector<std::u16string> names;
        // Entries are numbered from 1, and the count is itself a valid index.
        for (short i = 1; i <= Count(); ++i) {
            BSTR name;
            m_book->get_EntryName(i, &name);
            names.emplace_back(name);
        }
        return names;
    }

    // A packet of the unit for its phone book.
    CQVXBinPacket BookPacket(std::uint16_t command, std::uint32_t value) {
        CQVXBinPacket packet = FromUnit(kSarn, command, value);
        // The value goes in twice: as the packet's value and, narrowed to 16 bits, as part of the
        // address.
        packet.SetAddress(0, grp_B, static_cast<std::int16_t>(value));
        return packet;
    }

    // A block of entries in wire order.
    static std::vector<std::uint8_t> Block(std::vector<sPhoneBookEntry> entries) {
        std::vector<std::uint8_t> data;
        for (sPhoneBookEntry& entry : entries) {
            // Swaps in place before the bytes are copied; the vector was passed by value, so the
            // caller's entries keep host order.
            SwapPhoneBookRecord(entry);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&entry);
            data.insert(data.end(), bytes, bytes + sizeof entry);
        }
        return data;
    }

    static sPhoneBookEntry Entry(std::u16string_view name, std::string_view number, int speed) {
        // Zeroing first leaves the rest of both arrays as zeros. The copies below check no bounds,
        // so callers must pass a name and number that fit.
        sPhoneBookEntry entry{};
        std::copy(name.begin(), name.end(), entry.name);
        std::copy(number.begin(), number.end(), entry.number);
        entry.speedDial = static_cast<std::uint8_t>(speed);
        return entry;
    }

    com::ComPtr<IQVXPhoneBook> m_book;
};

TEST_F(PhoneBookTest, AddEntry_SortedByNameAndSentAsPhoneBookAdd) {
    ASSERT_EQ(m_book->AddEntry(2, u"Lobby", u"100"), S_OK);
    ASSERT_EQ(m_book->AddEntry(0, u"board", u"200"), S_OK);
    ASSERT_EQ(m_book->AddEntry(5, u"Stage", u"300"), S_OK);
    // The order ignores case: by plain character value "board" would come last, as 'b' is 0x62 and
    // 'L' is 0x4C.
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"board", u"Lobby", u"Stage"}));
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].command, cmd::kPhoneBookAdd);
    EXPECT_EQ(sent[0].args.at(0) & 0xFFFF, 2u) << "the speed dial";
    // The number is packed four characters to a word, first character highest: '1', '0', '0', then
    // a zero. Its 44 characters fill words 1 to 11, so the name starts at word 12, two wide
    // characters to a word.
    EXPECT_EQ(sent[0].args.at(1), 0x31303000u) << "\"100\" from word 1";
    EXPECT_EQ(sent[0].args.at(12), 0x004C006Fu) << "\"Lo\" from word 12";
    EXPECT_TRUE(DirtyOf(*Unit(kSarn)));

    // Lobby is dropped altogether, not merely stripped of its speed dial, so the book still has
    // three entries.
    ASSERT_EQ(m_book->AddEntry(2, u"Annex", u"400"), S_OK);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Annex", u"board", u"Stage"}))
        << "the holder of speed dial 2 made way";
}

TEST_F(PhoneBookTest, Members_TableOfRefusals) {
    ASSERT_EQ(m_book->AddEntry(1, u"Board", u"555"), S_OK);
    m_engine->TakeSent();

    // An empty text means that only the code is checked.
    struct Case {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT code;
        std::u16string text;
    };

    // The lengths sit one past the limits: 45 against 44 digits, 17 against 16 name characters. An
    // empty number gives the same text from both methods but a different code, 0x80040304 from
    // AddEntry and 0x80040303 from UpdateEntry.
    const std::vector<Case> cases{
        {"add empty number",
         [&] { return m_book->AddEntry(0, u"Hall", u""); },
         MakeHresult(0x80040304u),
         u"DTMF Values must be 0-9, #, *, or comma."},
        {"add hyphen",
         [&] { return m_book->AddEntry(0, u"Hall", u"555-1"); },
         MakeHresult(0x80040304u),
         u"DTMF Values must be 0-9, #, *, or comma."},
        {"add 45",
         [&] { return m_book->AddEntry(0, u"Hall", std::u16string(45, u'1')); },
         MakeHresult(0x80040303u),
         u"Number too long."},
        {"add long name",
         [&] { return m_book->AddEntry(0, std::u16string(17, u'n'), u"1"); },
         MakeHresult(0x80040302u),
         u"Name too long."},
        {"add same name",
         [&] { return m_book->AddEntry(0, u"BOARD", u"1"); },
         MakeHresult(0x80040306u),
         u"Unable to add phone book entry."},
        {"update 3 of 1",
         [&] { return m_book->UpdateEntry(3, 0, u"Hall", u"1"); },
         MakeHresult(0x80040301u),
         u"Skipped Blank Entry"},
        {"update speed 25",
         [&] { return m_book->UpdateEntry(1, 25, u"Hall", u"1"); },
         kErrRange,
         {}},
        {"update empty number",
         [&] { return m_book->UpdateEntry(1, 0, u"Hall", u""); },
         MakeHresult(0x80040303u),
         u"DTMF Values must be 0-9, #, *, or comma."},
        {"delete no name",
         [&] { return m_book->DeleteEntry(u""); },
         kErrRange,
         u"Must specify name."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.code) << c.name;
        const std::u16string text = ErrorText();
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text) << c.name;
        }
    }
    // The cases share one book, which works because a refused call neither sends a packet nor
    // changes an entry.
    EXPECT_TRUE(m_engine->TakeSent().empty());
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Board"}));
    BSTR number;
    m_book->get_NumberByName(u"BOARD", &number);
    EXPECT_EQ(number, u"555");
    EXPECT_EQ(m_book->AddEntry(0, u"Long", std::u16string(44, u'1')), S_OK);
}

TEST_F(PhoneBookTest, TwentyFirstEntry_Refused) {
    for (int i = 0; i < 20; ++i) {
        // Speed dial 0 can be shared by all twenty entries; none displaces another as a repeated 2
        // would.
        ASSERT_EQ(m_book->AddEntry(0, u"Room " + std::u16string(1, u'A' + i), u"1"), S_OK) << i;
    }
    // "Room Z" isn't among Rooms A to T, so it is the full book that refuses it, with the same
    // code as a duplicate name.
    EXPECT_EQ(m_book->AddEntry(0, u"Room Z", u"1"), MakeHresult(0x80040306u));
    EXPECT_EQ(ErrorText(), u"Unable to add phone book entry.");
    EXPECT_EQ(Count(), 20);
}

TEST_F(PhoneBookTest, UpdateEntry_ExtendsByOneAndSendsTheBook) {
    ASSERT_EQ(m_book->AddEntry(1, u"Board", u"555"), S_OK);
    m_engine->TakeSent();
    // Index 2 is one past the only entry, which appends; two past the end is refused, as the table
    // of refusals shows.
    EXPECT_EQ(m_book->UpdateEntry(2, 3, u"Annex", u"777"), S_FALSE);
    EXPECT_EQ(Count(), 2);
    // Unlike AddEntry, this doesn't sort: Annex stays second.
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Board", u"Annex"})) << "written in place";
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kPutGet);
    EXPECT_EQ(sent[0].group, 19);
    EXPECT_EQ(sent[0].data.size(), 160u);
    // Speed dial 1 belongs to Board. UpdateEntry refuses the clash where AddEntry would replace
    // the holder.
    EXPECT_EQ(m_book->UpdateEntry(2, 1, u"Annex", u"777"), MakeHresult(0x80040304u));
    EXPECT_EQ(ErrorText(), u"Speed Dial is in use for another entry.");
    EXPECT_EQ(m_book->UpdateEntry(2, 0, u"board", u"777"), MakeHresult(0x80040305u));
}

TEST_F(PhoneBookTest, Block_ReadUpToTheFirstInvalidEntry) {
    // Hall is invalid because its speed dial is 25. Stage is valid but comes after it, so it is
    // dropped too.
    Deliver(BlockFromUnit(kSarn,
                          grp_B,
                          0,
                          Block({Entry(u"Annex", "1", 0),
                                 Entry(u"Board", "2", 3),
                                 Entry(u"Hall", "3", 25),
                                 Entry(u"Stage", "4", 0)})));
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Annex", u"Board"}));
    EXPECT_EQ(QualityOf(*m_book), QUALITY_CURRENT);
    EXPECT_TRUE(m_changes->Changes().empty()) << "no event for a block";
    // Four zero bytes are less than one entry, and the block still replaces the old list, leaving
    // it empty.
    Deliver(BlockFromUnit(kSarn, grp_B, 0, std::vector<std::uint8_t>(4, 0)));
    EXPECT_EQ(Count(), 0);
}

TEST_F(PhoneBookTest, Reports_AddAndDeleteFromTheUnit) {
    // Uses the layout AddEntry sends: number from word 1, name from word 12.
    CQVXBinPacket add = BookPacket(cmd::kPhoneBookAdd, 4);
    add.SetArgString(1, "1234", 44);
    add.SetArgWideString(12, u"Foyer", 16);
    Deliver(add);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Foyer"}));
    ASSERT_EQ(m_changes->Changes().size(), 1u);
    EXPECT_EQ(m_changes->Changes()[0].second, PRP_ALL);

    CQVXBinPacket empty = BookPacket(cmd::kPhoneBookAdd, 0);
    empty.SetArgWideString(12, u"Nobody", 16);
    Deliver(empty);
    EXPECT_EQ(Count(), 1) << "an entry without a number is ignored";

    CQVXBinPacket del = BookPacket(cmd::kPhoneBookDel, 0);
    // A delete carries its name from word 0, and the match ignores case.
    del.SetArgWideString(0, u"FOYER", 16);
    Deliver(del);
    EXPECT_EQ(Count(), 0);
}

}  // namespace
