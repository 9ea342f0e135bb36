// The pictures of view 4's object tree: the root's and an object file's, from the console's
// tree pictures.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <memory>

#include "console/shell/dll_res.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/user_interface.h"
#include "console/tools/macro_builder.h"
#include "platform/com/activation.h"
#include "platform/log/logger.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/support/tree_pictures.h"

namespace tools {
namespace {

// Members are constructed in the order they are declared: m_logger takes m_log and m_res takes
// m_logger, so these three must keep their order.
class MacroTreeImagesTest : public test::ServiceSiteFixture {
  protected:
    platform::log::Log m_log{platform::log::Level::Warning};
    platform::log::Logger m_logger{m_log, "test"};
    shell::TDLLRes m_res{shell::TQvxDirectories().ResourceFile(), m_logger};
    shell::TUserInterface m_ui;
};

TEST_F(MacroTreeImagesTest, TheRootAndAnObjectFileShowTheirPictures) {
    ASSERT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
    ASSERT_TRUE(m_res.IsLoaded());
    // The pictures are put into the context before the builder is constructed from it.
    m_context.dllRes = &m_res;
    com::ComPtr<IQVXSite> site = CreateSite();
    ASSERT_TRUE(site);
    com::ComPtr<IQVXUnitObj> unit = AddUnit(*site, ID_QVXQarUnit, 0);
    ASSERT_TRUE(unit);
    const QDir objects(QString::fromStdU16String(m_context.directories.ObjectsDir().u16string()));
    // Making the path "." creates the objects folder itself. Without the folder the file below
    // could not be opened for writing.
    ASSERT_TRUE(objects.mkpath(QStringLiteral(".")));
    QFile file(objects.filePath(QStringLiteral("Room.QCM1")));
    // The file stays empty, so its picture cannot depend on its content. It has to exist before
    // Activate() for the tree to list it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    TfrmMacroBuilder view(m_context, m_ui);
    view.Activate(unit.Get(), nullptr);
    const QTreeWidgetItem* root = view.tvwObjects->topLevelItem(0);
    ASSERT_TRUE(root);
    // Exactly one child means that child(0) further down is Room.QCM1 and no other entry.
    ASSERT_EQ(root->childCount(), 1);
    // Root: tree picture 28 (bitmap 260); object file: tree picture 36 (bitmap 163).
    EXPECT_EQ(test::IconPixels(root->icon(0), m_res, 260), test::ResourcePixels(m_res, 260));
    EXPECT_EQ(test::IconPixels(root->child(0)->icon(0), m_res, 163),
              test::ResourcePixels(m_res, 163));
}

}  // namespace
}  // namespace tools
