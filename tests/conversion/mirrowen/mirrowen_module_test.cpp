/*
 * Runs the converter module against real files in a temporary folder and checks the return value,
 * the XML written and the log. Two calls are exercised: one turns a site document into an XML
 * file, the other turns a folder of object files into settings files. Helpers write the sources,
 * the fixture passes the paths as UTF-16 strings, and the results are read back from disk. The
 * fixture holds one module and one log path per test, so tests that convert twice also show what
 * the module carries from one call to the next. Failing sources sit beside good ones to show what
 * a failure leaves untouched.
 */
#include "conversion/mirrowen/mirrowen_module.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/conversion/mirrowen/documents.h"
#include "tests/conversion/mirrowen/xml_reader.h"
#include "tests/service/objects/older_document.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using mirrowentest::CountOf;
using mirrowentest::ReadText;
using mirrowentest::Wide;

// Flag value whose low byte is nonzero, which makes the conversion begin a new log. The log flag
// test passes 0x100 for the opposite case.
constexpr std::uint32_t kNewLog = 1;

class MirrowenModuleTest : public ::testing::Test {
  protected:
    // The source goes in as a terminated string, while output and log go in as pointer plus
    // length. The three strings are locals, so the pointers stay valid for the whole call. An
    // empty output path becomes length 0, which the module accepts as a request to write no XML.
    bool Convert(const fs::path& source, const fs::path& output, std::uint32_t flag = kNewLog) {
        const std::u16string sourceText = Wide(source);
        const std::u16string outputText = Wide(output);
        const std::u16string logText = Wide(LogPath());
        return m_module.ConvertDocument(sourceText.c_str(),
                                        outputText.data(),
                                        static_cast<std::uint32_t>(outputText.size()),
                                        logText.data(),
                                        static_cast<std::uint32_t>(logText.size()),
                                        flag);
    }

    // Takes strings instead of paths so that a test can hand over a malformed folder such as "ab"
    // unchanged. Both folders are passed as terminated strings, and the log alone carries a
    // length.
    bool ConvertFolder(const std::u16string& source,
                       const std::u16string& destination,
                       std::uint32_t flag = kNewLog) {
        const std::u16string logText = Wide(LogPath());
        return m_module.ConvertObjects(source.c_str(),
                                       destination.c_str(),
                                       logText.data(),
                                       static_cast<std::uint32_t>(logText.size()),
                                       flag);
    }

    // One fixed path per test, so a second conversion meets the log of the first and the flag
    // decides whether that log is continued.
    fs::path LogPath() const { return m_dir.Path() / "convert.log"; }

    std::string Log() const { return ReadText(LogPath()); }

    // Tests ask for the same name more than once, for example "in" for two sources, so this has to
    // work on a folder that already exists.
    fs::path Folder(const char* name) const { return mirrowentest::MakeFolder(m_dir.Path(), name); }

    // Members are built in this order and destroyed in reverse, so the environment is in place
    // before the folder and the module exist, and outlasts both.
    test::IsolatedEnvironment m_env;
    test::TempDir m_dir;
    mirrowen::MirrowenModule m_module{"1.0.0.1"};
};

// The current format.

