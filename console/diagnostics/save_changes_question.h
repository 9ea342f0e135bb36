#pragma once

#include <functional>

#include "console/shell/prompter.h"

namespace diagnostics {

// The database pages' question before a pending edit is left: "Save Changes?" (caption
// "Confirm", Yes/No). Yes answers `save`'s result; No runs `cancel` and answers true.
bool AskSaveChanges(shell::Prompter& prompter,
                    const std::function<bool()>& save,
                    const std::function<void()>& cancel);

}  // namespace diagnostics
