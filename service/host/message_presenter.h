#pragma once

#include <functional>
#include <ostream>

#include "service/module/service_message.h"

namespace host {

// Shows a box and returns the answer; called on the main thread.
using MessagePresenter = std::function<core::MessageAnswer(const core::MessageBoxRequest&)>;

// A modal QMessageBox without owner window. Needs a QApplication.
core::MessageAnswer ShowMessageBox(const core::MessageBoxRequest& box);

// Without a display nobody can answer: the box is written to `out` as one entry and a question
// counts as answered Yes, so the service goes the way it would go without asking.
core::MessageAnswer PrintMessage(const core::MessageBoxRequest& box, std::ostream& out);

}  // namespace host
