/*
 * Checks what registering the server writes to HKEY_CLASSES_ROOT, what unregistering removes, and
 * how the start check decides whether registration is needed. Each test works on a registry in its
 * own isolated folder, so it begins with no keys. The fixture's helpers read through the registry
 * interface, while TextIn walks the key tree of a hive that is already open, which lets one test
 * check every class in a single reading. Expected values come partly from literals and partly from
 * the type library's class list.
 */
#include "service/host/server_registration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/registry/hive_file.h"
#include "platform/registry/key_node.h"
#include "service/idl/type_library.h"
#include "tests/support/temp_dir.h"

namespace host {
namespace {

namespace reg = platform::registry;

const std::filesystem::path kProgram = "/opt/tessaryn/2/bin/dormane";

// The default text of the key at `path` (backslash-separated) below `root`, or "<missing>".
std::string TextIn(reg::KeyNode& root, std::string_view path) {
    // Find takes the path as separate names, so it is split here first.
    std::vector<std::string> parts;
    // For "AB\C" the first pass takes "AB" and sets start to 3; the second finds no backslash, so
    // min() turns npos into the size 4, "C" is taken, and start becomes 5 and ends the loop. The
    // "<=" keeps the empty last part of a path that ends in a backslash.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    reg::KeyNode* key = root.Find(parts);
    // A missing key, a key without a default value and a default value that is not text all end as
    // "<missing>", so no step dereferences null.
    const reg::Value* value = key ? key->FindValue("") : nullptr;
    const std::string* text = value ? value->AsText() : nullptr;
    return text ? *text : "<missing>";
}

class ServerRegistration : public testing::Test {
  protected:
    // The default text of a key under HKEY_CLASSES_ROOT, or "<missing>".
    std::string Text(std::string_view key, std::string_view value = "") const {
        // `value` names the value to read, and the empty name is the key's default. A key that
        // cannot be opened and a value that cannot be read as text give the same "<missing>".
        auto opened = m_registry.OpenKey(reg::Hive::ClassesRoot, key);
        if (!opened) {
            return "<missing>";
        }
        return opened.Value().QueryString(value).ValueOr("<missing>");
    }

    bool Exists(std::string_view key) const {
        return m_registry.KeyExists(reg::Hive::ClassesRoot, key);
    }

    // A missing key gives the same empty list as a key without subkeys. Where the difference
    // matters, ask Exists.
    std::vector<std::string> SubKeys(std::string_view key) const {
        auto opened = m_registry.OpenKey(reg::Hive::ClassesRoot, key);
        if (!opened) {
            return {};
        }
        return opened.Value().SubKeyNames().ValueOr({});
    }

    void SetText(std::string_view key, std::string_view text) {
        // A failed ASSERT returns from this helper only; the calling test goes on and is marked as
        // failed.
        ASSERT_TRUE(m_registry.CreateKey(reg::Hive::ClassesRoot, key).Value().SetString("", text));
    }

