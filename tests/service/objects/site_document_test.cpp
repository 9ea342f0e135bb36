/*
 * Exercises how a site document is named, located, written and read. The first two suites are pure
 * table checks: the name picks the marker, and name plus leading bytes decide where the image
 * starts and whether it counts as older. The file suite then works on real files, each test in its
 * own temporary folder, and compares raw bytes and directory entry counts. Failed writes are
 * provoked through scoped helpers, and the target must keep its old content.
 */
#include "service/objects/site_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>

#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using site_document::ImageLocation;
using site_document::ReadError;

// Widens byte by byte without decoding, so the result matches the path only while it is plain
// ASCII; the test file names keep to that.
std::u16string Name(const fs::path& path) {
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

using test::FileBytes;
using test::WriteBytes;

TEST(SiteDocumentName, QfsExtension_AnyCase_LastDotOnly) {
    struct Case {
        std::u16string_view name;
        bool qfs;
    };

    // Only the text after the last dot counts, whatever its case: "site.qfs.dvn" ends in dvn and
    // is false. In "/tmp/x.y/site" the last dot belongs to a folder, leaving "y/site", which does
    // not match either.
    const Case cases[] = {
        {u"site.qfs", true},
        {u"SITE.QFS", true},
        {u"a.dvn.QfS", true},
        {u"site.dvn", false},
        {u"site.qfs.dvn", false},
        {u"qfs", false},
        {u"site.qfsx", false},
        {u"site.", false},
        {u"/tmp/x.y/site", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(site_document::HasQfsExtension(c.name), c.qfs)
            << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(site_document::MarkerFor(c.name),
                  c.qfs ? site_document::kMarkerQfs : site_document::kMarkerCurrent);
    }
}

TEST(SiteDocumentLocate, MarkerTable) {
    struct Case {
        const char* label;
        std::u16string_view name;
        std::vector<std::uint8_t> head;
        std::size_t offset;
        bool older;
    };

    // Four marker bytes followed by the start of an image, so an accepted marker gives offset 4;
    // `magic` is an image with nothing before it.
    const std::vector<std::uint8_t> ee{0xEE, 0xEE, 0xEE, 0xEE, 0x88, 0xFF, 0x88, 0xFF};
    const std::vector<std::uint8_t> ff{0xFF, 0xFF, 0xFF, 0xFF, 0x88, 0xFF, 0x88, 0xFF};
    const std::vector<std::uint8_t> magic{0x88, 0xFF, 0x88, 0xFF, 0, 0, 0, 0};
    // Under a qfs name everything is older except a full FF marker; under dvn nothing is. A marker
    // needs all four bytes, so three of them leave the offset at 0.
    const Case cases[] = {
        {"current document", u"a.dvn", ee, 4, false},
        {"EE under a qfs name is read from 4 as older", u"a.qfs", ee, 4, true},
        {"FF under a qfs name was saved by the service", u"a.QFS", ff, 4, false},
        {"FF under another name has no marker", u"a.dvn", ff, 0, false},
        {"older image at offset 0", u"a.qfs", magic, 0, true},
        {"image without marker under dvn", u"a.dvn", magic, 0, false},
        {"empty file", u"a.dvn", {}, 0, false},
        {"three bytes of a marker", u"a.dvn", {0xEE, 0xEE, 0xEE}, 0, false},
        {"three bytes under qfs", u"a.qfs", {0xFF, 0xFF, 0xFF}, 0, true},
    };
    for (const Case& c : cases) {
        const ImageLocation location = site_document::LocateImage(c.name, c.head);
        EXPECT_EQ(location.offset, c.offset) << c.label;
        EXPECT_EQ(location.older, c.older) << c.label;
    }
}

TEST(SiteDocumentFile, WriteDocument_MarkerThenImage_NoTemporaryLeft) {
    test::TempDir dir;
    const std::vector<std::uint8_t> image{0x88, 0xFF, 0x88, 0xFF, 0, 0, 0, 0};
    ASSERT_FALSE(site_document::WriteDocument(Name(dir.Path() / "s.dvn"), image));
    ASSERT_FALSE(site_document::WriteDocument(Name(dir.Path() / "s.Qfs"), image));

    std::vector<std::uint8_t> expected{0xEE, 0xEE, 0xEE, 0xEE};
    expected.insert(expected.end(), image.begin(), image.end());
    EXPECT_EQ(FileBytes(dir.Path() / "s.dvn"), expected);
    // Only the marker differs between the two files: the first four bytes turn from EE to FF and
    // the image after them stays.
    std::fill_n(expected.begin(), 4, 0xFF);
    EXPECT_EQ(FileBytes(dir.Path() / "s.Qfs"), expected);
    // Two documents were written, so a third entry would be a leftover temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST(SiteDocumentFile, WriteDocument_TemporaryCannotBeCreated_OldFileKept) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "s.dvn";
    WriteBytes(path, {1, 2, 3});
    std::error_code failed;
    {
        // The inner scope ends the block before the old file is read back below.
        test::BlockedFolder blocked(dir.Path());
        if (!blocked.Blocks()) {
            GTEST_SKIP() << "the folder cannot be blocked here";
        }
        failed = site_document::WriteDocument(Name(path), std::vector<std::uint8_t>(100, 7));
    }
    EXPECT_EQ(failed, std::errc::permission_denied);
    EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(SiteDocumentFile, WriteDocument_MissingFolder_Fails) {
    test::TempDir dir;
    // A missing parent folder is reported, not created, and its code differs from the one for an
    // empty name.
    EXPECT_EQ(site_document::WriteDocument(Name(dir.Path() / "none" / "s.dvn"),
                                           std::vector<std::uint8_t>(8, 0)),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(site_document::WriteDocument(u"", std::vector<std::uint8_t>(8, 0)),
              std::errc::invalid_argument);
}

// A full disk: the process may write no more than a few bytes into any file.
TEST(SiteDocumentFile, WriteDocument_DiskFull_OldFileKeptAndNoTemporary) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "s.dvn";
    WriteBytes(path, {9, 9});
    std::error_code failed;
    {
        // The 64 KiB image far exceeds the 4,096-byte limit, so the write fails partway, after a
        // temporary file could already exist.
        test::FileSizeLimit full(4096);
        ASSERT_TRUE(full.Limits());
        failed = site_document::WriteDocument(Name(path), std::vector<std::uint8_t>(64 * 1024, 1));
    }
    EXPECT_EQ(failed, std::errc::file_too_large);
    EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{9, 9}));
    // The single entry is the old document itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(SiteDocumentFile, ReadDocument_SmallFilesReadWhole) {
    test::TempDir dir;
    // Sizes 0 to 4 run up to the marker's length. Four EE bytes come back as four, so reading
    // leaves the marker in place for LocateImage to judge.
    for (std::size_t size = 0; size <= 4; ++size) {
        const fs::path path = dir.Path() / ("f" + std::to_string(size));
        WriteBytes(path, std::vector<std::uint8_t>(size, 0xEE));
        const site_document::ReadResult result = site_document::ReadDocument(Name(path));
        EXPECT_FALSE(result.error) << size;
        EXPECT_EQ(result.bytes.size(), size);
    }
}

TEST(SiteDocumentFile, ReadDocument_MissingDirectoryOrHuge_CannotOpen) {
    test::TempDir dir;
    const fs::path huge = dir.Path() / "huge.dvn";
    // Sparse: takes no room on the disk.
    WriteBytes(huge, {});
    // One byte past the limit, the smallest size that must be refused.
    fs::resize_file(huge, site_document::kMaxDocumentBytes + 1);
    for (const fs::path& path : {dir.Path() / "missing.dvn", dir.Path(), huge}) {
        const site_document::ReadResult result = site_document::ReadDocument(Name(path));
        // Stops here when no error is set, because the next line dereferences the optional.
        ASSERT_TRUE(result.error) << path;
        EXPECT_EQ(*result.error, ReadError::CannotOpen) << path;
        EXPECT_TRUE(result.bytes.empty());
    }
    EXPECT_EQ(site_document::ReadDocument(u"").error, ReadError::CannotOpen);
}

}  // namespace
