#include "console/tools/register_views.h"

#include "console/shell/console_context.h"
#include "console/shell/system_settings.h"
#include "console/shell/view_manager.h"
#include "console/tools/event_scheduler.h"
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
            return new TfrmEventScheduler(
                context, context.SystemSettings().UserInterface(), SystemWallClock(), parent);
        },
        QStringLiteral("Event Scheduler"),
        TfrmEventScheduler::kViewIndex);
    InstallTelcoTools(context);
}

}  // namespace tools
