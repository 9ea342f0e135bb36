#include "console/views/register_views.h"

#include "console/shell/console_context.h"
#include "console/shell/main_window.h"
#include "console/shell/system_settings.h"
#include "console/shell/view_manager.h"
#include "console/views/channel_view.h"
#include "console/views/ebus_labels.h"
#include "console/views/label_editor.h"
#include "console/views/matrix_view.h"
#include "console/views/site_navigation.h"

namespace views {
namespace {

// The navigation of the main window; "Rename Channel" reaches it through the entry point.
void InstallSiteNavigation(shell::ConsoleContext& context) {
    auto made = std::make_shared<QPointer<TfrmSiteNavigation>>();
    context.entryPoints.CreateSiteNavigation = [&context, made](shell::TfrmMain& window,
                                                                QWidget& parent) {
        auto* navigation = new TfrmSiteNavigation(
            context, window.SiteMan(), context.SystemSettings().UserInterface(), &parent);
        navigation->OnShowView = [&window](int view) { window.ShowView(view); };
        navigation->OnPopupSiteMenu = [&window](const QPoint& pos) { window.PopupSiteMenu(pos); };
        navigation->OnSelectChannel = [&context](int group, int channel) {
            if (auto* view = dynamic_cast<TfrmChannelView*>(
                    context.ViewManager().Form(TfrmChannelView::kViewIndex))) {
                view->SelectChannel(group, channel);
            }
        };
        *made = navigation;
        return navigation;
    };
    context.entryPoints.RenameSelectedChannel = [made] {
        if (*made) {
            (*made)->EditSelectedName();
        }
    };
}

}  // namespace

void RegisterViews(shell::ConsoleContext& context) {
    context.ViewManager().RegisterView(
        [&context](QWidget* parent) {
            return new TfrmChannelView(context, context.SystemSettings().UserInterface(), parent);
        },
        QStringLiteral("Channel"),
        TfrmChannelView::kViewIndex);
    context.entryPoints.ShowEBusLabels = [&context](IQVXUnitObj& unit) {
        ShowEBusLabels(context.prompter, context.SystemSettings().UserInterface(), unit);
    };
    context.entryPoints.ShowLabelEditor = [&context](IQVXSite& site) {
        ShowLabelEditor(context, context.SystemSettings().UserInterface(), site);
    };
    context.ViewManager().RegisterView(
        [&context](QWidget* parent) {
            return new TfrmMatrixView(context, context.SystemSettings().UserInterface(), parent);
        },
        QStringLiteral("Matrix"),
        TfrmMatrixView::kViewIndex);
    InstallSiteNavigation(context);
}

}  // namespace views
