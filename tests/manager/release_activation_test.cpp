/*
 * Drives whole activations of a release against stub servers and an isolated registry, settings
 * file and desktop folders. The stubs record their calls, so the tests compare what was
 * registered, from which release and in which order, next to the state left behind. The failure
 * tests usually activate release 1 first, spoil something and then switch to release 2. What they
 * have in common is the end state: no release is active and no extension is associated, even where
 * some servers stay registered.
 */
#include "manager/release_activation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/manager/activation_harness.h"
#include "tests/support/file_faults.h"

namespace manager {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

// This order serves the loops only. The activation itself takes Dormane before Pellitor, as the
// expected stub calls show.
constexpr ReleaseServer kAllServers[] = {ReleaseServer::Cantorel,
                                         ReleaseServer::Locator,
                                         ReleaseServer::Pellitor,
                                         ReleaseServer::Dormane};

// The root is declared before the harness because the harness is constructed from it.
class ReleaseActivationTest : public ::testing::Test {
  protected:
    // The file of a release as the stubs name themselves.
    std::string Canonical(ReleaseNumber number, ReleaseFile file) const {
        // fs::canonical throws for a missing file, so this is of use only while the release's file
        // is in place.
        return fs::canonical(m_root.File(number, file)).string();
    }

    std::string Call(ReleaseNumber number, ReleaseFile file, std::string_view what) const {
        return Canonical(number, file) + " " + std::string(what);
    }

    // Dormane is a program and registers itself when run with a switch. The other servers are
    // libraries and are registered through an entry point.
    std::string Registration(ReleaseNumber number, ReleaseServer server) const {
        return Call(number,
                    Identity(server).file,
                    server == ReleaseServer::Dormane ? "/RegServer" : "DllRegisterServer");
    }

    // The release each server is registered from, by its registered file.
    ReleaseNumber RegisteredRelease(ReleaseServer server) const {
        const std::string path = m_harness.activation.RegisteredTypeLibPath(server);
        for (ReleaseNumber number = 1; number <= kReleaseCount; ++number) {
            std::error_code ec;
            // Files are compared by identity, not by the spelling of their paths. With an error
            // code given, a path that does not exist yields false instead of an exception, so a
            // server without a registration falls through to kNoRelease.
            if (fs::equivalent(path, m_root.File(number, Identity(server).file), ec)) {
                return number;
            }
        }
        return kNoRelease;
    }

    void ExpectAllRegisteredFrom(ReleaseNumber number) const {
        for (const ReleaseServer server : kAllServers) {
            EXPECT_EQ(RegisteredRelease(server), number) << Identity(server).name;
        }
    }

    bool KeyExists(std::string_view key) const {
        return reg::Registry().KeyExists(reg::Hive::ClassesRoot, key);
    }

    // Tells three states apart: nullopt for a missing key, "<no default>" for a key whose default
    // value cannot be read, and otherwise the value.
    std::optional<std::string> Default(const std::string& key) const {
        const reg::Result<reg::Key> opened = reg::Registry().OpenKey(reg::Hive::ClassesRoot, key);
        if (!opened) {
            return std::nullopt;
        }
        return opened.Value().QueryString("").ValueOr("<no default>");
    }

    // No release active and no extension associated.
    void ExpectNothingActive() const {
        // Registrations are left out on purpose of this check: a failed switch can leave servers
        // of either release registered, which tests check separately with ExpectAllRegisteredFrom.
        EXPECT_EQ(m_harness.settings.ReadActiveReleaseID(), kNoRelease);
        EXPECT_FALSE(KeyExists(".dvn"));
        EXPECT_FALSE(KeyExists(".dvx"));
        EXPECT_FALSE(KeyExists(kSiteDocumentClass));
        const DesktopAssociation desktop(platform::paths::DataHome());
        EXPECT_FALSE(fs::exists(desktop.DesktopEntryFile(kSiteDocumentClass)));
        EXPECT_FALSE(fs::exists(desktop.MimePackageFile(kSiteDocumentClass)));
    }

