#include "platform/file/atomic_write.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file/descriptor.h"
#include "platform/file/regular_file.h"
#include "platform/file/size_limit.h"
#include "platform/file/write_target.h"
#include "tests/support/file_faults.h"
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::file::Access;
using platform::file::AtomicFileWriter;
using platform::file::WriteAtomically;

using test::FileBytes;
using test::kOtherUser;
using test::MakeSharedLayout;
using test::SharedLink;
using test::SharedOwner;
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

// Every name under `folder`, folders included, relative to it; links are not followed.
std::set<std::string> AllNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.insert(entry.path().lexically_relative(folder).string());
    }
    return names;
}

// A save over a symbolic link replaces the file the link leads to and the link stays; a save
// over a file keeps its mode (OwnerOnly keeps only the owner's part), whatever the umask.
TEST(AtomicWrite, LinksAndModes_KeptBySaves) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // name, where it leads
        std::optional<std::pair<std::string, mode_t>> old;       // an old file and its mode
        Access access;
        std::string written;  // the file that takes the bytes
        mode_t mode;
        std::set<std::string> all;  // every name at the end
    };

    const std::vector<Case> cases = {
        {"new file", {}, {}, Access::Default, "doc", 0644, {"doc"}},
        {"new owner-only file", {}, {}, Access::OwnerOnly, "doc", 0600, {"doc"}},
        {"0600 file", {}, {{"doc", 0600}}, Access::Default, "doc", 0600, {"doc"}},
        {"0666 file under umask 022", {}, {{"doc", 0666}}, Access::Default, "doc", 0666, {"doc"}},
        {"0640 file, owner only", {}, {{"doc", 0640}}, Access::OwnerOnly, "doc", 0600, {"doc"}},
        {"link to a 0600 file",
         {{"doc", "real"}},
         {{"real", 0600}},
         Access::Default,
         "real",
         0600,
         {"doc", "real"}},
        {"links through another folder",
         {{"doc", "sub/hop"}, {"sub/hop", "../far/real"}},
         {{"far/real", 0640}},
         Access::Default,
         "far/real",
         0640,
         {"doc", "sub", "sub/hop", "far", "far/real"}},
        {"link to a missing file",
         {{"doc", "made"}},
         {},
         Access::Default,
         "made",
         0644,
         {"doc", "made"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        for (const auto& [name, target] : c.links) {
            fs::create_directories((dir.Path() / name).parent_path());
            fs::create_symlink(target, dir.Path() / name);
        }
        if (c.old) {
            fs::create_directories((dir.Path() / c.old->first).parent_path());
            WriteBytes(dir.Path() / c.old->first, {1});
            chmod((dir.Path() / c.old->first).c_str(), c.old->second);
        }
        const mode_t old = umask(022);
        const std::vector<std::uint8_t> bytes{4, 5, 6};
        EXPECT_FALSE(WriteAtomically(dir.Path() / "doc", bytes, c.access));
        umask(old);
        EXPECT_EQ(FileBytes(dir.Path() / c.written), bytes);
        EXPECT_EQ(Mode(dir.Path() / c.written), c.mode);
        for (const auto& [name, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(dir.Path() / name)) << name;
            EXPECT_EQ(fs::read_symlink(dir.Path() / name), target);
        }
        EXPECT_EQ(AllNames(dir.Path()), c.all);
    }
}

// ---- symbolic links in a folder shared by every user ----

// The rule itself, as the kernel's protected_symlinks has it: only a folder both sticky and
// writable by others protects its users, and there only the follower's own links and the folder
// owner's are followed.
TEST(AtomicWrite, MayFollowLink_OnlyTheUsersOrTheFolderOwnersLinksInASharedStickyFolder) {
    const uid_t self = geteuid();
    const uid_t owner = self + 1;
    const uid_t other = self + 2;

    struct Case {
        mode_t folderMode;
        uid_t linkOwner;
        bool followed;
    };

    const Case cases[] = {
        {S_IFDIR | 01777, self, true},
        {S_IFDIR | 01777, owner, true},
        {S_IFDIR | 01777, other, false},
        {S_IFDIR | 01770, other, true},
        {S_IFDIR | 01772, other, false},
        {S_IFDIR | 0777, other, true},
        {S_IFDIR | 01755, other, true},
        {S_IFDIR | 03777, other, false},
    };
    for (const Case& c : cases) {
        struct stat folder {};

        struct stat link {};

        folder.st_mode = c.folderMode;
        folder.st_uid = owner;
        link.st_mode = S_IFLNK | 0777;
        link.st_uid = c.linkOwner;
        EXPECT_EQ(platform::file::MayFollowLink(folder, link), c.followed)
            << std::oct << c.folderMode << " " << std::dec << c.linkOwner;
    }
}

// A save through a link follows it only where the system would follow it for any program: not
// a link of another user in a folder that is sticky and writable by others, as the system's
// temporary folder is. Such a save fails and writes, creates and renames nothing.
TEST(AtomicWrite, LinksInASharedStickyFolder_FollowedOnlyWhereTheSystemWouldFollowThem) {
    if (geteuid() != 0) {
        GTEST_SKIP() << test::kSharedFolderNeedsSuperuser;
    }

    struct Case {
        const char* name;
        mode_t sharedMode;
        std::vector<SharedLink> links;
        std::string saved;    // under the test's folder
        std::string written;  // the file that takes the bytes; empty: the save is refused
    };

    const std::vector<Case> cases = {
        {"the user's link",
         01777,
         {{"shared/link", "../home/doc", SharedOwner::Saver}},
         "shared/link",
         "home/doc"},
        {"another user's link",
         01777,
         {{"shared/link", "../home/doc", SharedOwner::Other}},
         "shared/link",
         ""},
        {"the folder owner's link",
         01777,
         {{"shared/link", "../home/doc", SharedOwner::FolderOwner}},
         "shared/link",
         "home/doc"},
        {"another user's link, absolute",
         01777,
         {{"shared/link", "@/home/doc", SharedOwner::Other}},
         "shared/link",
         ""},
        {"another user's link in a folder that is not sticky",
         0777,
         {{"shared/link", "../home/doc", SharedOwner::Other}},
         "shared/link",
         "home/doc"},
        {"the user's link in a folder that is not sticky",
         0777,
         {{"shared/link", "../home/doc", SharedOwner::Saver}},
         "shared/link",
         "home/doc"},
        {"the folder owner's link in a folder that is not sticky",
         0777,
         {{"shared/link", "../home/doc", SharedOwner::FolderOwner}},
         "shared/link",
         "home/doc"},
        {"another user's link in a sticky folder that others cannot write",
         01775,
         {{"shared/link", "../home/doc", SharedOwner::Other}},
         "shared/link",
         "home/doc"},
        {"a chain with one foreign hop",
         01777,
         {{"home/mine", "../shared/first", SharedOwner::Saver},
          {"shared/first", "second", SharedOwner::FolderOwner},
          {"shared/second", "../home/doc", SharedOwner::Other}},
         "home/mine",
         ""},
        {"a chain of followed hops",
         01777,
         {{"home/mine", "../shared/first", SharedOwner::Saver},
          {"shared/first", "second", SharedOwner::FolderOwner},
          {"shared/second", "../home/doc", SharedOwner::Saver}},
         "home/mine",
         "home/doc"},
        {"another user's dangling link",
         01777,
         {{"shared/link", "../home/new", SharedOwner::Other}},
         "shared/link",
         ""},
        {"the user's dangling link",
         01777,
         {{"shared/link", "../home/new", SharedOwner::Saver}},
         "shared/link",
         "home/new"},
        {"another user's link as a folder on the way",
         01777,
         {{"shared/folder", "../home", SharedOwner::Other}},
         "shared/folder/doc",
         ""},
        {"the user's link as a folder on the way",
         01777,
         {{"shared/folder", "../home", SharedOwner::Saver}},
         "shared/folder/doc",
         "home/doc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::vector<SharedLink> links = c.links;
        for (SharedLink& link : links) {
            if (link.target.starts_with('@')) {
                link.target = dir.Path().string() + link.target.substr(1);
            }
        }
        MakeSharedLayout(dir.Path(), c.sharedMode, links);
        const std::set<std::string> before = AllNames(dir.Path());
        const std::vector<std::uint8_t> bytes{4, 5, 6};

        const std::error_code error = WriteAtomically(dir.Path() / c.saved, bytes);

        std::set<std::string> expected = before;
        if (c.written.empty()) {
            EXPECT_EQ(error, std::errc::permission_denied);
            EXPECT_EQ(error, platform::file::LinkRefusedError());
            EXPECT_THAT(error.message(), ::testing::HasSubstr("Permission denied"));
            EXPECT_EQ(FileBytes(dir.Path() / "home" / "doc"), (std::vector<std::uint8_t>{1, 2, 3}));
        } else {
            EXPECT_FALSE(error) << error.message();
            EXPECT_EQ(FileBytes(dir.Path() / c.written), bytes);
            expected.insert(c.written);
        }
        EXPECT_EQ(Mode(dir.Path() / "home" / "doc"), 0640u);
        EXPECT_EQ(AllNames(dir.Path()), expected);
        for (const SharedLink& link : links) {
            EXPECT_EQ(fs::read_symlink(dir.Path() / link.name), link.target) << link.name;
        }
    }
}

// The same rule for every other write that follows links: the open of a file to write (the
// registry's lock file) and the path handed to a library that opens it itself (SQLite).
TEST(AtomicWrite, OtherWritesThroughAForeignLink_RefusedAndNameTheLink) {
    if (geteuid() != 0) {
        GTEST_SKIP() << test::kSharedFolderNeedsSuperuser;
    }
    test::TempDir dir;
    MakeSharedLayout(dir.Path(),
                     01777,
                     {{"shared/doc", "../home/doc", SharedOwner::Other},
                      {"shared/new", "../home/new", SharedOwner::Other},
                      {"shared/mine", "../home/doc", SharedOwner::Saver}});
    const std::set<std::string> before = AllNames(dir.Path());
    for (const char* name : {"doc", "new"}) {
        SCOPED_TRACE(name);
        const fs::path link = dir.Path() / "shared" / name;
        EXPECT_EQ(platform::file::OpenRegularFileToWrite(link, O_RDWR | O_CREAT, 0600), -1);
        EXPECT_EQ(errno, EACCES);
        fs::path followed = link;
        fs::path refused;
        EXPECT_EQ(platform::file::FollowLinksToWrite(followed, &refused),
                  platform::file::LinkRefusedError());
        EXPECT_EQ(refused, link);
    }
    EXPECT_EQ(AllNames(dir.Path()), before);
    EXPECT_EQ(FileBytes(dir.Path() / "home" / "doc"), (std::vector<std::uint8_t>{1, 2, 3}));

    fs::path followed = dir.Path() / "shared" / "mine";
    EXPECT_FALSE(platform::file::FollowLinksToWrite(followed));
    EXPECT_EQ(followed, dir.Path() / "home" / "doc");
    const platform::file::Descriptor fd(
        platform::file::OpenRegularFileToWrite(dir.Path() / "shared" / "mine", O_RDWR, 0600));
    EXPECT_GE(fd.Get(), 0);
}

// The folder a path names, found as the system resolves it: its links followed, a "/", "." or
// ".." at the end of the path or of a link's text taken as a name of the folder reached, its path
// given without links; a path to what is no folder, or to nothing, fails as the system fails it.
TEST(WriteFolder, FindWriteFolder_ResolvesAsTheSystemDoes) {
    test::TempDir dir;
    const fs::path top = dir.Path();
    fs::create_directories(top / "t" / "sub");
    WriteBytes(top / "t" / "file", {1});
    fs::create_symlink("t/sub/..", top / "up");
    fs::create_symlink("t/file", top / "tofile");
    fs::create_symlink("t/file/", top / "tofileslash");
    fs::create_symlink("t/none/", top / "nowhere");

    struct Case {
        fs::path path;
        std::errc error;  // {} where it leads to a folder
    };

    const Case cases[] = {
        {top / "up", {}},
        {top / "up/", {}},
        {top / "up/sub/..", {}},
        {top / "t/sub/../.", {}},
        {"/", {}},
        {top / "t" / "file", std::errc::not_a_directory},
        {top / "tofile", std::errc::not_a_directory},
        {top / "tofileslash", std::errc::not_a_directory},
        {top / "nowhere", std::errc::no_such_file_or_directory},
        {top / "none", std::errc::no_such_file_or_directory},
        {"", std::errc::invalid_argument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        platform::file::WriteFolder found;
        const std::error_code error = platform::file::FindWriteFolder(c.path, found);
        if (c.error != std::errc{}) {
            EXPECT_EQ(error, c.error) << error.message();
            EXPECT_LT(found.folder.Get(), 0);
            continue;
        }
        ASSERT_FALSE(error) << error.message();
        EXPECT_EQ(found.path, fs::canonical(c.path));

        struct stat held {};

        struct stat named {};

        ASSERT_EQ(fstat(found.folder.Get(), &held), 0);
        ASSERT_EQ(stat(found.path.c_str(), &named), 0);
        EXPECT_EQ(held.st_ino, named.st_ino);
    }
}

// A save the rule refused gives the link it refused, which may be a hop of a chain rather than
// the path saved, and its words name that link and the rule; any other failure is told in the
// system's words alone.
TEST(AtomicWrite, RefusedSave_GivesTheLinkRefusedForTheUsersMessage) {
    if (geteuid() != 0) {
        GTEST_SKIP() << test::kSharedFolderNeedsSuperuser;
    }
    test::TempDir dir;
    MakeSharedLayout(dir.Path(),
                     01777,
                     {{"home/mine", "../shared/first", SharedOwner::Saver},
                      {"shared/first", "second", SharedOwner::FolderOwner},
                      {"shared/second", "../home/doc", SharedOwner::Other}});
    const fs::path refused = dir.Path() / "shared" / "second";
    const std::string words = test::RefusedLinkWords(refused);
    const std::vector<std::uint8_t> bytes{9};

    fs::path link = "stale";
    const std::error_code error = WriteAtomically(dir.Path() / "home" / "mine", bytes, {}, &link);
    EXPECT_EQ(error, platform::file::LinkRefusedError());
    EXPECT_EQ(link, refused);
    EXPECT_EQ(platform::file::WriteErrorText(error, link), words);

    AtomicFileWriter writer(dir.Path() / "home" / "mine");
    EXPECT_EQ(writer.Error(), platform::file::LinkRefusedError());
    EXPECT_EQ(writer.RefusedLink(), refused);
    EXPECT_EQ(FileBytes(dir.Path() / "home" / "doc"), (std::vector<std::uint8_t>{1, 2, 3}));

    EXPECT_FALSE(WriteAtomically(dir.Path() / "home" / "doc", bytes, {}, &link));
    EXPECT_EQ(link, fs::path());
    const std::error_code missing = WriteAtomically(dir.Path() / "none" / "doc", bytes, {}, &link);
    EXPECT_EQ(link, fs::path());
    EXPECT_EQ(platform::file::WriteErrorText(missing, link), "No such file or directory");
}

// What a dead writer left in a folder shared by every user goes with the next save only when it
// is the user's own: the sticky bit keeps other users' files from everyone but the superuser,
// and a save must not take them either.
TEST(AtomicWrite, LeftoversInASharedStickyFolder_OnlyTheUsersOwnRemoved) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user (chown) needs the superuser";
    }
    test::TempDir dir;
    MakeSharedLayout(dir.Path(), 01777, {});
    const fs::path shared = dir.Path() / "shared";
    WriteBytes(shared / ".tessaryn-save-Mine01", {1});
    WriteBytes(shared / ".tessaryn-save-Other1", {2});
    WriteBytes(shared / "doc.tmp-Other2", {3});
    ASSERT_EQ(chown((shared / ".tessaryn-save-Other1").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chown((shared / "doc.tmp-Other2").c_str(), kOtherUser, kOtherUser), 0);

    EXPECT_FALSE(WriteAtomically(shared / "doc", std::vector<std::uint8_t>{9}));
    EXPECT_EQ(Names(shared),
              (std::set<std::string>{".tessaryn-save-Other1", "doc", "doc.tmp-Other2"}));
    EXPECT_EQ(FileBytes(shared / ".tessaryn-save-Other1"), std::vector<std::uint8_t>{2});
}

TEST(AtomicWrite, LinksInALoop_FailAndNothingChanges) {
    test::TempDir dir;
    fs::create_symlink("b", dir.Path() / "a");
    fs::create_symlink("a", dir.Path() / "b");
    EXPECT_EQ(WriteAtomically(dir.Path() / "a", std::vector<std::uint8_t>{1}),
              std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(fs::read_symlink(dir.Path() / "a"), "b");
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

// A save past the file-size limit of a process (ulimit -f), in a process of its own: where the
// program made such writes fail at its start, the save fails with "File too large" and the
// program goes on; by default the signal of the limit would end it mid-save. The old file stays
// whole either way.
TEST(AtomicWrite, PastTheSizeLimit_TheSaveFailsAndTheProgramLives) {
    for (const bool failsWrites : {true, false}) {
        SCOPED_TRACE(failsWrites ? "writes past the limit fail" : "the signal's default");
        test::TempDir dir;
        const fs::path path = dir.Path() / "name";
        WriteBytes(path, {9, 9});
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (failsWrites) {
                platform::file::FailWritesPastTheSizeLimit();
            } else {
                signal(SIGXFSZ, SIG_DFL);
            }
            // The signal's default leaves a core file, where the limit lets it be written.
            const rlimit noCore{0, 0};
            const rlimit small{4096, RLIM_INFINITY};
            if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_FSIZE, &small) != 0) {
                _exit(3);
            }
            const std::error_code error =
                WriteAtomically(path, std::vector<std::uint8_t>(64 * 1024, 1));
            _exit(error == std::errc::file_too_large && error.message() == "File too large" ? 0
                                                                                            : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (failsWrites) {
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"name"});
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        }
        EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{9, 9}));
    }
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

