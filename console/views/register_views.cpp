/*
 * Connects the views to the shell by filling the context's entry points and registering view
 * factories, so that the shell can open them without naming their classes. Nothing is built here:
 * the lambdas make each widget when they are called. Those that capture the context hold a
 * reference, so it must outlive them. Entry points that act on an existing widget share a guarded
 * pointer with the one that creates it.
 */
#include "console/views/register_views.h"

#include <QPointer>
#include <memory>

#include "console/shell/console_context.h"
#include "console/shell/main_window.h"
#include "console/shell/service_error.h"
#include "console/shell/system_settings.h"
#include "console/shell/unit_picture/svg_unit_movie.h"
#include "console/shell/view_manager.h"
#include "console/views/channel_view.h"
#include "console/views/drag_drop_lists.h"
#include "console/views/ebus_labels.h"
#include "console/views/label_editor.h"
#include "console/views/matrix_view.h"
#include "console/views/object_export.h"
#include "console/views/site_navigation.h"
#include "console/views/unit_view.h"

namespace views {
namespace {

// The navigation of the main window; "Rename Channel" reaches it through the entry point.
void InstallSiteNavigation(shell::ConsoleContext& context) {
    // Both entry points below share this one holder through the shared pointer. The QPointer in it
    // turns null when the widget is destroyed, so a later rename does nothing instead of reaching
    // a dead widget.
    auto made = std::make_shared<QPointer<TfrmSiteNavigation>>();
    context.entryPoints.CreateSiteNavigation = [&context, made](shell::TfrmMain& window,
                                                                QWidget& parent) {
        auto* navigation = new TfrmSiteNavigation(
            context, window.SiteMan(), context.SystemSettings().UserInterface(), &parent);
        navigation->OnShowView = [&window](int view) { window.ShowView(view); };
        navigation->OnPopupSiteMenu = [&window](const QPoint& pos) { window.PopupSiteMenu(pos); };
        navigation->OnSelectChannel = [&context](int group, int channel) {
            // The cast yields null if the form is absent or of another class, and the selection is
            // then dropped.
            if (auto* view = dynamic_cast<TfrmChannelView*>(
                    context.ViewManager().Form(TfrmChannelView::kViewIndex))) {
                view->SelectChannel(group, channel);
            }
        };
        *made = navigation;
        return navigation;
    };
    // Before the first CreateSiteNavigation call the holder is empty and the rename has no effect.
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
    context.entryPoints.ShowLabelEditor = [&context](IQVXSite& site, IQVXUnitObj* selected) {
        ShowLabelEditor(context, context.SystemSettings().UserInterface(), site, selected);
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
                    // The unit view gets a factory rather than a finished movie, because the movie
                    // needs a player widget that the view supplies.
                    return std::make_unique<shell::unit_picture::SvgUnitMovie>(player);
                },
                parent);
        },
        QStringLiteral("Unit"),
        TfrmUnitView::kViewIndex);
    RegisterDragDropLists(context);
    InstallSiteNavigation(context);
}

// Three entry points share one holder here: creation fills it, while the update and the export
// read it. A second creation replaces the pointer, so updates then go to the newer lists.
void RegisterDragDropLists(shell::ConsoleContext& context) {
    // The export dialog lists its new file in the lists the main window made.
    auto lists = std::make_shared<QPointer<TfrmDragDropLists>>();
    context.entryPoints.CreateDragDropLists = [&context, lists](QWidget& parent) {
        *lists = new TfrmDragDropLists(context, context.SystemSettings().UserInterface(), &parent);
        // A drag that ends anywhere takes the highlight off the unit picture's drop target.
        (*lists)->OnDragEnded = [&context] {
            // The unit view is looked up at the end of each drag, so no pointer to it is kept
            // between drags.
            if (auto* unitView = dynamic_cast<TfrmUnitView*>(
                    context.ViewManager().Form(TfrmUnitView::kViewIndex))) {
                unitView->Picture().DragFind(0, 0, QString());
            }
        };
        return lists->data();
    };
    // The mode travels as a plain int and becomes a TModeType again just before the call.
    context.entryPoints.UpdateDragDropLists = [lists](int viewIndex, int mode, int unitType) {
        if (*lists) {
            (*lists)->UpdateForView(viewIndex, shell::TModeType(mode), unitType);
        }
    };
    context.entryPoints.ShowExportChannel = [&context, lists](IDispatch& object, int) {
        shell::Guarded(context.prompter, [&] {
            ShowExportChannel(context,
                              context.SystemSettings().UserInterface(),
                              object,
                              [lists](const QString& fileName) {
                                  // Tested when the file is reported, not when the dialog opens,
                                  // since the lists may be gone by then.
                                  if (*lists) {
                                      (*lists)->RefreshObjects(fileName);
                                  }
                              });
        });
    };
}

}  // namespace views