    testing::ReleaseRoot m_root;
    testing::ActivationHarness m_harness{m_root};
};

TEST_F(ReleaseActivationTest, FromNothing_RegistersEveryServerOfTheReleaseAndAssociatesIt) {
    m_root.Install(1);
    m_root.Install(2);
    ASSERT_TRUE(m_harness.activation.ActivateRelease(2));
    EXPECT_TRUE(m_harness.reporter.messages.empty());
    ExpectAllRegisteredFrom(2);
    // The calls are compared in order, so a change to the sequence of registration fails here.
    EXPECT_EQ(m_root.StubCalls(),
              (std::vector<std::string>{Registration(2, ReleaseServer::Cantorel),
                                        Registration(2, ReleaseServer::Locator),
                                        Registration(2, ReleaseServer::Dormane),
                                        Registration(2, ReleaseServer::Pellitor)}));
    EXPECT_EQ(m_harness.settings.ReadActiveReleaseID(), 2u);
    const std::string console = m_root.File(2, &TReleaseDataRec::ConsoleExe).string();
    EXPECT_EQ(Default(".dvx"), "Tessaryn Dovrance Site Document");
    EXPECT_EQ(Default("Tessaryn Dovrance Site Document"), "Dovrance Console Site Document");
    EXPECT_EQ(Default("Tessaryn Dovrance Site Document\\DefaultIcon"), console + ",0");
    EXPECT_EQ(Default("Tessaryn Dovrance Site Document\\Shell\\Open"), "&Open");
    EXPECT_EQ(Default("Tessaryn Dovrance Site Document\\Shell\\Open\\Command"),
              "\"" + console + "\" \"%1\"");
    EXPECT_FALSE(KeyExists(".dvn"));
    const DesktopAssociation desktop(platform::paths::DataHome());
    EXPECT_TRUE(fs::exists(desktop.DesktopEntryFile(kSiteDocumentClass)));
    EXPECT_TRUE(fs::exists(desktop.MimePackageFile(kSiteDocumentClass)));
    // With no earlier association to remove, only the writing is notified.
    EXPECT_EQ(m_harness.notifications, 1);
    EXPECT_GE(m_harness.processes.walks, 1);
}

TEST_F(ReleaseActivationTest,
       ActivatingTheActiveReleaseAgain_RegistersNothingButRewritesTheAssociation) {
    m_root.Install(2);
    ASSERT_TRUE(m_harness.activation.ActivateRelease(2));
    const std::vector<std::string> calls = m_root.StubCalls();
    // Nothing of the release could be registered again now.
    fs::remove_all(m_root.Prefix(2) / "lib");
    // With the libraries and the program gone, any attempt to register again would fail the second
    // activation.
    fs::remove(m_root.File(2, &TReleaseDataRec::DormaneExe));
    // Taking away part of the association lets its return prove that it was written anew.
    reg::Registry().DeleteKey(reg::Hive::ClassesRoot, "Tessaryn Dovrance Site Document\\Shell");
    ASSERT_TRUE(m_harness.activation.ActivateRelease(2));
    EXPECT_EQ(m_root.StubCalls(), calls);
    EXPECT_TRUE(m_harness.reporter.messages.empty());
    EXPECT_EQ(m_harness.settings.ReadActiveReleaseID(), 2u);
    EXPECT_EQ(Default("Tessaryn Dovrance Site Document\\Shell\\Open"), "&Open");
    // One notification comes from the first activation and two from the second, which removes the
    // association before it writes it.
    EXPECT_EQ(m_harness.notifications, 3);
}

TEST_F(ReleaseActivationTest, SwitchingReleases_UnregistersTheOtherDormaneFirst) {
    m_root.Install(1);
    m_root.Install(2);
    ASSERT_TRUE(m_harness.activation.ActivateRelease(1));
    ASSERT_TRUE(m_harness.activation.ActivateRelease(2));
    const std::vector<std::string> calls = m_root.StubCalls();
    // Four registrations for release 1, then four for release 2 and one removal, make nine. The
    // comparison below skips the first four.
    ASSERT_EQ(calls.size(), 9u);
    // Only Dormane is unregistered, and by release 1's own program, directly before release 2's
    // takes its place. The libraries are simply registered over.
    EXPECT_EQ(std::vector(calls.begin() + 4, calls.end()),
              (std::vector<std::string>{
                  Registration(2, ReleaseServer::Cantorel),
                  Registration(2, ReleaseServer::Locator),
                  Call(1, &TReleaseDataRec::DormaneExe, "/UnRegServer"),
                  Registration(2, ReleaseServer::Dormane),
                  Registration(2, ReleaseServer::Pellitor),
              }));
    ExpectAllRegisteredFrom(2);
    EXPECT_EQ(m_harness.settings.ReadActiveReleaseID(), 2u);
    EXPECT_FALSE(KeyExists(".dvn"));
    EXPECT_TRUE(KeyExists(".dvx"));
    // One notification for the first activation, two (removed, written) for the second.
    EXPECT_EQ(m_harness.notifications, 3);
}

TEST_F(ReleaseActivationTest, ADormaneOfAnyReleaseRunning_FailsBeforeAnyKeyIsTouched) {
    m_root.Install(1);
    m_root.Install(2);
    ASSERT_TRUE(m_harness.activation.ActivateRelease(1));
    const std::vector<std::string> calls = m_root.StubCalls();
    // The running copy lies outside both releases and is spelled in capitals, so it is found by
    // its file name alone, without regard to case.
    m_harness.processes.texts = {"/usr/bin/bash", "/elsewhere/bin/DORMANE"};
    EXPECT_FALSE(m_harness.activation.RegisterConsoleSet(2));
    EXPECT_FALSE(m_harness.activation.ActivateRelease(2));
    // A running Dormane shows only in the return value. No message goes to the reporter.
    EXPECT_TRUE(m_harness.reporter.messages.empty());
    EXPECT_EQ(m_root.StubCalls(), calls);
    ExpectAllRegisteredFrom(1);
    // The registrations stay with release 1, but the failed ActivateRelease has still cleared the
    // active release and the association.
    ExpectNothingActive();
}

TEST_F(ReleaseActivationTest, DormaneRunThatNeverEnds_FailsAfterTheLongestWait) {
    m_root.Install(2);
    m_root.SetDormaneMode(2, "hang");
    // Once the stub runs, every step of the wait moves the clock on by a second.
    int seconds = 0;
    m_harness.pump = [&] {
        // Cantorel and Locator make the first two calls and the hanging Dormane the third. Moving
        // the clock only from then on charges the whole wait to Dormane's run.
        if (m_root.StubCalls().size() == 3) {
            ++seconds;
            m_harness.clock.Advance(1'000);
        }
    };
    EXPECT_FALSE(m_harness.activation.ActivateRelease(2));
    EXPECT_EQ(seconds, kLongestWaitMs / 1'000);
    EXPECT_EQ(m_harness.reporter.messages,
              std::vector<std::string>{m_root.File(2, &TReleaseDataRec::DormaneExe).string() +
                                       " failed to register."});
    ExpectNothingActive();
}

// One faulty part of release 2, with release 1 active before.
struct FaultCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Runs after release 1 has been activated, so the fault can only strike the switch to release
    // 2.
    std::function<void(testing::ReleaseRoot&)> spoil;
    // Looked up in release 2, whichever release is spoiled: when release 1's Dormane fails to
    // unregister, the message still names release 2's file.
    ReleaseFile failing;
    const char* ending;
};

class ReleaseActivationFaultTest : public ReleaseActivationTest,
                                   public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ReleaseActivationFaultTest, ReportsTheStepAndLeavesNoReleaseActive) {
    m_root.Install(1);
    m_root.Install(2);
    ASSERT_TRUE(m_harness.activation.ActivateRelease(1));
    GetParam().spoil(m_root);
    EXPECT_FALSE(m_harness.activation.ActivateRelease(2));
    // Comparing the whole list also shows that the activation reports once and adds no message for
    // later steps.
    EXPECT_EQ(
        m_harness.reporter.messages,
        std::vector<std::string>{m_root.File(2, GetParam().failing).string() + GetParam().ending});
    ExpectNothingActive();
    const std::vector<platform::log::Record> records = m_harness.capture->Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().level, platform::log::Level::Error);
}

