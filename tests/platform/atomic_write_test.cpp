#include "platform/file/atomic_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::file::Access;
using platform::file::AtomicFileWriter;
using platform::file::WriteAtomically;

using test::FileBytes;
using test::WriteBytes;

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Whether the file system of `folder` makes unnamed files (O_TMPFILE).
bool HasUnnamedFiles(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

mode_t Mode(const fs::path& path) {
    struct stat status {};

    stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

TEST(AtomicWrite, NewOrOldFile_HoldsExactlyTheNewBytesAndNothingIsLeftBeside) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> old;  // empty: no old file
        std::vector<std::uint8_t> bytes;
    };

    const std::vector<Case> cases = {
        {"new", {}, std::vector<std::uint8_t>(100000, 0x5A)},
        {"longer_old", std::vector<std::uint8_t>(5000, 1), {7, 8, 9}},
        {"shorter_old", {1}, std::vector<std::uint8_t>(3000, 2)},
        {"emptied", {1, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const fs::path path = dir.Path() / c.name;
        if (!c.old.empty()) {
            WriteBytes(path, c.old);
        }
        EXPECT_FALSE(WriteAtomically(path, c.bytes)) << c.name;
        EXPECT_EQ(FileBytes(path), c.bytes) << c.name;
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{c.name}) << c.name;
    }
}

TEST(AtomicWrite, Access_DefaultFollowsTheUmask_OwnerOnlyIs0600) {
    test::TempDir dir;
    const mode_t old = umask(022);
    const std::vector<std::uint8_t> bytes{1};
    EXPECT_FALSE(WriteAtomically(dir.Path() / "shared", bytes));
    EXPECT_FALSE(WriteAtomically(dir.Path() / "secret", bytes, Access::OwnerOnly));
    umask(old);
    EXPECT_EQ(Mode(dir.Path() / "shared"), 0644u);
    EXPECT_EQ(Mode(dir.Path() / "secret"), 0600u);
}

TEST(AtomicWrite, UsersOwnDotTmpBesideTheTarget_Survives) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "name";
    WriteBytes(dir.Path() / "name.tmp", {4, 4});
    EXPECT_FALSE(WriteAtomically(path, std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(FileBytes(dir.Path() / "name.tmp"), (std::vector<std::uint8_t>{4, 4}));
    EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{1, 2}));
}

// Every save of either writer succeeds, and a reader meanwhile and at the end sees one of the
// two contents whole, never a mix, a short file or none.
TEST(AtomicWrite, TwoThreadsSavingOnePath_BothFinishWithOneContentWhole) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "shared";
    const std::vector<std::uint8_t> first(64 * 1024, 0xAA);
    const std::vector<std::uint8_t> second(48 * 1024, 0x55);
    WriteBytes(path, first);
    constexpr int kSaves = 40;
    std::atomic<int> failures{0};
    std::atomic<int> writing{2};
    auto writer = [&](const std::vector<std::uint8_t>& bytes) {
        for (int i = 0; i < kSaves; ++i) {
            if (WriteAtomically(path, bytes)) {
                ++failures;
            }
        }
        --writing;
    };
    std::thread a(writer, std::cref(first));
    std::thread b(writer, std::cref(second));
    int torn = 0;
    while (writing > 0) {
        const std::vector<std::uint8_t> seen = FileBytes(path);
        torn += seen != first && seen != second ? 1 : 0;
    }
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0);
    const std::vector<std::uint8_t> last = FileBytes(path);
    EXPECT_TRUE(last == first || last == second);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"shared"});
}

TEST(AtomicWrite, BlockedFolder_FailsAndTheOldFileStays) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "name";
    WriteBytes(path, {1, 2, 3});
    std::error_code error;
    {
        test::BlockedFolder blocked(dir.Path());
        if (!blocked.Blocks()) {
            GTEST_SKIP() << "the folder cannot be blocked here";
        }
        error = WriteAtomically(path, std::vector<std::uint8_t>(10, 9));
    }
    EXPECT_EQ(error, std::errc::permission_denied);
    EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"name"});
}

TEST(AtomicWrite, FullDisk_FailsTheOldFileStaysAndNoTemporaryIsLeft) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "name";
    WriteBytes(path, {9, 9});
    std::error_code error;
    {
        test::FileSizeLimit full(4096);
        ASSERT_TRUE(full.Limits());
        error = WriteAtomically(path, std::vector<std::uint8_t>(64 * 1024, 1));
    }
    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{9, 9}));
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"name"});
}

TEST(AtomicWrite, RenameRefused_FailsAndTheTemporaryIsRemoved) {
    test::TempDir dir;
    fs::create_directories(dir.Path() / "folder" / "inside");
    EXPECT_TRUE(WriteAtomically(dir.Path() / "folder", std::vector<std::uint8_t>{1}));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "folder" / "inside"));
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"folder"});
}

