// Site documents of the older format opened by the real site and units: what the site, its site
// values and each unit take from their older records, and what is reported.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/sync/clock.h"
#include "service/idl/site_values_interfaces.h"
#include "service/idl/telco_interfaces.h"
#include "service/model/live_objects.h"
#include "service/objects/object_kinds.h"
#include "service/objects/qfs_convert_site.h"
#include "service/objects/qfs_convert_units.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "tests/service/objects/older_document.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using oldertest::OldDocument;
using oldertest::OldSite;
using oldertest::OldUnit;
using sitetest::Wide;
using unit_settings::sUnitSettings;

// Gives the site no unit factory, so it makes its real units. The fake clock and the tick left off
// keep it from doing timed work by itself.
class SiteImportTest : public ::testing::Test {
  protected:
    // Also called by tests inside their loops, where it replaces the site and the sink to give
    // each case a clean start. Registering the kinds must therefore bear being repeated.
    void SetUp() override {
        RegisterServerObjectKinds();
        m_site = NewSite();
        m_sink = com::Make<sitetest::SiteSink>();
        ASSERT_TRUE(sitetest::Advise(*m_site, *m_sink));
    }

    // Makes a further site on the same clock, without a sink; tests use it for comparison and for
    // reopening what was saved.
    com::ComPtr<CCOMQVXSite> NewSite() {
        SiteOptions options;
        options.clock = &m_clock;
        options.startTick = false;
        options.versionText = "1.2.3.4";
        return CCOMQVXSite::Create(std::move(options));
    }

    // Writes the document as an older file and opens it in the site.
    void Open(const OldDocument& document, const char* name = "older.qfs") {
        const fs::path path = m_dir.Path() / name;
        document.Write(path);
        // A failed ASSERT leaves only this helper: the test is marked as failed but runs on after
        // the call.
        ASSERT_EQ(m_site->OpenDocument(Wide(path), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    }

    // Takes the site as a parameter so that it also serves the second sites of some tests. The
    // pointer carries no reference, and the tests rely on null for a unit that is not there.
    static CCOMQVXUnitObj* UnitOf(CCOMQVXSite& site, eObjectType type, short id) {
        com::ComPtr<IDispatch> dispatch;
        site.get_GetItemUnit(type, id, dispatch.ReleaseAndGetAddressOf());
        return static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(dispatch.Get()));
    }

    CCOMQVXUnitObj* Unit(eObjectType type, short id) { return UnitOf(*m_site, type, id); }

    // The settings a unit of `type` has before anything is imported.
    sUnitSettings FreshSettings(eObjectType type) {
        // The second site lives only within this call, so the settings are returned as a copy. The
        // unit is made at id 0, which matters to a caller that compares the device id.
        com::ComPtr<CCOMQVXSite> other = NewSite();
        com::ComPtr<IDispatch> dispatch;
        other->get_AddUnit(type, 0, dispatch.ReleaseAndGetAddressOf());
        return UnitOf(*other, type, 0)->GetSettings();
    }

    std::vector<std::pair<int, std::u16string>> Conversions() { return m_sink->Get().conversion; }

    com::ComPtr<IQVXSiteValues> SiteValues() {
        com::ComPtr<IDispatch> dispatch;
        m_site->get_QVXSiteValues(dispatch.ReleaseAndGetAddressOf());
        return com::QueryAs<IQVXSiteValues>(dispatch.Get());
    }

    // Declared before the site, so that it is destroyed after it; the site holds its address.
    platform::sync::FakeClock m_clock;
    test::TempDir m_dir;
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<sitetest::SiteSink> m_sink;
};

// The site road.

TEST_F(SiteImportTest, OlderUnitKind_CreatesTheUnitAndLeavesTheSiteDirtyWithoutDocument) {
    Open(OldDocument().Site(OldSite{}).Unit(ID_QVXTykUnit, 3, OldUnit(ID_QVXTykUnit)));
    EXPECT_NE(Unit(ID_QVXTykUnit, 3), nullptr);
    // The unit is made at the id its record names, 3, and not at the first free one.
    EXPECT_EQ(Unit(ID_QVXTykUnit, 0), nullptr);
    VARIANT_BOOL dirty = VARIANT_FALSE;
    m_site->get_Dirty(&dirty);
    EXPECT_EQ(dirty, VARIANT_TRUE);
    // The older file does not become the site's current document, which is why the site counts as
    // changed right after opening.
    EXPECT_FALSE(m_site->HasDocumentData());
    EXPECT_TRUE(Conversions().empty());
}

TEST_F(SiteImportTest, Conditions_AreReportedWithTheirNumbersAndTexts) {
    const std::u16string kNoNet = u"QVX NET doesn't exist! Skipping.";
    const std::u16string kWallPlate =
        u"WallPlate object found. WallPlate objects will not be processed!";

    // Each row lists all the reports expected, in order. Two network objects give two reports, so
    // a skipped object is reported each time and not once per document.
    const struct {
        const char* what;
        OldDocument document;
        std::vector<std::pair<int, std::u16string>> expected;
    } cases[] = {
        {"two network objects",
         OldDocument().Site(OldSite{}).Add(33, {0}, 2).Add(33, {0}, 9),
         {{5, kNoNet}, {5, kNoNet}}},
        {"a wall plate", OldDocument().Site(OldSite{}).Add(21, {0}, 1), {{0, kWallPlate}}},
        {"a unit kind without an older layout",
         OldDocument().Site(OldSite{}).Add(53, std::vector<std::uint8_t>(600, 7), 1),
         {{3, u"unknown unit = 53"}}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a new site and sink, the reports of the earlier rows would be counted with this
        // one's.
        SetUp();
        Open(c.document);
        EXPECT_EQ(Conversions(), c.expected);
    }
}

TEST_F(SiteImportTest, SiteRecordCutShort_ReportedOnceAsIncomplete) {
    std::vector<std::uint8_t> bytes = OldSite{}.Bytes();
    // The cut falls after the site's name, which the last check still finds, and before the end of
    // the record.
    bytes.resize(100);
    Open(OldDocument().Add(oldertest::kOldSiteKind, bytes));
    const auto conversions = Conversions();
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].first, 1);
    EXPECT_EQ(conversions[0].second.rfind(u"Incomplete older record for ", 0), 0u);
    BSTR name;
    m_site->get_Name(&name);
    EXPECT_EQ(name, u"Old site");
}

