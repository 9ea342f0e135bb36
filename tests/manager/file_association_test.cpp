/*
 * Tests that registering a file extension writes both the registry keys and the desktop's MIME
 * package and entry files, that a failed registration leaves neither behind, and that
 * unregistering removes both. The fixture runs each test in an isolated environment, registers
 * through one helper and then reads the registry and the files back. It also counts the
 * notifications, which are sent once per call that asks for them, even when the call fails. The
 * last test runs the system's own MIME tool on the files written.
 */
#include "manager/file_association.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

#include "platform/paths/paths.h"
#include "tests/manager/file_text.h"
#include "tests/support/temp_dir.h"

namespace manager {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

using testing::ReadText;

class FileAssociationTest : public ::testing::Test {
  protected:
    // Reads the key's unnamed value. A missing key and a key without that value both give nullopt.
    std::optional<std::string> Default(const std::string& key) const {
        const reg::Result<reg::Key> opened = reg::Registry().OpenKey(reg::Hive::ClassesRoot, key);
        if (!opened) {
            return std::nullopt;
        }
        const reg::Result<std::string> text = opened.Value().QueryString("");
        return text ? std::optional(text.Value()) : std::nullopt;
    }

    // ValueOr turns a failure to list the keys into an empty list, so a test that expects no keys
    // cannot tell the two apart.
    std::vector<std::string> RootKeys() const {
        return reg::Registry().Root(reg::Hive::ClassesRoot).SubKeyNames().ValueOr({});
    }

    // Asks for the notification with the final true, so each call through here should add one to
    // m_notifications.
    Outcome Register(std::string_view extension,
                     const fs::path& program,
                     std::string_view className = kSiteDocumentClass) {
        return m_association.RegisterFileAssociation(
            extension, className, kSiteDocumentDescription, program, 0, true);
    }

    ::test::IsolatedEnvironment m_env;
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "manager"};
    int m_notifications = 0;
    // DataHome() is read while this member is built, so m_env must stay declared above it;
    // otherwise the files would go to the real user's data folder.
    DesktopAssociation m_desktop{platform::paths::DataHome()};
    FileAssociation m_association{{}, m_desktop, [this] { ++m_notifications; }, m_logger};
    fs::path m_console = "/opt/tessaryn/2/bin/dovrance-console";
};

TEST_F(FileAssociationTest, Register_WritesExactlyTheFiveKeys) {
    ASSERT_TRUE(Register(".dvx", m_console));
    EXPECT_EQ(RootKeys(), (std::vector<std::string>{".dvx", "Tessaryn Dovrance Site Document"}));
    EXPECT_EQ(Default(".dvx"), "Tessaryn Dovrance Site Document");
    EXPECT_EQ(Default("Tessaryn Dovrance Site Document"), "Dovrance Console Site Document");
    EXPECT_EQ(Default("Tessaryn Dovrance Site Document\\DefaultIcon"),
              "/opt/tessaryn/2/bin/dovrance-console,0");
    EXPECT_EQ(Default("Tessaryn Dovrance Site Document\\Shell\\Open"), "&Open");
    // Program and document are quoted separately, so that a space in either path does not split it
    // into two arguments.
    EXPECT_EQ(Default("Tessaryn Dovrance Site Document\\Shell\\Open\\Command"),
              "\"/opt/tessaryn/2/bin/dovrance-console\" \"%1\"");
    // Shell has no value of its own to check; it exists only as the parent of Open.
    EXPECT_EQ(reg::Registry()
                  .OpenKey(reg::Hive::ClassesRoot, "Tessaryn Dovrance Site Document")
                  .Value()
                  .SubKeyNames()
                  .Value(),
              (std::vector<std::string>{"DefaultIcon", "Shell"}));
    EXPECT_EQ(m_notifications, 1);
}

