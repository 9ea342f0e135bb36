// The unit view in the main window, as the program shows it: a click on a channel locks its
// links and tells the site manager, and the zoom button opens the channel view on its channel
// through the site navigation.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTreeWidget>
#include <filesystem>
#include <optional>

#include "console/shell/console_registry.h"
#include "console/shell/data_folder.h"
#include "console/shell/main_window.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/unit_item.h"
#include "console/shell/unit_picture/svg_unit_movie.h"
#include "console/shell/view_manager.h"
#include "console/views/channel_view.h"
#include "console/views/register_views.h"
#include "console/views/site_navigation.h"
#include "console/views/unit_view.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/unit_view/picture_click.h"
#include "tests/support/screenshot.h"

namespace views {
namespace {

class UnitViewWindowTest : public test::ServiceSiteFixture {
  protected:
    UnitViewWindowTest() {
        EXPECT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        RegisterViews(m_context);
        m_host.Open().resize(1200, 760);
    }

    // Opens a document holding one unit of `type`; its item.
    shell::TQVXUnitItem* Open(int type) {
        com::ComPtr<IQVXSite> site = CreateSite();
        AddUnit(*site, static_cast<eObjectType>(type), 0);
        const std::filesystem::path file = m_env.Root() / "Hall.qvx";
        EXPECT_EQ(site->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
        EXPECT_TRUE(m_host.Window().SiteMan().OpenDocument(QString::fromStdString(file.string())));
        return m_host.Window().SiteMan().SelectedSite()->FindUnit(type, 0);
    }

    // The window shown with the unit view.
    TfrmUnitView* ShowUnitView() {
        m_host.Window().show();
        m_host.Window().ShowView(TfrmUnitView::kViewIndex);
        return dynamic_cast<TfrmUnitView*>(m_context.ViewManager().Form(TfrmUnitView::kViewIndex));
    }

    test::MainWindowHost m_host{m_context};
};

TEST_F(UnitViewWindowTest, AClickOnAMicrophoneLocksItsLinks) {
    shell::TQVXUnitItem* sarn = Open(54);
    ASSERT_TRUE(sarn);
    TfrmUnitView* view = ShowUnitView();
    ASSERT_TRUE(view);
    QCoreApplication::processEvents();
    const std::optional<QPoint> at = test::ClickPictureChannel(*view, {'M', 1});
    ASSERT_TRUE(at);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->Links().RoutingLocked());
    const auto* movie = dynamic_cast<shell::unit_picture::SvgUnitMovie*>(view->Picture().Player());
    EXPECT_EQ(movie->State().LinkOrigin(), (shell::unit_picture::ChannelId{'M', 1}));
    EXPECT_TRUE(m_host.Window().SiteMan().RoutingShown());
    EXPECT_EQ(m_host.Window().SiteMan().RoutingUnit(), sarn);
    test::SaveScreenshot(m_host.Window(), QStringLiteral("unit-view-main-window-locked-links"));
    view->PictureMouseUp(*at);
    EXPECT_FALSE(view->Links().RoutingLocked());
    EXPECT_FALSE(m_host.Window().SiteMan().RoutingShown());
}

TEST_F(UnitViewWindowTest, ZoomButtonOpensTheChannelViewOnItsChannel) {
    shell::TQVXUnitItem* sarn = Open(54);
    ASSERT_TRUE(sarn);
    TfrmUnitView* view = ShowUnitView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->Picture().OnQVXUserClick);
    view->Picture().OnQVXUserClick(QStringLiteral("btnZoom"), grp_O, 4);
    auto& navigation = static_cast<TfrmSiteNavigation&>(m_host.Window().SiteNavigation()->Widget());
    EXPECT_EQ(navigation.Tree().currentItem(), navigation.FindChannelNode(sarn, grp_O, 4));
    EXPECT_EQ(sarn->SelectedGroup, grp_O);
    EXPECT_EQ(sarn->SelectedChannel, 4);
    ASSERT_TRUE(m_host.Window().CurrentView());
    EXPECT_EQ(m_host.Window().CurrentView()->ViewIndex(), TfrmChannelView::kViewIndex);
}

}  // namespace
}  // namespace views