const FaultCase kFaultCases[] = {
    {"CantorelRegistersButFails",
     [](testing::ReleaseRoot& root) {
         // This stub does register but returns a failure, so a registration found afterwards does
         // not make up for a bad result.
         root.PutServerLibrary(2, ReleaseServer::Cantorel, MANAGER_STUB_SERVER_FAILING);
     },
     &TReleaseDataRec::CantorelDll,
     " failed to register."},
    {"LocatorWithoutEntry",
     [](testing::ReleaseRoot& root) {
         // The library is there but lacks the entry point for registering, which is reported like
         // any other failed registration.
         root.PutServerLibrary(2, ReleaseServer::Locator, MANAGER_STUB_SERVER_NO_ENTRY);
     },
     &TReleaseDataRec::LocatorDll,
     " failed to register."},
    {"LocatorMissing",
     [](testing::ReleaseRoot& root) { fs::remove(root.File(2, &TReleaseDataRec::LocatorDll)); },
     &TReleaseDataRec::LocatorDll,
     " failed to register."},
    {"PellitorSucceedsWithoutRegistering",
     [](testing::ReleaseRoot& root) {
         // The reverse of the failing stub: a success is not believed until the registration is
         // found.
         root.PutServerLibrary(2, ReleaseServer::Pellitor, MANAGER_STUB_SERVER_SILENT);
     },
     &TReleaseDataRec::PellitorDll,
     " failed to register."},
    {"DormaneExitsWithOne",
     [](testing::ReleaseRoot& root) { root.SetDormaneMode(2, "fail"); },
     &TReleaseDataRec::DormaneExe,
     " failed to register."},
    {"DormaneEndsWithoutRegistering",
     [](testing::ReleaseRoot& root) { root.SetDormaneMode(2, "silent"); },
     &TReleaseDataRec::DormaneExe,
     " failed to register."},
    {"DormaneMissing",
     [](testing::ReleaseRoot& root) { fs::remove(root.File(2, &TReleaseDataRec::DormaneExe)); },
     &TReleaseDataRec::DormaneExe,
     " failed to register."},
    {"OtherDormaneFailsToUnregister",
     [](testing::ReleaseRoot& root) { root.SetDormaneMode(1, "fail"); },
     &TReleaseDataRec::DormaneExe,
     " failed to unregister."},
};

