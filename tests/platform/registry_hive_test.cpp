// The hive file as the registry writes and reads it back: names of every kind, files that cannot
// be read, and the files beside the hive that a write touches.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/damage_teller.h"
#include "platform/registry/hive_file.h"
#include "platform/registry/hive_text.h"
#include "platform/registry/registry.h"
#include "tests/platform/hive_files.h"
#include "tests/support/file_faults.h"
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"

namespace platform::registry {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using namespace std::string_view_literals;

using hive_files::DamagedFiles;
using hive_files::ReadText;
using hive_files::WriteText;

// The names of the subkeys and values of `node` and everything under it, with their values'
// texts, one line each: what must survive a write and a read.
void DescribeHive(const KeyNode& node, const std::string& path, std::vector<std::string>& out) {
    for (const auto& [name, value] : node.values) {
        const std::string* text = value.AsText();
        out.push_back(path + " | " + name + " = " + (text ? *text : "?"));
    }
    for (const auto& [name, child] : node.subkeys) {
        out.push_back(path + " / " + name);
        DescribeHive(*child, path + " / " + name, out);
    }
}

// Every name the registry can hold survives a write and a read, and the text written is a fixed
// point: read and written again, it is the same text.
TEST(Registry_HiveText, NamesOfEveryKind_WrittenAndReadBackUnchanged) {
    const std::string names[] = {
        "A\\B",
        "\\",
        "\\\\",
        "%5C",
        "A%5CB",
        "\\%5C",
        "%",
        "%%41",
        "[",
        "]",
        "[x]",
        "=",
        "a = b",
        "\"q\"",
        "@",
        "#not a comment",
        " lead",
        "trail ",
        "Gr\xc3\xbc\xc3\x9f"
        "e \xe2\x82\xac \xf0\x9d\x84\x9e",
        "\xff\xfe not UTF-8 \xc3(",
        "new\nline",
        "cr\rtab\t",
        std::string("nul") + '\0' + "inside",
        "\x01\x7f",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(::testing::PrintToString(name));
        KeyNode root;
        KeyNode& key = root.Create({"Software", name});
        key.SetValue(name, Value::String(name));
        key.SetValue("", Value::String("default of " + name));
        root.Create({name, name, "Leaf"});
        root.SetValue(name, Value::ExpandString(name));

        const std::string text = FormatHive(root, "names");
        const auto read = ParseHive(text);
        ASSERT_TRUE(read) << read.GetStatus().Message() << "\n" << text;
        std::vector<std::string> written;
        std::vector<std::string> readBack;
        DescribeHive(root, "", written);
        DescribeHive(read.Value(), "", readBack);
        EXPECT_EQ(readBack, written) << text;
        EXPECT_EQ(FormatHive(read.Value(), "names"), text);
    }
}

// Hives written by hand or by earlier builds read as they always did, and what the registry
// writes of them it reads back: a key line's "%5C" is a '\' inside a name.
TEST(Registry_HiveText, EscapedBackslashInAKeyLine_SurvivesTheNextWrite) {
    struct Case {
        const char* what;
        std::string_view keyLine;
        std::vector<std::string> path;  // the key the line names, name by name
    };

    const Case cases[] = {
        {"a key named by one backslash", "[A\\%5C]", {"A", "\\"}},
        {"a backslash inside a name", "[A%5CB]", {"A\\B"}},
        {"a percent sign", "[A%25]", {"A%"}},
        {"names written as they are", "[Software\\Tessaryn]", {"Software", "Tessaryn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::IsolatedEnvironment env;
        const fs::path hive = env.RegistryDir() / "HKCU.reg";
        WriteText(hive,
                  "tessaryn-registry 1\n" + std::string(c.keyLine) + "\n\"v\" = string \"x\"\n");
        Registry registry;
        // A change makes the registry write the whole hive anew.
        ASSERT_TRUE(registry.Root(Hive::CurrentUser).SetString("changed", "yes"));
        ASSERT_TRUE(registry.Root(Hive::CurrentUser).SetString("again", "yes"));

        auto parsed = ParseHive(ReadText(hive));
        ASSERT_TRUE(parsed) << parsed.GetStatus().Message() << "\n" << ReadText(hive);
        KeyNode root = std::move(parsed).Value();
        const KeyNode* key = root.Find(c.path);
        ASSERT_NE(key, nullptr) << ReadText(hive);
        EXPECT_EQ(key->values.size(), 1U);
        EXPECT_EQ(root.subkeys.size(), 1U) << ReadText(hive);
        EXPECT_TRUE(DamagedFiles(env.RegistryDir()).empty());
        EXPECT_EQ(registry.Root(Hive::CurrentUser).QueryString("changed").ValueOr(""), "yes");
    }
}

// A registry folder where no file can be made: the error names the file that could not be made,
// the lock file beside the hive.
TEST(Registry_HiveFile, FolderWithoutRoomForTheLock_ErrorNamesTheLockFile) {
    test::IsolatedEnvironment env;
    fs::create_directories(env.RegistryDir());
    // The way to the folder stays open to the user the superuser acts as meanwhile.
    fs::permissions(
        env.Root(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    Status status;
    {
        test::BlockedFolder blocked(env.RegistryDir());
        if (!blocked.Blocks()) {
            GTEST_SKIP() << "the folder cannot be blocked here";
        }
        status = Registry().CreateKey(Hive::CurrentUser, "Software").GetStatus();
    }
    EXPECT_EQ(status.Code(), Error::Io);
    EXPECT_THAT(status.Message(),
                HasSubstr("cannot lock " + (env.RegistryDir() / "HKCU.reg.lock").string() +
                          ": Permission denied"));
}

// The superuser acts as the user nobody for the life of the object (in every thread), where
// permissions bind; an ordinary user stays who it is.
class OrdinaryUser {
  public:
    OrdinaryUser() : m_superuser(geteuid() == 0) {
        if (m_superuser && seteuid(kNobody) != 0) {
            ADD_FAILURE() << "cannot act as nobody";
            m_superuser = false;
        }
    }

    ~OrdinaryUser() {
        if (m_superuser) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }

    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    static constexpr uid_t kNobody = 65534;

  private:
    bool m_superuser;
};

// The error a test's hive reader answers.
std::atomic<int> g_readError{0};

std::error_code FailingRead(int, const char*, std::vector<std::uint8_t>& bytes, std::uint64_t) {
    bytes.clear();
    return {g_readError.load(), std::generic_category()};
}

// A hive that cannot be read for a reason of the system is no damage: a read and a change both
// fail with Io naming the file and the reason, the file stays where it is as it was, nothing is
// set aside, written or told. The errors that cannot be made here (a stale or timed-out network
// file, an I/O error) are answered by a reader put in place of the real one.
TEST(Registry_HiveFile, SystemErrorsOfTheRead_FailNamingTheFileAndNothingIsMoved) {
    struct Case {
        std::string what;
        int error;                    // the reason named
        mode_t mode = 0600;           // the hive's
        bool superusersHive = false;  // the hive is the superuser's, the folder the user's
        bool injected = false;
    };

    std::vector<Case> cases = {{"mode 0200, read by its owner", EACCES, 0200}};
    // EINVAL and ENXIO as some network and FUSE file systems answer an open of a regular file.
    for (const int error :
         {EACCES, EPERM, ESTALE, ETIMEDOUT, ENOLCK, EIO, EMFILE, ENFILE, ENOMEM, EINVAL, ENXIO}) {
        cases.push_back(
            {"injected " + std::string(std::strerror(error)), error, 0600, false, true});
    }
    // Last: an ordinary user skips it, and with it the cases after it.
    cases.push_back({"the superuser's 0600 hive in the user's folder", EACCES, 0600, true});
    const std::string kept = "tessaryn-registry 1\n[Kept]\n\"a\" = number 1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.superusersHive && geteuid() != 0) {
            GTEST_SKIP() << "a hive of the superuser's needs the superuser to make it";
        }
        test::IsolatedEnvironment env;
        const fs::path hive = env.RegistryDir() / "HKCU.reg";
        WriteText(hive, kept);
        // The way to the folder is open to the user the superuser acts as meanwhile.
        fs::permissions(
            env.Root(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(env.RegistryDir().c_str(), OrdinaryUser::kNobody, 0), 0);
            if (!c.superusersHive) {
                ASSERT_EQ(chown(hive.c_str(), OrdinaryUser::kNobody, 0), 0);
            }
        }
        ASSERT_EQ(chmod(hive.c_str(), c.mode), 0);
        const hive_files::ToldDamage told;
        const HiveReader real = c.injected ? ReplaceHiveReaderForTests(FailingRead) : nullptr;
        g_readError = c.error;
        Status read;
        Status changed;
        {
            const OrdinaryUser user;
            read = Registry().Root(Hive::CurrentUser).SubKeyNames().GetStatus();
            changed = Registry().CreateKey(Hive::CurrentUser, "Software").GetStatus();
        }
        if (c.injected) {
            ReplaceHiveReaderForTests(real);
        }
        const std::string reason = std::strerror(c.error);
        for (const Status& status : {read, changed}) {
            EXPECT_EQ(status.Code(), Error::Io);
            EXPECT_THAT(status.Message(), HasSubstr(hive.string() + ": " + reason));
        }

        struct stat after {};

        ASSERT_EQ(lstat(hive.c_str(), &after), 0);
        EXPECT_TRUE(S_ISREG(after.st_mode));
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(ReadText(hive), kept);
        EXPECT_TRUE(DamagedFiles(env.RegistryDir()).empty());
        EXPECT_TRUE(told.Messages().empty());
        // Readable again, the hive is the one it was.
        ASSERT_EQ(chmod(hive.c_str(), 0600), 0);
        EXPECT_TRUE(Registry().KeyExists(Hive::CurrentUser, "Kept"));
    }
}

// A registry folder shared by every user (sticky and writable by others): a link of another
// user in the place of the hive or of its lock file is neither followed nor moved, whatever it
// leads to (a hive, a text that is none, nothing); a read and a change fail naming the link, and
// nothing is written or made where it leads.
TEST(Registry_HiveFile, ForeignLinksInASharedStickyFolder_NeitherReadWrittenNorMoved) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a link or a folder to another user (lchown) needs the superuser";
    }
    const std::string hiveText = "tessaryn-registry 1\n[Kept]\n";
    const std::string damagedText = "no hive at all\n";

    struct Case {
        const char* linked;
        const std::string* leadsTo;  // the text of the file it leads to; null: nothing there
    };

    const Case cases[] = {
        {"HKCU.reg", &hiveText},
        {"HKCU.reg", &damagedText},
        {"HKCU.reg", nullptr},
        {"HKCU.reg.lock", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.linked) + " -> " + (c.leadsTo ? *c.leadsTo : "nothing"));
        test::IsolatedEnvironment env;
        const fs::path folder = env.RegistryDir();
        const fs::path mine = env.Root() / "mine";
        fs::create_directories(folder);
        ASSERT_EQ(chown(folder.c_str(), 4242, 4242), 0);
        ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
        if (c.leadsTo) {
            WriteText(mine / "file", *c.leadsTo);
        }
        fs::create_directories(mine);
        const fs::path link = folder / c.linked;
        fs::create_symlink(mine / "file", link);
        ASSERT_EQ(lchown(link.c_str(), OrdinaryUser::kNobody, OrdinaryUser::kNobody), 0);
        const hive_files::ToldDamage told;

        const Status changed = Registry().CreateKey(Hive::CurrentUser, "Software").GetStatus();
        const Status read = Registry().Root(Hive::CurrentUser).SubKeyNames().GetStatus();
        for (const bool reading : {false, true}) {
            const Status& status = reading ? read : changed;
            if (reading && std::string(c.linked) != "HKCU.reg") {
                // A read takes no lock: the hive beside the foreign lock reads as it is.
                EXPECT_TRUE(status.Ok()) << status.Message();
                continue;
            }
            EXPECT_EQ(status.Code(), Error::Io);
            EXPECT_THAT(status.Message(), HasSubstr(link.string()));
            EXPECT_THAT(status.Message(), HasSubstr("Permission denied"));
        }
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), mine / "file");
        if (c.leadsTo) {
            EXPECT_EQ(ReadText(mine / "file"), *c.leadsTo);
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(mine / "file")));
        }
        EXPECT_TRUE(DamagedFiles(folder).empty());
        EXPECT_TRUE(told.Messages().empty());
    }
}

