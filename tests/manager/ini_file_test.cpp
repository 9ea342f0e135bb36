/*
 * Runs IniFile against real files in a temporary folder. The tests put raw text at m_path, read or
 * write through an IniFile, then compare the whole file with the exact bytes expected, so a change
 * to a comment, blank line or line ending shows up. Reads after a write often go through a second
 * IniFile on the same path, which shows what reached the disk and not what the first object may
 * hold.
 */
#include "manager/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/manager/file_text.h"
#include "tests/support/temp_dir.h"

namespace manager {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
  protected:
    void WriteRaw(const std::string& text) { testing::WriteText(m_path, text); }

    std::string ReadRaw() const { return testing::ReadText(m_path); }

    ::test::TempDir m_dir;
    // Must stay below m_dir: members are initialized in order of declaration, and this one reads
    // m_dir's path. "folder" is not created here, so a test can start without it.
    fs::path m_path = m_dir.Path() / "folder" / "DM.ini";
};

TEST_F(IniFileTest, MissingFile_ReadsEmpty_FirstWriteCreatesItAndItsFolder) {
    IniFile file(m_path);
    EXPECT_FALSE(file.ReadString("Dovrance Manager", "ActiveReleaseID"));
    ASSERT_TRUE(file.WriteString("Dovrance Manager", "ActiveReleaseID", "2"));
    EXPECT_EQ(ReadRaw(), "[Dovrance Manager]\nActiveReleaseID=2\n");
    EXPECT_EQ(IniFile(m_path).ReadString("Dovrance Manager", "ActiveReleaseID"), "2");
}

TEST_F(IniFileTest, NamesCompareWithoutCase_AndKeepTheirSpelling) {
    WriteRaw("[Dovrance Manager]\nActiveReleaseID=1\n");
    IniFile file(m_path);
    EXPECT_EQ(file.ReadString("dovrance manager", "ACTIVERELEASEID"), "1");
    // Only the value may change. The names differ from the file's in case alone, so taking them as
    // new would add a second section.
    ASSERT_TRUE(file.WriteString("DOVRANCE MANAGER", "activereleaseid", "3"));
    EXPECT_EQ(ReadRaw(), "[Dovrance Manager]\nActiveReleaseID=3\n");
}

TEST_F(IniFileTest, NewKeysJoinTheirSection_NewSectionsGoLast_OtherLinesStay) {
    // The blanks around "=" and after the 1 are dropped from the value when it is read, yet the
    // line itself must come out untouched, as no write names that key.
    WriteRaw(
        "; written by hand\r\n"
        "[Dovrance Manager]\r\n"
        "ActiveReleaseID = 1 \r\n"
        "\r\n"
        "[MainForm]\r\n"
        "Top=5\r\n");
    IniFile file(m_path);
    EXPECT_EQ(file.ReadString("Dovrance Manager", "ActiveReleaseID"), "1");
    // Goes below the section's last key and above the blank line, so the gap before [MainForm]
    // stays where it was.
    ASSERT_TRUE(file.WriteString("Dovrance Manager", "CloseOnRun", "1"));
    ASSERT_TRUE(file.WriteString("MainForm", "Left", "7"));
    ASSERT_TRUE(file.WriteString("Extra Section", "Key", "value with blanks"));
    EXPECT_EQ(ReadRaw(),
              "; written by hand\r\n"
              "[Dovrance Manager]\r\n"
              "ActiveReleaseID = 1 \r\n"
              "CloseOnRun=1\r\n"
              "\r\n"
              "[MainForm]\r\n"
              "Top=5\r\n"
              "Left=7\r\n"
              "[Extra Section]\r\n"
              "Key=value with blanks\r\n");
    EXPECT_EQ(IniFile(m_path).ReadString("extra section", "key"), "value with blanks");
}