TEST_F(MirrowenModuleTest, CurrentDocument_EveryUnitAndNamedObjectUnderItsKey) {
    const fs::path source = Folder("in") / "hall.dvn";
    // Types, ids and names all differ, and id 0 is included, so a unit filed under the wrong key
    // or dropped for having id 0 shows up below.
    const std::vector<mirrowentest::SiteUnit> units{
        {ID_QVXTykUnit, 1, u"MERQ-ONE"},
        {ID_QVXQarUnit, 2, u"JYR-TWO"},
        {ID_DovranceQZUnit, 0, u"QZ-ZERO"},
    };
    ASSERT_NO_FATAL_FAILURE(mirrowentest::SaveSite(source, units));
    const fs::path output = Folder("out") / "hall.xml";

    ASSERT_TRUE(Convert(source, output));

    const mirrowentest::XmlLeaves xml = mirrowentest::ReadXml(ReadText(output));
    ASSERT_TRUE(xml.wellFormed);
    EXPECT_EQ(xml.Find("SiteSettings/SiteInfo/Name", ""), std::vector<std::string>{"Main hall"});
    EXPECT_EQ(xml.Find("SiteSettings/SiteInfo/ProtocolVersion", ""),
              std::vector<std::string>{"1.1.5.0"});

    // The same three units as above, now with the map each must land in. A unit added to one list
    // needs its row in the other.
    const struct {
        const char* map;
        eObjectType type;
        short id;
        const char* name;
    } placed[] = {
        {"Units_Merq", ID_QVXTykUnit, 1, "MERQ-ONE"},
        {"Units_Jyr", ID_QVXQarUnit, 2, "JYR-TWO"},
        {"Units_Qz", ID_DovranceQZUnit, 0, "QZ-ZERO"},
    };

    for (const auto& unit : placed) {
        SCOPED_TRACE(unit.map);
        // Type and id both go into the path, so a unit in the right map under a wrong key is not
        // found.
        const std::string prefix = mirrowentest::UnitPath(unit.map, unit.type, unit.id);
        EXPECT_EQ(xml.Find(prefix + "UnitValues/Name", "/Name"),
                  std::vector<std::string>{unit.name});
        for (const mirrowentest::NamedChild& child : mirrowentest::kNamedChildren) {
            // Child names end in the unit's id as one digit, so id 2 appends '2'. The sum stays a
            // digit for ids 0 to 9 only.
            const std::u16string wide =
                std::u16string(child.name) + static_cast<char16_t>(u'0' + unit.id);
            // Narrows unit by unit without any encoding step, which keeps the text intact for
            // ASCII names alone.
            const std::string name(wide.begin(), wide.end());
            const std::vector<std::string> labels = xml.Find(prefix + child.map + "/", "/Label");
            // A model without the kind writes no such map.
            if (!labels.empty()) {
                // Exactly one match is wanted: 0 would mean a lost object, 2 an object written
                // twice.
                EXPECT_EQ(std::count(labels.begin(), labels.end(), name), 1) << child.map;
            }
        }
        // Keeps the loop above from passing on a unit that has no children at all, since that loop
        // skips empty maps.
        EXPECT_FALSE(xml.Find(prefix + "Microphone/", "/Label").empty());
    }

    // The struct keyword is needed because a function of the same name hides the type.
    struct stat info {};

    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    // The mask drops the file type bits. 0600 leaves reading and writing to the owner and nothing
    // to group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nothing was written beside the source.
    EXPECT_EQ(std::distance(fs::directory_iterator(source.parent_path()), {}), 1);
    const std::string log = Log();
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("File converted\nConversion completed.\n")) << log;
}

// The two units differ in type and id, so a leftover of the first would sit under another key,
// where the second could not overwrite it.
TEST_F(MirrowenModuleTest, TwoDocuments_TheSecondHoldsNothingOfTheFirst) {
    const fs::path first = Folder("in") / "first.dvn";
    const fs::path second = Folder("in") / "second.dvn";
    ASSERT_NO_FATAL_FAILURE(mirrowentest::SaveSite(first, {{ID_QVXQarUnit, 2, u"FIRST"}}));
    ASSERT_NO_FATAL_FAILURE(mirrowentest::SaveSite(second, {{ID_QVXTykUnit, 1, u"SECOND"}}));
    const fs::path output = Folder("out") / "site.xml";
    ASSERT_TRUE(Convert(first, output));
    // Same module and same output path, so this also shows that the second run replaces the first
    // file instead of adding to it.
    ASSERT_TRUE(Convert(second, output));
    const std::string text = ReadText(output);
    EXPECT_EQ(text.find("FIRST"), std::string::npos);
    EXPECT_NE(text.find("SECOND"), std::string::npos);
}

// Leaving out the XML is not a failure: the call still returns true and the log ends as it does
// for a written file.
TEST_F(MirrowenModuleTest, EmptyOutputPath_ConvertsAndLogsButWritesNoXml) {
    const fs::path source = Folder("in") / "hall.dvn";
    ASSERT_NO_FATAL_FAILURE(mirrowentest::SaveSite(source, {{ID_QVXQarUnit, 2, u"JYR"}}));
    EXPECT_TRUE(Convert(source, fs::path()));
    EXPECT_EQ(std::distance(fs::directory_iterator(source.parent_path()), {}), 1);
    EXPECT_TRUE(Log().ends_with("File converted\nConversion completed.\n"));
}

// Failures keep what was there.