TEST_F(FileAssociationTest, Register_WritesTheDesktopsMimeTypeAndEntry) {
    ASSERT_TRUE(Register(".dvx", m_console));
    // The MIME type is the class name in lower case with hyphens for spaces, after
    // "application/x-". The same hyphenated name serves for both files below.
    EXPECT_EQ(DesktopAssociation::MimeType(kSiteDocumentClass),
              "application/x-tessaryn-dovrance-site-document");
    EXPECT_EQ(m_desktop.MimePackageFile(kSiteDocumentClass),
              m_env.Root() / "data" / "mime" / "packages" / "tessaryn-dovrance-site-document.xml");
    EXPECT_EQ(ReadText(m_desktop.MimePackageFile(kSiteDocumentClass)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"application/x-tessaryn-dovrance-site-document\">\n"
              "    <comment>Dovrance Console Site Document</comment>\n"
              "    <glob pattern=\"*.dvx\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
    EXPECT_EQ(m_desktop.DesktopEntryFile(kSiteDocumentClass),
              m_env.Root() / "data" / "applications" / "tessaryn-dovrance-site-document.desktop");
    EXPECT_EQ(ReadText(m_desktop.DesktopEntryFile(kSiteDocumentClass)),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Dovrance Console Site Document\n"
              "Exec=\"/opt/tessaryn/2/bin/dovrance-console\" %f\n"
              "MimeType=application/x-tessaryn-dovrance-site-document;\n"
              "NoDisplay=true\n");
}

TEST_F(FileAssociationTest, ProgramPath_CannotAddArgumentsOrFieldCodesToTheExecLine) {
    ASSERT_TRUE(Register(".dvx", R"(/opt/a b/"q"/`x`/$HOME/back\slash/100%/bin/console)"));
    const std::string entry = ReadText(m_desktop.DesktopEntryFile(kSiteDocumentClass));
    // Two layers of escaping meet here. Inside the quotes a quote, backtick, dollar or backslash
    // gets a backslash, and then each backslash is doubled for the entry file: " becomes \\" and a
    // single backslash becomes four. A percent sign is doubled instead, so that "100%" cannot
    // begin a field code such as %f.
    EXPECT_NE(
        entry.find(R"(Exec="/opt/a b/\\"q\\"/\\`x\\`/\\$HOME/back\\\\slash/100%%/bin/console" %f)"
                   "\n"),
        std::string::npos)
        << entry;
}

TEST_F(FileAssociationTest, ProgramPathWithALineBreak_IsRefusedAndNothingIsWritten) {
    // In the entry file the line break would end the Exec line and start a second one naming
    // another program.
    const Outcome outcome = Register(".dvx", "/opt/x\nExec=/bin/evil/bin/console");
    EXPECT_FALSE(outcome);
    EXPECT_TRUE(RootKeys().empty());
    EXPECT_FALSE(fs::exists(m_desktop.MimePackageFile(kSiteDocumentClass)));
    EXPECT_FALSE(fs::exists(m_desktop.DesktopEntryFile(kSiteDocumentClass)));
    // The notification was asked for and is sent although nothing was written.
    EXPECT_EQ(m_notifications, 1);
}

// The class name holds two backslashes in a row, which leaves an empty key name between "Broken"
// and "Class".
TEST_F(FileAssociationTest, RegistryFailure_WritesNothingAtAll) {
    // The class key cannot be created after the extension's key was: the change is dropped
    // whole, and the desktop's files go again.
    const Outcome outcome = Register(".dvx", m_console, "Broken\\\\Class");
    EXPECT_FALSE(outcome);
    EXPECT_FALSE(outcome.Reason().empty());
    EXPECT_TRUE(RootKeys().empty());
    EXPECT_FALSE(fs::exists(m_desktop.MimePackageFile("Broken\\\\Class")));
    EXPECT_FALSE(fs::exists(m_desktop.DesktopEntryFile("Broken\\\\Class")));
}

TEST_F(FileAssociationTest, Unregister_RemovesKeysWithEverythingBelowAndTheDesktopFiles) {
    ASSERT_TRUE(Register(".dvn", m_console));
    // Registration never writes this key. It shows that what others put below the extension goes
    // too, while .other, beside it, stays.
    reg::Registry().CreateKey(reg::Hive::ClassesRoot, ".dvn\\ShellNew");
    reg::Registry().CreateKey(reg::Hive::ClassesRoot, ".other");
    m_association.UnregisterFileAssociation(".dvn", kSiteDocumentClass, true);
    EXPECT_EQ(RootKeys(), (std::vector<std::string>{".other"}));
    EXPECT_FALSE(fs::exists(m_desktop.MimePackageFile(kSiteDocumentClass)));
    EXPECT_FALSE(fs::exists(m_desktop.DesktopEntryFile(kSiteDocumentClass)));
    // Again, with nothing left to remove: no failure, and a notification only when asked.
    m_association.UnregisterFileAssociation(".dvn", kSiteDocumentClass, false);
    // One from Register and one from the first unregistering; the second passed false and adds
    // none.
    EXPECT_EQ(m_notifications, 2);
}

TEST(DesktopAssociation, Refresh_BuildsTheDesktopsMimeDatabase) {
    if (QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
        GTEST_SKIP() << "update-mime-database is not installed";
    }
    ::test::IsolatedEnvironment env;
    const DesktopAssociation desktop(platform::paths::DataHome());
    ASSERT_TRUE(desktop.Write(".dvx", kSiteDocumentClass, kSiteDocumentDescription, "/x/console"));
    platform::sync::FakeClock clock;
    ProgramRunner runner(clock);
    platform::log::Log log;
    const auto capture = std::make_shared<platform::log::CaptureSink>();
    log.AddSink(capture);
    desktop.Refresh(runner, platform::log::Logger(log, "manager"));
    // Refresh returns no result to check here, so an empty log is the sign that it had no trouble
    // to report.
    EXPECT_TRUE(capture->Records().empty());
    // globs2 is written by update-mime-database, not by Write, so finding the pattern there proves
    // that the tool ran and accepted the package file.
    EXPECT_NE(ReadText(platform::paths::DataHome() / "mime" / "globs2")
                  .find("application/x-tessaryn-dovrance-site-document:*.dvx"),
              std::string::npos);
}

}  // namespace
}  // namespace manager