TEST_F(SiteImportTest, UnitWithoutOlderLayout_KeepsItsDefaults) {
    // The record is filled with sevens, so any byte wrongly taken from it would show in the
    // comparison with fresh settings.
    Open(OldDocument().Site(OldSite{}).Add(53, std::vector<std::uint8_t>(600, 7), 1));
    CCOMQVXUnitObj* unit = Unit(ID_DovranceQZUnit, 1);
    ASSERT_NE(unit, nullptr);
    const sUnitSettings fresh = FreshSettings(ID_DovranceQZUnit);
    sUnitSettings settings = unit->GetSettings();
    // The fresh unit was made at id 0 and this one at id 1, so the field is made equal before the
    // records are compared as a whole.
    settings.deviceId = fresh.deviceId;  // the address the unit was made at
    EXPECT_EQ(std::memcmp(&settings, &fresh, sizeof settings), 0);
}

TEST_F(SiteImportTest, SiteRecord_FieldsReachTheSiteAndItsValues) {
    // Each row changes one thing in an otherwise good record, and the fields read before it must
    // still arrive: the loop checks the name, author, description, company and building every
    // time.
    const struct {
        const char* what;
        OldSite site;
        const char16_t* address;
        std::uint16_t port;
    } cases[] = {
        {"an address beginning with a letter",
         [] {
             // An address that does not begin with a digit is dropped and leaves the text empty;
             // the port beside it is still taken.
             OldSite s;
             s.tcpAddress = "abc";
             return s;
         }(),
         u"",
         23},
        {"an address beginning with a digit",
         [] {
             OldSite s;
             s.tcpAddress = "10.0.0.5";
             s.tcpPort = 5023;
             return s;
         }(),
         u"10.0.0.5",
         5023},
        {"a record ending after field 16",
         [] {
             // The address and the port come after field 16, so they end up empty and 0, and the
             // missing part is not reported.
             OldSite s;
             s.fields = 16;
             return s;
         }(),
         u"",
         0},
        {"port -1",
         [] {
             // The port is kept in 16 bits, so -1 becomes 65535. The address is the one OldSite
             // starts with.
             OldSite s;
             s.tcpPort = -1;
             return s;
         }(),
         u"127.0.0.1",
         65535},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Open(OldDocument().Site(c.site));
        BSTR text;
        m_site->get_TCPAddress(&text);
        EXPECT_EQ(text, std::u16string(c.address));
        short port = 0;
        m_site->get_TCPPort(&port);
        // The getter returns a signed short, in which 65535 appears as -1; the cast turns it back
        // before the comparison.
        EXPECT_EQ(static_cast<std::uint16_t>(port), c.port);
        m_site->get_Name(&text);
        EXPECT_EQ(text, u"Old site");
        m_site->get_Author(&text);
        EXPECT_EQ(text, u"Author");
        m_site->get_Description(&text);
        EXPECT_EQ(text, u"Description");
        SiteValues()->get_Company(&text);
        EXPECT_EQ(text, u"Company");
        SiteValues()->get_Building(&text);
        EXPECT_EQ(text, u"Building");
        EXPECT_TRUE(Conversions().empty());
    }
}