TEST_F(MirrowenModuleTest, UnopenableSource_FalseAndTheEarlierOutputKeptByteForByte) {
    const fs::path good = Folder("in") / "good.dvn";
    ASSERT_NO_FATAL_FAILURE(mirrowentest::SaveSite(good, {{ID_QVXQarUnit, 2, u"KEPT"}}));
    const fs::path output = Folder("out") / "site.xml";
    ASSERT_TRUE(Convert(good, output));
    // Taken after the good conversion and compared after each failing one, so even a truncated or
    // rewritten file would be noticed.
    const std::vector<std::uint8_t> before = test::FileBytes(output);

    const fs::path broken = m_dir.Path() / "in" / "broken.dvn";
    test::WriteBytes(broken, {1, 2, 3, 4, 5});
    const fs::path text = m_dir.Path() / "in" / "notes.txt";
    test::WriteBytes(text, {'h', 'i', '\n'});
    // Unreadable content and a missing file get different messages. The first two paths exist, the
    // third is not created anywhere in the test.
    const std::pair<fs::path, const char*> cases[] = {
        {broken, "Not a site document."},
        {text, "Not a site document."},
        {m_dir.Path() / "in" / "missing.dvn", "File not found."},
    };
    for (const auto& [source, why] : cases) {
        SCOPED_TRACE(source.filename().string());
        EXPECT_FALSE(Convert(source, output));
        EXPECT_EQ(test::FileBytes(output), before);
        const std::string log = Log();
        // The line names the source by file name without its folder, for example ": Object:
        // broken.dvn Not a site document.", followed by a line break.
        EXPECT_NE(log.find(": Object: " + source.filename().string() + " " + why + "\n"),
                  std::string::npos)
            << log;
        // The closing line is written after a failure too, so it marks the end of a run and says
        // nothing about success.
        EXPECT_TRUE(log.ends_with("Conversion completed.\n"));
    }
}

TEST_F(MirrowenModuleTest, UnwritableOutput_FalseWithItsLine) {
    const fs::path source = Folder("in") / "hall.dvn";
    ASSERT_NO_FATAL_FAILURE(mirrowentest::SaveSite(source, {{ID_QVXQarUnit, 2, u"JYR"}}));
    // A regular file stands where the output's parent folder should be, so creating the output
    // fails whatever permissions the test runs with.
    test::WriteBytes(m_dir.Path() / "file", {1});
    EXPECT_FALSE(Convert(source, m_dir.Path() / "file" / "below.xml"));
    EXPECT_NE(Log().find("Object: below.xml Unable to write settings document.\n"),
              std::string::npos);
}

// The log.

TEST_F(MirrowenModuleTest, LogFlag_OnlyItsLowByteOpensANewLog) {
    const fs::path source = Folder("in") / "hall.dvn";
    ASSERT_NO_FATAL_FAILURE(mirrowentest::SaveSite(source, {{ID_QVXQarUnit, 2, u"JYR"}}));
    ASSERT_TRUE(Convert(source, fs::path(), kNewLog));
    // 0x100 is nonzero as a whole but its low byte is 0, so this run must continue the log. A test
    // of the full value against zero would start a new one.
    ASSERT_TRUE(Convert(source, fs::path(), 0x100));
    const std::string log = Log();
    // The header lines appear once, from the first run, while the closing line appears twice, once
    // per run. This proves that the second run added to the log.
    EXPECT_EQ(CountOf(log, "Conversion started"), 1u);
    EXPECT_EQ(CountOf(log, "Library Version: 1.0.0.1"), 1u);
    EXPECT_EQ(CountOf(log, "Conversion completed.\n"), 2u);
}

// The older format.

class MirrowenOlderTest : public MirrowenModuleTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(MirrowenOlderTest, OlderDocument_OlderVersionAndTheSkippedObjectsWarned) {
    const fs::path source = Folder("in") / GetParam();
    // Besides one real unit, the document holds three records that convert into nothing. The
    // single record of type 21 accounts for the one WallPlate line expected below, and the two of
    // type 33 for the two QVX NET lines. Despite these warnings the conversion succeeds.
    oldertest::OldDocument()
        .Site(oldertest::OldSite{})
        .Unit(ID_QVXQarUnit, 2, oldertest::OldUnit(ID_QVXQarUnit).Name("OLDJYR"))
        .Add(21, {0}, 1)
        .Add(33, {0}, 2)
        .Add(33, {0}, 9)
        .Write(source);
    const fs::path output = Folder("out") / "office.xml";

    ASSERT_TRUE(Convert(source, output));

