#include "console/tools/register_views.h"

#include "console/processing/refs/aec_ref_builder.h"
#include "console/shell/console_context.h"
#include "console/shell/system_settings.h"
#include "console/shell/view_manager.h"
#include "console/tools/event_scheduler.h"
#include "console/tools/gating_builder.h"
#include "console/tools/macro_builder.h"
#include "console/tools/macro_entry_points.h"
#include "console/tools/string_builder.h"
#include "console/tools/telco_entry_points.h"

namespace tools {

void RegisterViews(shell::ConsoleContext& context) {
    context.ViewManager().RegisterView(
        [&context](QWidget* parent) {
            return new TQVXStringBuilder(context, context.SystemSettings().UserInterface(), parent);
        },
        QStringLiteral("String"),
        TQVXStringBuilder::kViewIndex);
    context.ViewManager().RegisterView(
        [&context](QWidget* parent) {
            return new processing::TfrmAECRefBuilder(
                context, context.SystemSettings().UserInterface(), parent);
        },
        QStringLiteral("AEC Reference"),
        processing::TfrmAECRefBuilder::kViewIndex);
    context.ViewManager().RegisterView(
        [&context](QWidget* parent) {
            return new TfrmGatingBuilder(context, context.SystemSettings().UserInterface(), parent);
        },
        QStringLiteral("Gating"),
        TfrmGatingBuilder::kViewIndex);
    context.ViewManager().RegisterView(
        [&context](QWidget* parent) {
            return new TfrmEventScheduler(
                context, context.SystemSettings().UserInterface(), SystemWallClock(), parent);
        },
        QStringLiteral("Event Scheduler"),
        TfrmEventScheduler::kViewIndex);
    InstallTelcoTools(context);
    context.ViewManager().RegisterView(
        [&context](QWidget* parent) {
            return new TfrmMacroBuilder(context, context.SystemSettings().UserInterface(), parent);
        },
        QStringLiteral("Macro"),
        TfrmMacroBuilder::kViewIndex);
    InstallMacroTools(context);
}

}  // namespace tools
