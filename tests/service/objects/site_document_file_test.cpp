/*
 * Saves a site to real files in a temporary folder and opens them again, through the same calls a
 * client makes. One test reads a written file field by field without the site's own reader, and
 * another edits a file's leading bytes to try the markers. The rest make a save or an open fail
 * and check two things: the error text, and that the old file or the open site is left as it was.
 * Most tests start from Fill(), whose values and three units they repeat in their checks.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "service/objects/site.h"
#include "service/objects/site_document.h"
#include "service/store/byte_order.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using sitetest::ErrorText;
using sitetest::Wide;

using test::FileBytes;
using test::WriteBytes;

class SiteDocumentTest : public sitetest::SiteTest {
  protected:
    // Three kinds of unit with three different ids, so that a mixed-up type or index shows. The
    // layout test spells out these texts, the port and the ids again and must change together with
    // them.
    void Fill() {
        m_site->put_Name(u"Main hall");
        m_site->put_Author(u"Ana");
        m_site->put_Description(u"Two rooms, one stage");
        m_site->put_TCPAddress(u"127.0.0.1");
        m_site->put_TCPPort(5023);
        m_site->put_FilePassword(std::u16string(64, u'k'));
        Add(ID_QVXTykUnit, 0);
        Add(ID_QVXPluxUnit, 15);
        Add(ID_DovranceMorkUnit, 7);
    }

    bool Dirty(CCOMQVXSite& site) {
        VARIANT_BOOL dirty = VARIANT_FALSE;
        site.get_Dirty(&dirty);
        return dirty == VARIANT_TRUE;
    }

    // An empty site without an engine. What it holds after an open can have come only from the
    // file, not from the site that wrote it.
    com::ComPtr<CCOMQVXSite> Fresh() {
        SiteOptions options;
        options.clock = &m_clock;
        options.startTick = false;
        options.unitFactory = sitetest::FakeUnitFactory();
        options.versionText = "1.2.3.4";
        return CCOMQVXSite::Create(std::move(options));
    }

    test::TempDir m_dir;
};

TEST_F(SiteDocumentTest, SaveAndOpen_SameSite) {
    Fill();
    const fs::path path = m_dir.Path() / "hall.dvn";
    // A successful save clears the dirty flag; the failing saves further down must leave it set.
    ASSERT_EQ(m_site->SaveDocument(Wide(path), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    EXPECT_FALSE(Dirty(*m_site));

    com::ComPtr<CCOMQVXSite> opened = Fresh();
    ASSERT_EQ(opened->OpenDocument(Wide(path), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    int count = 0;
    opened->get_GetUnitCount(ID_QVXAll, &count);
    EXPECT_EQ(count, 3);
    for (auto [type, id] :
         {std::pair{ID_QVXTykUnit, 0}, {ID_QVXPluxUnit, 15}, {ID_DovranceMorkUnit, 7}}) {
        VARIANT_BOOL has = VARIANT_FALSE;
        opened->get_HasUnit(type, static_cast<short>(id), &has);
        EXPECT_EQ(has, VARIANT_TRUE) << type << "," << id;
    }
    BSTR text;
    opened->get_FilePassword(&text);
    EXPECT_EQ(text, std::u16string(64, u'k'));
    opened->get_Description(&text);
    EXPECT_EQ(text, u"Two rooms, one stage");
    short port = 0;
    opened->get_TCPPort(&port);
    EXPECT_EQ(port, 5023);
    VARIANT_BOOL different = VARIANT_TRUE;
    // Compares the two sites as whole objects, which also covers fields not checked one by one
    // above.
    ASSERT_EQ(opened->get_IsObjectDifferent(m_site->GetDispatch().Get(), &different), S_OK);
    EXPECT_EQ(different, VARIANT_FALSE);
    EXPECT_FALSE(Dirty(*opened));

    // An empty name after an open writes to the opened file.
    opened->put_Author(u"Bo");
    ASSERT_EQ(opened->SaveDocument(u"", VARIANT_TRUE, VARIANT_TRUE), S_OK);
    com::ComPtr<CCOMQVXSite> again = Fresh();
    ASSERT_EQ(again->OpenDocument(Wide(path), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    again->get_Author(&text);
    EXPECT_EQ(text, u"Bo");
}

// Reads the file by the layout alone: marker, store magic, record count, then each record's
// type, four indexes, length, data and byte sum, to the last byte.
TEST_F(SiteDocumentTest, WrittenFile_MatchesTheDocumentLayoutByteForByte) {
    Fill();
    const fs::path path = m_dir.Path() / "raw.dvn";
    ASSERT_EQ(m_site->SaveDocument(Wide(path), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(byte_order::LoadLe32(bytes.data()), 0xEEEEEEEEu);
    EXPECT_EQ(byte_order::LoadLe32(bytes.data() + 4), 0xFF88FF88u);
    // Pins the byte order without the helper: 0xFF88FF88 written low byte first starts with 88,
    // the other way round it would start with FF.
    EXPECT_EQ(bytes[4], 0x88);
    const std::uint32_t count = byte_order::LoadLe32(bytes.data() + 8);

    std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>> byType;
    std::map<std::uint32_t, std::vector<std::uint32_t>> firstIndexes;
    // The first record follows the marker, the magic and the count, four bytes each.
    std::size_t at = 12;
    for (std::uint32_t r = 0; r < count; ++r) {
        // A record's head is 24 bytes: the type, four indexes and the length. Both bounds are
        // checked before the bytes behind them are read, so a wrong length fails here and does not
        // run past the buffer.
        ASSERT_LE(at + 24, bytes.size()) << "record " << r;
        const std::uint32_t type = byte_order::LoadLe32(bytes.data() + at);
        const std::uint32_t index0 = byte_order::LoadLe32(bytes.data() + at + 4);
        const std::uint32_t length = byte_order::LoadLe32(bytes.data() + at + 20);
        ASSERT_LE(at + 24 + length + 4, bytes.size()) << "record " << r;
        const std::vector<std::uint8_t> data(bytes.begin() + static_cast<long>(at) + 24,
                                             bytes.begin() + static_cast<long>(at + 24 + length));
        std::uint32_t sum = 0;
        // The sum adds up the data bytes alone, without the head, in 32 bits: data of 01 02 FF
        // would give 258.
        for (std::uint8_t b : data) {
            sum += b;
        }
        EXPECT_EQ(byte_order::LoadLe32(bytes.data() + at + 24 + length), sum) << "record " << r;
        byType[type].push_back(data);
        firstIndexes[type].push_back(index0);
        // 24 bytes of head and 4 of sum around the data.
        at += 28 + length;
    }
    EXPECT_EQ(at, bytes.size()) << "nothing after the last record";
    EXPECT_EQ(count, 7u) << "the site, its three units, the meter view, the site values and the "
                            "web designer";

    ASSERT_EQ(byType[2].size(), 1u);
    const std::vector<std::uint8_t>& site = byType[2][0];
    std::size_t field = 0;
    // Checks one text and moves the cursor past it, so the calls must follow the order of the
    // fields. The length before a text counts bytes, not characters: "Ana" has length 6 and takes
    // 8 bytes in all.
    const auto wide = [&](std::u16string_view expected) {
        ASSERT_LE(field + 2, site.size());
        const std::size_t n = byte_order::LoadLe16(site.data() + field);
        ASSERT_EQ(n, expected.size() * 2);
        std::u16string text;
        for (std::size_t i = 0; i < n / 2; ++i) {
            text.push_back(
                static_cast<char16_t>(byte_order::LoadLe16(site.data() + field + 2 + 2 * i)));
        }
        EXPECT_EQ(text, expected);
        field += 2 + n;
    };
    wide(u"Main hall");
    wide(u"Ana");
    wide(u"Two rooms, one stage");
    wide(u"127.0.0.1");
    // The port is a bare 16-bit number with no length before it.
    EXPECT_EQ(byte_order::LoadLe16(site.data() + field), 5023);
    field += 2;
    wide(std::u16string(64, u'k'));
    // The version is stored as single bytes after its length and is the last field: 2 + 7 bytes to
    // the end of the record.
    const std::size_t versionLength = byte_order::LoadLe16(site.data() + field);
    EXPECT_EQ(std::string(site.begin() + static_cast<long>(field) + 2, site.end()), "1.2.3.4");
    EXPECT_EQ(field + 2 + versionLength, site.size());

    // A unit's record carries the unit's id as its first index, and its type tells the kinds
    // apart.
    EXPECT_EQ(firstIndexes[50], (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(firstIndexes[52], (std::vector<std::uint32_t>{15}));
    EXPECT_EQ(firstIndexes[55], (std::vector<std::uint32_t>{7}));
    // The meter view: a count of 64 and its 64 entries of 20 bytes.
    ASSERT_EQ(byType[6].size(), 1u);
    EXPECT_EQ(byType[6][0].size(), 4u + 64 * 20);
    EXPECT_EQ(byte_order::LoadLe32(byType[6][0].data()), 64u);
    // The site values: their 920-byte record, which starts with its own size.
    ASSERT_EQ(byType[ID_QVXSiteValues].size(), 1u);
    ASSERT_EQ(byType[ID_QVXSiteValues][0].size(), 920u);
    EXPECT_EQ(byte_order::LoadLe32(byType[ID_QVXSiteValues][0].data()), 920u);
    // The web designer: the length of its page image, then the image.
    ASSERT_EQ(byType[ID_QVXWebDesigner].size(), 1u);
    const std::vector<std::uint8_t>& web = byType[ID_QVXWebDesigner][0];
    ASSERT_GE(web.size(), 4u);
    // The stored length leaves out its own four bytes, hence the 4 added here.
    EXPECT_EQ(byte_order::LoadLe32(web.data()) + 4u, web.size());
    EXPECT_EQ(firstIndexes[ID_QVXSiteValues], (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(firstIndexes[ID_QVXWebDesigner], (std::vector<std::uint32_t>{3}));
}

TEST_F(SiteDocumentTest, MarkerTable_QfsNamesAndForeignMarkers) {
    Fill();
    // The upper-case ending shows that the case of the suffix does not matter. A qfs name gets the
    // marker FF FF FF FF where a dvn name gets EE EE EE EE.
    const fs::path qfs = m_dir.Path() / "old.QFS";
    ASSERT_EQ(m_site->SaveDocument(Wide(qfs), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    std::vector<std::uint8_t> bytes = FileBytes(qfs);
    EXPECT_EQ(byte_order::LoadLe32(bytes.data()), 0xFFFFFFFFu);
    VARIANT_BOOL converted = VARIANT_FALSE;
    EXPECT_EQ(Fresh()->get_IsConvertedQfs(Wide(qfs), &converted), S_OK);
    EXPECT_EQ(converted, VARIANT_TRUE);

    com::ComPtr<CCOMQVXSite> opened = Fresh();
    ASSERT_EQ(opened->OpenDocument(Wide(qfs), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    EXPECT_FALSE(Dirty(*opened)) << "read as a current document";
    int count = 0;
    opened->get_GetUnitCount(ID_QVXAll, &count);
    EXPECT_EQ(count, 3);

    // FF FF FF FF under another name: no marker, and the image does not start at 0.
    const fs::path renamed = m_dir.Path() / "old.dvn";
    WriteBytes(renamed, bytes);
    // The same bytes opened under the qfs name, so the name decides which markers are accepted.
    EXPECT_EQ(Fresh()->OpenDocument(Wide(renamed), VARIANT_TRUE, VARIANT_FALSE), kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Failed to copy data from file stream");

    // The image alone at offset 0 under a qfs name: an older document, converted.
    const fs::path older = m_dir.Path() / "older.qfs";
    // Leaves out the four marker bytes, which puts the store magic at the very start of the file.
    WriteBytes(older, std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end()));
    com::ComPtr<CCOMQVXSite> converted2 = Fresh();
    ASSERT_EQ(converted2->OpenDocument(Wide(older), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    // A converted document is dirty right after opening, because the file still holds the older
    // form; the current one above was not.
    EXPECT_TRUE(Dirty(*converted2));

    // EE EE EE EE under a qfs name: read from offset 4 as an older document.
    bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0xEE;
    const fs::path marked = m_dir.Path() / "marked.qfs";
    WriteBytes(marked, bytes);
    com::ComPtr<CCOMQVXSite> olderMarked = Fresh();
    ASSERT_EQ(olderMarked->OpenDocument(Wide(marked), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    EXPECT_TRUE(Dirty(*olderMarked));
}

TEST_F(SiteDocumentTest, FailedSave_DirtyAndOldFileKept) {
    Fill();
    const fs::path path = m_dir.Path() / "keep.dvn";
    // Stands for an earlier document. The four bytes must come through the failed save untouched.
    WriteBytes(path, {1, 2, 3, 4});
    ASSERT_TRUE(Dirty(*m_site));
    HRESULT saved = S_OK;
    {
        // The folder is blocked for this block only, so the file can be read back normally
        // afterwards.
        test::BlockedFolder blocked(m_dir.Path());
        // Where the block has no effect the save would succeed and the checks below would mean
        // nothing.
        if (!blocked.Blocks()) {
            GTEST_SKIP() << "the folder cannot be blocked here";
        }
        saved = m_site->SaveDocument(Wide(path), VARIANT_TRUE, VARIANT_TRUE);
    }
    EXPECT_EQ(saved, kErrNotFound);
    EXPECT_EQ(ErrorText(),
              u"Failed to open file for writing " + Wide(path) + u": Permission denied");
    EXPECT_TRUE(Dirty(*m_site));
    EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    VARIANT_BOOL hasDocument = VARIANT_TRUE;
    m_site->get_HasDocument(&hasDocument);
    // A failed save does not make its file the site's document.
    EXPECT_EQ(hasDocument, VARIANT_FALSE);
}

// The file was opened and its write failed: the error names it and says so in the system's
// words, not that the file could not be opened.
TEST_F(SiteDocumentTest, FailedSave_FullDisk_SaysWhatFailed) {
    Fill();
    const fs::path path = m_dir.Path() / "keep.dvn";
    WriteBytes(path, {1, 2, 3, 4});
    HRESULT saved = S_OK;
    {
        // The marker, the magic and the count already take 12 of these 16 bytes, so the write
        // fails within the first record. The old file survives, which a save that wrote straight
        // over it could not achieve.
        test::FileSizeLimit full(16);
        ASSERT_TRUE(full.Limits());
        saved = m_site->SaveDocument(Wide(path), VARIANT_TRUE, VARIANT_TRUE);
    }
    EXPECT_EQ(saved, kErrNotFound);
    EXPECT_EQ(ErrorText(), Wide(path) + u": File too large");
    EXPECT_TRUE(Dirty(*m_site));
    EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

// A save to another user's link in a folder shared by every user is refused, and the error
// names the link and the rule, where it once only said that the file could not be opened.
TEST_F(SiteDocumentTest, FailedSave_ForeignLinkInASharedFolder_TheErrorNamesTheLinkAndTheRule) {
    // Making a link that belongs to another user takes superuser rights.
    if (geteuid() != 0) {
        GTEST_SKIP() << test::kSharedFolderNeedsSuperuser;
    }
    Fill();
    const fs::path link = test::MakeForeignLink(m_dir.Path(), "site.dvn");
    EXPECT_EQ(m_site->SaveDocument(Wide(link), VARIANT_TRUE, VARIANT_TRUE), kErrNotFound);
    EXPECT_EQ(ErrorText(), com::Utf8ToUtf16Lossy(test::RefusedLinkWords(link)));
    EXPECT_TRUE(Dirty(*m_site));
    // The link was neither followed nor replaced: its target keeps its bytes, and the link is
    // still a link.
    EXPECT_EQ(FileBytes(m_dir.Path() / "home" / "doc"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(SiteDocumentTest, FailedSave_ReadOnlyFolder) {
    Fill();
    const fs::path folder = m_dir.Path() / "locked";
    fs::create_directory(folder);
    HRESULT saved = S_OK;
    {
        test::BlockedFolder blocked(folder);
        if (!blocked.Blocks()) {
            GTEST_SKIP() << "the folder cannot be blocked here";
        }
        // No file of this name exists yet, so the save would have to create one; the test above
        // had an old file to protect.
        saved = m_site->SaveDocument(Wide(folder / "s.dvn"), VARIANT_TRUE, VARIANT_TRUE);
    }
    EXPECT_EQ(saved, kErrNotFound);
    EXPECT_TRUE(Dirty(*m_site));
}

TEST_F(SiteDocumentTest, Open_ShortEmptyHugeOrMissingFiles_SiteUnchanged) {
    Fill();
    // Sizes 0 to 3 are too short for even the four-byte marker, though the bytes that are there
    // match it.
    for (std::size_t size = 0; size <= 3; ++size) {
        const fs::path path = m_dir.Path() / ("short" + std::to_string(size) + ".dvn");
        WriteBytes(path, std::vector<std::uint8_t>(size, 0xEE));
        EXPECT_EQ(m_site->OpenDocument(Wide(path), VARIANT_TRUE, VARIANT_FALSE), kErrNotFound);
        EXPECT_EQ(ErrorText(), u"Failed to copy data from file stream") << size;
    }
    const fs::path huge = m_dir.Path() / "huge.dvn";
    WriteBytes(huge, {});
    // One byte over the limit. The file is only extended, so the test does not have to write that
    // much data; it is refused with the same text as a missing file.
    fs::resize_file(huge, site_document::kMaxDocumentBytes + 1);
    EXPECT_EQ(m_site->OpenDocument(Wide(huge), VARIANT_TRUE, VARIANT_FALSE), kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Failed to open file for reading.");
    EXPECT_EQ(m_site->OpenDocument(Wide(m_dir.Path() / "none.dvn"), VARIANT_TRUE, VARIANT_FALSE),
              kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Failed to open file for reading.");

    // After all these failures the site still has its units and its name, so an open must not
    // clear anything before the file has been read.
    int count = 0;
    m_site->get_GetUnitCount(ID_QVXAll, &count);
    EXPECT_EQ(count, 3);
    BSTR name;
    m_site->get_Name(&name);
    EXPECT_EQ(name, u"Main hall");
}

// A FIFO, a folder or a device given as a document is refused at once as a file that cannot be
// opened, by the site and by a single object alike; nothing waits on it or reads it.
TEST_F(SiteDocumentTest, Open_SpecialFiles_RefusedAtOnce) {
    Fill();
    // A fourth unit beside the three from Fill(), which is why the count at the end is 4.
    com::ComPtr<IQVXBaseObj> unit = com::QueryAs<IQVXBaseObj>(Add(ID_QVXQarUnit, 3).Get());
    ASSERT_TRUE(unit);

    struct Call {
        const char* name;
        std::function<HRESULT(const BSTR&)> open;
    };

    // Asking whether a file is a converted one opens it too, so it needs the same refusal as an
    // open.
    const Call calls[] = {
        {"site open",
         [&](const BSTR& n) { return m_site->OpenDocument(n, VARIANT_TRUE, VARIANT_FALSE); }},
        {"site IsConvertedQfs",
         [&](const BSTR& n) {
             VARIANT_BOOL converted = VARIANT_FALSE;
             return m_site->get_IsConvertedQfs(n, &converted);
         }},
        {"unit open",
         [&](const BSTR& n) { return unit->OpenDocument(n, VARIANT_TRUE, VARIANT_FALSE); }},
        {"unit IsConvertedQfs",
         [&](const BSTR& n) {
             VARIANT_BOOL converted = VARIANT_FALSE;
             return unit->get_IsConvertedQfs(n, &converted);
         }},
    };
    for (const test::SpecialFile& special : test::SpecialFiles(m_dir.Path())) {
        for (const Call& call : calls) {
            // Starts as success, so a call that never finished fails the check below.
            HRESULT hr = S_OK;
            std::u16string text;
            // The limit of 5,000 ms turns a call that waits on the file into a failed check
            // instead of a test that hangs.
            EXPECT_TRUE(test::ReturnsWithin(
                [&] {
                    hr = call.open(Wide(special.path));
                    // COM keeps error information per thread, so the text is fetched right after
                    // the call, on whichever thread ReturnsWithin() runs it.
                    text = ErrorText();
                },
                m_dir.Path() / "fifo",
                5000))
                << special.kind << ", " << call.name;
            EXPECT_EQ(hr, kErrNotFound) << special.kind << ", " << call.name;
            EXPECT_EQ(text, u"Failed to open file for reading.")
                << special.kind << ", " << call.name;
        }
    }
    int count = 0;
    m_site->get_GetUnitCount(ID_QVXAll, &count);
    EXPECT_EQ(count, 4);
}

TEST_F(SiteDocumentTest, NoName_SaveAndOpenRefused) {
    // This site has neither saved nor opened a document, so an empty name has no earlier file to
    // fall back on.
    com::ComPtr<CCOMQVXSite> site = Fresh();
    EXPECT_EQ(site->SaveDocument(u"", VARIANT_TRUE, VARIANT_TRUE), kErrRange);
    EXPECT_EQ(ErrorText(), u"No document name was specified to save.");
    EXPECT_EQ(site->OpenDocument(u"", VARIANT_TRUE, VARIANT_FALSE), kErrRange);
    EXPECT_EQ(ErrorText(), u"No document name was specified to load.");
}

TEST_F(SiteDocumentTest, RemoveUnit_DropsItsRecordFromTheDocumentStore) {
    Fill();
    const fs::path path = m_dir.Path() / "r.dvn";
    // The records are in the document store after this save, which gives the removal something to
    // drop.
    ASSERT_EQ(m_site->SaveDocument(Wide(path), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    ASSERT_EQ(m_site->RemoveUnit(ID_QVXPluxUnit, 15), S_OK);
    // Held while the store is read directly, past the site's client calls.
    CQVXBaseObj::Guard guard(*m_site);
    EXPECT_FALSE(m_site->OwnDocument().Contains(52, -1, 15, 0, 0, 0));
    // The other unit's record is still there, so the removal took out no more than its own.
    EXPECT_TRUE(m_site->OwnDocument().Contains(50, -1, 0, 0, 0, 0));
}

}  // namespace
