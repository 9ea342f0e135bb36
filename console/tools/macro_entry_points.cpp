/*
 * Connects the console's macro entry points to their dialogs. InstallMacroTools stores one
 * callback for each of four actions; the callbacks find the main form when they run, build their
 * dialog and send service errors to the prompter through Guarded. Three of them share a set of
 * guarded pointers that tells whether their dialog is already open. A finished recording goes on
 * to the macro builder, or is rolled back when the builder does not show the recorded unit.
 */
#include "console/tools/macro_entry_points.h"

#include <QApplication>
#include <QPointer>
#include <memory>

#include "console/shell/console_context.h"
#include "console/shell/main_window.h"
#include "console/shell/service_error.h"
#include "console/shell/site_manager.h"
#include "console/shell/system_settings.h"
#include "console/shell/unit_item.h"
#include "console/shell/view_manager.h"
#include "console/tools/execute_preset_macro.h"
#include "console/tools/macro_builder.h"
#include "console/tools/macro_record.h"
#include "console/tools/preset_macro_select.h"
#include "service/idl/control_interfaces.h"

namespace tools {

namespace {

// The dialogs open at the moment, shared by the callbacks through one shared_ptr. A QPointer turns
// null when its dialog is destroyed, so nobody has to reset an entry, not even for the select
// dialog on the stack.
struct MacroDialogs {
    QPointer<TfrmMacroRecordSelect> select;
    QPointer<TfrmExecutePresetMacro> execute;
    QPointer<TfrmPresetMacroSelect> presetMacros;
};

// Null when no main form exists among the top-level widgets; the callers have to allow for that.
shell::TfrmMain* MainForm() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* main = dynamic_cast<shell::TfrmMain*>(widget)) {
            return main;
        }
    }
    return nullptr;
}

// The recorded lines go to the macro builder, which rolls their transaction back; without a
// builder they are dropped here, so no transaction stays open.
void TakeOverRecording(shell::ConsoleContext& context, shell::TfrmMain& main, int macro) {
    shell::TQVXUnitItem* unit = main.SiteMan().SelectedUnit();
    main.ShowView(TfrmMacroBuilder::kViewIndex);
    auto* builder =
        dynamic_cast<TfrmMacroBuilder*>(context.ViewManager().Form(TfrmMacroBuilder::kViewIndex));
    // The builder may be bound to another unit, or to none, and selecting the macro number there
    // would show a different unit's macro.
    if (builder && builder->Unit() && unit && builder->Unit() == unit->Unit()) {
        builder->SelectMacro(macro);
        return;
    }
    if (unit && unit->Unit()) {
        com::ComPtr<IQVXMacro> recorded;
        shell::Check(unit->Unit()->get_QVXMacro(static_cast<short>(macro),
                                                recorded.ReleaseAndGetAddressOf()));
        shell::Check(recorded->RollBack());
    }
}

}  // namespace

void InstallMacroTools(shell::ConsoleContext& context) {
    auto dialogs = std::make_shared<MacroDialogs>();
    context.entryPoints.SelectMacroToRecord = [&context, dialogs](IQVXUnitObj& unit) {
        // exec() runs its own event loop, so this callback can be entered again while the dialog
        // is open. The second call answers 0, the same as a cancelled choice.
        if (dialogs->select) {
            return 0;
        }
        shell::TfrmMain* main = MainForm();
        const shell::TQVXUnitItem* item = main ? main->SiteMan().SelectedUnit() : nullptr;
        // The current macro counts only when the selected unit is the one asked for. Otherwise 0
        // matches no entry, as the numbers start at 1, and Fill falls back to the first.
        const int preselect = item && item->Unit() == &unit ? item->CurrentMacro() : 0;
        TfrmMacroRecordSelect form(context.SystemSettings().UserInterface(), main);
        dialogs->select = &form;
        int chosen = 0;
        // When Fill throws, Guarded returns false and the dialog is not run with a half-filled
        // list.
        if (shell::Guarded(context.prompter, [&] { form.Fill(unit, preselect); }) &&
            form.exec() == QDialog::Accepted) {
            chosen = form.Selected();
        }
        return chosen;
    };
    context.entryPoints.ShowMacroRecord = [&context](int macro) {
        shell::TfrmMain* main = MainForm();
        if (!main) {
            return;
        }
        auto* panel = new TfrmMacroRecord(
            context,
            context.SystemSettings().UserInterface(),
            main->SiteMan(),
            [&context, main](int recorded) {
                shell::Guarded(context.prompter,
                               [&] { TakeOverRecording(context, *main, recorded); });
            },
            main);
        // A failed Start has already closed the panel, so it must not be shown or used afterwards.
        if (panel->Start(macro)) {
            panel->show();
        }
    };
    context.entryPoints.ShowExecutePresetMacro = [&context, dialogs](IQVXUnitObj& unit, int kind) {
        if (dialogs->execute) {
            dialogs->execute->raise();
            dialogs->execute->activateWindow();
            return;
        }
        dialogs->execute = new TfrmExecutePresetMacro(
            context, context.SystemSettings().UserInterface(), MainForm());
        TfrmExecutePresetMacro* dialog = dialogs->execute;
        if (shell::Guarded(context.prompter, [&] { dialog->Bind(unit, kind); })) {
            dialog->exec();
        } else {
            // The dialog was not run here, so no close will free it.
            dialog->deleteLater();
        }
    };
    context.entryPoints.SetPresetMacros = [&context, dialogs](IQVXUnitObj& unit, int preset) {
        if (dialogs->presetMacros) {
            return;
        }
        dialogs->presetMacros = new TfrmPresetMacroSelect(
            context, context.SystemSettings().UserInterface(), MainForm());
        TfrmPresetMacroSelect* dialog = dialogs->presetMacros;
        const bool shown = shell::Guarded(context.prompter, [&] {
            // This reference keeps the preset object alive until exec() returns.
            com::ComPtr<IQVXPreset> object;
            shell::Check(
                unit.get_QVXPreset(static_cast<short>(preset), object.ReleaseAndGetAddressOf()));
            dialog->SetPresetMacros(&unit, object.Get());
            dialog->exec();
        });
        // The error may also come after the dialog has closed and gone. The QPointer tells whether
        // the raw pointer can still be used.
        if (!shown && dialogs->presetMacros) {
            dialog->deleteLater();
        }
    };
}

}  // namespace tools
