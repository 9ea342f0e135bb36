/*
 * Checks what registering and unregistering an in-process server does to the registry. Server
 * supplies one description with a single class and interface, the tests pass it to the register or
 * unregister call, and Text and Exists then read the result back from the classes root. Between
 * them the tests cover the full set of keys written, the replacement of an older registration,
 * removal that spares the neighbours, and the refusal of names that would lead to foreign keys.
 * Each test has its own environment and registry object.
 */
#include "platform/com/registration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace reg = platform::registry;

constexpr CLSID kClass = com::MakeGuid("{8D018D89-28C9-4955-BD57-73A370AD1AEF}");
constexpr IID kBaudRateInterface = com::MakeGuid("{18BC7459-B85D-4C26-A67A-F6B70CD3173F}");
constexpr GUID kLibrary = com::MakeGuid("{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}");

// Returns a fresh value on each call, so a test can alter its copy without affecting the others.
// The application and the type library share one id, which is why the same GUID turns up under
// both AppID and TypeLib.
com::ServerRegistration Server() {
    return com::ServerRegistration{
        .appId = kLibrary,
        .appIdName = "Pellitor",
        .libraryFileName = "Pellitor.DLL",
        .typeLibId = kLibrary,
        .typeLibVersion = "1.0",
        .typeLibDescription = "Pellitor 1.0 Type Library",
        .interfaces = {{kBaudRateInterface, "IQVXBaudRate"}},
        .classes = {{kClass,
                     "Pellitor.QVXBaudRate.1",
                     "Pellitor.QVXBaudRate",
                     "QVXBaudRate Object",
                     "apartment"}},
    };
}

class RegistrationTest : public ::testing::Test {
  protected:
    // Gives nullopt both for a missing key and for a value that cannot be read as a string, so
    // comparing the result with a text fails in either case.
    std::optional<std::string> Text(const std::string& path, const std::string& name = "") {
        reg::Result<reg::Key> key = m_registry.OpenKey(reg::Hive::ClassesRoot, path);
        if (!key) {
            return std::nullopt;
        }
        reg::Result<std::string> text = key.Value().QueryString(name);
        return text ? std::optional<std::string>(text.Value()) : std::nullopt;
    }

    bool Exists(const std::string& path) {
        return m_registry.KeyExists(reg::Hive::ClassesRoot, path);
    }

    // Members are built in the order declared and destroyed in reverse, so the environment is in
    // place before the registry object exists and outlasts it. Keep it first.
    test::IsolatedEnvironment m_env;
    reg::Registry m_registry;
    const std::string m_library = "/opt/tessaryn/lib/libpellitor.so";
};

TEST_F(RegistrationTest, Register_WritesProgIdsClassAppIdAndTypeLibrary) {
    ASSERT_TRUE(com::RegisterInprocServer(m_registry, Server(), m_library));
    const std::string clsid = "{8D018D89-28C9-4955-BD57-73A370AD1AEF}";
    const std::string classKey = "CLSID\\" + clsid;
    // Pairs of key path and expected text. The ids must lead both ways: each ProgID names the
    // class id, and the class key names both ProgIDs. CurVer leads from the unversioned name to
    // the versioned one.
    const std::pair<std::string, std::string> defaults[] = {
        {"Pellitor.QVXBaudRate.1", "QVXBaudRate Object"},
        {"Pellitor.QVXBaudRate.1\\CLSID", clsid},
        {"Pellitor.QVXBaudRate", "QVXBaudRate Object"},
        {"Pellitor.QVXBaudRate\\CLSID", clsid},
        {"Pellitor.QVXBaudRate\\CurVer", "Pellitor.QVXBaudRate.1"},
        {classKey, "QVXBaudRate Object"},
        {classKey + "\\ProgID", "Pellitor.QVXBaudRate.1"},
        {classKey + "\\VersionIndependentProgID", "Pellitor.QVXBaudRate"},
        {classKey + "\\InprocServer32", m_library},
        {classKey + "\\TypeLib", "{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}"},
        {"AppID\\{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}", "Pellitor"},
        {"TypeLib\\{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}\\1.0", "Pellitor 1.0 Type Library"},
        {"TypeLib\\{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}\\1.0\\0\\win32", m_library},
        {"Interface\\{18BC7459-B85D-4C26-A67A-F6B70CD3173F}", "IQVXBaudRate"},
        {"Interface\\{18BC7459-B85D-4C26-A67A-F6B70CD3173F}\\TypeLib",
         "{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}"},
    };
    for (const auto& [path, text] : defaults) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Text(path), text);
    }
    // These are named values, so the table above does not cover them. The AppID key called after
    // the library file leads to the application id.
    EXPECT_EQ(Text(classKey + "\\InprocServer32", "ThreadingModel"), "apartment");
    EXPECT_EQ(Text(classKey, "AppID"), "{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}");
    EXPECT_EQ(Text("AppID\\Pellitor.DLL", "AppID"), "{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}");
    EXPECT_TRUE(Exists(classKey + "\\Programmable"));
    // Keys compare without regard to case, as clients write the ids in either.
    EXPECT_TRUE(Exists("clsid\\{8d018d89-28c9-4955-bd57-73a370ad1aef}\\inprocserver32"));
}

