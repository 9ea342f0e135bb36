/*
 * Works out the folder and the file name offered for site documents.
 */
#include "console/shell/site_documents.h"

#include <QDir>
#include <QStandardPaths>

namespace shell {

QString SiteDocumentsFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Dovrance"));
}

QString DocumentFileName(const QString& siteName) {
    QString name = siteName.trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    // As file names, "." and ".." would denote directories; a blank site name is already empty
    // after trimming.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return QStringLiteral("Untitled");
    }
    return name;
}

}  // namespace shell
