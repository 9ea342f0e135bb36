#pragma once

#include <cstdint>
#include <span>

// The command sets of the editing tools: for a set id (eCmdDictionaryCmdSetID) and a unit type,
// whether the set is offered and the command ids it lists, in the editor's order. Built once on
// first use from the names of the sets, then immutable; unit types with the same list share one
// storage. Safe on any thread.
namespace dict {

enum eCmdDictionaryCmdSetID : std::int32_t {
    cmdSetNone_ID = 0,
    cmdSetControllerMuteKey_ID = 1,
    cmdSetControllerAMPMuteOnly_ID = 2,
    cmdSetControllerVolKey_ID = 3,
    cmdSetControllerVolKeyAmpGain_ID = 4,
    cmdSetControllerVolKeyAmpGainOnly_ID = 5,
    cmdSetControllerUserKey_ID = 6,
    cmdSetControllerResponseUserKey_ID = 7,
    cmdSetWB_ID = 8,
    cmdSetWBGain_ID = 9,
    cmdSetWBGainAMPOnly_ID = 10,
    cmdSetWBMute_ID = 11,
    cmdSetWBMuteAMP_ID = 12,
    cmdSetWBMeter_ID = 13,
    cmdSetWBString_ID = 14,
    cmdSetWBPreset_ID = 15,
    cmdSetWBSpeedDial_ID = 16,
    cmdSetWBUserKey_ID = 17,
    cmdSetWBMacroStatus_ID = 18,
    cmdSetWBTelcoMuteMacro_ID = 19,
    cmdSetWBTelcoMute_ID = 20,
    cmdSetWBMuteOnlyAMP_ID = 21,
    cmdSetWBTelcoVolume_ID = 22,
    cmdSetWBMacroActive_ID = 23,
    cmdSetWBRampActive_ID = 24,
    cmdSetWBRampActiveAMP_ID = 25,
    cmdSetWBTelcoEnable_ID = 26,
    cmdSetCB_ID = 27,
    cmdSetEvtSched_ID = 28,
    cmdSetMB_ID = 29,
    cmdSetMacroCmds_ID = 30,
    cmdSetWBDialer_ID = 31,
    cmdSetControllerVolKeyMacroRelease_ID = 32,
};

struct CmdSetIDs {
    bool offered = false;
    // Command ids in the editor's order; empty for a set offered with no commands.
    std::span<const std::int16_t> ids;
};

// Not offered for any set id outside 0 to 32 or unit type outside 0 to 12.
CmdSetIDs GetCmdSetIDs(std::int32_t cmdSetID, std::int32_t unitType);

}  // namespace dict
