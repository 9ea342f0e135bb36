#pragma once

#include <QString>
#include <QStringList>

namespace shell {

// The texts of enumerated settings shown by reports and strips; "Unknown" for a value outside
// the table.
QString TelcoCountryName(int country);
// Every telephone country in the order of its number, from country 1.
QStringList TelcoCountryNames();
QString NCLevelText(int level);
QString AutoManualText(int value);
QString AdaptiveText(int value);
QString SpeedText(int value);
QString FlowControlText(int value);
QString NumberOrNoneText(int value);  // 0 "None", else the number
QString DisconnectModeText(int value);
QString AutoBurstText(int value);

}  // namespace shell
