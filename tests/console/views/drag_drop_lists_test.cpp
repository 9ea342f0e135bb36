// The drag-and-drop lists: which trees and categories they offer by view, mode and model, the
// object tree of a real objects folder (case of extensions, models, selection), the device tree
// of the shipped database, drags, rename, delete and import.

#include "console/views/drag_drop_lists.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSqlQuery>
#include <QTabWidget>

#include "console/shell/console_registry.h"
#include "console/shell/data_folder.h"
#include "console/shell/dll_res.h"
#include "console/shell/system_settings.h"
#include "console/shell/view_manager.h"
#include "console/views/drag_drop_lists_rules.h"
#include "console/views/matrix_view.h"
#include "console/views/object_export_table.h"
#include "console/views/register_views.h"
#include "platform/log/logger.h"
#include "service/idl/matrix_interfaces.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/support/tree_pictures.h"
#include "tests/support/screenshot.h"

namespace views {
namespace {

// Each set bit of a mask stands for one category heading. 60 is 32 + 16 + 8 + 4 and gives the four
// headings that the views test expects for type 52. A type without a mask yields nullopt rather
// than 0, so a caller can tell "no mask" from "no categories".
TEST(DragDropListsRules, UnitMasks) {
    const std::pair<int, std::optional<int>> cases[] = {{50, 381},
                                                        {54, 381},
                                                        {51, 333},
                                                        {55, 333},
                                                        {52, 60},
                                                        {53, 325},
                                                        {56, std::nullopt},
                                                        {0, std::nullopt}};
    for (const auto& [type, mask] : cases) {
        EXPECT_EQ(UnitCategoryMask(type), mask) << type;
    }
}

TEST(DragDropListsRules, ExtensionsAreComparedWholeWithoutAsciiCase) {
    // The extension is what follows the last dot: a.b.QMC matches QMC, a.QMC.bak does not. A bare
    // QMC has no dot and therefore no extension, and an empty extension matches nothing here.
    const struct {
        QString file;
        QString extension;
        bool listed;
    } cases[] = {
        {"a.qmc", "QMC", true},
        {"a.QMC", "QMC", true},
        {"a.QmC", "QMC", true},
        {"a.QMCX", "QMC", false},
        {"a.QM", "QMC", false},
        {"a.b.QMC", "QMC", true},
        {"a.QMC.bak", "QMC", false},
        {"QMC", "QMC", false},
        {"a.QXM1", "QXM1", true},
        {"a.QXMA", "QXM1", false},
        {"a.qmc", "", false},
        // Only ASCII letters match without case: the long s does not stand for 's'.
        {QString::fromUtf8("a.Q\xC5\xBFM1"), "QSM1", false},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(HasObjectExtension(c.file, c.extension), c.listed) << c.file.toStdString();
    }
}

// A position is the heading's index and the file's index below it, with -1 for the heading itself.
// {1, 1} is therefore b.QOC, the second file under Output.
TEST(DragDropListsRules, SelectionAfterRefresh) {
    using Kind = RememberedSelection::Kind;
    const std::vector<ObjectHeading> tree{
        {"Mic", 16, {{16, false, "m.QMC", -1}}},
        {"Output", 5, {{5, false, "a.QOC", -1}, {5, false, "b.QOC", -1}}},
        {"Fader", 24, {}},
    };

    // A file name passed in goes before the remembered file. In the last row missing.QOC is not in
    // the tree, so the result falls back to the remembered heading Mic, {0, -1}, although m.QMC is
    // still listed. With no name passed, a remembered file that is gone falls back to its heading
    // in the same way.
    const struct {
        RememberedSelection remembered;
        QString fileName;
        std::optional<TreePosition> selected;
    } cases[] = {
        {{}, "b.QOC", TreePosition{1, 1}},
        // Nothing the user chose: the first heading ("Mic") is not picked for them.
        {{}, "", std::nullopt},
        {{}, "missing.QOC", std::nullopt},
        {{Kind::Heading, "Fader", {}}, "", TreePosition{2, -1}},
        {{Kind::File, "Output", "a.QOC"}, "", TreePosition{1, 0}},
        {{Kind::File, "Output", "gone.QOC"}, "", TreePosition{1, -1}},
        {{Kind::Heading, "Preset", {}}, "", std::nullopt},
        {{Kind::File, "Mic", "m.QMC"}, "missing.QOC", TreePosition{0, -1}},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(SelectionAfterRefresh(tree, c.remembered, c.fileName), c.selected)
            << c.remembered.fileName.toStdString() << " " << c.fileName.toStdString();
    }
    EXPECT_EQ(SelectionAfterRefresh({}, {}, ""), std::nullopt);
}

// Runs the lists against a real objects folder and a settings database. Tests create files with
// Touch, call UpdateForView to have them listed, and then read the trees through the helpers
// below.
class DragDropListsTest : public test::ServiceSiteFixture {
  protected:
    // The order matters: the data folder has to exist before its objects folder is used, and the
    // context needs the resource library before the lists are built from it. The lists start
    // unshown.
    void SetUp() override {
        ASSERT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        ASSERT_TRUE(m_res.IsLoaded());
        m_context.dllRes = &m_res;
        m_objects = m_context.directories.ObjectsDir();
        m_lists = std::make_unique<TfrmDragDropLists>(m_context, m_ui);
        m_lists->resize(TfrmDragDropLists::kWidth, 400);
    }