TEST(QfsConvertSite, OptionalFields_AbsentAreNoReadError) {
    // Shows where the optional part begins. With 19 fields the version is there and the port is
    // not; with 16 both are missing and the record still counts as complete; with 15 a required
    // field is gone and it is incomplete.
    const struct {
        int fields;
        const char* version;
        std::uint16_t port;
        bool incomplete;
    } cases[] = {
        {23, "3.1", 23, false},
        {19, "3.1", 0, false},
        {16, "", 0, false},
        {15, "", 0, true},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        OldSite site;
        site.fields = c.fields;
        const std::vector<std::uint8_t> bytes = site.Bytes();
        CQfsConvertSite importer;
        importer.ConvertFromBuffer(bytes.data(), bytes.size());
        EXPECT_EQ(importer.VersionText(), c.version);
        EXPECT_EQ(importer.TcpPort(), c.port);
        EXPECT_EQ(importer.IsIncomplete(), c.incomplete);
        // The name comes early in the record, so it is read even when the record is incomplete.
        EXPECT_EQ(importer.Name(), "Old site");
    }
    // A version text that does not begin with a digit is not taken; one cut short is an error.
    OldSite site;
    site.version = "v3";
    std::vector<std::uint8_t> bytes = site.Bytes();
    CQfsConvertSite importer;
    importer.ConvertFromBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(importer.VersionText(), "");
    // With 19 fields the version text ends the record, so removing the last byte cuts exactly that
    // text.
    site.fields = 19;
    site.version = "3.1.0";
    bytes = site.Bytes();
    bytes.pop_back();
    // A new importer, so that nothing read from the record before can show through.
    CQfsConvertSite cut;
    cut.ConvertFromBuffer(bytes.data(), bytes.size());
    EXPECT_TRUE(cut.IsIncomplete());
    EXPECT_EQ(cut.VersionText(), "");
}

// The units.