    const mirrowentest::XmlLeaves xml = mirrowentest::ReadXml(ReadText(output));
    ASSERT_TRUE(xml.wellFormed);
    EXPECT_EQ(xml.Find("SiteSettings/SiteInfo/ProtocolVersion", ""),
              std::vector<std::string>{"5.0.6.0"});
    EXPECT_EQ(xml.Find(mirrowentest::UnitPath("Units_Jyr", ID_QVXQarUnit, 2) + "UnitValues/Name",
                       "/Name"),
              std::vector<std::string>{"OLDJYR"});
    const std::string log = Log();
    EXPECT_EQ(
        CountOf(log, ": : WallPlate object found. WallPlate objects will not be processed!\n"), 1u)
        << log;
    EXPECT_EQ(CountOf(log, ": : QVX NET doesn't exist! Skipping.\n"), 2u) << log;
    EXPECT_EQ(std::distance(fs::directory_iterator(source.parent_path()), {}), 1);
}

// The two names differ in letter case alone, so the older format must be recognised without regard
// to case.
INSTANTIATE_TEST_SUITE_P(EitherCase,
                         MirrowenOlderTest,
                         ::testing::Values("Office.QFS", "office.qfs"));

// Folders of object files.

TEST_F(MirrowenModuleTest, Folders_FailuresAndTheirLines) {
    const fs::path out = Folder("out");
    const fs::path empty = Folder("empty");
    const fs::path other = Folder("other");
    test::WriteBytes(other / "notes.txt", {1});
    const fs::path onlyFolder = Folder("dirs");
    // A folder whose name looks like an object file. It gets past the name check but is not a
    // file, which is why it has its own message in the table below.
    fs::create_directories(onlyFolder / "d.QM");

    // Refused early: the log stops after its header and has no closing line, unlike the cases
    // below, which all end with "Conversion completed.".
    EXPECT_FALSE(ConvertFolder(u"ab", Wide(out)));
    EXPECT_EQ(CountOf(Log(), "\n"), 3u) << Log();  // the header alone
    EXPECT_FALSE(ConvertFolder(Wide(out), u"ab"));

    // An empty folder, one without object files and a missing one share a message, so the log does
    // not tell them apart.
    const struct {
        fs::path folder;
        const char* line;
    } cases[] = {
        {empty, "Error reading files in directory.\nConversion completed.\n"},
        {other, "Error reading files in directory.\nConversion completed.\n"},
        {m_dir.Path() / "missing", "Error reading files in directory.\nConversion completed.\n"},
        {onlyFolder, "No object files in directory.\nConversion completed.\n"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.filename().string());
        EXPECT_FALSE(ConvertFolder(Wide(c.folder), Wide(out)));
        EXPECT_TRUE(Log().ends_with(c.line)) << Log();
    }
}

