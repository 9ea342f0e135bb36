// The object library as a new user meets it, offscreen through the real main window and the
// in-process service: view 9 opened by its tab button, a microphone object created and saved,
// listed, exported, packed into a bundle, deleted and unpacked back.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "console/diagnostics/database_builder.h"
#include "console/diagnostics/database_builder_channel_objects.h"
#include "console/shell/main_window.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/qvx_view.h"
#include "console/shell/view_manager.h"
#include "tests/console/diagnostics/object_library_fixture.h"
#include "tests/console/support/main_window_host.h"
#include "tests/support/screenshot.h"

namespace diagnostics {
namespace {

class DatabaseViewE2eTest : public ObjectLibraryFixture {
  protected:
    // View 9 and a plain view 0 to leave it for.
    DatabaseViewE2eTest() {
        RegisterDatabaseView(m_context);
        m_context.ViewManager().RegisterView(
            [](QWidget* parent) { return new shell::TfrmQVXView(parent); },
            QStringLiteral("Channel"),
            0);
    }

    // A site document with one Qar, so that the window has a unit and its views.
    QString MakeDocument() {
        com::ComPtr<IQVXSite> site = CreateSite();
        AddUnit(*site, ID_QVXQarUnit, 0);
        const std::filesystem::path file = m_env.Root() / "lobby.dvn";
        EXPECT_EQ(site->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
        return QString::fromStdU16String(file.u16string());
    }

    static void Click(QWidget& widget) {
        ASSERT_TRUE(widget.isVisible());
        ASSERT_TRUE(widget.isEnabled()) << widget.objectName().toStdString();
        QTest::mouseClick(&widget, Qt::LeftButton);
    }

    static void ClickNode(QTreeWidget& tree, QTreeWidgetItem& item) {
        tree.scrollToItem(&item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(&item).center());
    }

    test::MainWindowHost m_host{m_context};
};

TEST_F(DatabaseViewE2eTest, MicrophoneObjectThroughItsWholeLife) {
    shell::TfrmMain& window = m_host.Open({MakeDocument()});
    window.resize(1200, 900);
    window.show();
    QToolButton* tab = window.TabButton(TfrmDatabaseBuilder::kViewIndex);
    ASSERT_TRUE(tab);
    EXPECT_TRUE(tab->text().contains("Database"));
    Click(*tab);
    auto* view = dynamic_cast<TfrmDatabaseBuilder*>(window.CurrentView());
    ASSERT_TRUE(view) << "view 9 is shown";
    shell::VetoTabBar& bar = view->Tabs().Bar();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(1).center());
    TfrmDatabaseBuilderChannelObjects* page = view->ChannelObjects();
    ASSERT_TRUE(page);
    QTreeWidget& tree = page->Tree();

    // A new microphone, named and saved: listed and selected.
    ClickNode(tree, *tree.topLevelItem(0));
    ASSERT_EQ(page->CurrentKind(), ID_QVXMIC);
    Click(page->Button("actAdd"));
    ASSERT_TRUE(page->Strip());

    // Leaving the view while the new object has no name keeps the view.
    m_prompter.QueueAnswer(shell::kIdYes);  // save changes?
    m_prompter.QueueAnswer(shell::kIdOk);   // the name is blank
    Click(*window.TabButton(0));
    EXPECT_EQ(m_prompter.Prompts().back().text, "Name cannot be blank.");
    EXPECT_EQ(window.CurrentView(), view);
    EXPECT_TRUE(page->Presenter().IsNew());

    QTest::keyClicks(&page->NameEdit(), "Lectern");
    test::SaveScreenshot(window, QStringLiteral("objects-walk-new-microphone"));
    Click(page->Button("actSave"));
    const QString extension = shell::ObjectTypeExtension(m_host.Res(), ID_QVXMIC);
    const QString file = "Lectern." + extension;
    ASSERT_TRUE(QFile::exists(ObjectFile(file)));
    FolderChanged(*page);
    EXPECT_EQ(Children(*page, 0), QStringList{"Lectern"});
    EXPECT_EQ(page->SelectedFile(), file);
    test::SaveScreenshot(window, QStringLiteral("objects-walk-saved"));

    // Exported into the microphones' export folder.
    const QString exported =
        QString::fromStdString((m_context.directories.ExportObjectsDir() / "Microphones").string() +
                               "/" + file.toStdString());
    m_prompter.QueueFileName(exported);
    m_prompter.QueueAnswer(shell::kIdOk);
    Click(page->Button("actExportObjects"));
    EXPECT_EQ(m_prompter.Prompts().back().text, "Export Successful!");
    EXPECT_EQ(ReadAll(exported), ReadAll(ObjectFile(file)));

    // The whole library packed.
    const QString bundle = QString::fromStdString(
        (m_context.directories.ExportObjectsDir() / "All" / "library.zip").string());
    m_prompter.QueueFileName(bundle);
    m_prompter.QueueAnswer(shell::kIdOk);
    Click(page->Button("actUpload"));
    EXPECT_EQ(m_prompter.Prompts().back().text, "Upload Successful!");
    EXPECT_TRUE(QFile::exists(bundle));

    // Deleted: gone from the folder and, after the watcher, from the list.
    m_prompter.QueueAnswer(shell::kIdYes);
    Click(page->Button("actDelete"));
    EXPECT_EQ(m_prompter.Prompts().back().text, "Delete \"Lectern\"?");
    EXPECT_FALSE(QFile::exists(ObjectFile(file)));
    FolderChanged(*page);
    EXPECT_TRUE(Children(*page, 0).isEmpty());

    // Unpacked back.
    m_prompter.QueueFileName(bundle);
    m_prompter.QueueAnswer(shell::kIdOk);
    Click(page->Button("actDownload"));
    EXPECT_EQ(m_prompter.Prompts().back().text, "Download Successful!");
    EXPECT_TRUE(QFile::exists(ObjectFile(file)));
    EXPECT_EQ(Children(*page, 0), QStringList{"Lectern"});
    ClickNode(tree, *tree.topLevelItem(0)->child(0));
    EXPECT_TRUE(page->Strip());
    EXPECT_FALSE(page->Modified());
    test::SaveScreenshot(window, QStringLiteral("objects-walk-downloaded"));
}

}  // namespace
}  // namespace diagnostics
