// The pictures of view 6's object tree: the root's and an object file's, from the console's
// tree pictures.

#include <gtest/gtest.h>

#include <QFile>
#include <QTreeWidget>
#include <memory>

#include "console/shell/console_registry.h"
#include "console/shell/data_folder.h"
#include "console/shell/dll_res.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/user_interface.h"
#include "console/tools/control_builder.h"
#include "platform/com/activation.h"
#include "platform/log/logger.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/support/tree_pictures.h"

namespace tools {
namespace {

// Compares the icons of the control builder's object tree, pixel by pixel, with the bitmaps of the
// resource file. The fixture only holds the log, the resources and the user interface; the test
// itself prepares the data folder, creates a unit and places one object file before it builds the
// view.
class ControlTreeImagesTest : public test::ServiceSiteFixture {
  protected:
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "test"};
    shell::TDLLRes m_res{shell::TQvxDirectories().ResourceFile(), m_logger};
    shell::TUserInterface m_ui;
};

TEST_F(ControlTreeImagesTest, TheRootAndAnObjectFileShowTheirPictures) {
    ASSERT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
    ASSERT_TRUE(
        shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
    ASSERT_TRUE(m_res.IsLoaded());
    // The view finds its pictures through this pointer, so it is set before the view is built.
    m_context.dllRes = &m_res;
    com::ComPtr<IQVXSite> site = CreateSite();
    ASSERT_TRUE(site);
    com::ComPtr<IQVXUnitObj> unit = AddUnit(*site, ID_DovranceMorkUnit, 0);
    ASSERT_TRUE(unit);
    // An empty file is enough, because the tree lists it by name. It has to exist before Activate
    // for the view to find it.
    QFile file(QString::fromStdU16String(
        (m_context.directories.ObjectsDir() / u"Ports.QYMG").u16string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    auto view = std::make_unique<TfrmControlBuilder>(m_context, m_ui, nullptr);
    view->Activate(unit.Get(), nullptr);
    const QTreeWidgetItem* root = view->tvwObjects->topLevelItem(0);
    ASSERT_TRUE(root);
    // Exactly one child proves that child(0) below is the file made here.
    ASSERT_EQ(root->childCount(), 1);
    // Root: tree picture 26 (bitmap 258); object file: tree picture 23 (bitmap 193).
    EXPECT_EQ(test::IconPixels(root->icon(0), m_res, 258), test::ResourcePixels(m_res, 258));
    EXPECT_EQ(test::IconPixels(root->child(0)->icon(0), m_res, 193),
              test::ResourcePixels(m_res, 193));
}

}  // namespace
}  // namespace tools
