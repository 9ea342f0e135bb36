#pragma once

#include <QString>

namespace diagnostics {

class TfrmReportPreview;

// Waits, at most a few seconds, until the preview's page area shows the rendered page: the PDF
// viewer renders pages on a thread of its own after the paint that asks for them. False when
// nothing was painted in time.
bool WaitForPreviewPaint(TfrmReportPreview& preview);

// Keeps the first `maxPages` pages of the PDF at `path` as <name>-page<n>.png in the folder
// TESSARYN_SCREENSHOT_DIR names, when it is set; the number of pages kept.
int SavePdfPagePictures(const QString& path, const QString& name, int maxPages = 1);

}  // namespace diagnostics
