/*
 * Turns the numeric values of device settings into short display texts. The tables hold their
 * texts in value order, and FromTable does the shared lookup with bounds check. Each wrapper
 * passes the number its table starts at, 0 or 1, so a table and its wrapper have to be changed
 * together.
 */
#include "console/shell/setting_texts.h"

#include <span>

namespace shell {

namespace {

// Texts for the values 0, 1, 2 ... of a table starting at `first`.
QString FromTable(int value, int first, std::span<const char* const> texts) {
    // In a table that starts at 1, value 0 gives index -1 and so "Unknown". The sign is tested
    // here because the later cast to std::size_t would turn -1 into a huge index.
    const int index = value - first;
    if (index < 0 || index >= static_cast<int>(texts.size())) {
        return QStringLiteral("Unknown");
    }
    return QString::fromLatin1(texts[static_cast<std::size_t>(index)]);
}

// The position is the country number minus 1: country 3 reads index 2, "MEXICO". An entry inserted
// in the middle would rename the countries after it.
constexpr const char* kCountries[] = {"US",
                                      "EUROPE",
                                      "MEXICO",
                                      "AUSTRALIA",
                                      "SOUTH AFRICA",
                                      "JAPAN",
                                      "BRAZIL",
                                      "SOUTH KOREA",
                                      "CHINA",
                                      "SINGAPORE",
                                      "TAIWAN",
                                      "NEW ZEALAND",
                                      "INDIA",
                                      "HONG KONG",
                                      "MALAYSIA",
                                      "ARGENTINA"};
constexpr const char* kNCLevels[] = {"Off", "Soft", "Med", "Agrsv"};
constexpr const char* kAutoManual[] = {"Auto", "Man On", "Man Off"};
constexpr const char* kAdaptive[] = {"Manual", "Adaptive"};
constexpr const char* kSpeeds[] = {"Slow", "Medium", "Fast"};
constexpr const char* kFlowControls[] = {"None", "Hardware", "Software"};
constexpr const char* kDisconnectModes[] = {"Off", "LD", "CP", "LD/CP"};
constexpr const char* kAutoBurst[] = {"Auto", "Burst"};

}  // namespace

QString TelcoCountryName(int country) {
    return FromTable(country, 1, kCountries);
}

QStringList TelcoCountryNames() {
    QStringList names;
    // Row 0 is country 1, so a row picked from this list needs 1 added before it goes to
    // TelcoCountryName.
    for (const char* country : kCountries) {
        names.append(QString::fromLatin1(country));
    }
    return names;
}

QString NCLevelText(int level) {
    return FromTable(level, 0, kNCLevels);
}

QString AutoManualText(int value) {
    return FromTable(value, 1, kAutoManual);
}

QString AdaptiveText(int value) {
    return FromTable(value, 0, kAdaptive);
}

QString SpeedText(int value) {
    return FromTable(value, 1, kSpeeds);
}

QString FlowControlText(int value) {
    return FromTable(value, 0, kFlowControls);
}

QString NumberOrNoneText(int value) {
    return value == 0 ? QStringLiteral("None") : QString::number(value);
}

QString DisconnectModeText(int value) {
    return FromTable(value, 0, kDisconnectModes);
}

QString AutoBurstText(int value) {
    return FromTable(value, 0, kAutoBurst);
}

}  // namespace shell
