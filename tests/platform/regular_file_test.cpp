/*
 * Reads files whole, reads just their first bytes and opens them, each time against real paths in
 * a fresh temporary directory. Several output vectors start with a stale byte, so a pass also
 * shows that the call replaced or cleared what was there. Special files get their own run under a
 * time bound, because opening or reading one may block.
 */
#include "platform/file/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/file/descriptor.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::file::Descriptor;
using platform::file::OpenRegularFile;
using platform::file::ReadFileHead;
using platform::file::ReadWholeFile;

constexpr int kPromptMs = 5000;

TEST(RegularFile, ReadWholeFile_SmallFilesWholeMissingAndHugeRefused) {
    test::TempDir dir;
    // Size 0 must succeed with no bytes, and 70000 is more than 65536, so a reader that stopped
    // after one 64 KiB block would fail.
    for (std::size_t size : {0u, 1u, 70000u}) {
        const fs::path path = dir.Path() / ("f" + std::to_string(size));
        const std::vector<std::uint8_t> written(size, 0x5A);
        test::WriteBytes(path, written);
        std::vector<std::uint8_t> bytes{1};
        // The call returns a std::error_code, which is true when it holds an error, so false means
        // success.
        EXPECT_FALSE(ReadWholeFile(path, bytes)) << size;
        EXPECT_EQ(bytes, written) << size;
    }
    std::vector<std::uint8_t> bytes{1};
    EXPECT_EQ(ReadWholeFile(dir.Path() / "missing", bytes), std::errc::no_such_file_or_directory);
    EXPECT_TRUE(bytes.empty());

    const fs::path huge = dir.Path() / "huge";
    test::WriteBytes(huge, {});
    fs::resize_file(huge, 101);  // sparse
    // The limit is inclusive: 101 bytes are refused at limit 100 and read whole at limit 101.
    EXPECT_EQ(ReadWholeFile(huge, bytes, 100), std::errc::file_too_large);
    EXPECT_FALSE(ReadWholeFile(huge, bytes, 101));
    EXPECT_EQ(bytes.size(), 101u);
}

TEST(RegularFile, ReadFileHead_AtMostTheFirstBytes) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "f";
    test::WriteBytes(path, {1, 2, 3});
    std::vector<std::uint8_t> head;
    EXPECT_FALSE(ReadFileHead(path, 2, head));
    EXPECT_EQ(head, (std::vector<std::uint8_t>{1, 2}));
    // Asking for 4 bytes of a 3-byte file is no error. The head is just shorter, and it replaces
    // the two bytes of the call before.
    EXPECT_FALSE(ReadFileHead(path, 4, head));
    EXPECT_EQ(head, (std::vector<std::uint8_t>{1, 2, 3}));
}

// A FIFO without a writer, a folder and a device are refused at once, for reading and writing
// alike, and what a read got is empty.
TEST(RegularFile, SpecialFiles_RefusedAtOnce) {
    test::TempDir dir;
    for (const test::SpecialFile& special : test::SpecialFiles(dir.Path())) {
        const fs::path fifo = dir.Path() / "fifo";
        std::error_code whole;
        std::error_code head;
        int reading = -1;
        int writing = -1;
        std::vector<std::uint8_t> bytes{1};
        std::vector<std::uint8_t> first{1};
        EXPECT_TRUE(test::ReturnsWithin(
            [&] {
                whole = ReadWholeFile(special.path, bytes);
                head = ReadFileHead(special.path, 4, first);
                reading = OpenRegularFile(special.path, O_RDONLY);
                writing = OpenRegularFile(special.path, O_WRONLY | O_CREAT);
            },
            fifo,
            kPromptMs))
            << special.kind;
        const Descriptor readingFd(reading);
        const Descriptor writingFd(writing);
        // A folder has an error of its own, while the other special files share invalid_argument.
        const std::errc refusal =
            special.kind == "folder" ? std::errc::is_a_directory : std::errc::invalid_argument;
        EXPECT_EQ(whole, refusal) << special.kind;
        EXPECT_EQ(head, refusal) << special.kind;
        EXPECT_TRUE(bytes.empty()) << special.kind;
        EXPECT_TRUE(first.empty()) << special.kind;
        EXPECT_LT(reading, 0) << special.kind;
        EXPECT_LT(writing, 0) << special.kind;
    }
}

TEST(RegularFile, OpenRegularFile_CreatesAndOpensInBlockingMode) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "new";
    const Descriptor fd(OpenRegularFile(path, O_WRONLY | O_CREAT, 0600));
    ASSERT_GE(fd.Get(), 0);
    // O_NONBLOCK is a status flag read with F_GETFL. Close-on-exec belongs to the descriptor
    // itself and needs F_GETFD.
    EXPECT_EQ(fcntl(fd.Get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(fd.Get(), F_GETFD) & FD_CLOEXEC, 0);

    struct stat status {};

    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
}

}  // namespace
