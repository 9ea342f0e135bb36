#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Only the archive's own headers may include boost: the model's headers are read by every
// conversion and stay light.
TEST(SettingsModel_Headers, NoModelHeaderIncludesBoost) {
    const fs::path folder = fs::path(TESSARYN_SOURCE_DIR) / "conversion" / "settings";
    int headers = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path& path = entry.path();
        const std::string name = path.filename().string();
        if (path.extension() != ".h" || name == "xml_archive.h" || name == "class_versions.h") {
            continue;
        }
        ++headers;
        std::ifstream file(path);
        std::string line;
        for (int number = 1; std::getline(file, line); ++number) {
            EXPECT_EQ(line.find("<boost/"), std::string::npos) << name << ":" << number;
        }
    }
    EXPECT_GT(headers, 5);
}

}  // namespace
