/*
 * Turns the user's answer into a go-on result: just a save that answers false holds the caller
 * back.
 */
#include "console/diagnostics/save_changes_question.h"

namespace diagnostics {

bool AskSaveChanges(shell::Prompter& prompter,
                    const std::function<bool()>& save,
                    const std::function<void()>& cancel) {
    // Any reply but kIdYes takes the `cancel` path.
    if (prompter.MessageForm(QStringLiteral("Save Changes?"),
                             QStringLiteral("Confirm"),
                             shell::kMbYesNo | shell::kMbIconQuestion,
                             true) == shell::kIdYes) {
        return save();
    }
    cancel();
    return true;
}

}  // namespace diagnostics
