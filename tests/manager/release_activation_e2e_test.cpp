#include <gtest/gtest.h>

#include "manager/release_activation.h"
#include "platform/com/activation.h"
#include "service/idl/type_library.h"
#include "tests/manager/activation_harness.h"
#include "tests/manager/stubs/stub_origin.h"

namespace manager {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

// Two releases laid out by the build's install rules in the prefixes of a temporary root. What
// the build does not make yet (the console, Locator, Cantorel and Pellitor) is filled in from
// the stubs, each only where the install laid down nothing.
class ReleaseActivationE2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const ReleaseNumber number : {1u, 2u}) {
            const Outcome installed = m_harness.runner.RunToEnd(
                TESSARYN_CMAKE_COMMAND,
                {"--install", TESSARYN_BUILD_DIR, "--prefix", m_root.Prefix(number).string()});
            ASSERT_TRUE(installed) << installed.Reason();
            ASSERT_TRUE(fs::exists(m_root.File(number, &TReleaseDataRec::DormaneExe)));
            FillIn(number, &TReleaseDataRec::ConsoleExe, MANAGER_STUB_CONSOLE);
            for (const ReleaseServer server :
                 {ReleaseServer::Cantorel, ReleaseServer::Locator, ReleaseServer::Pellitor}) {
                FillIn(number, Identity(server).file, MANAGER_STUB_SERVER);
            }
        }
    }

    void FillIn(ReleaseNumber number, ReleaseFile file, const fs::path& stub) {
        const fs::path to = m_root.File(number, file);
        if (!fs::exists(to)) {
            fs::create_directories(to.parent_path());
            fs::copy_file(stub, to);
        }
    }

    std::string Canonical(ReleaseNumber number, ReleaseFile file) const {
        return fs::canonical(m_root.File(number, file)).string();
    }

    std::string Default(const std::string& key) const {
        const reg::Result<reg::Key> opened = reg::Registry().OpenKey(reg::Hive::ClassesRoot, key);
        return opened ? opened.Value().QueryString("").ValueOr("") : "";
    }

    testing::ReleaseRoot m_root;
    testing::ActivationHarness m_harness{m_root};
};

TEST_F(ReleaseActivationE2eTest, SwitchingToRelease2_ItsServersAreTheOnesActivated) {
    ASSERT_TRUE(m_harness.activation.ActivateRelease(1));
    ASSERT_TRUE(m_harness.activation.ActivateRelease(2))
        << ::testing::PrintToString(m_harness.reporter.messages);
    EXPECT_TRUE(m_harness.reporter.messages.empty());

    // The service, registered by release 2's own `dormane` after release 1's took its
    // registration away.
    const std::string dormane = Canonical(2, &TReleaseDataRec::DormaneExe);
    EXPECT_EQ(m_harness.activation.RegisteredTypeLibPath(ReleaseServer::Dormane), dormane);
    const idl::CoClass& site = idl::CoClasses().front();
    EXPECT_EQ(Default("CLSID\\" + std::string(site.clsid) + "\\LocalServer32"), dormane);

    // A class of release 2's Cantorel library, made by ProgID.
    com::ComPtr<IStubOrigin> origin;
    ASSERT_EQ(com::Activator().CreateInstance(kStubClasses[0].independentProgId, &origin), S_OK);
    BSTR library;
    ASSERT_EQ(origin->Origin(&library), S_OK);
    EXPECT_EQ(com::Utf16ToUtf8Lossy(library), Canonical(2, &TReleaseDataRec::CantorelDll));

    EXPECT_EQ(m_harness.settings.ReadActiveReleaseID(), 2u);
    EXPECT_EQ(Default(".dvx"), std::string(kSiteDocumentClass));
}

}  // namespace
}  // namespace manager
