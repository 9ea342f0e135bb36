#pragma once

#include <QString>

namespace shell {

// Where site documents are offered to be opened and saved: "Dovrance" in the user's documents
// folder of the desktop (XDG_DOCUMENTS_DIR, by default ~/Documents). Not made here.
QString SiteDocumentsFolder();

// The file name offered for a new document of the site `siteName`: the name with each '/'
// replaced by '_'; "Untitled" when nothing of it is left to name a file.
QString DocumentFileName(const QString& siteName);

}  // namespace shell