TEST_F(SiteImportTest, UnitLayouts_EachMappedFieldFromItsOwnByteAndTheRestKept) {
    // The order matters: a type's place in this list is its column in kSettingsMap.
    const eObjectType types[] = {ID_QVXTykUnit, ID_QVXQarUnit, ID_QVXPluxUnit, ID_DovranceMorkUnit};
    for (std::size_t column = 0; column < std::size(types); ++column) {
        const eObjectType type = types[column];
        SCOPED_TRACE(static_cast<int>(type));
        SetUp();
        // Starts from what a new unit has, so any byte that no mapping overwrites is expected to
        // keep its default.
        sUnitSettings expected = FreshSettings(type);
        auto* bytes = reinterpret_cast<std::uint8_t*>(&expected);
        OldUnit older(type);
        // Of the three words, 5 becomes the last preset and 12 the last macro for the types that
        // give them. The 99 is in no expected field, so taking it by mistake would show.
        older.Name("Board Room").Words({5, 12, 99});
        // Counts up over all mapped bytes, so neighbours differ and a shifted or swapped byte is
        // noticed. A first field of two bytes gets 0x21 and 0x22, and the next field begins at
        // 0x23.
        std::uint8_t value = 0x21;
        for (const oldertest::MappedField& field : oldertest::kSettingsMap) {
            // This model's record has no source for the field, so the expected value stays the
            // default.
            if (field.from[column] == oldertest::kHeld) {
                continue;
            }
            for (std::size_t i = 0; i < field.size; ++i, ++value) {
                older.Byte(static_cast<std::size_t>(field.from[column]) + i, value);
                bytes[field.to + i] = value;
            }
        }
        // Set after the mapped bytes so that the name wins over them. The nine characters are
        // "Board Room" without its space, and the rest of the field must be zero.
        std::memset(expected.name, 0, sizeof expected.name);
        std::memcpy(expected.name, "BoardRoom", 9);
        // Only the Jyr and Kasdre records give the last preset and macro.
        if (type == ID_QVXQarUnit || type == ID_DovranceMorkUnit) {
            expected.lastPreset = 5;
            expected.lastMacro = 12;
        }
        Open(OldDocument().Site(OldSite{}).Unit(type, 2, older));
        CCOMQVXUnitObj* unit = Unit(type, 2);
        ASSERT_NE(unit, nullptr);
        const sUnitSettings& settings = unit->GetSettings();
        // Compared byte by byte, so that a failure names the offset that is wrong.
        for (std::size_t i = 0; i < sizeof settings; ++i) {
            EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&settings)[i], bytes[i])
                << "settings byte " << i;
        }
        const std::uint32_t baudRate = settings.baudRate;
        // 57600 is 0xE100, which is no run of counting bytes, so this shows that the field kept
        // its default.
        EXPECT_EQ(baudRate, 57600u);
    }
}

TEST(QfsConvertUnit, NameCleaning) {
    // In the first row the leading digit becomes an X and the closing dash goes. Spaces are
    // removed wherever they stand, as is a leading dash, so a lone dash leaves nothing. An
    // underscore is kept here, though a unit's record with such a name is later found invalid.
    const std::pair<const char*, const char*> cases[] = {
        {"3rd-Floor-", "Xrd-Floor"},
        {"Board Room", "BoardRoom"},
        {"-abc", "abc"},
        {" a b ", "ab"},
        {"-", ""},
        {"", ""},
        {"Rm_2", "Rm_2"},
    };
    for (const auto& [older, cleaned] : cases) {
        EXPECT_EQ(qfs::CleanOlderUnitName(older), cleaned) << older;
    }
}

TEST_F(SiteImportTest, UnitName_TakesFifteenCharactersThenCleans) {
    Open(OldDocument().Site(OldSite{}).Unit(
        ID_QVXTykUnit, 0, OldUnit(ID_QVXTykUnit).Name("3rd-Floor-Conference")));
    BSTR name;
    Unit(ID_QVXTykUnit, 0)->get_Name(&name);
    // The first fifteen characters are "3rd-Floor-Confe", and only then is the 3 replaced.
    // Cleaning before cutting could give a different text for a name with spaces near its start.
    EXPECT_EQ(name, u"Xrd-Floor-Confe");
}

