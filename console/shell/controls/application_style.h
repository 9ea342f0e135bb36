#pragma once

#include <QFont>
#include <QString>

namespace platform::log {
class Logger;
}

namespace controls {

// The point size the forms were drawn for.
inline constexpr int kFormPointSize = 8;

// What every program over these controls shares: the Fusion style, numbers in the C locale, a
// save past the file-size limit that fails instead of ending the program, the application's name,
// the forms' font (`fontName` at the size they were drawn for) and their scaling with the
// resolution fonts are drawn at (FormScaling). After the application object, before any window.
void PrepareApplication(const QString& name, const QString& fontName = QStringLiteral("Arial"));

// True when `font`'s family resolves to a face with the same character widths (Liberation Sans
// for Arial), so texts take the room the forms were drawn for.
bool HasDrawnMetrics(const QFont& font);

// Logs a warning when the application's font resolves to a face of other widths; once, at
// start-up.
void LogFontStandIn(const platform::log::Logger& log);

}  // namespace controls