// Each line keeps the ending it had; new lines take the file's first one, and a last line
// without an ending gets it when a line follows.
TEST_F(IniFileTest, LineEndingsAreKept) {
    // In the third case the comment line's CR LF is the file's first ending, so the new j line
    // takes it, while [S] keeps its own LF. The last case has no ending to copy and falls back to
    // LF.
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"[S]\nk=1\n", "[S]\nk=2\nj=3\n"},
        {"[S]\r\nk=1\r\n", "[S]\r\nk=2\r\nj=3\r\n"},
        {"; mixed\r\n[S]\nk=1\r\n", "; mixed\r\n[S]\nk=2\r\nj=3\r\n"},
        {"[S]\r\nk=1", "[S]\r\nk=2\r\nj=3\r\n"},
        {"[S]", "[S]\nk=2\nj=3\n"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        WriteRaw(c.before);
        IniFile file(m_path);
        ASSERT_TRUE(file.WriteString("S", "k", "2"));
        ASSERT_TRUE(file.WriteString("S", "j", "3"));
        EXPECT_EQ(ReadRaw(), c.after);
    }
}

// A last line that ends in a lone CR keeps it: its value is read without it, a new value keeps
// it, and a line added after it completes it to CR LF.
TEST_F(IniFileTest, LastLineEndingInALoneCr_KeepsIt) {
    using Write = std::tuple<std::string_view, std::string_view, std::string_view>;

    // In the fifth case the CR after k=1 becomes CR LF although the file's first ending is LF, and
    // j=3 still takes LF. In the last case the completed header line is the only one with an
    // ending, so k=2 follows it with CR LF.
    const struct {
        const char* before;
        std::vector<Write> writes;
        const char* after;
    } cases[] = {
        {"[S]\r\nk=1\r", {}, "[S]\r\nk=1\r"},
        {"[S]\r\nk=1\r", {{"S", "k", "2"}}, "[S]\r\nk=2\r"},
        {"[S]\r\nk=1\r", {{"S", "j", "3"}}, "[S]\r\nk=1\r\nj=3\r\n"},
        {"[S]\r\nk=1\r", {{"S", "k", "2"}, {"S", "j", "3"}}, "[S]\r\nk=2\r\nj=3\r\n"},
        {"[S]\nk=1\r", {{"S", "j", "3"}}, "[S]\nk=1\r\nj=3\n"},
        {"[S]\r\nk=1\r\n; end\r", {{"T", "x", "1"}}, "[S]\r\nk=1\r\n; end\r\n[T]\r\nx=1\r\n"},
        {"[S]\r", {{"S", "k", "2"}}, "[S]\r\nk=2\r\n"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // The first four cases start from the same text, so the number of writes helps to tell a
        // failure's case.
        SCOPED_TRACE(c.writes.size());
        WriteRaw(c.before);
        IniFile file(m_path);
        // Without writes the file comparison below shows that reading alone changes nothing.
        if (c.writes.empty()) {
            EXPECT_EQ(file.ReadString("S", "k"), "1");
        }
        for (const auto& [section, key, value] : c.writes) {
            ASSERT_TRUE(file.WriteString(section, key, value));
        }
        EXPECT_EQ(ReadRaw(), c.after);
        for (const auto& [section, key, value] : c.writes) {
            EXPECT_EQ(IniFile(m_path).ReadString(section, key), value);
        }
    }
}

// Names are taken without the blanks around them, as they are read: a name written with
// blanks at its ends is found again and never repeated.
TEST_F(IniFileTest, NamesWithBlanksAtTheirEndsAreTrimmed) {
    WriteRaw("[Dovrance Manager]\nActiveReleaseID=1\n");
    IniFile file(m_path);
    ASSERT_TRUE(file.WriteString(" Dovrance Manager ", " ActiveReleaseID\t", "2"));
    // Creates the section and key under their trimmed names; the next write, without blanks, has
    // to find them and replace the 5 by 6.
    ASSERT_TRUE(file.WriteString(" MainForm ", " Top ", "5"));
    ASSERT_TRUE(file.WriteString("MainForm", "Top", "6"));
    EXPECT_EQ(ReadRaw(), "[Dovrance Manager]\nActiveReleaseID=2\n[MainForm]\nTop=6\n");
    EXPECT_EQ(IniFile(m_path).ReadString("  MainForm", "Top  "), "6");
}

TEST_F(IniFileTest, FirstSectionAndFirstKeyWin_KeysOutsideSectionsAreNotFound) {
    WriteRaw("Top=0\n[A]\nk=1\nk=2\n[a]\nk=3\nj=4\n");
    IniFile file(m_path);
    EXPECT_EQ(file.ReadString("A", "k"), "1");
    // [a] counts as a repeat of [A]. The search ends with the first section of that name, so the j
    // in the second one stays hidden.
    EXPECT_FALSE(file.ReadString("A", "j"));
    // An empty section name does not reach the lines above the first header either.
    EXPECT_FALSE(file.ReadString("", "Top"));
}

TEST_F(IniFileTest, EmptyValue_ExistsAndIsEmpty) {
    WriteRaw("[S]\nk=\n");
    // An empty value must stay distinct from a missing key, whose result tests false.
    EXPECT_EQ(IniFile(m_path).ReadString("S", "k"), "");
    EXPECT_TRUE(IniFile(m_path).ValueExists("S", "k"));
}

TEST_F(IniFileTest, TextsThatWouldChangeOtherLines_AreRefusedAndNothingIsWritten) {
    WriteRaw("[S]\nk=1\n");
    const std::string before = ReadRaw();
    // Written as they are, these would be read back as something else: a line break starts a new
    // line, "S]x" closes its header early, "a=b" becomes key a with value "b=2", "[T]" looks like
    // a header and ";k" like a comment. A blank name is trimmed to an empty one.
    const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
        {"S", "k", "2\n[T]\nx=1"},
        {"S", "k", "2\rx=1"},
        {"S]x", "k", "2"},
        {"S\n", "k", "2"},
        {"S", "a=b", "2"},
        {"S", "", "2"},
        {"S", " ", "2"},
        {"S", "[T]", "2"},
        {"S", ";k", "2"},
    };
    for (const auto& [section, key, value] : cases) {
        IniFile file(m_path);
        const Outcome outcome = file.WriteString(section, key, value);
        EXPECT_FALSE(outcome) << section << " / " << key;
        EXPECT_FALSE(outcome.Reason().empty());
        EXPECT_EQ(ReadRaw(), before);
    }
}

