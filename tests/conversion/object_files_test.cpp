/*
 * Checks how an object file's name is turned into an extension, an object type, a unit type and a
 * settings file name, and how a folder is searched for such files. The name tests hand plain
 * strings to ReadObjectFileName and touch no disk. The folder tests fill a temporary directory
 * with Touch and then check both the result of ListObjectFiles and the vector it fills.
 */
#include "conversion/objects/object_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "service/idl/object_types.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using conversion::ListObjectFiles;
using conversion::ObjectFolderListing;
using conversion::ReadObjectFileName;

// Copies each UTF-16 unit into one char, which keeps the text intact just for ASCII, as in these
// cases.
std::string Narrow(const std::u16string& text) {
    return {text.begin(), text.end()};
}

TEST(ObjectFileName_Read, KindModelAndSettingsName) {
    struct Case {
        const char16_t* file;
        const char* extension;
        std::int32_t objectType;
        std::int32_t unitType;
        const char* settingsName;
    };

    // The extension starts after the first dot and is upper-cased: a.b.QM gives B.QM, whose second
    // character is a dot, so the object type is 0. The third character selects the unit type in a
    // four-character extension: QMA1 gives 53, while QMA stays at 50.
    for (const Case& c : {
             Case{u"Lobby.QM1", "QM1", ID_QVXMIC, 50, "Lobby_imp.CM1"},
             Case{u"Mic.QMA", "QMA", ID_QVXMIC, 50, "Mic_imp.CMA"},
             Case{u"Mic.QMA1", "QMA1", ID_QVXMIC, 53, "Mic_imp.CMA1"},
             Case{u"Mic.qmx1", "QMX1", ID_QVXMIC, 51, "Mic_imp.CMX1"},
             Case{u"Mic.QMM1", "QMM1", ID_QVXMIC, 51, "Mic_imp.CMM1"},
             Case{u"X.QXM1", "QXM1", ID_QVXMatrix, 51, "X_imp.CXM1"},
             Case{u"Hall.QYMG", "QYMG", ID_QVXGPIO, 55, "Hall_imp.CYMG"},
             Case{u"Hall.QSD2", "QSD2", ID_QVXPreset, 54, "Hall_imp.CSD2"},
             Case{u"a.b.QM", "B.QM", 0, 50, "a_imp.C.QM"},
         }) {
        const auto name = ReadObjectFileName(c.file);
        ASSERT_TRUE(name.has_value()) << c.settingsName;
        EXPECT_EQ(Narrow(name->extension), c.extension);
        EXPECT_EQ(name->objectType, c.objectType) << c.extension;
        EXPECT_EQ(name->unitType, c.unitType) << c.extension;
        EXPECT_EQ(Narrow(name->settingsName), c.settingsName);
    }
    // A name needs a non-empty stem and three or four characters after the dot: QM has two, QABCD
    // five.
    for (const char16_t* skipped : {u"x.QABCD", u"x.Q", u"x.QM", u".QM1", u"noextension"}) {
        EXPECT_FALSE(ReadObjectFileName(skipped).has_value());
    }
}

TEST(ObjectFileName_Read, EveryKindLetter) {
    const std::pair<char16_t, std::int32_t> kinds[] = {
        {u'C', ID_QVXMacro},
        {u'F', ID_QVXFader},
        {u'L', ID_QVXInput},
        {u'M', ID_QVXMIC},
        {u'O', ID_QVXOutput},
        {u'P', ID_QVXProcBlock},
        {u'R', ID_QVXTelcoRX},
        {u'S', ID_QVXPreset},
        {u'T', ID_QVXTelcoTX},
        {u'X', ID_QVXMatrix},
        {u'Y', ID_QVXGPIO},
        {u'Z', 0},
    };
    for (const auto& [letter, type] : kinds) {
        // Adding 32 turns an ASCII capital into its small letter, so C is looked up as a.qc1.
        const std::u16string file =
            std::u16string(u"a.q") + static_cast<char16_t>(letter + 32) + u"1";
        EXPECT_EQ(ReadObjectFileName(file)->objectType, type) << static_cast<char>(letter);
    }
}

void Touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

TEST(ObjectFolder_List, MatchingRegularFilesSortedWithoutRegardToCase) {
    test::TempDir dir;
    for (const char* name : {"b.QM1", "A.qf", "c.txt", "Q", "a.b.QM"}) {
        Touch(dir.Path() / name);
    }
    fs::create_directory(dir.Path() / "d.QX");
    std::vector<fs::path> files;
    ASSERT_EQ(ListObjectFiles(dir.Path(), files), ObjectFolderListing::Listed);
    std::vector<std::string> names;
    for (const fs::path& file : files) {
        names.push_back(file.filename().string());
    }
    // Without regard to case, a.b.QM comes before A.qf because b precedes q; byte order would put
    // the capital A first. The two-letter extension of A.qf is enough here, though
    // ReadObjectFileName refuses x.QM.
    EXPECT_EQ(names, (std::vector<std::string>{"a.b.QM", "A.qf", "b.QM1"}));
}

// The steps build on one folder. While it is empty or holds just notes.txt the result is
// Unreadable; adding a subfolder with a matching name changes it to NoObjectFiles. The stale entry
// shows that the vector is cleared even when nothing is found.
TEST(ObjectFolder_List, EmptyOnlyFoldersAndMissing) {
    test::TempDir dir;
    std::vector<fs::path> files{"stale"};
    EXPECT_EQ(ListObjectFiles(dir.Path(), files), ObjectFolderListing::Unreadable);
    EXPECT_TRUE(files.empty());
    Touch(dir.Path() / "notes.txt");
    EXPECT_EQ(ListObjectFiles(dir.Path(), files), ObjectFolderListing::Unreadable);
    fs::create_directory(dir.Path() / "d.QM");
    EXPECT_EQ(ListObjectFiles(dir.Path(), files), ObjectFolderListing::NoObjectFiles);
    EXPECT_EQ(ListObjectFiles(dir.Path() / "missing", files), ObjectFolderListing::Unreadable);
}

}  // namespace
