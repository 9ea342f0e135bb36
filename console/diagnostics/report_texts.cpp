/*
 * Turns stored codes and macro lines into the words the reports print. Each code function searches
 * its own constant table through one shared lookup. Macro lines are split into words, the address
 * word is dropped and the rest is joined again, with quotes put back where a word needs them.
 * Splitting and quoting must follow the same rules, or a printed command would no longer split
 * into the words it came from.
 */
#include "console/diagnostics/report_texts.h"

#include <array>
#include <utility>

namespace diagnostics {

namespace {

// Compares keys instead of indexing, so a table may start at 1 or have gaps, and a negative or too
// large code just finds nothing. The texts must be Latin-1.
template <std::size_t N>
QString Lookup(const std::array<std::pair<int, const char*>, N>& table, int code) {
    for (const auto& [key, text] : table) {
        if (key == code) {
            return QString::fromLatin1(text);
        }
    }
    return QStringLiteral("Unknown");
}

// Keys start at 1, so code 0 reads "Unknown". The array size must equal the number of entries: a
// larger one would add a zeroed entry, and code 0 would then find an empty text.
constexpr std::array<std::pair<int, const char*>, 16> kCountries{{{1, "US"},
                                                                  {2, "EUROPE"},
                                                                  {3, "MEXICO"},
                                                                  {4, "AUSTRALIA"},
                                                                  {5, "SOUTH AFRICA"},
                                                                  {6, "JAPAN"},
                                                                  {7, "BRAZIL"},
                                                                  {8, "SOUTH KOREA"},
                                                                  {9, "CHINA"},
                                                                  {10, "SINGAPORE"},
                                                                  {11, "TAIWAN"},
                                                                  {12, "NEW ZEALAND"},
                                                                  {13, "INDIA"},
                                                                  {14, "HONG KONG"},
                                                                  {15, "MALAYSIA"},
                                                                  {16, "ARGENTINA"}}};
constexpr std::array<std::pair<int, const char*>, 3> kFlowControl{
    {{0, "None"}, {1, "Hardware"}, {2, "Software"}}};
constexpr std::array<std::pair<int, const char*>, 4> kNcLevel{
    {{0, "Off"}, {1, "Soft"}, {2, "Med"}, {3, "Agrsv"}}};
// Starts at 1, unlike the tables that give 0 a text of its own.
constexpr std::array<std::pair<int, const char*>, 3> kAutoManual{
    {{1, "Auto"}, {2, "Man On"}, {3, "Man Off"}}};
constexpr std::array<std::pair<int, const char*>, 3> kDecayRate{
    {{1, "Slow"}, {2, "Medium"}, {3, "Fast"}}};
constexpr std::array<std::pair<int, const char*>, 2> kAdaptive{{{0, "Manual"}, {1, "Adaptive"}}};
// Code 3 stands for 1 and 2 together.
constexpr std::array<std::pair<int, const char*>, 4> kDisconnect{
    {{0, "Off"}, {1, "LD"}, {2, "CP"}, {3, "LD/CP"}}};
constexpr std::array<std::pair<int, const char*>, 2> kAutoBurst{{{0, "Auto"}, {1, "Burst"}}};

// Tabs and line ends count as control characters; other Unicode spaces, such as the no-break
// space, stay part of a word.
bool IsSeparator(QChar c) {
    return c == u' ' || c.category() == QChar::Other_Control;
}

// An empty word needs quotes too, or it would vanish when the words are joined.
bool NeedsQuotes(const QString& word) {
    for (const QChar c : word) {
        if (IsSeparator(c) || c == u'"') {
            return true;
        }
    }
    return word.isEmpty();
}

// The word a"b becomes "a""b", which `SplitMacroWords` reads back as a"b.
QString Quoted(const QString& word) {
    QString doubled = word;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

}  // namespace

QString TelcoCountryName(int code) {
    return Lookup(kCountries, code);
}

QString FlowControlText(int code) {
    return Lookup(kFlowControl, code);
}

QString NCLevelText(int code) {
    return Lookup(kNcLevel, code);
}

QString AutoManualText(int code) {
    return Lookup(kAutoManual, code);
}

QString DecayRateText(int code) {
    return Lookup(kDecayRate, code);
}

QString AdaptiveText(int code) {
    return Lookup(kAdaptive, code);
}

QString DisconnectModeText(int code) {
    return Lookup(kDisconnect, code);
}

QString AutoBurstText(int code) {
    return Lookup(kAutoBurst, code);
}

QString NumberOrNoneText(int value) {
    return value == 0 ? QStringLiteral("None") : QString::number(value);
}

// Each pass skips one separator or takes one whole word. The line A "b ""c""" d gives three words:
// A, then b "c", then d.
QStringList SplitMacroWords(const QString& line) {
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        if (IsSeparator(line[i])) {
            ++i;
            continue;
        }
        QString word;
        // A quote opens a quoted word only at the word's start; in a"b it is an ordinary
        // character. Text right after a closing quote begins a new word.
        if (line[i] == u'"') {
            ++i;
            // Without a closing quote the word runs to the end of the line.
            while (i < n) {
                if (line[i] == u'"') {
                    // The doubled quote must be tested before the closing one, or the first quote
                    // of the pair would end the word.
                    if (i + 1 < n && line[i + 1] == u'"') {
                        word += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word += line[i++];
            }
        } else {
            while (i < n && !IsSeparator(line[i])) {
                word += line[i++];
            }
        }
        // Appends even an empty word, so that "" in a line counts as an argument.
        words.append(word);
    }
    return words;
}

// The line xA1 SET "two words" gives type A, id 1 and the command SET "two words". Type and id
// come from fixed positions in the raw line, and a line too short for them leaves them empty.
MacroLineWords ParseMacroLine(const QString& line) {
    MacroLineWords result{.deviceType = line.mid(1, 1), .deviceId = line.mid(2, 1), .command = {}};
    QStringList words = SplitMacroWords(line);
    if (!words.isEmpty()) {
        // An empty or blank line has no words, and `removeFirst` needs at least one.
        words.removeFirst();
    }
    // Quotes return by need, not as they stood: "abc" comes out as abc. Runs of blanks shrink to
    // one between words but survive inside a quoted word.
    for (QString& word : words) {
        if (NeedsQuotes(word)) {
            word = Quoted(word);
        }
    }
    result.command = words.join(u' ');
    return result;
}

}  // namespace diagnostics
