/*
 * Checks the text a ConversionLog writes and the counts it keeps, mostly by comparing the file's
 * bytes after a few calls. A fixture test starts with a log that has no file; Open gives it one
 * and writes a three-line header, after which Error and Warning add numbered lines, and Append and
 * Completed add plain ones. The tests read the file while the log object is still alive, so lines
 * must reach the file without waiting for its destruction. A plain test covers the helpers that
 * turn unit types and ids into characters and labels.
 */
#include "conversion/log/conversion_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using conversion::ConversionLog;

std::string Read(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as written, and a file that cannot be opened reads as an empty
    // string.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class ConversionLogTest : public ::testing::Test {
  protected:
    // Members are built in this order, so m_dir must stand before m_path, which derives from it.
    // m_log comes last and is therefore destroyed first.
    test::TempDir m_dir;
    std::filesystem::path m_path = m_dir.Path() / "convert.log";
    ConversionLog m_log;
};

TEST_F(ConversionLogTest, HeaderLinesAndTheirForms) {
    m_log.Open(m_path, "3.0.5.2");
    // The unit is printed as a type character and an id character: 51 with 2 gives 12, and 55 with
    // 31 below gives GV.
    m_log.Error(51, 2, u"Microphone", 3, u"Object is invalid");
    // Index 0 drops the Index part, and in the next call type 0 drops the Unit part although the
    // id is 7.
    m_log.Error(-1, 255, u"Preset", 0, u"Invalid Group E in Preset");
    m_log.Error(0, 7, u"Site Wide", 1, u"Object is invalid");
    m_log.Error(55, 31, u"Fader", 2, u"Object is invalid");
    // Warnings have their own numbering, so this is 1 after four errors. Types 0 and 33 yield an
    // empty label, which leaves ": : " in the line.
    m_log.Warning(0, u"WallPlate object found. WallPlate objects will not be processed!");
    m_log.Warning(33, u"QVX NET doesn't exist! Skipping.");
    m_log.Warning(50, u"RXRD command conversion is not supported");
    m_log.Append("File converted\n");
    m_log.Completed();
    EXPECT_EQ(Read(m_path),
              "Conversion started\n\n"
              "Library Version: 3.0.5.2\n"
              "ERROR #1: Unit: 12, Object: Microphone, Index: 3 Object is invalid\n"
              "ERROR #2: Unit: **, Object: Preset Invalid Group E in Preset\n"
              "ERROR #3: Object: Site Wide, Index: 1 Object is invalid\n"
              "ERROR #4: Unit: GV, Object: Fader, Index: 2 Object is invalid\n"
              "WARNING 1: : WallPlate object found. WallPlate objects will not be processed!\n"
              "WARNING 2: : QVX NET doesn't exist! Skipping.\n"
              "WARNING 3: Unit_Merq: RXRD command conversion is not supported\n"
              "File converted\n"
              "Conversion completed.\n");
}

TEST_F(ConversionLogTest, NumberingRunsOnAcrossLogs) {
    m_log.Open(m_path, "1.0.0.0");
    for (int i = 0; i < 3; ++i) {
        m_log.Error(51, 1, u"Output", 1, u"Object is invalid");
    }
    const auto second = m_dir.Path() / "second.log";
    m_log.Open(second, "1.0.0.0");
    // Three errors went to the first file, so this one is number 4: Open switches files but keeps
    // the counts.
    m_log.Error(51, 1, u"Output", 1, u"Object is invalid");
    EXPECT_NE(Read(second).find("ERROR #4: "), std::string::npos);
    EXPECT_EQ(m_log.ErrorCount(), 4u);

    m_log.Open(m_path, "1.0.0.0");
    EXPECT_EQ(Read(m_path), "Conversion started\n\nLibrary Version: 1.0.0.0\n")
        << "opening truncates";
}

