/*
 * Checks how the console gets hold of the protocol service: by activation when it is registered,
 * and by first running the dormane program in a given folder when it is not. The first tests work
 * inside the test process, with an in-process server and a prompter that records the boxes. The
 * ProgramTest cases start the real console as a separate process and judge it by its exit status,
 * its standard error and what it left in the registry. The registry belongs to the test's
 * environment, so the test and the programs it starts see the same one.
 */
#include "console/shell/service_binding.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <optional>

#include "console/cmdedit/cantorel_activation.h"
#include "console/shell/console_program.h"
#include "console/shell/own_servers.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/service_error.h"
#include "locator/locator_interfaces.h"
#include "platform/com/class_factory.h"
#include "platform/paths/paths.h"
#include "service/server/in_process_server.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/program_run.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using test::ConsoleFixture;
using test::ProgramRun;
using test::RunConsoleProgram;
using test::RunProgram;
using test::ServiceSiteFixture;

using RegisteredServiceTest = ServiceSiteFixture;

// Registered() tells whether this Start had to register the service, and here the fixture had done
// so before. The clipboard, the site and the unit must share one run of the server, hence a
// RunCount of 1 after three activations.
TEST_F(RegisteredServiceTest, SiteUnitAndClipboardByActivationInOneRun) {
    m_service.Start();
    EXPECT_FALSE(m_service.Registered());
    ASSERT_TRUE(m_service.ClipBoard());
    com::ComPtr<IQVXSite> site = m_service.CreateSite();
    com::ComPtr<IQVXUnitObj> unit = m_service.CreateUnit();
    ASSERT_TRUE(site);
    ASSERT_TRUE(unit);
    EXPECT_EQ(m_server->RunCount(), 1u);
    EXPECT_TRUE(m_server->IsRunning());
}

TEST_F(RegisteredServiceTest, GuardedSlotShowsTheServiceTextOnceAndTheLoopRunsOn) {
    com::ComPtr<IQVXSite> site = CreateSite();
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        // The name has 65 characters, one over the limit, so the call fails and Check throws.
        // Guarded has to turn that into a box inside the slot, because an exception must not pass
        // through Qt's signal and event code.
        Guarded(m_prompter, [&] { Check(site->put_Name(std::u16string(65, u'a'))); });
    });
    // The answer is queued before the click, since the box is asked for while click() is still
    // running.
    m_prompter.QueueAnswer(kIdOk);
    button.click();
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, QStringLiteral("Value must be 0-64 characters."));
    EXPECT_EQ(m_prompter.Prompts()[0].caption, QStringLiteral("Error"));

    bool ranOn = false;
    // A timer of zero fires only when events are processed, so ranOn becomes true only if the
    // event loop still works after the error.
    QTimer::singleShot(0, [&] { ranOn = true; });
    EXPECT_TRUE(ProcessEventsUntil([&] { return ranOn; }));
}

// Nothing registered: the in-process server is there, the registry is empty.
class UnregisteredServiceTest : public ConsoleFixture {
  protected:
    // The service is stopped here and not left to the base class: m_server belongs to this class
    // and is destroyed before the base's m_service, which would otherwise outlive the server it
    // uses.
    ~UnregisteredServiceTest() override { m_service.Stop(); }

    server::InProcessServer m_server;
};

TEST_F(UnregisteredServiceTest, DormaneBesideTheProgramRegistersOnceThenActivationSucceeds) {
    m_service.Start();
    EXPECT_TRUE(m_service.Registered());
    EXPECT_TRUE(m_service.ClipBoard());

    // A second binding on the same folder finds the registration that the first one left, so it
    // activates the service without registering again.
    ServiceBinding again(platform::paths::ExecutablePath().parent_path());
    again.Start();
    EXPECT_FALSE(again.Registered()) << "registered already";
    EXPECT_TRUE(again.ClipBoard());
}

