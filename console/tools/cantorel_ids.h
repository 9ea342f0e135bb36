#pragma once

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

}  // namespace tools