TEST_F(RegistrationTest, Register_RewritesTheClassKeyWhole) {
    const std::string classKey = "CLSID\\{8D018D89-28C9-4955-BD57-73A370AD1AEF}";
    // Plants a subkey that this registration does not write. It can vanish only if the old class
    // key is removed with everything below it before the new one is written.
    ASSERT_TRUE(m_registry.CreateKey(reg::Hive::ClassesRoot, classKey + "\\LocalServer32"));
    ASSERT_TRUE(com::RegisterInprocServer(m_registry, Server(), m_library));
    // Registering again over an existing entry succeeds, and the later library path wins.
    ASSERT_TRUE(com::RegisterInprocServer(m_registry, Server(), "/other/libpellitor.so"));
    EXPECT_FALSE(Exists(classKey + "\\LocalServer32"));
    EXPECT_EQ(Text(classKey + "\\InprocServer32"), "/other/libpellitor.so");
}

TEST_F(RegistrationTest, Unregister_RemovesOwnedKeysAndKeepsTheRest) {
    // Neighbours under the shared parents CLSID and AppID. Unregistering must delete its own
    // subkeys there and never the parents, which hold the entries of other servers.
    ASSERT_TRUE(m_registry.CreateKey(reg::Hive::ClassesRoot, "CLSID\\{OTHER}"));
    ASSERT_TRUE(m_registry.CreateKey(reg::Hive::ClassesRoot, "AppID\\{OTHER}"));
    ASSERT_TRUE(com::RegisterInprocServer(m_registry, Server(), m_library));
    ASSERT_TRUE(com::UnregisterInprocServer(m_registry, Server()));
    // The application has two keys under AppID, one by id and one by library file name, and both
    // must go.
    for (const char* gone : {"Pellitor.QVXBaudRate.1",
                             "Pellitor.QVXBaudRate",
                             "CLSID\\{8D018D89-28C9-4955-BD57-73A370AD1AEF}",
                             "AppID\\{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}",
                             "AppID\\Pellitor.DLL",
                             "TypeLib\\{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}",
                             "Interface\\{18BC7459-B85D-4C26-A67A-F6B70CD3173F}"}) {
        SCOPED_TRACE(gone);
        EXPECT_FALSE(Exists(gone));
    }
    EXPECT_TRUE(Exists("CLSID\\{OTHER}"));
    EXPECT_TRUE(Exists("AppID\\{OTHER}"));
    // Unregistering again finds nothing to remove and succeeds.
    EXPECT_TRUE(com::UnregisterInprocServer(m_registry, Server()));
}

TEST_F(RegistrationTest, NamesThatReachOtherKeys_AreRefused) {
    ASSERT_TRUE(m_registry.CreateKey(reg::Hive::ClassesRoot, "AppID\\{OTHER}"));
    com::ServerRegistration emptyLibrary = Server();
    // The file name becomes a key directly below AppID. A name that denoted AppID itself would
    // take every other application's entry with it, which is why {OTHER} is planted above and
    // looked for at the end.
    emptyLibrary.libraryFileName = "";
    EXPECT_EQ(com::UnregisterInprocServer(m_registry, emptyLibrary).Code(),
              reg::Error::InvalidName);
    com::ServerRegistration nested = Server();
    // A ProgID is used as a key at the top of the classes root. With a backslash in it, the path
    // would lead below CLSID instead, so it is refused as an invalid name.
    nested.classes[0].versionedProgId = "CLSID\\Pellitor";
    EXPECT_EQ(com::RegisterInprocServer(m_registry, nested, m_library).Code(),
              reg::Error::InvalidName);
    EXPECT_TRUE(Exists("AppID\\{OTHER}"));
    // The unversioned ProgID was left unchanged and is valid by itself, so its absence shows that
    // the refused registration did not leave this part behind.
    EXPECT_FALSE(Exists("Pellitor.QVXBaudRate"));
}

}  // namespace
