#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "console/diagnostics/band_renderer.h"

namespace diagnostics {

inline constexpr const char* kPdfTitle = "Report Export to PDF";
inline constexpr const char* kPdfAuthor = "Tessaryn Zarudivederazi";

// The report as a PDF, with `title` and `author` in its document information and its XMP
// metadata.
QByteArray RenderPdf(const ReportLayout& layout, const QString& title, const QString& author);

// Qt's writer sets no author: appends to `pdf` one incremental update that holds a copy of its
// information dictionary with `author` added, its cross-reference section and a trailer that
// points back to the previous one. Nothing when `pdf` has no trailer that names its
// information dictionary.
std::optional<QByteArray> WithAuthor(const QByteArray& pdf, const QString& author);

// Writes the report's PDF to `path`, whole or not at all; nothing, or what failed in words.
std::optional<std::string> SaveReportPdf(const ReportLayout& layout,
                                         const std::filesystem::path& path);

}  // namespace diagnostics