TEST(AtomicWrite, MissingFolderOrNoFileName_Fails) {
    test::TempDir dir;
    const std::vector<std::uint8_t> bytes{1};
    EXPECT_EQ(WriteAtomically(dir.Path() / "none" / "name", bytes),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(WriteAtomically("", bytes), std::errc::invalid_argument);
    EXPECT_EQ(WriteAtomically(dir.Path() / "", bytes), std::errc::invalid_argument);
    EXPECT_TRUE(Names(dir.Path()).empty());
}

// The streaming form: what is written in pieces appears whole at Commit, and not before.
TEST(AtomicFileWriter, Pieces_AppearWholeOnlyAtCommit) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "name";
    WriteBytes(path, {9});
    AtomicFileWriter writer(path, Access::OwnerOnly);
    ASSERT_FALSE(writer.Error());
    std::vector<std::uint8_t> expected;
    for (std::uint8_t piece = 1; piece <= 3; ++piece) {
        const std::vector<std::uint8_t> bytes(5000 * piece, piece);
        EXPECT_TRUE(writer.Write(bytes));
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{9}));
    EXPECT_FALSE(writer.Commit());
    EXPECT_EQ(FileBytes(path), expected);
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"name"});

    EXPECT_FALSE(writer.Write(expected));
    EXPECT_TRUE(writer.Commit());
    EXPECT_EQ(FileBytes(path), expected);
}

TEST(AtomicFileWriter, DroppedWithoutCommit_OldFileStaysAndNoTemporaryIsLeft) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "name";
    WriteBytes(path, {1, 2});
    {
        AtomicFileWriter writer(path);
        EXPECT_TRUE(writer.Write(std::vector<std::uint8_t>(100, 7)));
        if (HasUnnamedFiles(dir.Path())) {
            EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"name"}) << "nothing named yet";
        }
    }
    EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"name"});
}

// A writer that dies mid-save (a child process killed while it writes) leaves nothing beside
// the file where the file system has unnamed files; elsewhere the next save of the same file
// removes what it left. Either way the next save succeeds and leaves nothing beside the file.
TEST(AtomicFileWriter, WriterKilledMidSave_LeavesNothingOnceTheNextSaveIsDone) {
    for (const Access access : {Access::Default, Access::OwnerOnly}) {
        test::TempDir dir;
        const fs::path path = dir.Path() / "site.dvn";
        WriteBytes(path, {1, 2});
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFileWriter writer(path, access);
            const bool wrote = writer.Write(std::vector<std::uint8_t>(64 * 1024, 7));
            const char signal = wrote ? 'w' : 'f';
            (void)!write(ready[1], &signal, 1);
            for (;;) {
                pause();
            }
        }
        close(ready[1]);
        char signal = 0;
        ASSERT_EQ(read(ready[0], &signal, 1), 1);
        close(ready[0]);
        EXPECT_EQ(signal, 'w');
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        if (HasUnnamedFiles(dir.Path())) {
            EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"site.dvn"});
        }
        EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{1, 2}));
        const std::vector<std::uint8_t> bytes(1000, 3);
        EXPECT_FALSE(WriteAtomically(path, bytes, access));
        EXPECT_EQ(FileBytes(path), bytes);
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"site.dvn"});
    }
}

// What a dead writer left under a temporary name of the file goes with the next save; a file a
// live writer holds, and every other name, stay.
TEST(AtomicWrite, LeftoversOfDeadWriters_RemovedByTheNextSaveOfTheSameFile) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "name";
    const std::vector<std::string> leftovers = {"name.tmp-AbC123", "name.tmp-zzzzzz"};
    const std::vector<std::string> others = {"name.tmp",
                                             "name.tmp-AbC12",
                                             "name.tmp-AbC1234",
                                             "name.tmp-AbC12!",
                                             "other.tmp-AbC123",
                                             "name.tmp-held00"};
    for (const std::string& name : leftovers) {
        WriteBytes(dir.Path() / name, {1});
    }
    for (const std::string& name : others) {
        WriteBytes(dir.Path() / name, {2});
    }
    fs::create_directory(dir.Path() / "name.tmp-folder");
    const int held = open((dir.Path() / "name.tmp-held00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EXPECT_FALSE(WriteAtomically(path, std::vector<std::uint8_t>{9}));
    close(held);
    std::set<std::string> expected(others.begin(), others.end());
    expected.insert("name");
    expected.insert("name.tmp-folder");
    EXPECT_EQ(Names(dir.Path()), expected);
    EXPECT_EQ(FileBytes(path), std::vector<std::uint8_t>{9});
}

TEST(AtomicFileWriter, FullDiskMidWrite_LaterWritesRefusedAndCommitFails) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "name";
    WriteBytes(path, {9, 9});
    std::error_code error;
    bool laterWrite = true;
    {
        test::FileSizeLimit full(4096);
        ASSERT_TRUE(full.Limits());
        AtomicFileWriter writer(path);
        EXPECT_TRUE(writer.Write(std::vector<std::uint8_t>(4000, 1)));
        EXPECT_FALSE(writer.Write(std::vector<std::uint8_t>(4000, 2)));
        laterWrite = writer.Write(std::vector<std::uint8_t>(1, 3));
        error = writer.Commit();
    }
    EXPECT_FALSE(laterWrite);
    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{9, 9}));
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"name"});
}

TEST(AtomicFileWriter, MissingFolder_ErrorFromTheStart) {
    test::TempDir dir;
    AtomicFileWriter writer(dir.Path() / "none" / "name");
    EXPECT_EQ(writer.Error(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(writer.Write(std::vector<std::uint8_t>{1}));
    EXPECT_EQ(writer.Commit(), std::errc::no_such_file_or_directory);
    EXPECT_TRUE(Names(dir.Path()).empty());
}

}  // namespace
