/*
 * Checks the web page store at two levels: first CWebPageSet and CWebPageValues alone, with their
 * big-endian image format, then the designer object that a site hands out. In the designer tests a
 * page is edited through a modifier, and the store stays as it was until CommitPageModifier takes
 * that modifier. A commit that changes the store marks the designer dirty and, with the engine
 * connected, sends one packet. The tests empty the sent list, the dirty flag or the change log
 * just before the step they measure, so the order of those calls matters.
 */
#include "service/objects/web_designer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/store/byte_order.h"
#include "tests/service/objects/control_site.h"

namespace {

using sitetest::ControlSiteTest;

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

// Fills the store to both of its limits, 10 pages of 148 pairs. The 149th pair and the eleventh
// page must be refused while what is already stored stays intact.
TEST(WebPageSet, ImageRoundTripOfAFullStore) {
    CWebPageSet pages;
    for (int p = 0; p < 10; ++p) {
        auto page = std::make_unique<CWebPageValues>();
        page->SetName("Page" + std::to_string(p) + ".htm");
        for (int k = 0; k < 148; ++k) {
            ASSERT_TRUE(page->SetValue("K" + std::to_string(k), "V" + std::to_string(p * k)));
        }
        EXPECT_FALSE(page->SetValue("one more", "x"));
        ASSERT_TRUE(pages.AddOrReplace(std::move(page)));
    }
    auto eleventh = std::make_unique<CWebPageValues>();
    eleventh->SetName("Eleven.htm");
    EXPECT_FALSE(pages.AddOrReplace(std::move(eleventh)));
    const std::vector<std::uint8_t> image = pages.Serialize();
    CWebPageSet back;
    ASSERT_TRUE(back.Deserialize(image));
    EXPECT_EQ(back.GetCount(), 10u);
    // Comparing whole images also covers the order of pages and pairs, which single lookups would
    // miss. The lookup below reads page 7, key K9, written as 7 * 9 = 63.
    EXPECT_EQ(back.Serialize(), image);
    EXPECT_EQ(back.CopyPage("Page7.htm")->GetValue("K9"), "V63");
}

// Deserialize adds page after page and stops at the first one it cannot read, so a false result
// does not mean an empty set: the complete pages before the damage remain.
TEST(WebPageSet, MalformedImagesFailKeepingThePagesBefore) {
    CWebPageSet source;
    for (const char* name : {"A.htm", "B.htm"}) {
        auto page = std::make_unique<CWebPageValues>();
        page->SetName(name);
        page->SetValue("k", "v");
        source.AddOrReplace(std::move(page));
    }
    const std::vector<std::uint8_t> good = source.Serialize();
    // Page A: pair count at 2, name at 6 ("A.htm", 5 bytes), pair from 13.
    const std::size_t secondPage = 2 + 4 + 2 + 5 + 2 + 1 + 2 + 1;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> image;
        std::size_t pages;
    };

    // The page count is in the first two bytes. With 0xFFFF there, both real pages load and the
    // read fails on looking for a third, so 2 pages remain.
    std::vector<std::uint8_t> manyPages = good;
    byte_order::StoreBe16(manyPages.data(), 0xFFFF);
    std::vector<std::uint8_t> manyPairs = good;
    // secondPage is 19: 2 bytes of page count and 17 bytes of page A. Page B starts there with its
    // 4-byte pair count.
    byte_order::StoreBe32(manyPairs.data() + secondPage, 0xFFFFFFFF);
    std::vector<std::uint8_t> longText = good;
    // The name length of page B is at 19 + 4 = 23. It now claims 32767 bytes where 11 are left.
    byte_order::StoreBe16(longText.data() + secondPage + 4, 0x7FFF);
    // The image has 2 + 17 + 17 = 36 bytes. Without the last 3, page B breaks off after its key,
    // before the length of its value.
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 3);
    const Case cases[] = {
        {"page count 0xFFFF", manyPages, 2},
        {"pair count 0xFFFFFFFF", manyPairs, 1},
        {"text past the end", longText, 1},
        {"cut", cut, 1},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        CWebPageSet pages;
        EXPECT_FALSE(pages.Deserialize(c.image)) << c.name;
        EXPECT_EQ(pages.GetCount(), c.pages) << c.name;
    }
}

TEST(WebPageValues, LongNamesAndCaseMatter) {
    CWebPageValues page;
    page.SetName(Repeat('n', 100));
    page.SetValue("K", "1");
    page.SetValue("k", "2");
    EXPECT_EQ(page.GetCount(), 2u);
    vt::CVSimpleStream stream;
    ASSERT_TRUE(page.Write(stream));
    // Read takes its data from the stream that Write just filled, so Clear must leave the written
    // bytes readable.
    stream.Clear();
    CWebPageValues back;
    ASSERT_TRUE(back.Read(stream));
    EXPECT_EQ(back.GetName(), Repeat('n', 100));
    EXPECT_EQ(back.GetValue("k"), "2");
}