TEST_F(IniFileTest, UnwritableFolder_FailsWithItsReason) {
    // The folder's place is taken by a file.
    std::ofstream(m_dir.Path() / "folder") << "not a folder";
    IniFile file(m_path);
    // The folder cannot be created over a file of the same name. The failure comes back as an
    // Outcome with a reason that names the path, not as an exception.
    const Outcome outcome = file.WriteString("S", "k", "1");
    EXPECT_FALSE(outcome);
    EXPECT_NE(outcome.Reason().find("folder"), std::string::npos) << outcome.Reason();
}

TEST_F(IniFileTest, Garbage_IsKeptAndHarmless) {
    std::string junk = "\x01\x02[\x7f=\xff\n[no close\nk=v\n=nameless\n";
    // Appended on its own because a NUL inside the literal would end the string there and lose the
    // tail.
    junk.push_back('\0');
    junk += "tail";
    WriteRaw(junk);
    IniFile file(m_path);
    // A header without its closing bracket still opens a section, named by the rest of the line.
    EXPECT_EQ(file.ReadString("no close", "k"), "v");
    ASSERT_TRUE(file.WriteString("no close", "j", "w"));
    EXPECT_EQ(IniFile(m_path).ReadString("NO CLOSE", "j"), "w");
    // The text behind the NUL byte must survive the rewrite.
    EXPECT_NE(ReadRaw().find("tail"), std::string::npos);
}

}  // namespace
}  // namespace manager