TEST_F(UnregisteredServiceTest, WithoutDormaneTheRunEndsWithTheBoxAndCode1) {
    test::TempDir empty;
    m_prompter.QueueAnswer(kIdOk);
    // The empty folder stands where the program's own folder would be, so there is no dormane to
    // run and the activation error is final. RunConsole reports it in a box and returns 1 instead
    // of letting the exception out.
    EXPECT_EQ(RunConsole({m_prompter,
                          m_timers,
                          empty.Path(),
                          {},
                          m_context.directories,
                          nullptr,
                          {},
                          nullptr,
                          {},
                          {}}),
              1);
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].caption, QStringLiteral("Dovrance Console Error"));
    EXPECT_EQ(m_prompter.Prompts()[0].text,
              QStringLiteral("Cannot create the protocol service's objects: Class not registered "
                             "(0x80040154)"));
    EXPECT_EQ(m_prompter.Prompts()[0].flags, kMbIconError);
}

// A registration that the registry refuses (past the file-size limit): the error names what the
// service's program said, the registry's reason.
TEST_F(UnregisteredServiceTest, ARegistrationTheRegistryRefusesIsNamedInTheError) {
    // The error is copied out of the handler so that it can be examined after the limit has ended.
    std::optional<ServiceError> error;
    {
        // The limit lasts only for this block. It is lifted before the checks below, so it cannot
        // disturb what the test itself writes.
        const test::FileSizeLimit limit(256);
        if (!limit.Limits()) {
            GTEST_SKIP() << "no file-size limit can be set here";
        }
        try {
            m_service.Start();
        } catch (const ServiceError& thrown) {
            error = thrown;
        }
    }
    ASSERT_TRUE(error) << "the service started";
    // A failed start leaves no clipboard behind, so the binding does not look half started.
    EXPECT_FALSE(m_service.ClipBoard());
    EXPECT_EQ(error->Description().toStdString(),
              "Class not registered (0x80040154); its registration failed: dormane: registry: "
              "HKEY_CLASSES_ROOT: cannot write " +
                  (m_env.RegistryDir() / "HKCR.reg").string() + ": File too large");
}

// The program runs offscreen, as without a display, whatever the tests run on.
class ProgramTest : public ConsoleFixture {
  protected:
    // The boxes an offscreen run wrote to standard error: the first line of each.
    static std::vector<std::string> Boxes(const std::string& errors) {
        std::vector<std::string> boxes;
        std::size_t at = 0;
        // Walks the output line by line; text after the last line break is not looked at. Only
        // lines that begin with the program's name and a known caption count, so further lines of
        // a box and other messages add no entry.
        for (std::size_t next = 0; (next = errors.find('\n', at)) != std::string::npos;
             at = next + 1) {
            const std::string line = errors.substr(at, next - at);
            for (const char* caption : {"Error: ", "Warning: ", "Dovrance Console Error: "}) {
                if (line.starts_with(std::string("dovrance-console: ") + caption)) {
                    boxes.push_back(line);
                }
            }
        }
        return boxes;
    }

    // Asks for the class factory only and creates no object. That is enough to show that the class
    // is registered and that its library loads.
    static bool Creatable(const CLSID& clsid) {
        void* raw = nullptr;
        if (FAILED(com::Activator().GetClassObject(
                clsid, CLSCTX_INPROC_SERVER, IID_IClassFactory, &raw))) {
            return false;
        }
        // GetClassObject hands over a reference, which must be given back here.
        static_cast<IClassFactory*>(raw)->Release();
        return true;
    }

    // The console's installation as a tree of its own: the program and the service in bin/,
    // Cantorel in lib/ (Locator only when `withLocator`), the shipped files of the build.
    fs::path OwnTree(bool withLocator) const {
        // TESSARYN_CONSOLE names the program inside bin, so going up twice leads to the root of
        // the build.
        const fs::path built = fs::path(TESSARYN_CONSOLE).parent_path().parent_path();
        const fs::path tree = m_env.Root() / "tree";
        fs::create_directories(tree / "bin");
        fs::create_directories(tree / "lib");
        // The programs and libraries are copied, not linked, so that they lie in this tree and a
        // left-out Locator is really absent from its lib folder.
        fs::copy_file(TESSARYN_CONSOLE, tree / "bin" / "dovrance-console");
        fs::copy_file(built / "bin" / "dormane", tree / "bin" / "dormane");
        fs::copy_file(built / "lib" / cmdedit::kCantorelLibrary,
                      tree / "lib" / cmdedit::kCantorelLibrary);
        if (withLocator) {
            fs::copy_file(built / "lib" / kLocatorServer.file, tree / "lib" / kLocatorServer.file);
        }
        fs::create_directory_symlink(built / "share", tree / "share");
        return tree;
    }