class WebDesignerTest : public ControlSiteTest {
  protected:
    std::vector<UnitAt> Units() const override { return {kJyr, kSarn}; }

    void SetUp() override {
        // The base class has to run first, because m_site is used right after it.
        ControlSiteTest::SetUp();
        com::ComPtr<IDispatch> dispatch;
        ASSERT_EQ(m_site->get_QVXWebDesigner(dispatch.ReleaseAndGetAddressOf()), S_OK);
        m_designer = com::QueryAs<IQVXWebDesigner>(dispatch.Get());
        ASSERT_TRUE(m_designer);
    }

    com::ComPtr<IQVXPageModifier> Create(const std::u16string& name) {
        com::ComPtr<IQVXPageModifier> page;
        // An ASSERT macro would not compile here, since it returns without a value from a function
        // that must return one.
        EXPECT_EQ(m_designer->get_CreatePageModifier(name, page.ReleaseAndGetAddressOf()), S_OK);
        return page;
    }

    com::ComPtr<IQVXPageModifier> Open(const std::u16string& name) {
        com::ComPtr<IQVXPageModifier> page;
        // The result is not looked at: for an unknown name the call gives S_FALSE and the returned
        // pointer is empty, so use this only for pages known to exist.
        m_designer->get_GetPageModifier(name, page.ReleaseAndGetAddressOf());
        return page;
    }

    bool Has(const std::u16string& name) {
        VARIANT_BOOL has = VARIANT_FALSE;
        m_designer->get_HasPageModifier(name, &has);
        return has == VARIANT_TRUE;
    }

    static std::u16string Value(IQVXPageModifier* page, const std::u16string& key) {
        BSTR value;
        // A key the page lacks reads as an empty string, which is how a removed key is recognised.
        page->get_KeyValue(key, &value);
        return value;
    }

    com::ComPtr<IQVXWebDesigner> m_designer;
};

TEST_F(WebDesignerTest, PagesThroughModifiers) {
    m_engine->connected = true;
    com::ComPtr<IQVXPageModifier> page = Create(u"Dialer.htm");
    ASSERT_EQ(page->put_KeyValue(u"K", u"one"), S_OK);
    ASSERT_EQ(page->put_KeyValue(u"K", u""), S_OK);  // an empty value changes nothing
    EXPECT_EQ(Value(page.Get(), u"K"), u"one");
    ASSERT_EQ(m_designer->CommitPageModifier(page.Get()), S_OK);
    EXPECT_TRUE(Has(u"Dialer.htm"));
    EXPECT_FALSE(Has(u"dialer.htm"));
    // Two puts and one commit make a single packet, so editing a modifier sends nothing by itself.
    // Group 22 is also the group under which ReceivedImage delivers a block.
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kPutGet);
    EXPECT_EQ(sent[0].group, 22);
    EXPECT_EQ(sent[0].deviceType, 255);
    EXPECT_EQ(sent[0].deviceId, 255);
    EXPECT_TRUE(DirtyOf(*m_designer));

    // Names that differ in case are two pages.
    ASSERT_EQ(m_designer->CommitPageModifier([&] {
        // The returned smart pointer is a temporary that lives until the whole call has finished,
        // so the raw pointer from Get() stays valid during the commit.
        auto other = Create(u"dialer.htm");
        other->put_KeyValue(u"K", u"two");
        return other;
    }()
                                                 .Get()),
              S_OK);
    EXPECT_TRUE(Has(u"dialer.htm"));
    EXPECT_EQ(Value(Open(u"Dialer.htm").Get(), u"K"), u"one");

    // The clash is reported when the modifier is created, not when it is committed.
    EXPECT_EQ(m_designer->get_CreatePageModifier(u"Dialer.htm", page.ReleaseAndGetAddressOf()),
              kErrRange);
    EXPECT_EQ(ErrorText(), u"Already has a page with this name.");
    com::ComPtr<IQVXPageModifier> none;
    EXPECT_EQ(m_designer->get_GetPageModifier(u"Nope.htm", none.ReleaseAndGetAddressOf()), S_FALSE);
    EXPECT_FALSE(none);
    EXPECT_EQ(m_designer->CommitPageModifier(nullptr), kErrRange);
    EXPECT_EQ(ErrorText(), u"No valid object.");

    // A removed key is stored; an unchanged modifier is ignored.
    m_engine->TakeSent();
    // The same modifier is committed twice. The first commit has no edit behind it and sends
    // nothing; ClearValue makes the second one count.
    com::ComPtr<IQVXPageModifier> edit = Open(u"Dialer.htm");
    ASSERT_EQ(m_designer->CommitPageModifier(edit.Get()), S_OK);
    EXPECT_TRUE(m_engine->TakeSent().empty());
    ASSERT_EQ(edit->ClearValue(u"K"), S_OK);
    ASSERT_EQ(m_designer->CommitPageModifier(edit.Get()), S_OK);
    EXPECT_EQ(Value(Open(u"Dialer.htm").Get(), u"K"), u"");
    EXPECT_EQ(m_engine->TakeSent().size(), 1u);
}

