// The hive file as the registry writes and reads it back: names of every kind, files that cannot
// be read, and the files beside the hive that a write touches.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/registry/hive_text.h"
#include "platform/registry/registry.h"
#include "tests/platform/hive_files.h"
#include "tests/support/file_faults.h"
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

// A hive that is a loop of symbolic links cannot be read for good: the first call sets it aside
// as it does a damaged hive, and the registry goes on with an empty one.
TEST(Registry_HiveFile, LoopOfLinks_SetAsideAndTheHiveStartsEmpty) {
    for (const bool changeFirst : {false, true}) {
        SCOPED_TRACE(changeFirst ? "a change first" : "a read first");
        test::IsolatedEnvironment env;
        const fs::path hive = env.RegistryDir() / "HKCU.reg";
        fs::create_directories(env.RegistryDir());
        fs::create_symlink("loop", hive);
        fs::create_symlink("HKCU.reg", env.RegistryDir() / "loop");
        Registry registry;
        const Status first = changeFirst
                                 ? registry.CreateKey(Hive::CurrentUser, "Software").GetStatus()
                                 : registry.Root(Hive::CurrentUser).SubKeyNames().GetStatus();
        EXPECT_EQ(first.Code(), Error::Damaged);
        EXPECT_THAT(first.Message(), HasSubstr("symbolic link"));
        const auto aside = DamagedFiles(env.RegistryDir());
        ASSERT_EQ(aside.size(), 1U);
        EXPECT_THAT(
            first.Message(),
            HasSubstr("; it was kept as " + aside[0].string() + " and the hive starts empty"));
        EXPECT_EQ(fs::read_symlink(aside[0]), "loop");

        ASSERT_TRUE(registry.CreateKey(Hive::CurrentUser, "Software\\Tessaryn"));
        EXPECT_TRUE(registry.KeyExists(Hive::CurrentUser, "Software\\Tessaryn"));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(hive)));
        EXPECT_EQ(DamagedFiles(env.RegistryDir()).size(), 1U);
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

// A registry folder shared by every user (sticky and writable by others): a link of another
// user in the place of the hive or of its lock file is not followed, and nothing is written or
// made where it leads.
TEST(Registry_HiveFile, ForeignLinksInASharedStickyFolder_RefusedAndNothingWritten) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a link or a folder to another user (lchown) needs the superuser";
    }
    constexpr uid_t kNobody = 65534;
    for (const char* linked : {"HKCU.reg", "HKCU.reg.lock"}) {
        SCOPED_TRACE(linked);
        test::IsolatedEnvironment env;
        const fs::path folder = env.RegistryDir();
        const fs::path mine = env.Root() / "mine";
        fs::create_directories(folder);
        ASSERT_EQ(chown(folder.c_str(), 4242, 4242), 0);
        ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
        const std::string kept = "tessaryn-registry 1\n[Kept]\n";
        WriteText(mine / "hive", kept);
        // The hive leads to the user's file; the lock to a name where nothing is.
        const fs::path link = folder / linked;
        fs::create_symlink(std::string(linked) == "HKCU.reg" ? mine / "hive" : mine / "lock", link);
        ASSERT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);

        const auto created = Registry().CreateKey(Hive::CurrentUser, "Software");
        ASSERT_FALSE(created);
        // Where the system refuses such links to every program (fs.protected_symlinks), the
        // hive's read already fails, and the hive is one that cannot be read.
        EXPECT_THAT(created.Code(), ::testing::AnyOf(Error::Io, Error::Damaged));
        EXPECT_THAT(created.GetStatus().Message(), HasSubstr(link.string()));
        EXPECT_THAT(created.GetStatus().Message(), HasSubstr("Permission denied"));
        EXPECT_EQ(ReadText(mine / "hive"), kept);
        EXPECT_FALSE(fs::exists(fs::symlink_status(mine / "lock")));
        if (created.Code() == Error::Io) {
            EXPECT_TRUE(fs::is_symlink(link));
        }
    }
}

}  // namespace
}  // namespace platform::registry