    // Set for the whole of each test and inherited by the programs it starts.
    test::ScopedEnv m_offscreen{"QT_QPA_PLATFORM", "offscreen"};
};

// A newcomer's first start: nothing registered, and afterwards the service, Locator and
// Cantorel all can be had, registered from the program's own tree without a single box.
TEST_F(ProgramTest, FirstStartOnAFreshRegistryRegistersItsOwnServersWithoutABox) {
    const fs::path tree = OwnTree(true);
    ProgramRun run =
        RunConsoleProgram(tree / "bin" / "dovrance-console", TQvxDirectories().BootLogFile());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Boxes(run.errors), std::vector<std::string>()) << run.errors;
    // These checks run in the test's own process, so they rest on what the program wrote to the
    // registry and not on anything it held in memory.
    EXPECT_TRUE(Creatable(locator::CLSID_DevUDPLocator));
    EXPECT_TRUE(Creatable(locator::CLSID_DevUSBLocator));
    EXPECT_TRUE(Creatable(cmdedit::kCantorelClass));
}

// Without Locator the console still runs: one box names the file and what will not work, and
// the USB watch says nothing more.
TEST_F(ProgramTest, WithoutLocatorOneWarningNamesTheFileAndTheConsoleRuns) {
    const fs::path tree = OwnTree(false);
    ProgramRun run =
        RunConsoleProgram(tree / "bin" / "dovrance-console", TQvxDirectories().BootLogFile());
    // A missing Locator is a warning only: the exit status stays 0.
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::vector<std::string> boxes = Boxes(run.errors);
    ASSERT_EQ(boxes.size(), 1u) << run.errors;
    EXPECT_NE(boxes[0].find("Warning: Cannot use " + (tree / "lib" / "liblocator.so").string() +
                            ": the file is missing."),
              std::string::npos)
        << boxes[0];
    // Looked for in the whole output, because Boxes keeps only the first line of each box.
    EXPECT_NE(run.errors.find("The discovery of units in the Connect dialog and the watch for "
                              "units attached by USB will not work."),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(Creatable(locator::CLSID_DevUDPLocator));
    // Cantorel is registered even though Locator could not be.
    EXPECT_TRUE(Creatable(cmdedit::kCantorelClass));
}

TEST_F(ProgramTest, FirstRunRegistersTheServiceAndEndsWith0SecondRunRegistersNothing) {
    const fs::path hive = m_env.RegistryDir() / "HKCR.reg";
    ProgramRun first = RunConsoleProgram(TESSARYN_CONSOLE, TQvxDirectories().BootLogFile());
    EXPECT_EQ(first.status, 0) << first.errors;
    // Must hold before the next line, because last_write_time throws when the file does not exist.
    ASSERT_TRUE(fs::exists(hive));
    const auto registeredAt = fs::last_write_time(hive);

    ProgramRun second = RunConsoleProgram(TESSARYN_CONSOLE, TQvxDirectories().BootLogFile());
    EXPECT_EQ(second.status, 0) << second.errors;
    // An unchanged time shows that the second run did not write the hive again.
    EXPECT_EQ(fs::last_write_time(hive), registeredAt);
}

TEST_F(ProgramTest, WithoutDormaneBesideItTheProgramSaysWhyAndEndsWith1) {
    const fs::path alone = m_env.Root() / "alone";
    fs::create_directories(alone / "Database");
    fs::copy_file(TESSARYN_CONSOLE, alone / "dovrance-console");
    // Its shipped files in a folder of their own.
    const TQvxDirectories built;
    // The program gets the resource file and default database it needs, so that the lack of
    // dormane is what ends the run.
    fs::copy_file(built.ResourceFile(), alone / "Orrisk.rcc");
    fs::copy_file(built.ShippedDatabase(), alone / "Database" / "qvxDefault.db");
    // Points the program at the copies in this folder; the process started below inherits the
    // variable.
    test::ScopedEnv shipped(platform::paths::OverrideVariable("dovrance-console"), alone.string());
    ProgramRun run = RunProgram(alone / "dovrance-console");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("Dovrance Console Error: Cannot create the protocol service's "
                              "objects: Class not registered"),
              std::string::npos)
        << run.errors;
}

}  // namespace
}  // namespace shell