    test::IsolatedEnvironment m_env;
    // Declared after m_env, because its initializer needs that environment's registry folder.
    reg::Registry m_registry{m_env.RegistryDir()};
};

TEST_F(ServerRegistration, WritesBothProgIdsAndTheClassKeyOfEveryClass) {
    ASSERT_TRUE(RegisterServer(m_registry, kProgram));
    // The registry started empty, so this counts exactly the classes that registration wrote.
    EXPECT_EQ(SubKeys("CLSID").size(), 30u);
    EXPECT_EQ(Text("Dormane.kwQVXSite.1"), "kwQVXSite Class");
    EXPECT_EQ(Text("Dormane.kwQVXSite.1\\CLSID"), "{66230E10-664D-46ec-87D8-8415ED43040C}");
    EXPECT_EQ(Text("Dormane.kwQVXSite"), "kwQVXSite Class");
    EXPECT_EQ(Text("Dormane.kwQVXSite\\CLSID"), "{66230E10-664D-46ec-87D8-8415ED43040C}");
    EXPECT_EQ(Text("Dormane.kwQVXSite\\CurVer"), "Dormane.kwQVXSite.1");

    // Spelled in other letter case than the class id above on purpose: key lookup must ignore
    // case.
    const std::string site = "CLSID\\{66230e10-664d-46EC-87d8-8415ed43040c}";
    EXPECT_EQ(Text(site), "kwQVXSite Class");
    EXPECT_EQ(Text(site + "\\ProgID"), "Dormane.kwQVXSite.1");
    EXPECT_EQ(Text(site + "\\VersionIndependentProgID"), "Dormane.kwQVXSite");
    EXPECT_TRUE(Exists(site + "\\Programmable"));
    EXPECT_EQ(Text(site + "\\LocalServer32"), kProgram.string());
    EXPECT_EQ(Text(site, "AppID"), "{790A1598-EB83-4d44-AFBC-F57B81900FC3}");
    EXPECT_EQ(Text(site + "\\TypeLib"), "{790A1597-EB83-4d44-AFBC-F57B81900FC3}");

    // Every class, looked at in one reading of the hive.
    const reg::HiveFile hive(m_env.RegistryDir(), reg::Hive::ClassesRoot);
    // The checks inside are EXPECTs because the callback returns a status, and gtest's ASSERT
    // macros need a function returning void. The success returned at the end makes the outer
    // ASSERT cover just the reading of the hive.
    ASSERT_TRUE(hive.Read([](reg::KeyNode& root) {
        for (const idl::CoClass& coClass : idl::CoClasses()) {
            const std::string key = "CLSID\\" + std::string(coClass.clsid);
            EXPECT_EQ(TextIn(root, key), coClass.description);
            EXPECT_EQ(TextIn(root, key + "\\LocalServer32"), kProgram.string()) << coClass.name;
            // Follows the links in a circle: the class key names its ProgID, that key leads back
            // to the class id, and the version-independent name points to the versioned one
            // through CurVer.
            const std::string versioned = TextIn(root, key + "\\ProgID");
            const std::string independent = TextIn(root, key + "\\VersionIndependentProgID");
            EXPECT_EQ(versioned, independent + ".1");
            EXPECT_TRUE(independent.starts_with("Dormane.")) << coClass.name;
            EXPECT_EQ(TextIn(root, versioned), coClass.description);
            EXPECT_EQ(TextIn(root, versioned + "\\CLSID"), coClass.clsid) << coClass.name;
            EXPECT_EQ(TextIn(root, independent + "\\CurVer"), versioned) << coClass.name;
        }
        return reg::Status();
    }));
}

// The prefix "kw" is not uniform, so names cannot be derived from one another. QVXPhoneBook lacks
// it in both ProgID and description, QVXTimedEvents has it in the description only, and
// kwQVXListener in the ProgID only.
TEST_F(ServerRegistration, ThreeClassesKeepTheirOwnSpellings) {
    ASSERT_TRUE(RegisterServer(m_registry, kProgram));
    EXPECT_EQ(Text("Dormane.QVXPhoneBook.1"), "QVXPhoneBook Class");
    EXPECT_EQ(Text("Dormane.QVXPhoneBook\\CLSID"), "{1F979394-8975-4d11-8BEC-6F99D2F450C9}");
    EXPECT_FALSE(Exists("Dormane.kwQVXPhoneBook.1"));
    EXPECT_EQ(Text("CLSID\\{1F979394-8975-4d11-8BEC-6F99D2F450C9}"), "QVXPhoneBook Class");

    EXPECT_EQ(Text("Dormane.QVXTimedEvents.1"), "kwQVXTimedEvents Class");
    EXPECT_EQ(Text("Dormane.QVXTimedEvents\\CurVer"), "Dormane.QVXTimedEvents.1");
    EXPECT_FALSE(Exists("Dormane.kwQVXTimedEvents"));

    EXPECT_EQ(Text("Dormane.kwQVXListener.1"), "QVXListener Class");
    EXPECT_EQ(Text("CLSID\\{E9C47F57-A507-47ce-A5CD-A32C68402A9D}"), "QVXListener Class");
}

// The type library is looked up with a leading and a trailing backslash and with "4D44" in
// capitals; the lookup must accept this form of the path too.
TEST_F(ServerRegistration, WritesTheApplicationIdAndTheTypeLibrary) {
    ASSERT_TRUE(RegisterServer(m_registry, kProgram));
    EXPECT_EQ(Text("AppID\\{790A1598-EB83-4d44-AFBC-F57B81900FC3}"), "Dormane");
    EXPECT_EQ(Text("AppID\\dormane", "AppID"), "{790A1598-EB83-4d44-AFBC-F57B81900FC3}");
    // The release manager finds the registered release by this key.
    EXPECT_EQ(Text("\\TypeLib\\{790A1597-EB83-4D44-AFBC-F57B81900FC3}\\1.0\\0\\win32\\"),
              kProgram.string());
    EXPECT_EQ(Text("Interface\\{DF431BB6-4380-4b78-9600-61C6FDE92C5A}"), "IQVXMIC");
}

TEST_F(ServerRegistration, RewritesEachClassKeyAsAWhole) {
    // A leftover subkey that registration itself does not write. It can vanish only if the class
    // key is removed before it is written again; overwriting single values would keep it.
    SetText("CLSID\\{66230E10-664D-46ec-87D8-8415ED43040C}\\InprocServer32", "/old/libsite.so");
    ASSERT_TRUE(RegisterServer(m_registry, "/old/dormane"));
    ASSERT_TRUE(RegisterServer(m_registry, kProgram));
    EXPECT_FALSE(Exists("CLSID\\{66230E10-664D-46ec-87D8-8415ED43040C}\\InprocServer32"));
    EXPECT_EQ(Text("CLSID\\{66230E10-664D-46ec-87D8-8415ED43040C}\\LocalServer32"),
              kProgram.string());
}

TEST_F(ServerRegistration, UnregistrationRemovesTheKeysButNotTheirParents) {
    // Keys of other servers under the shared parents, which must survive both calls.
    SetText("CLSID\\{02F3DDB7-EE95-4086-9DB5-2F343F977796}", "another server's class");
    SetText("AppID\\{11111111-2222-3333-4444-555555555555}", "another server");
    ASSERT_TRUE(RegisterServer(m_registry, kProgram));
    ASSERT_TRUE(UnregisterServer(m_registry, kProgram));

    EXPECT_EQ(SubKeys("CLSID"), std::vector<std::string>{"{02F3DDB7-EE95-4086-9DB5-2F343F977796}"});
    EXPECT_EQ(SubKeys("AppID"), std::vector<std::string>{"{11111111-2222-3333-4444-555555555555}"});
    const auto rootKeys = m_registry.Root(reg::Hive::ClassesRoot).SubKeyNames();
    ASSERT_TRUE(rootKeys);
    for (const std::string& key : rootKeys.Value()) {
        EXPECT_FALSE(key.starts_with("Dormane.")) << key;
    }
    EXPECT_FALSE(Exists("TypeLib\\{790A1597-EB83-4d44-AFBC-F57B81900FC3}"));
    EXPECT_TRUE(SubKeys("Interface").empty());
    EXPECT_TRUE(Exists("AppID"));

    // A second unregistration finds none of its keys and must still succeed.
    EXPECT_TRUE(UnregisterServer(m_registry, kProgram)) << "already gone is no failure";
}

TEST_F(ServerRegistration, FailureIsReportedWithItsReason) {
    // A plain file sits where the registry folder should be, so no hive can be created below it
    // and registration has to fail.
    std::ofstream(m_env.Root() / "not-a-folder") << "x";
    const reg::Registry broken(m_env.Root() / "not-a-folder");
    const reg::Status status = RegisterServer(broken, kProgram);
    EXPECT_FALSE(status);
    EXPECT_FALSE(status.Message().empty());
    EXPECT_EQ(ExitStatusFor(status), 2);
    EXPECT_EQ(ExitStatusFor(reg::Status()), 0);
}

// One default text at either key is enough to skip registration. A key without a default value, or
// with a number there, counts as having no text: Number with Missing registers, Empty with Text
// does not.
TEST_F(ServerRegistration, NeedsRegistrationWhenNeitherKeyHasText) {
    const std::string olderClass = "CLSID\\{1A30E044-F11E-11D3-B326-444553540000}";
    const std::string micInterface = "Interface\\{DF431BB6-4380-4b78-9600-61C6FDE92C5A}";
    enum class State { Missing, Empty, Text, Number };

    struct Case {
        State olderClass;
        State micInterface;
        bool registers;
    };

    const Case cases[] = {
        {State::Missing, State::Missing, true},
        {State::Missing, State::Text, false},
        {State::Text, State::Missing, false},
        {State::Text, State::Text, false},
        {State::Empty, State::Empty, true},
        {State::Empty, State::Text, false},
        {State::Number, State::Missing, true},
        {State::Missing, State::Number, true},
    };
    const auto put = [this](const std::string& key, State state) {
        // Deletes first, so nothing from the previous case remains; Missing then needs no more,
        // and Empty is the key created without a value.
        m_registry.DeleteKey(reg::Hive::ClassesRoot, key);
        if (state == State::Missing) {
            return;
        }
        const reg::Key created = m_registry.CreateKey(reg::Hive::ClassesRoot, key).Value();
        if (state == State::Text) {
            created.SetString("", "present");
        } else if (state == State::Number) {
            created.SetNumber("", 1);
        }
    };
    for (const Case& c : cases) {
        put(olderClass, c.olderClass);
        put(micInterface, c.micInterface);
        EXPECT_EQ(NeedsRegistration(m_registry), c.registers)
            << static_cast<int>(c.olderClass) << ' ' << static_cast<int>(c.micInterface);
    }
}

// Ties the start check to what registration really writes: if the two disagreed, a registered
// server would register again at each start.
TEST_F(ServerRegistration, OwnRegistrationSatisfiesTheStartCheck) {
    EXPECT_TRUE(NeedsRegistration(m_registry));
    ASSERT_TRUE(RegisterServer(m_registry, kProgram));
    EXPECT_FALSE(NeedsRegistration(m_registry));
    ASSERT_TRUE(UnregisterServer(m_registry, kProgram));
    EXPECT_TRUE(NeedsRegistration(m_registry));
}

}  // namespace
}  // namespace host
