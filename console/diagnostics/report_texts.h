#pragma once

#include <QString>
#include <QStringList>

namespace diagnostics {

// The texts the reports print for coded values; "Unknown" for a code without one.
QString TelcoCountryName(int code);
QString FlowControlText(int code);
QString NCLevelText(int code);
QString AutoManualText(int code);
QString DecayRateText(int code);  // of the service's rate codes: 1 slow, 2 medium, 3 fast
QString AdaptiveText(int code);
QString DisconnectModeText(int code);
QString AutoBurstText(int code);
QString NumberOrNoneText(int value);  // "None" for 0

// A macro line as the macro detail report shows it.
struct MacroLineWords {
    QString deviceType;  // the line's second character
    QString deviceId;    // its third
    QString command;     // the words after the address, joined by single blanks
};

// Splits a stored macro line into words at blanks and control characters, a word that begins
// with a double quote running to its closing quote (a doubled quote inside stands for one);
// the address word is dropped and a word holding a blank, a control character or a quote is
// quoted again with its quotes doubled.
QStringList SplitMacroWords(const QString& line);
MacroLineWords ParseMacroLine(const QString& line);

}  // namespace diagnostics
