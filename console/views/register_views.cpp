#include "console/views/register_views.h"

#include "console/shell/console_context.h"
#include "console/shell/system_settings.h"
#include "console/shell/unit_picture/svg_unit_movie.h"
#include "console/shell/view_manager.h"
#include "console/views/channel_view.h"
#include "console/views/ebus_labels.h"
#include "console/views/label_editor.h"
#include "console/views/matrix_view.h"
#include "console/views/unit_view.h"

namespace views {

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
    context.ViewManager().RegisterView(
        [&context](QWidget* parent) {
            return new TfrmUnitView(
                context,
                context.SystemSettings().UserInterface(),
                [](QWidget& player) {
                    return std::make_unique<shell::unit_picture::SvgUnitMovie>(player);
                },
                parent);
        },
        QStringLiteral("Unit"),
        TfrmUnitView::kViewIndex);
}

}  // namespace views
