// The object-file name rule, the typed-key filter, and the naming table's extensions and
// model letters.

#include "console/views/object_names.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "console/shell/dll_res.h"
#include "console/shell/qvx_directories.h"
#include "console/views/object_export_table.h"
#include "platform/log/logger.h"

namespace views {
namespace {

// Checks the rules between object files and their names with tables of cases: which typed names
// are accepted, which keys a name field drops, how an extension is made from object type and unit
// type, and how the unit type is read back. The last two are opposite directions: type 3 with unit
// 51 gives QXM1, and ".QXM1" gives 51 again.
TEST(ObjectNames, CheckedObjectName_FollowsTheRule) {
    const QString thirty(30, QLatin1Char('n'));

    // No value means refusal. Spaces at the ends are cut before the length is measured: thirty
    // letters with two spaces on each side are 34 characters and pass, while 31 letters do not. Of
    // the names made of dots, "." and ".." are refused but "..." is kept.
    const struct {
        QString typed;
        std::optional<QString> name;
    } cases[] = {
        {"Desk", "Desk"},
        {"  Lobby 2 ", "Lobby 2"},
        {thirty, thirty},
        {thirty + "n", std::nullopt},
        {"  " + thirty + "  ", thirty},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"...", "..."},
        {"a.b", "a.b"},
        {"../x", std::nullopt},
        {"a/b", std::nullopt},
        {"a\\b", std::nullopt},
        {"a:b", std::nullopt},
        {"a*b", std::nullopt},
        {"a?b", std::nullopt},
        {"a<b", std::nullopt},
        {"a>b", std::nullopt},
        {"a|b", std::nullopt},
        {"a\"b", std::nullopt},
        {"a\tb", std::nullopt},
        {QString("a") + QChar(0) + "b", std::nullopt},
        {QString("a") + QChar(0x7F) + "b", std::nullopt},
        {QString::fromUtf8("Salle \xC3\xA9t\xC3\xA9"),
         QString::fromUtf8("Salle \xC3\xA9t\xC3\xA9")},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(CheckedObjectName(c.typed), c.name) << c.typed.toStdString();
    }
}

TEST(ObjectNames, KeyFilter_DropsTheRefusedCharactersAsTyped) {
    QLineEdit edit;
    edit.installEventFilter(new ObjectNameKeyFilter(&edit));
    // The nine refused characters each stand between letters. Dot and space pass, because whether
    // they are allowed depends on the whole name, which only CheckedObjectName() sees.
    QTest::keyClicks(&edit, QStringLiteral("a/b?c\"d*e:f<g>h\\i|j k.l"));
    EXPECT_EQ(edit.text(), "abcdefghij k.l");
}

// Supplies the loaded resources that ObjectFileExtension() needs; m_res comes last because it is
// built on m_logger.
class ObjectFileKinds : public testing::Test {
  protected:
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "test"};
    shell::TDLLRes m_res{shell::TQvxDirectories().ResourceFile(), m_logger};
};

TEST_F(ObjectFileKinds, ExtensionsBeginWithQAndTheKindLetter) {
    ASSERT_TRUE(m_res.IsLoaded());

    // Only some kinds carry a model letter: type 11 gives QSM1, QSM2 or QSMG by unit, while type 5
    // gives QOC. A unit type without a letter, such as 0 for type 3, gives an empty extension.
    const struct {
        int objectType;
        int unitType;
        QString extension;
    } cases[] = {
        {16, 51, "QMC"},
        {17, 51, "QLC"},
        {5, 54, "QOC"},
        {7, 51, "QPC"},
        {24, 51, "QFC"},
        {20, 50, "QTC"},
        {21, 50, "QRC"},
        {3, 53, "QXMA"},
        {3, 51, "QXM1"},
        {15, 54, "QYMD"},
        {12, 50, "QCM3"},
        {11, 51, "QSM1"},
        {11, 55, "QSMG"},
        {11, 52, "QSM2"},
        {3, 0, ""},
    };

    for (const auto& c : cases) {
        const ObjectFileKind* kind = FindObjectFileKind(c.objectType);
        ASSERT_TRUE(kind) << c.objectType;
        const QString extension = ObjectFileExtension(m_res, *kind, c.unitType);
        EXPECT_EQ(extension, c.extension) << c.objectType << " " << c.unitType;
        // An empty extension has no letters to compare, so it is left out of this check.
        if (!extension.isEmpty()) {
            EXPECT_EQ(extension.left(2), QStringLiteral("Q") + QLatin1Char(kind->kindLetter));
        }
    }
    EXPECT_FALSE(FindObjectFileKind(6)) << "meter views have no object files";
}

TEST(ObjectFileModel, ReadFromTheExtension) {
    // A wrong or empty kind text gives -1. A matching kind with a missing or unknown letter, as in
    // ".QXM" and ".QXMZ", gives 255. Case is ignored, so ".QSMg" reads as G and gives 55.
    const struct {
        QString extension;
        QString kindText;
        int model;
    } cases[] = {
        {".QXM1", "QXM", 51},
        {".QSMA", "QSM", 53},
        {".QXMZ", "QXM", 255},
        {".QMC", "QXM", -1},
        {".qxm1", "QXM", 51},
        {".QSMg", "QSM", 55},
        {".QXM", "QXM", 255},
        {".QXM3", "", -1},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(ModelFromExtension(c.extension, c.kindText), c.model)
            << c.extension.toStdString();
    }
}

}  // namespace
}  // namespace views