    // Writes the name as the content, so a file's size is the length of its name, 9 bytes for
    // Stage.QOC. An existing file is truncated.
    void Touch(const QString& name) {
        QFile file(QString::fromStdU16String((m_objects / name.toStdU16String()).u16string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }

    // Looks at the disk, not the tree, so a test can check that both agree after a rename or
    // delete.
    bool Exists(const QString& name) const {
        return std::filesystem::exists(m_objects / name.toStdU16String());
    }

    // The object tree as "heading" and "  file" lines.
    std::vector<QString> Lines() const {
        std::vector<QString> lines;
        QTreeWidget& tree = m_lists->ObjectTree();
        for (int h = 0; h < tree.topLevelItemCount(); ++h) {
            QTreeWidgetItem* heading = tree.topLevelItem(h);
            lines.push_back(heading->text(0));
            for (int f = 0; f < heading->childCount(); ++f) {
                // The indent keeps a file apart from a heading with the same text, such as
                // Matrix.QXMA under Matrix.
                lines.push_back("  " + heading->child(f)->text(0));
            }
        }
        return lines;
    }

    std::vector<QString> Headings() const {
        std::vector<QString> headings;
        for (int h = 0; h < m_lists->ObjectTree().topLevelItemCount(); ++h) {
            headings.push_back(m_lists->ObjectTree().topLevelItem(h)->text(0));
        }
        return headings;
    }

    // Searches by the file name in the node's record, because the visible text lacks the extension
    // and several categories may hold the same label. The match is case-sensitive and gives null
    // when the file is not listed.
    QTreeWidgetItem* FileNode(const QString& fileName) const {
        QTreeWidget& tree = m_lists->ObjectTree();
        for (int h = 0; h < tree.topLevelItemCount(); ++h) {
            for (int f = 0; f < tree.topLevelItem(h)->childCount(); ++f) {
                QTreeWidgetItem* node = tree.topLevelItem(h)->child(f);
                if (TfrmDragDropLists::NodeData(node)->FileName == fileName) {
                    return node;
                }
            }
        }
        return nullptr;
    }

    // Searches all levels, so types, subtypes and devices are found alike. The first match wins,
    // and null means there is none.
    QTreeWidgetItem* DeviceNode(const QString& text) const {
        const auto found =
            m_lists->DeviceTree().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }

    // Tab 0 holds the device tree. This tells whether the tab is offered at all, not whether it is
    // the current page.
    bool AvPageShown() const { return m_lists->Pages().isTabVisible(0); }

    // PrepareObjectsMenu decides by the current node which actions apply, so it has to run before
    // the actions are read. An action's visibility is its own setting and can be read without
    // popping up the menu.
    std::vector<QString> MenuItems() {
        m_lists->PrepareObjectsMenu();
        std::vector<QString> items;
        for (QAction* action : m_lists->ObjectsMenu().actions()) {
            if (action->isVisible() && !action->isSeparator()) {
                items.push_back(action->text());
            }
        }
        return items;
    }

    // Members are built in this order: the logger needs the log, and the resource library needs
    // the logger.
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "test"};
    shell::TDLLRes m_res{shell::TQvxDirectories().ResourceFile(), m_logger};
    shell::TUserInterface m_ui;
    std::filesystem::path m_objects;
    // Declared last so that it is destroyed first, before the user interface and resources it was
    // built with.
    std::unique_ptr<TfrmDragDropLists> m_lists;
};

TEST_F(DragDropListsTest, ViewsAndModesChooseTheTreesAndCategories) {
    // The names mix kinds, models and case. QXM1 in either case is listed for unit type 51, while
    // QXMA and QSMA are not. QCM1 and QYM1 appear in none of the lists checked below.
    for (const char* name :
         {"m.QMC", "o.QOC", "x.QXM1", "y.qxm1", "z.QXMA", "p.QSM1", "q.QSMA", "c.QCM1", "g.QYM1"}) {
        Touch(name);
    }
    m_lists->show();
    m_lists->UpdateForView(2, shell::mtConfig, 51);
    EXPECT_FALSE(m_lists->isHidden());
    EXPECT_FALSE(AvPageShown());
    // 512 is a single bit, hence the single heading Matrix.
    EXPECT_EQ(m_lists->CategoryMask(), 512);
    EXPECT_EQ(Lines(), (std::vector<QString>{"Matrix", "  x", "  y"}));
    // Matrix and preset files carry the unit type they were listed for as their model; channel
    // files such as o.QOC carry -1.
    EXPECT_EQ(TfrmDragDropLists::NodeData(FileNode("y.qxm1"))->Model, 51);
    test::SaveScreenshot(*m_lists, "drag-drop-lists-matrix-view");

    m_lists->UpdateForView(2, shell::mtPreset, 51);
    EXPECT_FALSE(m_lists->isHidden());
    EXPECT_EQ(Lines(), (std::vector<QString>{"Preset", "  p"}));
    EXPECT_EQ(*TfrmDragDropLists::NodeData(FileNode("p.QSM1")),
              (shell::TQVXObjectTreeNodeData{11, false, "p.QSM1", 51}));
    test::SaveScreenshot(*m_lists, "drag-drop-lists-matrix-view-preset-mode");

    m_lists->UpdateForView(2, shell::mtMacro, 51);
    EXPECT_TRUE(m_lists->isHidden());

    m_lists->UpdateForView(0, shell::mtConfig, 51);
    EXPECT_FALSE(m_lists->isHidden());
    EXPECT_TRUE(AvPageShown());
    // Entering the unit view brings the device page to the front, although the matrix view before
    // it offered only objects.
    EXPECT_EQ(m_lists->Pages().currentIndex(), 0);
    // 333 is 256 + 64 + 8 + 4 + 1: five bits for the five headings Mic, Line, Output, Processing
    // and Fader. A heading is listed even when it has no files, as Line shows.
    EXPECT_EQ(m_lists->CategoryMask(), 333);
    m_lists->DeviceTree().expandAll();
    test::SaveScreenshot(*m_lists, "drag-drop-lists-unit-view-devices");
    EXPECT_EQ(Lines(),
              (std::vector<QString>{"Mic", "  m", "Line", "Output", "  o", "Processing", "Fader"}));
    EXPECT_EQ(*TfrmDragDropLists::NodeData(FileNode("o.QOC")),
              (shell::TQVXObjectTreeNodeData{5, false, "o.QOC", -1}));
    m_lists->Pages().setCurrentIndex(1);
    test::SaveScreenshot(*m_lists, "drag-drop-lists-unit-view-objects");

    // Type 54 has the mask 381, which adds 32 and 16 to the 333 above; these two bits bring in
    // Telco Rx and Telco Tx.
    m_lists->UpdateForView(1, shell::mtConfig, 54);
    EXPECT_FALSE(AvPageShown());
    EXPECT_EQ(Headings(),
              (std::vector<QString>{
                  "Mic", "Line", "Telco Rx", "Output", "Telco Tx", "Processing", "Fader"}));
    test::SaveScreenshot(*m_lists, "drag-drop-lists-channel-view-sarn");
    m_lists->UpdateForView(1, shell::mtConfig, 52);
    EXPECT_EQ(Headings(), (std::vector<QString>{"Line", "Telco Rx", "Output", "Telco Tx"}));
    m_lists->UpdateForView(1, shell::mtConfig, 53);
    EXPECT_EQ(Headings(), (std::vector<QString>{"Mic", "Line", "Processing", "Fader"}));
    // Type 0 has no mask of its own, so the 325 set for type 53 just before stays in force.
    m_lists->UpdateForView(1, shell::mtConfig, 0);
    EXPECT_EQ(m_lists->CategoryMask(), 325) << "no unit keeps the mask";

    const std::tuple<int, shell::TModeType> hidden[] = {{0, shell::mtPreset},
                                                        {0, shell::mtMacro},
                                                        {1, shell::mtPreset},
                                                        {1, shell::mtDebug},
                                                        {3, shell::mtConfig},
                                                        {-1, shell::mtConfig}};
    for (const auto& [view, mode] : hidden) {
        // Brings the lists back into view first, so that the hidden state checked below is the
        // work of the second call and not left over from the previous case.
        m_lists->UpdateForView(1, shell::mtConfig, 51);
        m_lists->UpdateForView(view, mode, 51);
        EXPECT_TRUE(m_lists->isHidden()) << view << " " << mode;
    }
}

TEST_F(DragDropListsTest, ObjectsAreListedOnEveryUpdate) {
    m_lists->UpdateForView(2, shell::mtConfig, 53);
    EXPECT_EQ(Lines(), (std::vector<QString>{"Matrix"}));
    // The file appears after the first listing, so it can only show up if the next update reads
    // the folder again.
    Touch("Matrix.QXMA");
    m_lists->UpdateForView(2, shell::mtConfig, 53);
    EXPECT_EQ(Lines(), (std::vector<QString>{"Matrix", "  Matrix"}));
    EXPECT_EQ(TfrmDragDropLists::NodeData(FileNode("Matrix.QXMA"))->Model, 53);
}

// The pictures are the resource bitmaps behind the tree image list's indexes.
TEST_F(DragDropListsTest, HeadingsAndFilesShowTheirCategorysTreePictures) {
    // View, mode and unit type are chosen so that the wanted heading is listed. Type 50 offers all
    // seven channel categories, so it serves every channel row. The matrix rows change only the
    // unit type: the heading's bitmap stays 261 while the file's differs.
    const struct {
        int objectType;
        int view;
        shell::TModeType mode;
        int unitType;
        const char* heading;
        int headingBitmap;
        int fileBitmap;
    } cases[] = {
        {16, 1, shell::mtConfig, 50, "Mic", 262, 166},
        {17, 1, shell::mtConfig, 50, "Line", 259, 158},
        {21, 1, shell::mtConfig, 50, "Telco Rx", 265, 165},
        {5, 1, shell::mtConfig, 50, "Output", 263, 159},
        {20, 1, shell::mtConfig, 50, "Telco Tx", 256, 167},
        {7, 1, shell::mtConfig, 50, "Processing", 267, 160},
        {24, 1, shell::mtConfig, 50, "Fader", 257, 162},
        // A matrix file shows its model's picture.
        {3, 2, shell::mtConfig, 51, "Matrix", 261, 232},
        {3, 2, shell::mtConfig, 53, "Matrix", 261, 230},
        {3, 2, shell::mtConfig, 55, "Matrix", 261, 283},
        {11, 2, shell::mtPreset, 51, "Preset", 274, 273},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading << " " << c.unitType);
        // The extension is looked up for the object kind and unit type, so each row creates a file
        // that its own update lists. Files of earlier rows stay in the folder with the same base
        // name, which is why the node is found by its whole file name.
        const QString file =
            "Lobby." + ObjectFileExtension(m_res, *FindObjectFileKind(c.objectType), c.unitType);
        Touch(file);
        m_lists->UpdateForView(c.view, c.mode, c.unitType);
        const QList<QTreeWidgetItem*> headings =
            m_lists->ObjectTree().findItems(c.heading, Qt::MatchExactly);
        ASSERT_EQ(headings.size(), 1);
        const QImage headingPicture = test::ResourcePixels(m_res, c.headingBitmap);
        const QImage filePicture = test::ResourcePixels(m_res, c.fileBitmap);
        // These two checks give the comparisons below their meaning: a missing bitmap, or the same
        // picture for heading and file, could let them pass with the wrong image index.
        ASSERT_FALSE(headingPicture.isNull());
        ASSERT_NE(headingPicture, filePicture);
        EXPECT_EQ(test::IconPixels(headings.front()->icon(0), m_res, c.headingBitmap),
                  headingPicture);
        ASSERT_TRUE(FileNode(file));
        EXPECT_EQ(test::IconPixels(FileNode(file)->icon(0), m_res, c.fileBitmap), filePicture);
    }
}

TEST_F(DragDropListsTest, DeviceTreeFollowsTheDatabase) {
    // The levels are device type, subtype, device, as in Microphone, Boundary, Table Boundary. A
    // device without a subtype sits directly under its type.
    QTreeWidget& tree = m_lists->DeviceTree();
    ASSERT_EQ(tree.topLevelItemCount(), 6);
    QTreeWidgetItem* mics = tree.topLevelItem(0);
    EXPECT_EQ(mics->text(0), "Microphone");
    ASSERT_EQ(mics->childCount(), 3);
    EXPECT_EQ(mics->child(0)->text(0), "Boundary");
    EXPECT_EQ(mics->child(0)->child(0)->text(0), "Table Boundary");
    EXPECT_EQ(mics->child(2)->text(0), "Push-to-talk");
    for (const int empty : {3, 4}) {
        EXPECT_EQ(tree.topLevelItem(empty)->childCount(), 0)
            << "a device type without devices is one node";
    }
    EXPECT_EQ(tree.topLevelItem(1)->child(0)->text(0), "Disc Player");

    // A device of the operator's own, without a subtype, sits under its type.
    QSqlQuery add(m_context.SystemSettings().Database());
    // dp_type 4 appears at tree index 3, since the index counts from 0. A dp_subtype of 0 means no
    // subtype, so no level comes between.
    ASSERT_TRUE(add.exec(QStringLiteral(
        "INSERT INTO DEVICE_PROPERTIES (dp_type, dp_subtype, dp_name) VALUES (4, 0, 'Deck')")));
    // The update reads the database again. The tree widget stays the same object, so the reference
    // taken at the top still holds, but the child is fetched anew.
    m_lists->UpdateForView(0, shell::mtConfig, 51);
    ASSERT_EQ(tree.topLevelItem(3)->childCount(), 1);
    EXPECT_EQ(tree.topLevelItem(3)->child(0)->text(0), "Deck");
}

TEST_F(DragDropListsTest, OnlyDeviceNodesDragAndOnlyWhileTheUnitViewShows) {
    m_lists->show();
    m_lists->UpdateForView(0, shell::mtConfig, 51);
    QTreeWidgetItem* device = DeviceNode("Room Codec");
    ASSERT_TRUE(device);
    // A null result means that the node cannot be dragged. Otherwise the data is decoded again
    // with AVDeviceFromMime, the reverse step, to check what it carries.
    const std::unique_ptr<QMimeData> data = m_lists->DeviceDragData(device);
    const std::optional<shell::TAVDeviceNodeData> dragged = shell::AVDeviceFromMime(data.get());
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->kind, shell::TAVDeviceNodeData::Kind::Device);
    // The drag carries the row's dp_id. It is looked up by name here, so the test does not depend
    // on how the database numbers its devices.
    QSqlQuery id(m_context.SystemSettings().Database());
    ASSERT_TRUE(id.exec(
        QStringLiteral("SELECT dp_id FROM DEVICE_PROPERTIES WHERE dp_name = 'Room Codec'")));
    ASSERT_TRUE(id.next());
    EXPECT_EQ(dragged->number, id.value(0).toInt());

