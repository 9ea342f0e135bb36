/*
 * Connects the tools to the console by filling the context's entry points and registering a
 * factory for each builder view with the view manager. Nothing is built at that time: the lambdas
 * run later, when a panel or view is asked for, and read the user interface settings then. They
 * hold the context by reference, so it must outlive them. The preset panel, the preset file loader
 * and the Control view share one PresetTools record, which stays empty until the panel has been
 * created.
 */
#include "console/tools/register_views.h"

#include <QApplication>
#include <QPointer>
#include <memory>

#include "console/processing/refs/aec_ref_builder.h"
#include "console/shell/console_context.h"
#include "console/shell/main_window.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/site_manager.h"
#include "console/shell/system_settings.h"
#include "console/shell/view_manager.h"
#include "console/tools/control_builder.h"
#include "console/tools/event_scheduler.h"
#include "console/tools/gating_builder.h"
#include "console/tools/macro_builder.h"
#include "console/tools/macro_entry_points.h"
#include "console/tools/preset_navigation.h"
#include "console/tools/string_builder.h"
#include "console/tools/telco_entry_points.h"

namespace tools {

namespace {

// The main window the preset navigation was made for, and the panel, once made.
struct PresetTools {
    // Set when the panel is created and not cleared by itself, so the window must outlive the
    // lambdas that use it. The QPointer beside it turns null when the panel is destroyed.
    shell::TfrmMain* window = nullptr;
    QPointer<TfrmPresetNavigation> navigation;
};

// Qt stacks override cursors, so nested operations work as long as each call with true is matched
// by one with false; a surplus true would leave the wait cursor on.
void WaitCursor(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void InstallPresetNavigation(shell::ConsoleContext& context,
                             const std::shared_ptr<PresetTools>& tools) {
    // The shared pointer is captured by value, which keeps the record alive after RegisterViews
    // has returned.
    context.entryPoints.CreatePresetNavigation = [&context, tools](shell::TfrmMain& window,
                                                                   QWidget& parent) {
        tools->window = &window;
        // The braces fill PresetNavigationHost by position: redraw lock, context, wait cursor. A
        // change to the order of its fields must be repeated here. The lambdas refer to the
        // window, so it has to outlive the panel.
        auto* navigation = new TfrmPresetNavigation(
            context,
            context.SystemSettings().UserInterface(),
            {[&window](bool lock) { window.LockViewsRedraw(lock); },
             [&window](IDispatch* object) { window.SetContext(object); },
             WaitCursor},
            [&window] { window.SiteMan().SetMode(shell::mtConfig); },
            &parent);
        tools->navigation = navigation;
        return navigation;
    };
    context.entryPoints.LoadPresetFile = [tools](const QString& path) {
        // A path that arrives before the panel exists, or after it was destroyed, is ignored
        // without a message.
        if (tools->navigation) {
            tools->navigation->LoadPresetFile(path);
        }
    };
}

}  // namespace

void RegisterViews(shell::ConsoleContext& context) {
    auto presetTools = std::make_shared<PresetTools>();
    InstallPresetNavigation(context, presetTools);
    context.ViewManager().RegisterView(
        [&context, presetTools](QWidget* parent) {
            return new TfrmControlBuilder(
                context,
                context.SystemSettings().UserInterface(),
                [presetTools](int unitType, int deviceId, bool isMacro, int index) {
                    // The site is looked up at each call, so the name follows the operator's
                    // current selection and not the one at the time the view was made. Without a
                    // window or a selected site the name is an empty string.
                    const shell::TQVXSiteItem* site =
                        presetTools->window ? presetTools->window->SiteMan().SelectedSite()
                                            : nullptr;
                    return site ? shell::LookupPresetMacroName(
                                      *site, unitType, deviceId, isMacro, index)
                                : QString();
                },
                parent);
        },
        QStringLiteral("Control"),
        TfrmControlBuilder::kViewIndex);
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
            // The clock is obtained inside the factory, so it is asked for when a scheduler view
            // is made, not at registration.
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