TEST_F(SiteImportTest, PhoneBook_NamedEntriesOnTheSpeedDialsOfTheirPositions) {
    Open(OldDocument().Site(OldSite{}).Unit(ID_QVXPluxUnit,
                                            4,
                                            OldUnit(ID_QVXPluxUnit)
                                                .Name("Plux")
                                                .PhoneEntry(1, "Front desk", "5551234")
                                                .PhoneEntry(2, "", "5550000")
                                                .PhoneEntry(3, "A name too long to keep", "42")));
    com::ComPtr<IQVXPhoneBook> book;
    ASSERT_EQ(Unit(ID_QVXPluxUnit, 4)->get_QVXPhoneBook(book.ReleaseAndGetAddressOf()), S_OK);
    short count = 0;
    book->get_EntryCount(&count);
    // The second entry has no name and is left out. The third keeps speed dial 3 and does not move
    // up to 2.
    EXPECT_EQ(count, 2);
    BSTR number;
    book->get_NumberBySpeedDial(1, &number);
    EXPECT_EQ(number, u"5551234");
    book->get_NumberBySpeedDial(3, &number);
    EXPECT_EQ(number, u"42");
    // The name is cut to 16 characters, and the space that then ends it is kept: unlike a unit's
    // name, an entry's name is not cleaned.
    book->get_NumberByName(u"A name too long ", &number);
    EXPECT_EQ(number, u"42");
}

TEST_F(SiteImportTest, DescriptionAndProgramStrings_TakenWithTheIndexAtTheLastString) {
    Open(OldDocument().Site(OldSite{}).Unit(ID_QVXQarUnit,
                                            1,
                                            OldUnit(ID_QVXQarUnit)
                                                .Name("Jyr")
                                                .Description("Upstairs mixer")
                                                .ProgramString(1, "first")
                                                .ProgramString(6, "sixth")));
    CCOMQVXUnitObj* unit = Unit(ID_QVXQarUnit, 1);
    EXPECT_EQ(unit->GetDescription(), u"Upstairs mixer");
    BSTR text;
    unit->get_ProgramString(1, &text);
    EXPECT_EQ(text, u"first");
    unit->get_ProgramString(6, &text);
    EXPECT_EQ(text, u"sixth");
    // The positions between the two given strings stay empty; the strings are not moved together.
    unit->get_ProgramString(2, &text);
    EXPECT_EQ(text, u"");
    short index = 0;
    unit->get_ProgramStringIndex(&index);
    // Strings are numbered from 1, and the index is that of the last one with text, not the count
    // of those present.
    EXPECT_EQ(index, 6);
}