    EXPECT_FALSE(m_lists->DeviceDragData(DeviceNode("Video Codec"))) << "a type";
    EXPECT_FALSE(m_lists->DeviceDragData(DeviceNode("Boundary"))) << "a subtype";
    EXPECT_FALSE(m_lists->DeviceDragData(DeviceNode("VCR"))) << "a type without devices";
    EXPECT_FALSE(m_lists->ObjectDragData(DeviceNode("Room Codec"))) << "not an object";

    // Gone from the database since the tree was built.
    QSqlQuery remove(m_context.SystemSettings().Database());
    // No update follows the delete, so the node is still in the tree. The drag is refused only
    // because DeviceDragData consults the database at that moment.
    ASSERT_TRUE(
        remove.exec(QStringLiteral("DELETE FROM DEVICE_PROPERTIES WHERE dp_name = 'Disc Player'")));
    EXPECT_FALSE(m_lists->DeviceDragData(DeviceNode("Disc Player")));

    m_lists->UpdateForView(1, shell::mtConfig, 51);
    // Shown explicitly, so the refusal comes from the view that is active and not from the lists
    // being hidden.
    m_lists->show();
    EXPECT_FALSE(m_lists->DeviceDragData(device)) << "the channel view shows";
}

TEST_F(DragDropListsTest, FileNodesDragTheirRecord) {
    Touch("Lobby.QOC");
    m_lists->UpdateForView(1, shell::mtConfig, 51);
    // The record makes a round trip through the mime data and must come back whole: object type 5
    // (Output), the file name with its extension, and -1 for no model.
    const std::unique_ptr<QMimeData> data = m_lists->ObjectDragData(FileNode("Lobby.QOC"));
    EXPECT_EQ(shell::ChannelObjectFromMime(data.get()),
              (shell::TQVXObjectTreeNodeData{5, false, "Lobby.QOC", -1}));
    EXPECT_FALSE(m_lists->ObjectDragData(m_lists->ObjectTree().topLevelItem(0))) << "a heading";
    EXPECT_FALSE(m_lists->ObjectDragData(nullptr));
}

TEST_F(DragDropListsTest, RenameChecksTheWholeName) {
    Touch("Lobby.QOC");
    Touch("Stage.QOC");
    m_lists->UpdateForView(1, shell::mtConfig, 51);

    // 31 characters is one more than the limit. Stage is taken by another file. The others are
    // empty or contain path parts, so they do not name a file in the objects folder.
    const struct {
        QString typed;
        QString message;
    } refused[] = {
        {QString(31, QLatin1Char('n')), "Maximum label length is 30 characters"},
        {"Stage", "Rename failed, file already exists."},
        {"../x", "Rename failed."},
        {"a/b", "Rename failed."},
        {"", "Rename failed."},
        {"..", "Rename failed."},
    };

    for (const auto& c : refused) {
        // The answer has to be queued before the rename, because the error prompt asks for it
        // during the call.
        m_prompter.QueueAnswer(shell::kIdOk);
        QTreeWidgetItem* node = FileNode("Lobby.QOC");
        ASSERT_TRUE(node);
        EXPECT_FALSE(m_lists->ObjectEdited(*node, c.typed));
        ASSERT_FALSE(m_prompter.Prompts().empty());
        EXPECT_EQ(m_prompter.Prompts().back().text, c.message) << c.typed.toStdString();
        EXPECT_EQ(m_prompter.Prompts().back().caption, "Error");
        // A refused rename leaves the old label on the node, so tree and disk still agree.
        EXPECT_EQ(node->text(0), "Lobby");
        EXPECT_TRUE(Exists("Lobby.QOC"));
    }
    // Had "../x" been joined to the folder as typed, the file would have landed here, one level
    // up.
    EXPECT_FALSE(std::filesystem::exists(m_objects.parent_path() / "x.QOC"));
    EXPECT_EQ(QFile(QString::fromStdU16String((m_objects / "Stage.QOC").u16string())).size(), 9)
        << "the other file is kept";

    // Remembers the number of prompts, because neither a successful rename nor an unchanged name
    // may show one.
    const std::size_t shown = m_prompter.Prompts().size();
    QTreeWidgetItem* node = FileNode("Lobby.QOC");
    // The typed text replaces only the label. The extension is kept, so Desk becomes Desk.QOC in
    // the record and on disk.
    EXPECT_TRUE(m_lists->ObjectEdited(*node, "Desk"));
    EXPECT_EQ(node->text(0), "Desk");
    EXPECT_EQ(TfrmDragDropLists::NodeData(node)->FileName, "Desk.QOC");
    EXPECT_FALSE(Exists("Lobby.QOC"));
    EXPECT_TRUE(Exists("Desk.QOC"));
    EXPECT_FALSE(m_lists->ObjectEdited(*node, "Desk")) << "unchanged";
    EXPECT_EQ(m_prompter.Prompts().size(), shown);
    EXPECT_FALSE(m_lists->ObjectEdited(*m_lists->ObjectTree().topLevelItem(0), "Heading"));
}

TEST_F(DragDropListsTest, DeleteAsksAndSelectsANeighbour) {
    for (const char* name : {"a.QOC", "b.QOC", "c.QOC", "m.QMC"}) {
        Touch(name);
    }
    m_lists->UpdateForView(1, shell::mtConfig, 51);
    QTreeWidget& tree = m_lists->ObjectTree();

    tree.setCurrentItem(FileNode("b.QOC"));
    // Answering No must leave the file alone. The question names the object by its label, without
    // the extension.
    m_prompter.QueueAnswer(shell::kIdNo);
    m_lists->DeleteObject();
    EXPECT_EQ(m_prompter.Prompts().back().text, "Delete b?");
    EXPECT_EQ(m_prompter.Prompts().back().caption, "Confirm");
    EXPECT_TRUE(Exists("b.QOC"));

    // The rows depend on each other and run in this order. Of a, b and c, deleting b selects a
    // before it; deleting a leaves only c after it; deleting c empties the category, so its
    // heading Output is selected. m.QMC is alone under Mic from the start.
    const struct {
        QString deleted;
        QString selected;
    } cases[] = {
        {"b.QOC", "a"},       // the previous file
        {"a.QOC", "c"},       // the next one
        {"c.QOC", "Output"},  // the last of its category: the heading
        {"m.QMC", "Mic"},
    };

    for (const auto& c : cases) {
        tree.setCurrentItem(FileNode(c.deleted));
        m_prompter.QueueAnswer(shell::kIdYes);
        m_lists->DeleteObject();
        EXPECT_FALSE(Exists(c.deleted));
        EXPECT_FALSE(FileNode(c.deleted));
        ASSERT_TRUE(tree.currentItem());
        EXPECT_EQ(tree.currentItem()->text(0), c.selected) << c.deleted.toStdString();
    }
}

TEST_F(DragDropListsTest, PopupOffersWhatTheNodeTakes) {
    for (const char* name : {"o.QOC", "x.QXM1", "p.QSM1"}) {
        Touch(name);
    }
    m_lists->UpdateForView(1, shell::mtConfig, 51);
    QTreeWidget& tree = m_lists->ObjectTree();
    // A heading is no file, so no action applies to it and the menu comes out empty.
    tree.setCurrentItem(tree.topLevelItem(0));
    EXPECT_TRUE(MenuItems().empty());
    tree.setCurrentItem(FileNode("o.QOC"));
    EXPECT_EQ(MenuItems(), (std::vector<QString>{"Rename Object", "Delete Object"}));

    m_lists->UpdateForView(2, shell::mtConfig, 51);
    // Import is offered for a matrix file but not for the channel file above, which can only be
    // renamed or deleted.
    tree.setCurrentItem(FileNode("x.QXM1"));
    EXPECT_EQ(MenuItems(),
              (std::vector<QString>{"Rename Object", "Delete Object", "Import Object"}));

    m_lists->UpdateForView(2, shell::mtPreset, 51);
    tree.setCurrentItem(FileNode("p.QSM1"));
    EXPECT_EQ(MenuItems(), (std::vector<QString>{"Rename Object", "Delete Object"}))
        << "no preset list to load it";
    QString loaded;
    // Import for presets depends on this entry point being set. The menu is prepared again on each
    // MenuItems call, so the action appears without another update of the lists.
    m_context.entryPoints.LoadPresetFile = [&](const QString& path) { loaded = path; };
    EXPECT_EQ(MenuItems(),
              (std::vector<QString>{"Rename Object", "Delete Object", "Import Object"}));
    // Triggering the action runs its handler at once, and the entry point receives the full path,
    // not just the file name.
    m_lists->ImportAction().trigger();
    EXPECT_EQ(loaded, QString::fromStdU16String((m_objects / "p.QSM1").u16string()));
}

TEST_F(DragDropListsTest, ImportLoadsAMatrixFileIntoTheMatrixViewShown) {
    const auto site = CreateSite();
    const auto jyr = AddUnit(*site, ID_QVXQarUnit, 0);
    com::ComPtr<IQVXMatrix> matrix;
    ASSERT_EQ(jyr->get_QVXMatrix(matrix.ReleaseAndGetAddressOf()), S_OK);
    // The crosspoint is saved as enabled and then disabled in the unit, so only loading the file
    // can bring the enabled status back.
    ASSERT_EQ(matrix->put_Status(1, grp_M, 1, grp_O, MTRX_ENABLED), S_OK);
    ASSERT_EQ(
        matrix->SaveDocument((m_objects / "Routing.QXM1").u16string(), VARIANT_TRUE, VARIANT_FALSE),
        S_OK);
    ASSERT_EQ(matrix->put_Status(1, grp_M, 1, grp_O, MTRX_DISABLED), S_OK);

    // The import goes to the matrix view, so a real one is registered, created and activated with
    // the unit before the lists are used.
    m_context.ViewManager().RegisterView(
        [this](QWidget* parent) { return new TfrmMatrixView(m_context, m_ui, parent); },
        QStringLiteral("Matrix"),
        TfrmMatrixView::kViewIndex);
    QWidget panel;
    m_context.ViewManager().CreateViews(panel);
    m_context.ViewManager().Form(TfrmMatrixView::kViewIndex)->Activate(jyr.Get(), nullptr);

    m_lists->UpdateForView(1, shell::mtConfig, 51);
    // The node is null here because this view does not list the file, so nothing becomes current.
    // It has to be selected again once the matrix view lists it.
    m_lists->ObjectTree().setCurrentItem(FileNode("Routing.QXM1"));
    EXPECT_FALSE(FileNode("Routing.QXM1")) << "the channel view lists no matrices";
    m_lists->UpdateForView(2, shell::mtConfig, 51);
    m_lists->ObjectTree().setCurrentItem(FileNode("Routing.QXM1"));
    m_lists->ImportObject();
    // Starts as the opposite of the expected status, so a read that stores nothing cannot pass.
    eMatrixStatus status = MTRX_DISABLED;
    ASSERT_EQ(matrix->get_Status(1, grp_M, 1, grp_O, &status), S_OK);
    EXPECT_EQ(status, MTRX_ENABLED);
    // Deactivated while the unit, its matrix and the site, all locals of this test, still exist.
    m_context.ViewManager().Form(TfrmMatrixView::kViewIndex)->Deactivate(true);
}

}  // namespace
}  // namespace views