// The generator names each test after its case, so a failure shows the fault and not an index.
INSTANTIATE_TEST_SUITE_P(Faults,
                         ReleaseActivationFaultTest,
                         ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A server library whose registration the registry refuses (here past a full disk) is told
// with the registry's own reason.
TEST_F(ReleaseActivationTest, RegistrationTheRegistryRefuses_LogsTheRegistrysReason) {
    m_root.Install(2);
    {
        // The limit is held by this block, so that the checks further down run without it.
        const ::test::FileSizeLimit full(1);
        ASSERT_TRUE(full.Limits());
        EXPECT_FALSE(m_harness.activation.ActivateRelease(2));
    }
    const std::vector<platform::log::Record> records = m_harness.capture->Records();
    // The opening parenthesis in the searched text picks out the record that carries a reason.
    const auto failed = std::find_if(records.begin(), records.end(), [](const auto& record) {
        return record.message.find(" failed to register. (") != std::string::npos;
    });
    ASSERT_NE(failed, records.end());
    EXPECT_NE(failed->message.find("(registry: "), std::string::npos) << failed->message;
    // This is the system's wording for a write past the file size limit. Finding it shows that the
    // cause came through from the registry to the log.
    EXPECT_NE(failed->message.find("File too large"), std::string::npos) << failed->message;
    ExpectNothingActive();
}

TEST_F(ReleaseActivationTest, TypeLibraryFromAFolderThatIsNoID_CountsAsNoRelease) {
    m_root.Install(2);
    for (const ReleaseServer server : kAllServers) {
        const reg::Result<reg::Key> key =
            reg::Registry().CreateKey(reg::Hive::ClassesRoot, TypeLibPathKey(server));
        ASSERT_TRUE(key);
        // "current" stands where a release's ID would be in the path, so the registered file
        // cannot be assigned to a release.
        key.Value().SetString("",
                              "/opt/current/" + std::string(ReleaseData(2).*Identity(server).file));
    }
    ASSERT_TRUE(m_harness.activation.ActivateRelease(2));
    // There is no "/UnRegServer" among the calls: a Dormane that belongs to no known release is
    // registered over, not unregistered first.
    EXPECT_EQ(m_root.StubCalls(),
              (std::vector<std::string>{Registration(2, ReleaseServer::Cantorel),
                                        Registration(2, ReleaseServer::Locator),
                                        Registration(2, ReleaseServer::Dormane),
                                        Registration(2, ReleaseServer::Pellitor)}));
    ExpectAllRegisteredFrom(2);
}

TEST_F(ReleaseActivationTest, RegistrationSets_RegisterOnlyWhatTheirProgramNeeds) {
    m_root.Install(3);
    ASSERT_TRUE(m_harness.activation.RegisterPannoraSet(3));
    EXPECT_EQ(RegisteredRelease(ReleaseServer::Cantorel), 3u);
    EXPECT_EQ(RegisteredRelease(ReleaseServer::Pellitor), 3u);
    EXPECT_EQ(RegisteredRelease(ReleaseServer::Locator), kNoRelease);
    EXPECT_EQ(RegisteredRelease(ReleaseServer::Dormane), kNoRelease);
    ASSERT_TRUE(m_harness.activation.RegisterConsoleSet(3));
    ExpectAllRegisteredFrom(3);
    // The Pannora set made two calls. The console set needs all four servers but adds only the two
    // that were missing, so the total is four and not six.
    EXPECT_EQ(m_root.StubCalls().size(), 4u);
    // Registering a set does not make its release the active one and associates no extension.
    // Those steps belong to ActivateRelease.
    EXPECT_EQ(m_harness.settings.ReadActiveReleaseID(), kNoRelease);
    EXPECT_FALSE(KeyExists(".dvx"));
}

TEST_F(ReleaseActivationTest, NoReleaseFolder_CouldNotFind) {
    m_root.SetRootDir("");
    EXPECT_FALSE(m_harness.activation.RegisterConsoleSet(2));
    EXPECT_FALSE(m_harness.activation.RegisterPannoraSet(2));
    EXPECT_FALSE(m_harness.activation.ActivateRelease(kNoRelease));
    EXPECT_EQ(m_harness.reporter.messages,
              (std::vector<std::string>{"Could not find ", "Could not find ", "Could not find "}));
    // The search for the release comes before any registration, so no stub has run.
    EXPECT_TRUE(m_root.StubCalls().empty());
}

TEST_F(ReleaseActivationTest, AssociationThatCannotBeWritten_EndsLikeAFailedRegistration) {
    m_root.Install(1);
    m_root.Install(2);
    ASSERT_TRUE(m_harness.activation.ActivateRelease(1));
    // The desktop entries' folder is taken by a file.
    const fs::path applications = platform::paths::DataHome() / "applications";
    // The first activation has already put its entries here, so the folder must go before a file
    // can take its name.
    fs::remove_all(applications);
    std::ofstream(applications) << "not a folder";
    EXPECT_FALSE(m_harness.activation.ActivateRelease(2));
    ASSERT_EQ(m_harness.reporter.messages.size(), 1u);
    EXPECT_NE(m_harness.reporter.messages[0].find("applications"), std::string::npos)
        << m_harness.reporter.messages[0];
    // The servers are registered before the association is written. They therefore belong to
    // release 2 although the activation failed and no release is active.
    ExpectAllRegisteredFrom(2);
    ExpectNothingActive();
}

TEST_F(ReleaseActivationTest, SettingsThatCannotBeWritten_FailTheActivation) {
    m_root.Install(2);
    fs::create_directories(m_harness.settings.File().parent_path().parent_path());
    // A file takes the name of the settings' folder, so the folder cannot be created and DM.ini
    // cannot be written. Only the folder above it is made beforehand.
    std::ofstream(m_harness.settings.File().parent_path()) << "not a folder";
    EXPECT_FALSE(m_harness.activation.ActivateRelease(2));
    ASSERT_EQ(m_harness.reporter.messages.size(), 1u);
    EXPECT_NE(m_harness.reporter.messages[0].find("dovrance-manager"), std::string::npos)
        << m_harness.reporter.messages[0];
    // An activation that cannot be recorded in the settings must not leave the extension
    // associated.
    EXPECT_FALSE(KeyExists(".dvx"));
}

}  // namespace
}  // namespace manager