// An older string may use the 81st byte of its field; it ends at 80 characters as a string read
// from a current document does, so a save of the converted site writes what reopening reads.
TEST_F(SiteImportTest, ProgramStringFillingItsField_EndsAt80CharactersAndSavesAsItReads) {
    Open(OldDocument().Site(OldSite{}).Unit(
        ID_QVXQarUnit,
        1,
        OldUnit(ID_QVXQarUnit).Name("Jyr").ProgramString(3, std::string(81, 'x'))));
    CCOMQVXUnitObj* unit = Unit(ID_QVXQarUnit, 1);
    // String 3 is at index 2. All 81 bytes were x in the older record, so the final zero shows
    // that the last of them was given up.
    EXPECT_EQ(unit->GetProgramStrings()[2].back(), '\0');
    BSTR text;
    unit->get_ProgramString(3, &text);
    EXPECT_EQ(text, std::u16string(80, u'x'));

    const fs::path saved = m_dir.Path() / "converted.dvn";
    ASSERT_EQ(m_site->SaveDocument(Wide(saved), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    com::ComPtr<CCOMQVXSite> reopened = NewSite();
    // The saved file goes through a second site, which saves it again. Were 81 characters written
    // the first time, the reader would stop at 80 and the two files would differ.
    ASSERT_EQ(reopened->OpenDocument(Wide(saved), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    const fs::path again = m_dir.Path() / "again.dvn";
    ASSERT_EQ(reopened->SaveDocument(Wide(again), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    EXPECT_EQ(test::FileBytes(saved), test::FileBytes(again));
}

TEST_F(SiteImportTest, InvalidImportedRecord_ReportedOnceAndKept) {
    Open(OldDocument()
             .Site(OldSite{})
             .Unit(ID_QVXQarUnit, 1, OldUnit(ID_QVXQarUnit).Name("Rm_2").DeviceId(1))
             .Unit(ID_QVXTykUnit, 2, OldUnit(ID_QVXTykUnit).Name("Good").DeviceId(2)));
    const auto conversions = Conversions();
    // Of the two units only the one with the underscore in its name is reported; the one named
    // "Good" gives no report.
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].first, 4);
    EXPECT_EQ(conversions[0].second.rfind(u"Converted record is invalid for ", 0), 0u);
    BSTR name;
    Unit(ID_QVXQarUnit, 1)->get_Name(&name);
    // Being invalid does not undo the import: the unit in the site keeps the name as it came.
    EXPECT_EQ(name, u"Rm_2");
    EXPECT_TRUE(Unit(ID_QVXTykUnit, 2)->IsDataValid());
}

TEST_F(SiteImportTest, ImporterOfAnotherModel_IsIgnored) {
    com::ComPtr<IDispatch> dispatch;
    ASSERT_EQ(m_site->get_AddUnit(ID_QVXTykUnit, 0, dispatch.ReleaseAndGetAddressOf()), S_OK);
    CCOMQVXUnitObj* unit = Unit(ID_QVXTykUnit, 0);
    const std::vector<std::uint8_t> bytes =
        OldUnit(ID_QVXQarUnit).Name("Other").Description("other").Bytes();
    // Reads the record of the other unit type, so the unit is offered good data from an importer
    // that is not its own.
    CQfsConvertWexlinUnit importer;
    importer.ConvertFromBuffer(bytes.data(), bytes.size());
    // A copy, since a reference would follow any change and the comparison below could not fail.
    const sUnitSettings before = unit->GetSettings();
    {
        // The import is called directly here, so the test takes the unit's guard itself.
        CQVXBaseObj::Guard guard(*unit);
        unit->ImportFromOld(importer);
    }
    EXPECT_EQ(std::memcmp(&before, &unit->GetSettings(), sizeof before), 0);
    EXPECT_EQ(unit->GetDescription(), u"");
}

// Damaged records: cut anywhere or with bytes changed, they are read within their bounds.
TEST(QfsConvertUnit, DamagedRecords_ReadWithinBounds) {
    // The fixed seed gives the same damage in each run, so a failure can be repeated.
    std::mt19937 random(34);
    // The site's record comes first and the unit layouts follow, so record r belongs to layout r -
    // 1.
    std::vector<std::vector<std::uint8_t>> records{OldSite{}.Bytes()};
    for (const oldertest::OldLayout& layout : oldertest::Layouts()) {
        records.push_back(OldUnit(layout.type)
                              .Name("Unit")
                              .Description("A description")
                              .ProgramString(8, "last")
                              .Bytes());
    }
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (int round = 0; round < 200; ++round) {
            std::vector<std::uint8_t> bytes = records[r];
            // The extra one lets the length be anything from 0 up to the whole record.
            bytes.resize(random() % (bytes.size() + 1));
            // Overwrites up to four bytes. An empty record is passed over, because there is no
            // position to choose and the remainder by zero would be undefined.
            for (int flips = 0; flips < 4 && !bytes.empty(); ++flips) {
                bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
            }
            std::unique_ptr<CQfsBase> importer;
            if (r == 0) {
                importer = std::make_unique<CQfsConvertSite>();
            } else {
                importer = qfs::MakeUnitImporter(oldertest::Layouts()[r - 1].type);
            }
            importer->ConvertFromBuffer(bytes.data(), bytes.size());
            // The target is exactly as large as the settings record. A read or write out of bounds
            // has no expectation of its own; it would show as a crash or in a memory checker.
            std::vector<std::uint8_t> image(sizeof(sUnitSettings), 0);
            importer->ApplyTo(image);
            // Passes over the site's importer, which has neither a description of this kind nor a
            // phone book.
            if (auto* unit = dynamic_cast<CQfsConvertUnit*>(importer.get())) {
                EXPECT_LE(unit->Description().size(), 255u);
                EXPECT_LE(unit->PhoneBook().size(), 10u);
            }
        }
    }
}

// The whole document.

// The objects of two trees of the same shape, walked side by side, whose records differ.
int CountDifferent(CQVXBaseObj& a, CQVXBaseObj& b) {
    // Starts as true, so a comparison that fails without giving an answer counts as a difference.
    VARIANT_BOOL different = VARIANT_TRUE;
    com::ComPtr<IDispatch> other = b.GetDispatch();
    com::ComPtr<IQVXBaseObj> self = com::QueryAs<IQVXBaseObj>(a.GetDispatch().Get());
    EXPECT_EQ(self->get_IsObjectDifferent(other.Get(), &different), S_OK);
    int count = different == VARIANT_TRUE ? 1 : 0;
    // A different number of children fails the test at once; the walk then covers only the
    // children both have, so it stays within both lists.
    EXPECT_EQ(a.GetChildren().size(), b.GetChildren().size());
    for (std::size_t i = 0; i < std::min(a.GetChildren().size(), b.GetChildren().size()); ++i) {
        // Adds up the whole tree: a root that differs, with two children of which one differs,
        // gives 2.
        count += CountDifferent(*a.GetChildren()[i], *b.GetChildren()[i]);
    }
    return count;
}

TEST_F(SiteImportTest, WholeOlderDocument_SavesAndReopensIdentically) {
    // A site with the three older models gives every object its older record's address.
    com::ComPtr<CCOMQVXSite> model = NewSite();
    OldDocument document;
    document.Site(OldSite{});
    const std::pair<eObjectType, const char*> units[] = {
        {ID_QVXTykUnit, "Merq"}, {ID_QVXQarUnit, "Jyr"}, {ID_QVXPluxUnit, "Plux"}};
    short id = 0;
    for (const auto& [type, name] : units) {
        com::ComPtr<IDispatch> dispatch;
        ASSERT_EQ(model->get_AddUnit(type, id, dispatch.ReleaseAndGetAddressOf()), S_OK);
        // The record's device id equals the unit's place in the document, so the import leaves
        // each unit at the address its model was made at.
        document.Unit(type,
                      static_cast<std::uint32_t>(id),
                      OldUnit(type).Name(name).DeviceId(static_cast<std::uint8_t>(id)));
        // Adds older records for the objects below the unit, with the addresses read from the
        // model's unit.
        document.ObjectsOf(*UnitOf(*model, type, id));
        ++id;
    }
    Open(document);
    const fs::path saved = m_dir.Path() / "converted.dvn";
    ASSERT_EQ(m_site->SaveDocument(Wide(saved), VARIANT_TRUE, VARIANT_TRUE), S_OK);

    com::ComPtr<CCOMQVXSite> reopened = NewSite();
    ASSERT_EQ(reopened->OpenDocument(Wide(saved), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    // Compares the converted site with its reopened copy, object by object, so a value that is
    // lost in saving is counted here.
    EXPECT_EQ(CountDifferent(*m_site, *reopened), 0);
    // Objects below each unit found their older records: they left their defaults.
    id = 0;
    for (const auto& unit : units) {
        // The model site never opened the document, so its objects still have their defaults. More
        // than five differences per unit show that the records reached the objects below it and
        // not just the unit itself.
        EXPECT_GT(CountDifferent(*UnitOf(*model, unit.first, id), *Unit(unit.first, id)), 5)
            << unit.second;
        ++id;
    }
    const fs::path again = m_dir.Path() / "again.dvn";
    ASSERT_EQ(reopened->SaveDocument(Wide(again), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    // Equal files show that a second save adds or loses nothing, including parts that the
    // comparison of objects does not look at.
    EXPECT_EQ(test::FileBytes(saved), test::FileBytes(again));
    BSTR name;
    // The ids follow the order of the list above, so the third unit is at 2.
    UnitOf(*reopened, ID_QVXPluxUnit, 2)->get_Name(&name);
    EXPECT_EQ(name, u"Plux");
}

}  // namespace
