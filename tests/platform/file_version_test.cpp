#include "platform/version/file_version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/paths/paths.h"
#include "tests/support/temp_dir.h"

namespace platform::version {
namespace {

namespace fs = std::filesystem;

TEST(FileVersion_Read, StampedBinaryCarriesTheProjectVersion) {
    const auto version = ReadFileVersion(paths::ExecutablePath());
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->Text(), TESSARYN_VERSION_TEXT);
    EXPECT_FALSE(version->HasFlag(FileVersion::kPreRelease));
}

TEST(FileVersion_Read, FilesWithoutAWellFormedNoteGiveNone) {
    test::TempDir dir;
    const fs::path stamped = paths::ExecutablePath();
    std::ifstream in(stamped, std::ios::binary);
    const std::vector<char> whole((std::istreambuf_iterator<char>(in)), {});

    auto write = [&](const std::string& name, const std::vector<char>& bytes) {
        std::ofstream(dir.Path() / name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return dir.Path() / name;
    };
    const std::vector<fs::path> files = {
        fs::path(TESSARYN_UNSTAMPED_OBJECT),       // ELF without the note
        write("text", {'h', 'e', 'l', 'l', 'o'}),  // no ELF at all
        write("empty", {}),                        // nothing
        write("head", std::vector<char>(whole.begin(), whole.begin() + 64)),  // headers cut off
        write("half", std::vector<char>(whole.begin(), whole.begin() + whole.size() / 2)),
        dir.Path() / "missing",
    };
    for (const auto& file : files) {
        EXPECT_FALSE(ReadFileVersion(file).has_value()) << file;
    }
}

// Only the headers and the notes are read: a program with a huge tail (sparse here, so it takes
// no room) gives its version as quickly as a small one.
TEST(FileVersion_Read, ReadsTheNoteNotTheWholeFile) {
    test::TempDir dir;
    const fs::path big = dir.Path() / "big";
    fs::copy_file(paths::ExecutablePath(), big);
    fs::resize_file(big, std::uintmax_t{8} << 30);
    const auto version = ReadFileVersion(big);
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->Text(), TESSARYN_VERSION_TEXT);
}

TEST(FileVersion_Flags, CountOnlyWhenMasked) {
    FileVersion v{.parts = {2, 0, 30, 90}, .flags = FileVersion::kPreRelease, .flagsMask = 0};
    EXPECT_FALSE(v.HasFlag(FileVersion::kPreRelease));
    v.flagsMask = 0x3f;
    EXPECT_TRUE(v.HasFlag(FileVersion::kPreRelease));
    EXPECT_EQ(v.Text(), "2.0.30.90");
}

}  // namespace
}  // namespace platform::version