TEST_F(MirrowenModuleTest, ObjectFiles_EachKindToItsSettingsFile) {
    const fs::path in = Folder("in");
    const fs::path out = Folder("out");

    // A settings name is the stem plus "_imp", then the extension in upper case with its leading Q
    // turned into C: "b.qf1" gives "b_imp.CF1", and "X.QXM1" gives "X_imp.CXM1". The unitPart flag
    // picks the helper that writes the source, and a null root means that no file may appear.
    const struct {
        const char* file;
        UnitChildKind kind;
        bool unitPart;
        const char* settingsFile;
        const char* root;
    } kinds[] = {
        {"a.QC1", UnitChildKind::Macro, false, "a_imp.CC1", "CMacro"},
        {"b.qf1", UnitChildKind::Fader, false, "b_imp.CF1", "CFader"},
        {"c.QL1", UnitChildKind::Input, false, "c_imp.CL1", "CLineInput"},
        {"Lobby.QM1", UnitChildKind::Mic, false, "Lobby_imp.CM1", "CMicrophone"},
        {"e.QO1", UnitChildKind::Output, false, "e_imp.CO1", "COutput"},
        {"f.QP1", UnitChildKind::ProcBlock, false, "f_imp.CP1", "CProcessingChannel"},
        {"g.QR1", UnitChildKind::TelcoRx, false, "g_imp.CR1", "CTelcoRx"},
        // A preset without commands converts into nothing, so it writes no file.
        {"h.QSM1", UnitChildKind::Preset, true, "h_imp.CSM1", nullptr},
        {"i.QT1", UnitChildKind::TelcoTx, false, "i_imp.CT1", "CTelcoTx"},
        {"X.QXM1", UnitChildKind::Matrix, true, "X_imp.CXM1", "CMatrix"},
        {"k.QY1", UnitChildKind::Gpio, false, "k_imp.CY1", "CGPIO"},
    };

    for (const auto& kind : kinds) {
        if (kind.unitPart) {
            ASSERT_NO_FATAL_FAILURE(
                mirrowentest::SaveUnitPart(in / kind.file, kind.kind, ID_QVXQarUnit));
        } else {
            ASSERT_NO_FATAL_FAILURE(
                mirrowentest::SaveObject(in / kind.file, kind.kind, ID_QVXTykUnit, u""));
        }
    }
    test::WriteBytes(in / "a.b.QM", {1});
    test::WriteBytes(in / "x.QABCD", {1});
    test::WriteBytes(in / "x.Q", {1});
    // Three bytes that are no object, under a name that is otherwise valid, so the failure comes
    // from the content.
    test::WriteBytes(in / "z.QM1", {9, 9, 9});

    // The folder call returns true although two entries fail, so a bad file costs its own output
    // and not the run.
    ASSERT_TRUE(ConvertFolder(Wide(in), Wide(out)));

    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.file);
        if (kind.root == nullptr) {
            EXPECT_FALSE(fs::exists(out / kind.settingsFile));
            continue;
        }
        const std::string text = ReadText(out / kind.settingsFile);
        // Checks the kind through its root element. A well-formed file alone could still hold the
        // wrong kind of object.
        EXPECT_NE(text.find(std::string("<") + kind.root + " class_id=\"0\""), std::string::npos);
        EXPECT_TRUE(mirrowentest::ReadXml(text).wellFormed);
    }
    const std::string log = Log();
    EXPECT_NE(log.find("Object: B.QM, Index: 1 Unable to convert database object.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Object: z.QM1 Unable to open object file.\n"), std::string::npos) << log;
    // The two errors counted are the two lines looked up above, so "x.QABCD" and "x.Q" add no
    // error of their own.
    EXPECT_EQ(CountOf(log, "ERROR"), 2u) << log;
    EXPECT_TRUE(log.ends_with("Files converted\nConversion completed.\n"));
    // One file for each of the 11 kinds except the preset, so 10. Any file left behind by a
    // failing entry would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), std::size(kinds) - 1);
}

TEST_F(MirrowenModuleTest, ObjectFileNames_TheModelLetterChoosesTheUnit) {
    const fs::path in = Folder("in");
    const fs::path out = Folder("out");
    // Both sources share the stem "Mic", so the extension is all that keeps their settings files
    // apart. They are written for different unit types, and both must come out with size 225.
    ASSERT_NO_FATAL_FAILURE(
        mirrowentest::SaveObject(in / "Mic.QMA", UnitChildKind::Mic, ID_QVXTykUnit, u"MERQ"));
    ASSERT_NO_FATAL_FAILURE(
        mirrowentest::SaveObject(in / "Mic.QMA1", UnitChildKind::Mic, ID_DovranceQZUnit, u"QZ"));
    ASSERT_TRUE(ConvertFolder(Wide(in), Wide(out)));
    for (const char* file : {"Mic_imp.CMA", "Mic_imp.CMA1"}) {
        SCOPED_TRACE(file);
        const mirrowentest::XmlLeaves xml = mirrowentest::ReadXml(ReadText(out / file));
        EXPECT_EQ(xml.Find("CMicrophone/Size", ""), std::vector<std::string>{"225"});
    }
}

TEST_F(MirrowenModuleTest, ObjectAfterDocument_ItsFileHoldsItAlone) {
    const fs::path source = Folder("site") / "hall.dvn";
    ASSERT_NO_FATAL_FAILURE(mirrowentest::SaveSite(source, {{ID_QVXTykUnit, 1, u"MERQ"}}));
    // Fills the module with a unit's objects without writing XML. The folder conversion that
    // follows must start without them.
    ASSERT_TRUE(Convert(source, fs::path()));
    const fs::path in = Folder("in");
    const fs::path out = Folder("out");
    ASSERT_NO_FATAL_FAILURE(
        mirrowentest::SaveObject(in / "Lobby.QM1", UnitChildKind::Mic, ID_QVXTykUnit, u"LOBBY"));
    ASSERT_TRUE(ConvertFolder(Wide(in), Wide(out)));
    const std::string text = ReadText(out / "Lobby_imp.CM1");
    // One label in the whole file. Objects kept from the document would bring labels of their own
    // and raise the count.
    EXPECT_EQ(CountOf(text, "<Label>"), 1u);
    EXPECT_NE(text.find("<Label>LOBBY</Label>"), std::string::npos);
}

}  // namespace