// A damaged hive in a folder where it cannot be renamed: a read goes on with an empty hive, a
// change fails with Io and writes nothing over it, and the damage is told once, however often
// it is met.
TEST(Registry_HiveFile, DamagedHiveThatCannotBeMovedAside_NeverWrittenOverAndToldOnce) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a folder closed to the user with a lock file of its own needs the "
                        "superuser to make";
    }
    test::IsolatedEnvironment env;
    const fs::path hive = env.RegistryDir() / "HKCU.reg";
    const std::string damaged = "no hive\n";
    WriteText(hive, damaged);
    WriteText(env.RegistryDir() / "HKCU.reg.lock", "");
    ASSERT_EQ(chown((env.RegistryDir() / "HKCU.reg.lock").c_str(), OrdinaryUser::kNobody, 0), 0);
    ASSERT_EQ(chmod(hive.c_str(), 0644), 0);
    ASSERT_EQ(chmod(env.RegistryDir().c_str(), 0755), 0);
    fs::permissions(
        env.Root(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    const hive_files::ToldDamage told;
    Result<std::vector<std::string>> names = Status(Error::Io, "not read");
    Status changed;
    Status again;
    {
        const OrdinaryUser user;
        names = Registry().Root(Hive::CurrentUser).SubKeyNames();
        changed = Registry().CreateKey(Hive::CurrentUser, "Software").GetStatus();
        again = Registry().Root(Hive::CurrentUser).SubKeyNames().GetStatus();
    }
    ASSERT_TRUE(names) << names.GetStatus().Message();
    EXPECT_TRUE(names.Value().empty());
    EXPECT_TRUE(again.Ok());
    EXPECT_EQ(changed.Code(), Error::Io);
    EXPECT_THAT(changed.Message(), HasSubstr("could not be moved aside: Permission denied"));
    EXPECT_EQ(ReadText(hive), damaged);
    EXPECT_TRUE(DamagedFiles(env.RegistryDir()).empty());
    const std::vector<std::string> messages = told.Messages();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0], changed.Message());
}

