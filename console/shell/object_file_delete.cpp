/*
 * Removes one file from disk and, when the system refuses, shows the reason in a modal box.
 */
#include "console/shell/object_file_delete.h"

#include <filesystem>
#include <system_error>

namespace shell {

bool DeleteObjectFile(Prompter& prompter, const QString& path) {
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(path.toStdU16String()), error);
    // The error code decides, since remove also returns false for a file already absent.
    if (!error) {
        return true;
    }
    prompter.MessageForm(
        QStringLiteral("Cannot delete %1: %2").arg(path, QString::fromStdString(error.message())),
        QStringLiteral("Error"),
        kMbIconError,
        true);
    return false;
}

}  // namespace shell
