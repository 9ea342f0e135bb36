/*
 * Installs two entry points that open the telephone dialogs for a unit. Both closures share one
 * TelcoDialogs record, which lives as long as either of them and makes a call return at once while
 * its dialog still exists. The context is held by reference, so it must outlive its entry points.
 */
#include "console/tools/telco_entry_points.h"

#include <QPointer>
#include <memory>

#include "console/shell/console_context.h"
#include "console/shell/service_error.h"
#include "console/shell/system_settings.h"
#include "console/tools/dialer.h"
#include "console/tools/phonebook_edit.h"

namespace tools {

namespace {

// The dialogs that exist at most once; their destruction on closing clears the pointers.
struct TelcoDialogs {
    QPointer<TfrmDialer> dialer;
    QPointer<TfrmPhonebookEdit> phonebook;
};

}  // namespace

void InstallTelcoTools(shell::ConsoleContext& context) {
    auto dialogs = std::make_shared<TelcoDialogs>();
    context.entryPoints.ShowDialer = [&context, dialogs](IQVXUnitObj& unit) {
        if (dialogs->dialer) {
            return;
        }
        dialogs->dialer = new TfrmDialer(context, context.SystemSettings().UserInterface());
        TfrmDialer* dialer = dialogs->dialer;
        if (shell::Guarded(context.prompter, [&] { dialer->BindDialer(unit); })) {
            dialer->exec();
        } else {
            // Without exec there is no closing to free the dialog, so it is freed here; its
            // destruction clears the pointer and lets a later call try again.
            dialer->deleteLater();
        }
    };
    context.entryPoints.ShowPhonebookEdit = [&context, dialogs](IQVXUnitObj& unit) {
        if (dialogs->phonebook) {
            return;
        }
        dialogs->phonebook =
            new TfrmPhonebookEdit(context, context.SystemSettings().UserInterface());
        TfrmPhonebookEdit* editor = dialogs->phonebook;
        if (shell::Guarded(context.prompter, [&] { editor->BindUnit(unit); })) {
            editor->exec();
        } else {
            editor->deleteLater();
        }
    };
}

}  // namespace tools