TEST_F(ConversionLogTest, NoPathOrUnwritableFileWritesNothingAndCountsNothing) {
    m_log.Error(51, 1, u"Output", 1, u"Object is invalid");
    m_log.Warning(51, u"text");
    EXPECT_EQ(m_log.ErrorCount(), 0u);
    EXPECT_EQ(m_log.WarningCount(), 0u);

    m_log.Open(m_path, "1.0.0.0");
    // An empty path detaches the log, so the calls after it leave convert.log with just its
    // header.
    m_log.Open({}, "1.0.0.0");
    m_log.Error(51, 1, u"Output", 1, u"Object is invalid");
    m_log.Completed();
    EXPECT_EQ(m_log.ErrorCount(), 0u);
    EXPECT_EQ(Read(m_path), "Conversion started\n\nLibrary Version: 1.0.0.0\n");

    // Open does not create the parent folder, and after it fails, lines are neither written nor
    // counted.
    const auto missing = m_dir.Path() / "no such folder" / "x.log";
    m_log.Open(missing, "1.0.0.0");
    m_log.Error(51, 1, u"Output", 1, u"Object is invalid");
    m_log.Warning(0, u"text");
    EXPECT_EQ(m_log.ErrorCount(), 0u);
    EXPECT_EQ(m_log.WarningCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ConversionLogTest, NamesCannotForgeLines) {
    m_log.Open(m_path, "1.0.0.0");
    m_log.Error(
        0, 0, u"A.QM\nERROR #9: x\r\t\x7F\u00E9\u4E00", 1, u"Unable to convert database object.");
    // The header is 45 bytes long here: 20 up to the blank line and 25 for the version line.
    // Control characters and U+4E00 become ?, while U+00E9 becomes the single byte E9.
    EXPECT_EQ(Read(m_path).substr(45),
              "ERROR #1: Object: A.QM?ERROR #9: x???\xE9?, Index: 1 Unable to convert database "
              "object.\n");
}

TEST(ConversionLogChars, UnitCharacters) {
    EXPECT_EQ(conversion::UnitIdChar(0), '0');
    EXPECT_EQ(conversion::UnitIdChar(9), '9');
    EXPECT_EQ(conversion::UnitIdChar(10), 'A');
    // Letters start with A at 10, so 31 is A plus 21, which is V; 32 is past the range.
    EXPECT_EQ(conversion::UnitIdChar(31), 'V');
    EXPECT_EQ(conversion::UnitIdChar(32), '?');
    EXPECT_EQ(conversion::UnitIdChar(254), '.');
    EXPECT_EQ(conversion::UnitIdChar(255), '*');
    EXPECT_EQ(conversion::UnitTypeChar(0), '?');
    EXPECT_EQ(conversion::UnitTypeChar(16), 'G');
    EXPECT_EQ(conversion::UnitFileLabel(55), "Unit_Kasdre");
    EXPECT_EQ(conversion::UnitFileLabel(56), "");
}

TEST_F(ConversionLogTest, LinesFromTwoThreadsStayWhole) {
    m_log.Open(m_path, "1.0.0.0");
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < kLines; ++i) {
                m_log.Error(51, 1, u"Microphone", 1, u"Object is invalid");
                m_log.Warning(51, u"text");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(m_log.ErrorCount(), 2u * kLines);
    EXPECT_EQ(m_log.WarningCount(), 2u * kLines);
    std::ifstream file(m_path);
    std::string line;
    int errors = 0;
    int warnings = 0;
    std::getline(file, line);
    std::getline(file, line);
    std::getline(file, line);
    while (std::getline(file, line)) {
        // Numbers depend on how the threads interleave, so only the text after them is compared.
        if (line.ends_with(": Unit: 11, Object: Microphone, Index: 1 Object is invalid")) {
            ++errors;
        } else if (line.ends_with(": Unit_Jyr: text")) {
            ++warnings;
        } else {
            ADD_FAILURE() << line;
        }
    }
    EXPECT_EQ(errors, 2 * kLines);
    EXPECT_EQ(warnings, 2 * kLines);
}

}  // namespace