// A child process that writes `path` in pieces is killed while it writes.
void KillWhileWriting(const fs::path& path, Access access) {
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
}

// A writer that dies mid-save (a child process killed while it writes, or as it renames the
// whole new file into place) leaves nothing beside the file where the file system has unnamed
// files and it dies while it writes; what it leaves otherwise is hidden, and gone with the next
// save of any file in the folder. The old file stays, and the next save of it succeeds.
TEST(AtomicFileWriter, WriterKilledMidSave_LeavesNothingOnceTheNextSaveIsDone) {
    const std::vector<long> renames = {
#ifdef SYS_rename
        SYS_rename,
#endif
        SYS_renameat,
        SYS_renameat2};
    for (const bool atRename : {false, true}) {
        for (const Access access : {Access::Default, Access::OwnerOnly}) {
            SCOPED_TRACE(atRename ? "killed at the rename" : "killed while it writes");
            test::TempDir dir;
            const fs::path path = dir.Path() / "site.dvn";
            WriteBytes(path, {1, 2});
            if (atRename) {
                const test::KillOutcome outcome = test::KillAtSystemCall(
                    [&] {
                        (void)WriteAtomically(path, std::vector<std::uint8_t>(5000, 7), access);
                    },
                    renames);
                if (outcome == test::KillOutcome::CannotTrace) {
                    GTEST_SKIP() << "processes cannot be traced here";
                }
                ASSERT_EQ(outcome, test::KillOutcome::Killed);
                // The whole new file waits under its temporary name.
                const std::set<std::string> names = Names(dir.Path());
                ASSERT_EQ(names.size(), 2u);
                const std::string leftover = *std::find_if(
                    names.begin(), names.end(), [](const auto& n) { return n != "site.dvn"; });
                EXPECT_EQ(leftover.front(), '.') << leftover;
                EXPECT_EQ(FileBytes(dir.Path() / leftover), std::vector<std::uint8_t>(5000, 7));
            } else {
                KillWhileWriting(path, access);
                if (HasUnnamedFiles(dir.Path())) {
                    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"site.dvn"});
                }
            }
            EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{1, 2}));

            EXPECT_FALSE(WriteAtomically(dir.Path() / "other.dvn", std::vector<std::uint8_t>{5}));
            EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"other.dvn", "site.dvn"}));
            const std::vector<std::uint8_t> bytes(1000, 3);
            EXPECT_FALSE(WriteAtomically(path, bytes, access));
            EXPECT_EQ(FileBytes(path), bytes);
            EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"other.dvn", "site.dvn"}));
        }
    }
}

