#pragma once

#include <QString>

// The ids of Cantorel's command editor that the tools set: its product lines (eProdLine) and
// the command sets of its dictionary (eCmdDictionaryCmdSetID). They are values of the editor's
// interface, kept here so the tools need none of the dictionary's own headers.
namespace tools {

inline constexpr long kProdLineDovrance = 2;
inline constexpr long kProdLineTelcoDovrance = 5;

inline constexpr int cmdSetNone_ID = 0;
inline constexpr int cmdSetWBGain_ID = 9;
inline constexpr int cmdSetWBMute_ID = 11;
inline constexpr int cmdSetWBMeter_ID = 13;
inline constexpr int cmdSetWBUserKey_ID = 17;
inline constexpr int cmdSetWBTelcoMute_ID = 20;
inline constexpr int cmdSetWBTelcoVolume_ID = 22;
inline constexpr int cmdSetWBMacroActive_ID = 23;
inline constexpr int cmdSetWBRampActive_ID = 24;
inline constexpr int cmdSetWBTelcoEnable_ID = 26;
inline constexpr int cmdSetEvtSched_ID = 28;
inline constexpr int cmdSetMB_ID = 29;
inline constexpr int cmdSetMacroCmds_ID = 30;
inline constexpr int cmdSetWBDialer_ID = 31;

// The editor's argument fields (eCmdArgType): unit type, device id, command, group, channel,
// then the values 0 to 4.
inline constexpr long kArgUnitType = 0;
inline constexpr long kArgDeviceId = 1;
inline constexpr long kArgCommand = 2;
inline constexpr long kArgGroup = 3;
inline constexpr long kArgChannel = 4;
inline constexpr long kArgFirstValue = 5;
inline constexpr long kArgLastValue = 9;

// What an editor shows, and a tool stores, for no command.
inline const QString kNoCommand = QStringLiteral("<NONE>");

// The number an editor field holds, 1 (the first macro, preset or channel) while it holds none.
inline int ParsedOrOne(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 1;
}

}  // namespace tools