TEST_F(WebDesignerTest, FullStoreRefusesWithoutChange) {
    for (int p = 0; p < 10; ++p) {
        com::ComPtr<IQVXPageModifier> page =
            Create(u"P" + std::u16string(1, static_cast<char16_t>(u'0' + p)));
        page->put_KeyValue(u"k", u"v");
        ASSERT_EQ(m_designer->CommitPageModifier(page.Get()), S_OK);
    }
    // Filling the store left the designer dirty. Resetting that and the sent list here means that
    // anything seen below comes from the refused commit.
    ClearDirty();
    m_engine->connected = true;
    m_engine->TakeSent();
    com::ComPtr<IQVXPageModifier> eleventh = Create(u"P10");
    eleventh->put_KeyValue(u"k", u"v");
    EXPECT_EQ(m_designer->CommitPageModifier(eleventh.Get()), kErrRange);
    EXPECT_EQ(ErrorText(), u"Cannot add more pages.");
    EXPECT_FALSE(Has(u"P10"));
    EXPECT_FALSE(DirtyOf(*m_designer));
    EXPECT_TRUE(m_engine->TakeSent().empty());

    // P0 already holds the key "k", so the 147 puts of the loop bring it to exactly 148 pairs.
    com::ComPtr<IQVXPageModifier> page = Open(u"P0");
    for (int k = 1; k < 148; ++k) {
        // The character k + 40 differs on each pass and keeps the keys distinct; the letter after
        // it repeats every 26 passes. A repeated key would replace a value and leave the page
        // short of its limit.
        ASSERT_EQ(page->put_KeyValue(u"key" + std::u16string(1, static_cast<char16_t>(k + 40)) +
                                         std::u16string(1, static_cast<char16_t>(u'a' + k % 26)),
                                     u"v"),
                  S_OK)
            << k;
    }
    EXPECT_EQ(page->put_KeyValue(u"the 149th", u"v"), kErrRange);
    EXPECT_EQ(ErrorText(), u"Cannot add more values.");
}

TEST_F(WebDesignerTest, LongNameSurvivesAReload) {
    const std::u16string name(100, u'w');
    com::ComPtr<IQVXPageModifier> page = Create(name);
    page->put_KeyValue(u"k", u"v");
    ASSERT_EQ(m_designer->CommitPageModifier(page.Get()), S_OK);
    CCOMQVXWebDesigner& object = *static_cast<CCOMQVXWebDesigner*>(m_designer.Get());
    std::vector<std::uint8_t> image;
    {
        // The object's guard is held over save, clear and load, so the three steps form one unit.
        // Without the Clear between them, the final check would pass on the old page even if
        // loading did nothing.
        CQVXBaseObj::Guard guard(object);
        image = object.SaveToMemObj(nullptr, SerialTarget::DOC).GetBytes();
        ASSERT_EQ(m_designer->Clear(), S_OK);
        ASSERT_GE(
            object.Serialize(SerialDirection::Load, SerialTarget::DOC, image.data(), image.size()),
            0);
    }
    EXPECT_TRUE(Has(name));
}

TEST_F(WebDesignerTest, ReceivedImage) {
    com::ComPtr<IQVXPageModifier> page = Create(u"Fader.htm");
    page->put_KeyValue(u"Fader1", u"Lectern");
    ASSERT_EQ(m_designer->CommitPageModifier(page.Get()), S_OK);
    const std::vector<std::uint8_t> image =
        static_cast<CCOMQVXWebDesigner*>(m_designer.Get())->GetImage();
    ASSERT_EQ(m_designer->Clear(), S_OK);
    // The commit and the Clear are changes too, so the log is emptied after them and before the
    // delivery.
    m_changes->Reset();
    Deliver(BlockFromUnit(kJyr, 22, 0, image));
    EXPECT_TRUE(Has(u"Fader.htm"));
    EXPECT_EQ(QualityOf(*m_designer), QUALITY_CURRENT);
    // A received image is reported as one change that stands for all properties, not as one per
    // page or key.
    EXPECT_EQ(m_changes->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{0, PRP_ALL}}));
    // The same image again changes nothing.
    m_changes->Reset();
    Deliver(BlockFromUnit(kJyr, 22, 0, image));
    EXPECT_TRUE(m_changes->Changes().empty());
}

}  // namespace