// A damaged hive in a folder the user may read but not write, where no lock file lies: a read
// goes on with an empty hive and the damage is told once, however often it is met; a change
// fails naming the lock it could not make. Nothing in the folder is moved, made or changed. A
// whole hive there reads as it is.
TEST(Registry_HiveFile, HiveInAFolderTheUserMayOnlyRead_ReadsAndTheDamagedOneIsLeftInPlace) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> subkeys;  // what a read finds
        bool damaged;
    };

    const Case cases[] = {
        {"a whole hive", "tessaryn-registry 1\n[Kept]\n", {"Kept"}, false},
        {"a damaged hive", "no hive\n", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::IsolatedEnvironment env;
        const fs::path folder = env.RegistryDir();
        const fs::path hive = folder / "HKCU.reg";
        WriteText(hive, c.text);
        ASSERT_EQ(chmod(hive.c_str(), 0644), 0);
        // The way to the folder stays open to the user the superuser acts as meanwhile.
        fs::permissions(
            env.Root(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
        const hive_files::ToldDamage told;
        std::vector<Result<std::vector<std::string>>> reads;
        Status changed;
        {
            const test::BlockedFolder readOnly(folder);
            if (!readOnly.Blocks()) {
                GTEST_SKIP() << "the folder cannot be closed to writes here";
            }
            for (int n = 0; n < 2; ++n) {
                reads.push_back(Registry().Root(Hive::CurrentUser).SubKeyNames());
            }
            changed = Registry().CreateKey(Hive::CurrentUser, "Software").GetStatus();
        }
        for (const auto& read : reads) {
            ASSERT_TRUE(read) << read.GetStatus().Message();
            EXPECT_EQ(read.Value(), c.subkeys);
        }
        const std::string lock = (folder / "HKCU.reg.lock").string();
        EXPECT_EQ(changed.Code(), Error::Io);
        EXPECT_THAT(changed.Message(), HasSubstr("cannot lock " + lock + ": Permission denied"));
        EXPECT_EQ(ReadText(hive), c.text);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << "the folder holds the hive alone";
        const std::vector<std::string> messages = told.Messages();
        if (!c.damaged) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1U);
        EXPECT_THAT(messages[0], HasSubstr("the hive file " + hive.string()));
        EXPECT_THAT(messages[0],
                    HasSubstr("could not be moved aside: cannot lock " + lock +
                              ": Permission denied; nothing was written to it"));
    }
}

// A damaged hive where no lock file can be made: it stays where it is as it was, and a change
// fails saying that the hive is damaged and why it was not set aside, the lock it could not make;
// the damage is told once, in the same words. A read goes on with an empty hive where the user
// may not write in the folder, and fails in those words where the lock is refused otherwise.
TEST(Registry_HiveFile, DamagedHiveWithoutALock_TheChangeNamesTheDamageAndWhyItStays) {
    enum class Lock { Folder, LinkLoop, ReadOnlyFolder };

    struct Case {
        const char* what;
        Lock lock;
        int error;  // why the lock could not be made
    };

    const Case cases[] = {
        {"a folder at the lock's name", Lock::Folder, EISDIR},
        {"a loop of links at the lock's name", Lock::LinkLoop, ELOOP},
        {"a folder the user may only read", Lock::ReadOnlyFolder, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::IsolatedEnvironment env;
        const fs::path folder = env.RegistryDir();
        const fs::path hive = folder / "HKCU.reg";
        const fs::path lock = folder / "HKCU.reg.lock";
        const std::string damaged = "no hive\n";
        WriteText(hive, damaged);
        ASSERT_EQ(chmod(hive.c_str(), 0644), 0);
        if (c.lock == Lock::Folder) {
            fs::create_directory(lock);
        } else if (c.lock == Lock::LinkLoop) {
            fs::create_symlink(lock.filename(), lock);
        }
        // The way to the folder stays open to the user the superuser acts as meanwhile.
        fs::permissions(
            env.Root(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
        const hive_files::ToldDamage told;
        Status changed;
        Result<std::vector<std::string>> read = Status(Error::Io, "not read");
        {
            std::optional<test::BlockedFolder> readOnly;
            if (c.lock == Lock::ReadOnlyFolder && !readOnly.emplace(folder).Blocks()) {
                GTEST_SKIP() << "the folder cannot be closed to writes here";
            }
            changed = Registry().CreateKey(Hive::CurrentUser, "Software").GetStatus();
            read = Registry().Root(Hive::CurrentUser).SubKeyNames();
        }
        EXPECT_EQ(changed.Code(), Error::Io);
        EXPECT_THAT(changed.Message(),
                    HasSubstr("the hive file " + hive.string() + " cannot be read as a hive ("));
        EXPECT_THAT(changed.Message(),
                    HasSubstr("could not be moved aside: cannot lock " + lock.string() + ": " +
                              std::strerror(c.error) + "; nothing was written to it"));
        if (c.lock == Lock::ReadOnlyFolder) {
            ASSERT_TRUE(read) << read.GetStatus().Message();
            EXPECT_TRUE(read.Value().empty());
        } else {
            EXPECT_EQ(read.GetStatus().Code(), Error::Io);
            EXPECT_EQ(read.GetStatus().Message(), changed.Message());
        }
        EXPECT_EQ(ReadText(hive), damaged);
        EXPECT_TRUE(DamagedFiles(folder).empty());
        EXPECT_THAT(told.Messages(), ::testing::ElementsAre(changed.Message()));
    }
}

// A registry folder named through a link and "..": the hive lies where the system's own walk of
// the path leads, up from the link's target, never beside the link, as the path's text would
// say with its last parts dropped. A folder missing on the way is made, as "mkdir -p" makes it.
TEST(Registry_HiveFile, DotDotAfterALink_GoesUpFromWhereTheLinkLeads) {
    struct Case {
        const char* folder;  // the registry folder, under the test's folder
        const char* lands;   // where the hive is, there
    };

    const Case cases[] = {
        {"s/l/..", "t"},
        {"s/l/../reg", "t/reg"},
        {"s/l/../new/reg", "t/new/reg"},
        {"s/l/./..", "t"},
        {"s/l/../", "t"},
        {"s/l/", "t/sub"},
        {"s/l/../sub/..", "t"},
        {"s/l/new/../..", "t"},
        {"s/new/..", "s"},
        {"s/./l/..", "t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        test::TempDir dir;
        fs::create_directories(dir.Path() / "s");
        fs::create_directories(dir.Path() / "t" / "sub");
        fs::create_symlink("../t/sub", dir.Path() / "s" / "l");
        const Registry registry(dir.Path() / c.folder);

        const Status changed = registry.CreateKey(Hive::CurrentUser, "Software").GetStatus();
        ASSERT_TRUE(changed.Ok()) << changed.Message();
        EXPECT_TRUE(fs::is_regular_file(dir.Path() / c.lands / "HKCU.reg"));
        int hives = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
            hives += entry.path().filename() == "HKCU.reg" ? 1 : 0;
        }
        EXPECT_EQ(hives, 1);
        EXPECT_TRUE(registry.KeyExists(Hive::CurrentUser, "Software"));
        EXPECT_TRUE(Registry(dir.Path() / c.lands).KeyExists(Hive::CurrentUser, "Software"));
    }
}

// A registry folder that is a link whose text ends in "/", "." or "..", as "ln -s /data/reg/ l"
// makes it with a completed name, or that has such a link on its way: the hive lies where the
// system resolves the path (realpath), and is read and written there. A link that leads to a link
// of that kind counts the same.
TEST(Registry_HiveFile, LinkWhoseTextEndsInASlashOrDots_LeadsWhereTheSystemResolvesIt) {
    struct Case {
        std::string text;   // of the link "l" beside the folder "t"
        const char* lands;  // where "l" leads, under the test's folder
    };

    test::TempDir dir;
    const fs::path top = dir.Path();
    const Case cases[] = {
        {"t/reg/", "t/reg"},
        {"t/reg/.", "t/reg"},
        {"t/reg//", "t/reg"},
        {"t/reg/./", "t/reg"},
        {"t/reg/sub/..", "t/reg"},
        {"t/reg/sub/../", "t/reg"},
        {"t/reg/sub/../.", "t/reg"},
        {(top / "t/reg/").string(), "t/reg"},
        {"t/m/", "t/reg/sub"},
        {"t/m/..", "t/reg"},
        {"t/up", "t/reg"},
    };
    for (const Case& c : cases) {
        for (const char* below : {"", "new"}) {
            SCOPED_TRACE("l -> " + c.text + (*below != '\0' ? ", the folder l/" : "") + below);
            fs::remove_all(top / "t");
            fs::remove(top / "l");
            fs::create_directories(top / "t" / "reg" / "sub");
            fs::create_symlink("reg/sub/", top / "t" / "m");
            fs::create_symlink("m/..", top / "t" / "up");
            fs::create_symlink(c.text, top / "l");
            ASSERT_EQ(fs::canonical(top / "l"), top / c.lands);
            const fs::path real = top / c.lands / below;
            const fs::path folder = top / "l" / below;
            // The folder below the link is made by the change.
            const bool made = *below != '\0';
            if (!made) {
                WriteText(real / "HKCU.reg", "tessaryn-registry 1\n[Kept]\n");
            }
            const Registry registry(folder);

            EXPECT_EQ(registry.KeyExists(Hive::CurrentUser, "Kept"), !made);
            const Status changed = registry.CreateKey(Hive::CurrentUser, "Software").GetStatus();
            ASSERT_TRUE(changed.Ok()) << changed.Message();
            EXPECT_TRUE(fs::is_symlink(top / "l"));
            EXPECT_EQ(fs::read_symlink(top / "l"), c.text);
            const Registry realRegistry(real);
            EXPECT_TRUE(realRegistry.KeyExists(Hive::CurrentUser, "Software"));
            EXPECT_EQ(realRegistry.KeyExists(Hive::CurrentUser, "Kept"), !made);
            EXPECT_TRUE(registry.KeyExists(Hive::CurrentUser, "Software"));
            EXPECT_TRUE(DamagedFiles(real).empty());
            int hives = 0;
            for (const auto& entry : fs::recursive_directory_iterator(top)) {
                hives += entry.path().filename() == "HKCU.reg" ? 1 : 0;
            }
            EXPECT_EQ(hives, 1);
        }
    }
}

// Everything under `top`, each link with its text: what a call must leave as it was.
std::set<std::string> Listing(const fs::path& top) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        // Not fs::relative, which follows the links (and throws on a loop of them).
        const fs::path name = entry.path().lexically_relative(top);
        entries.insert(entry.is_symlink()
                           ? name.string() + " -> " + fs::read_symlink(entry.path()).string()
                           : name.string());
    }
    return entries;
}

// A registry folder named through a symbolic link that leads nowhere, as the last name of its
// path or before it, with a trailing "/" or without: a change makes no folder, neither where the
// link points nor anywhere else, and fails naming the link, as "mkdir -p" refuses the same path
// ("File exists"); a read finds an empty hive, as where no folder is.
TEST(Registry_HiveFile, FolderThroughALinkThatLeadsNowhere_RefusedAsMkdirRefusesIt) {
    struct Case {
        const char* folder;  // the registry folder, under the test's folder
        const char* text;    // of the link "l" there
    };

    const Case cases[] = {
        {"l", "missing"},
        {"l/", "missing"},
        {"l/.", "missing"},
        {"l/reg", "missing"},
        {"l/reg/", "missing"},
        {"l", "missing/"},
        {"l/", "missing/"},
        {"l", "new/missing"},
        {"l/reg", "t/missing"},
        {"l", "m"},  // m -> missing
        {"s/../l/reg", "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + ", l -> " + c.text);
        test::TempDir dir;
        const fs::path top = dir.Path();
        fs::create_directories(top / "s");
        fs::create_directories(top / "t");
        fs::create_symlink(c.text, top / "l");
        fs::create_symlink("missing", top / "m");
        const std::set<std::string> before = Listing(top);
        const Registry registry(top / c.folder);

        const Status changed = registry.CreateKey(Hive::CurrentUser, "Software").GetStatus();
        EXPECT_EQ(changed.Code(), Error::Io);
        EXPECT_THAT(changed.Message(),
                    HasSubstr("cannot create the folder " + (top / c.folder).string() + ": "));
        EXPECT_THAT(
            changed.Message(),
            HasSubstr("the symbolic link " + (top / "l").string() + ": " + std::strerror(EEXIST)));
        const auto read = registry.Root(Hive::CurrentUser).SubKeyNames();
        ASSERT_TRUE(read) << read.GetStatus().Message();
        EXPECT_TRUE(read.Value().empty());
        EXPECT_EQ(Listing(top), before);
    }
}

// A registry folder named through a symbolic link that leads to no folder it can have: to a file,
// into a folder the user may not search, round a loop; the link the last name of the path or
// before it. A read and a change both fail naming the link and the system's reason, and nothing
// is made anywhere.
TEST(Registry_HiveFile, FolderThroughALinkToNoFolder_RefusedNamingTheLink) {
    struct Case {
        const char* folder;  // the registry folder, under the test's folder
        const char* text;    // of the link "l" there
        int error;
    };

    const Case cases[] = {
        {"l", "file", ENOTDIR},
        {"l/", "file", ENOTDIR},
        {"l/reg", "file", ENOTDIR},
        {"l", "closed/reg", EACCES},
        {"l/reg", "closed/sub", EACCES},
        {"l", "l", ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + ", l -> " + c.text);
        test::TempDir dir;
        const fs::path top = dir.Path();
        // The way to the folder stays open to the user the superuser acts as meanwhile.
        fs::permissions(top, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
        WriteText(top / "file", "no folder\n");
        fs::create_directories(top / "closed" / "reg");
        fs::create_directories(top / "closed" / "sub" / "reg");
        fs::create_symlink(c.text, top / "l");
        const std::set<std::string> before = Listing(top);
        const Registry registry(top / c.folder);

        Status changed;
        Status read;
        {
            const test::BlockedFolder closed(top / "closed", 0);
            if (!closed.Blocks()) {
                GTEST_SKIP() << "the folder cannot be closed here";
            }
            changed = registry.CreateKey(Hive::CurrentUser, "Software").GetStatus();
            read = registry.Root(Hive::CurrentUser).SubKeyNames().GetStatus();
        }
        const std::string link =
            "the symbolic link " + (top / "l").string() + ": " + std::strerror(c.error);
        EXPECT_EQ(changed.Code(), Error::Io);
        EXPECT_THAT(
            changed.Message(),
            HasSubstr("cannot create the folder " + (top / c.folder).string() + ": " + link));
        EXPECT_EQ(read.Code(), Error::Io);
        EXPECT_THAT(read.Message(),
                    HasSubstr("cannot open the folder " + (top / c.folder).string() + ": " + link));
        EXPECT_EQ(Listing(top), before);
    }
}

// The same through a link in a folder shared by every user, the ".." after it or at the end of
// its text: the user's own link and the folder owner's are followed, and the hive lies up from
// where they lead; another user's is refused, a read and a change fail naming it, and no hive is
// made anywhere.
TEST(Registry_HiveFile, DotDotAfterALinkInASharedStickyFolder_FollowedOnlyByTheLinkRule) {
    if (geteuid() != 0) {
        GTEST_SKIP() << test::kSharedFolderNeedsSuperuser;
    }

    struct Case {
        const char* text;  // the link's
        bool dotDotAfter;  // the registry folder is "<link>/..", else the link
    };

    const Case cases[] = {{"../home/sub", true}, {"../home/sub/../", false}};
    for (const test::SharedOwner owner :
         {test::SharedOwner::Saver, test::SharedOwner::FolderOwner, test::SharedOwner::Other}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(test::UidOf(owner)) + ": l -> " + c.text);
            test::TempDir dir;
            fs::create_directories(dir.Path() / "home" / "sub");
            test::MakeSharedLayout(dir.Path(), 01777, {{"shared/l", c.text, owner}});
            const fs::path link = dir.Path() / "shared" / "l";
            const Registry registry(c.dotDotAfter ? link / ".." : link);

            const Status changed = registry.CreateKey(Hive::CurrentUser, "Software").GetStatus();
            const Status read = registry.Root(Hive::CurrentUser).SubKeyNames().GetStatus();
            if (owner != test::SharedOwner::Other) {
                EXPECT_TRUE(changed.Ok()) << changed.Message();
                EXPECT_TRUE(read.Ok()) << read.Message();
                EXPECT_TRUE(fs::is_regular_file(dir.Path() / "home" / "HKCU.reg"));
                EXPECT_FALSE(fs::exists(dir.Path() / "shared" / "HKCU.reg"));
                continue;
            }
            for (const Status& status : {changed, read}) {
                EXPECT_EQ(status.Code(), Error::Io);
                EXPECT_THAT(status.Message(), HasSubstr(test::RefusedLinkWords(link)));
            }
            EXPECT_FALSE(fs::exists(dir.Path() / "home" / "HKCU.reg"));
            EXPECT_FALSE(fs::exists(dir.Path() / "shared" / "HKCU.reg"));
            EXPECT_FALSE(fs::exists(dir.Path() / "shared" / "HKCU.reg.lock"));
        }
    }
}

// ---- the teller of damage ----

// Damage met before a teller is given is kept and told when it is, in the order met; damage
// that stays where it is (a file that could not be set aside) is told once, however often met.
TEST(Registry_DamageTeller, MetBeforeATeller_KeptAndToldOnceEach) {
    { const hive_files::ToldDamage passOver; }
    test::IsolatedEnvironment env;
    WriteText(env.RegistryDir() / "HKCU.reg", "garbage\n");
    WriteText(env.RegistryDir() / "HKLM.reg", "tessaryn-registry 9\n");
    Registry registry;
    EXPECT_TRUE(registry.Root(Hive::CurrentUser).SubKeyNames());
    EXPECT_TRUE(registry.CreateKey(Hive::LocalMachine, "SOFTWARE"));
    NoteLastingDamage("noted twice");
    NoteLastingDamage("noted twice");
    TellNotedDamage();

    const hive_files::ToldDamage told(hive_files::ToldDamage::Earlier::Told);
    const std::vector<std::string> messages = told.Messages();
    ASSERT_EQ(messages.size(), 3U);
    EXPECT_THAT(messages[0], HasSubstr("HKCU.reg cannot be read as a hive"));
    EXPECT_THAT(messages[1], HasSubstr("HKLM.reg cannot be read as a hive"));
    EXPECT_EQ(messages[2], "noted twice");
    NoteLastingDamage("noted twice");
    TellNotedDamage();
    EXPECT_EQ(told.Messages().size(), 3U);
}

// The teller is called once the call that met the damage holds no lock, so it may use the
// registry itself, the hive it is told of too; a change of several steps included.
TEST(Registry_DamageTeller, CalledHoldingNoLock_MayUseTheRegistry) {
    test::IsolatedEnvironment env;
    { const hive_files::ToldDamage passOver; }
    std::vector<Status> written;
    TellDamageBy([&written](const std::string& message) {
        written.push_back(Registry().Root(Hive::ClassesRoot).SetString("told", message));
    });
    WriteText(env.RegistryDir() / "HKCR.reg", "garbage\n");
    const Status changed = Registry().Change(
        Hive::ClassesRoot, [](const Key& root) { return root.CreateKey("CLSID").GetStatus(); });
    TellDamageBy({});
    EXPECT_TRUE(changed.Ok()) << changed.Message();
    ASSERT_EQ(written.size(), 1U);
    EXPECT_TRUE(written[0].Ok()) << written[0].Message();
    EXPECT_THAT(Registry().Root(Hive::ClassesRoot).QueryString("told").ValueOr(""),
                HasSubstr("HKCR.reg cannot be read as a hive"));
    EXPECT_TRUE(Registry().KeyExists(Hive::ClassesRoot, "CLSID"));
}

// Threads that meet damaged hives at once: each damage is set aside and told once.
TEST(Registry_DamageTeller, ThreadsMeetingDamageAtOnce_EachToldOnce) {
    test::TempDir scratch;
    constexpr int kThreads = 4;
    const hive_files::ToldDamage told;
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int i = 0; i < kThreads; ++i) {
        const fs::path folder = scratch.Path() / std::to_string(i);
        WriteText(folder / "HKCU.reg", "garbage " + std::to_string(i) + "\n");
        threads.emplace_back([folder, &failed] {
            const Registry registry(folder);
            for (int n = 0; n < 3; ++n) {
                if (!registry.Root(Hive::CurrentUser).SetString("n", std::to_string(n))) {
                    ++failed;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failed, 0);
    const std::vector<std::string> messages = told.Messages();
    EXPECT_EQ(messages.size(), static_cast<std::size_t>(kThreads));
    EXPECT_EQ(std::set<std::string>(messages.begin(), messages.end()).size(), messages.size());
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(DamagedFiles(scratch.Path() / std::to_string(i)).size(), 1U);
    }
}

}  // namespace
}  // namespace platform::registry