// What a dead writer left under the suite's own hidden temporary name goes with the next save
// of any file in the folder. A file a live writer holds, and every other name, stay: above all
// the user's own files whose names merely look like a temporary file's, such as a backup the
// user named `site.dvn.tmp-backup` beside the document saved.
TEST(AtomicWrite, LeftoversOfDeadWriters_OnlyTheSuitesOwnTemporaryNamesRemoved) {
    test::TempDir dir;
    const fs::path path = dir.Path() / "site.dvn";
    // The last is write-only, as the temporary file of a write-only document is.
    const std::vector<std::string> leftovers = {
        ".tessaryn-save-AbC123", ".tessaryn-save-zzzzzz", ".tessaryn-save-wr1te0"};
    const std::vector<std::string> others = {"site.dvn.tmp-backup",
                                             "site.dvn.tmp-AbC123",
                                             "site.dvn.tmp-zzzzzz",
                                             "site.dvn.tmp",
                                             "site.dvn.tmp-AbC12",
                                             "other.tmp-AbC123",
                                             ".site.dvn.tmp-backup",
                                             ".tessaryn-save-AbC12",
                                             ".tessaryn-save-AbC1234",
                                             ".tessaryn-save-AbC12!",
                                             ".tessaryn-save-",
                                             "tessaryn-save-AbC123",
                                             ".Tessaryn-save-AbC123",
                                             ".tessaryn-save-held01"};
    for (const std::string& name : leftovers) {
        WriteBytes(dir.Path() / name, {1});
    }
    for (const std::string& name : others) {
        WriteBytes(dir.Path() / name, {2});
    }
    chmod((dir.Path() / leftovers.back()).c_str(), 0200);
    fs::create_directory(dir.Path() / ".tessaryn-save-folder");
    const int held = open((dir.Path() / ".tessaryn-save-held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EXPECT_FALSE(WriteAtomically(path, std::vector<std::uint8_t>{9}));
    close(held);
    std::set<std::string> expected(others.begin(), others.end());
    expected.insert("site.dvn");
    expected.insert(".tessaryn-save-folder");
    EXPECT_EQ(Names(dir.Path()), expected);
    EXPECT_EQ(FileBytes(path), std::vector<std::uint8_t>{9});
    for (const std::string& name : others) {
        EXPECT_EQ(FileBytes(dir.Path() / name), std::vector<std::uint8_t>{2}) << name;
    }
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
