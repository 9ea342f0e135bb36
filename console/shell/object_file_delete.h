#pragma once

#include <QString>

#include "console/shell/prompter.h"

namespace shell {

// Deletes the object-library file `path`; one that is not there is no failure. A file that
// stays is reported through `prompter` ("Cannot delete " with the path and the system's reason,
// caption "Error") and answers false. GUI thread.
bool DeleteObjectFile(Prompter& prompter, const QString& path);

}  // namespace shell
