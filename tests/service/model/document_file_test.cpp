#include "service/model/document_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/file/write_target.h"
#include "tests/support/file_faults.h"
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"

namespace {

// What a client is told of a failed save: where no file could be opened at the name, the text
// it has always had, then the file and the system's reason; where the file was opened and the
// write failed (a full disk, a quota, an I/O error), the file and the system's words.
TEST(DocumentFile, WriteFailureText_NamesWhatFailed) {
    struct Case {
        std::errc error;
        std::u16string text;
    };

    const std::u16string name = u"/srv/sites/site.dvn";
    const std::u16string open = u"Failed to open file for writing /srv/sites/site.dvn: ";
    const Case cases[] = {
        {std::errc::no_space_on_device, name + u": No space left on device"},
        {static_cast<std::errc>(EDQUOT), name + u": Disk quota exceeded"},
        {std::errc::file_too_large, name + u": File too large"},
        {std::errc::io_error, name + u": Input/output error"},
        {std::errc::cross_device_link, name + u": Invalid cross-device link"},
        {std::errc::permission_denied, open + u"Permission denied"},
        {std::errc::operation_not_permitted, open + u"Operation not permitted"},
        {std::errc::read_only_file_system, open + u"Read-only file system"},
        {std::errc::no_such_file_or_directory, open + u"No such file or directory"},
        {std::errc::is_a_directory, open + u"Is a directory"},
        {std::errc::too_many_symbolic_link_levels, open + u"Too many levels of symbolic links"},
        {std::errc::invalid_argument, open + u"Invalid argument"},
    };
    for (const Case& c : cases) {
        const std::error_code error = std::make_error_code(c.error);
        EXPECT_EQ(core::WriteFailureText(name, error), c.text) << error.message();
        // As the system reports it, too.
        EXPECT_EQ(core::WriteFailureText(name, {static_cast<int>(c.error), std::system_category()}),
                  c.text)
            << error.message();
    }
    // A link the rule of the suite's writes refused: the link and the rule, as "Permission
    // denied" alone would not tell the user what to look at.
    const std::filesystem::path link = "/tmp/shared/site.dvn";
    EXPECT_EQ(core::WriteFailureText(name, platform::file::LinkRefusedError(), link),
              com::Utf8ToUtf16Lossy(test::RefusedLinkWords(link)));
}

TEST(DocumentFile, WriteDocumentFile_EachFailureItsOwnError_OldFileKept) {
    test::TempDir dir;
    const std::filesystem::path path = dir.Path() / "kept.qvo";
    test::WriteBytes(path, {1, 2, 3});
    const std::u16string name = com::Utf8ToUtf16Lossy(path.string());
    const std::vector<std::uint8_t> image(4096, 7);
    std::error_code full;
    {
        test::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.Limits());
        full = core::WriteDocumentFile(name, image);
    }
    EXPECT_EQ(full, std::errc::file_too_large);
    EXPECT_EQ(core::WriteDocumentFile(u"", image), std::errc::invalid_argument);
    EXPECT_EQ(
        core::WriteDocumentFile(com::Utf8ToUtf16Lossy((dir.Path() / "none" / "x").string()), image),
        std::errc::no_such_file_or_directory);
    EXPECT_EQ(test::FileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(core::WriteDocumentFile(name, image));
    EXPECT_EQ(test::FileBytes(path), image);
}

// A document in a folder named through a link whose text ends in "/", "." or "..", as
// "ln -s /srv/sites/ l" makes it with a completed name: the save replaces the file where the
// system resolves the path, the link stays, and the document reads back through the link.
TEST(DocumentFile, WriteDocumentFile_FolderLinkEndingInASlashOrDots_SavesTheRealFile) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    const fs::path top = dir.Path();
    const char* const texts[] = {
        "sites/",
        "sites/.",
        "sites//",
        "sites/./",
        "sites/sub/..",
        "sites/sub/../",
        "m/..",
        "",
    };
    const std::vector<std::uint8_t> image{4, 5, 6, 7};
    for (const char* text : texts) {
        // The empty text stands for the absolute "<test folder>/sites/".
        const std::string link = *text != '\0' ? text : (top / "sites/").string();
        SCOPED_TRACE("l -> " + link);
        fs::remove_all(top / "sites");
        fs::remove(top / "l");
        fs::remove(top / "m");
        fs::create_directories(top / "sites" / "sub");
        fs::create_symlink("sites/sub/", top / "m");
        fs::create_symlink(link, top / "l");
        const fs::path real = top / "sites" / "site.dvn";
        test::WriteBytes(real, {1, 2, 3});
        const std::u16string name = com::Utf8ToUtf16Lossy((top / "l" / "site.dvn").string());

        EXPECT_FALSE(core::WriteDocumentFile(name, image));
        EXPECT_EQ(test::FileBytes(real), image);
        EXPECT_EQ(core::ReadDocumentFile(name), image);
        EXPECT_EQ(fs::read_symlink(top / "l"), link);
        EXPECT_EQ(std::distance(fs::directory_iterator(top / "sites"), fs::directory_iterator()), 2)
            << "the document and the folder sub";
    }
}

}  // namespace
