#include "console/shell/own_servers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/console/support/scripted_prompter.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// A registry that refuses Locator's registration at the console's start: the one warning box
// names the file, what will not work and the registry's own reason, and the console goes on
// without Locator.
TEST(OwnServers, RegistrationRefusedByTheRegistry_TheWarningGivesTheRegistrysReason) {
    struct Case {
        const char* what;
        const char* link;    // the text of the link that the registry folder is; none: a folder
        const char* closed;  // a folder (under the test's) closed to the user meanwhile
        mode_t mode;         // of that folder
        rlim_t limit;        // the file-size limit meanwhile; 0: none
        // The registry's words: "<failed> <the folder, or `file` in it>: <the link> <error>".
        const char* failed;
        const char* file;
        int error;
    };

    const Case cases[] = {
        {"past the file-size limit", nullptr, nullptr, 0, 256, "cannot write", "HKCR.reg", EFBIG},
        {"a folder it may not write",
         nullptr,
         "registry",
         0555,
         0,
         "cannot lock",
         "HKCR.reg.lock",
         EACCES},
        {"a link to a file", "file", nullptr, 0, 0, "cannot create the folder", "", ENOTDIR},
        {"a link into a folder it may not search",
         "closed/reg",
         "closed",
         0,
         0,
         "cannot create the folder",
         "",
         EACCES},
        {"a link that leads nowhere",
         "missing",
         nullptr,
         0,
         0,
         "cannot create the folder",
         "",
         EEXIST},
    };
    const fs::path builtLibrary =
        OwnServerLibrary(fs::path(TESSARYN_CONSOLE).parent_path(), kLocatorServer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::IsolatedEnvironment env;
        const fs::path folder = env.RegistryDir();
        // The way to the folder stays open to the user the superuser acts as meanwhile, and so
        // does the library, copied here: the build may lie where that user cannot go.
        fs::permissions(
            env.Root(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
        const fs::path programDir = env.Root() / "bin";
        const fs::path library = OwnServerLibrary(programDir, kLocatorServer);
        fs::create_directories(library.parent_path());
        fs::copy_file(builtLibrary, library);
        std::ofstream(env.Root() / "file") << "no folder\n";
        fs::create_directories(env.Root() / "closed" / "reg");
        if (c.link) {
            fs::create_symlink(c.link, folder);
        } else {
            fs::create_directories(folder);
        }
        test::ScriptedPrompter prompter;
        prompter.QueueAnswer(kIdOk);
        bool usable = true;
        {
            std::optional<test::BlockedFolder> closed;
            if (c.closed) {
                closed.emplace(env.Root() / c.closed, c.mode);
                if (!closed->Blocks()) {
                    GTEST_SKIP() << c.closed << " cannot be closed here";
                }
            }
            std::optional<test::FileSizeLimit> limit;
            if (c.limit != 0) {
                limit.emplace(c.limit);
                if (!limit->Limits()) {
                    GTEST_SKIP() << "no file-size limit can be set here";
                }
            }
            com::Activator activator;
            usable = EnsureOwnServer(kLocatorServer, programDir, activator, prompter);
        }

        EXPECT_FALSE(usable);
        const std::string link =
            c.link ? "the symbolic link " + folder.string() + ": " : std::string();
        const std::string reason = "registry: HKEY_CLASSES_ROOT: " + std::string(c.failed) + " " +
                                   (*c.file != '\0' ? folder / c.file : folder).string() + ": " +
                                   link + std::strerror(c.error);
        ASSERT_EQ(prompter.Prompts().size(), 1u);
        EXPECT_EQ(prompter.Prompts()[0].text.toStdString(),
                  OwnServerWarning(
                      kLocatorServer,
                      library,
                      QStringLiteral("its registration failed: ") + QString::fromStdString(reason))
                      .toStdString());
        EXPECT_EQ(prompter.Prompts()[0].caption.toStdString(), "Warning");
    }
}

}  // namespace
}  // namespace shell
