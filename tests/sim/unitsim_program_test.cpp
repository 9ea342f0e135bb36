// The built simulator as a program: what it says when it cannot write its port file.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/file_faults.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

// A port file that cannot be written ends the program with 1, saying which file and why (past
// the file-size limit, "File too large"); nothing is left in its folder.
TEST(UnitsimProgram, PortFileThatCannotBeWritten_SaysWhyAndEnds) {
    const ::test::TempDir dir;

    const struct {
        const char* name;
        fs::path portFile;
        bool limited;  // no file may grow past 0 bytes
        const char* reason;
    } cases[] = {
        {"past the file-size limit", dir.Path() / "ports.txt", true, "File too large"},
        {"in a folder that is not there",
         dir.Path() / "missing" / "ports.txt",
         false,
         "No such file or directory"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::test::ProgramRun run;
        {
            std::optional<::test::FileSizeLimit> limit;
            if (c.limited && !limit.emplace(0).Limits()) {
                GTEST_SKIP() << "no file-size limit can be set here";
            }
            run = ::test::RunProgram(TESSARYN_UNITSIM, {"--port-file", c.portFile.string()});
        }
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_EQ(run.errors,
                  "unitsim: cannot write '" + c.portFile.string() + "': " + c.reason + "\n");
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

}  // namespace
}  // namespace sim
