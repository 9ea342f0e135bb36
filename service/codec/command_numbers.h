/*
 * Gives the 16-bit numbers that go into a packet's command field to code that treats certain
 * commands specially. Text conversion compares a command with kPutGet to write its address in a
 * different way, while the level query and the dictionary update build their packets from
 * kLvlQuery and kDver. The constants stand in rising order, with gaps but no duplicates. Being
 * inline constexpr, they can be included by several sources without clashing definitions.
 */
#pragma once

#include <cstdint>

// Numbers of the unit commands that the service's own logic (not only the command table) knows
// by name.
namespace cmd {

inline constexpr std::uint16_t kBaud = 4;
inline constexpr std::uint16_t kCompress = 7;
inline constexpr std::uint16_t kDfltm = 11;
inline constexpr std::uint16_t kDid = 12;
inline constexpr std::uint16_t kFilter = 14;
inline constexpr std::uint16_t kFlow = 15;
inline constexpr std::uint16_t kClock = 17;
inline constexpr std::uint16_t kGain = 18;
inline constexpr std::uint16_t kGate = 19;
inline constexpr std::uint16_t kGreport = 25;
inline constexpr std::uint16_t kLabel = 26;
inline constexpr std::uint16_t kSerEcho = 27;
inline constexpr std::uint16_t kLvl = 29;
inline constexpr std::uint16_t kMacro = 31;
inline constexpr std::uint16_t kAudioMaster = 32;
inline constexpr std::uint16_t kUclock = 33;
inline constexpr std::uint16_t kLogMask = 36;
inline constexpr std::uint16_t kMtrxLvl = 40;
inline constexpr std::uint16_t kMute = 41;
inline constexpr std::uint16_t kNom = 42;
inline constexpr std::uint16_t kPreset = 46;
inline constexpr std::uint16_t kPrgString = 47;
inline constexpr std::uint16_t kSigGen = 52;
inline constexpr std::uint16_t kTout = 54;
inline constexpr std::uint16_t kUid = 55;
inline constexpr std::uint16_t kVer = 56;
inline constexpr std::uint16_t kMmask = 57;
inline constexpr std::uint16_t kPgpio = 62;
// Text conversion takes this command's channel and group from the packet itself and writes just
// those two after the name, in place of the argument list.
inline constexpr std::uint16_t kPutGet = 64;
inline constexpr std::uint16_t kError = 66;
inline constexpr std::uint16_t kReset = 67;
inline constexpr std::uint16_t kEnetAddr = 71;
inline constexpr std::uint16_t kEnetSubn = 72;
inline constexpr std::uint16_t kEnetGate = 73;
inline constexpr std::uint16_t kEnetDnsA = 74;
inline constexpr std::uint16_t kManufacturer = 75;
inline constexpr std::uint16_t kModel = 76;
inline constexpr std::uint16_t kEnetDhcp = 77;
inline constexpr std::uint16_t kEnetDns = 78;
inline constexpr std::uint16_t kDupdate = 79;
inline constexpr std::uint16_t kDeviceSerial = 80;
inline constexpr std::uint16_t kAdPresent = 85;
inline constexpr std::uint16_t kAdClip = 86;
inline constexpr std::uint16_t kLocRoom = 93;
inline constexpr std::uint16_t kAgcSet = 96;
inline constexpr std::uint16_t kNcd = 97;
inline constexpr std::uint16_t kDeviceName = 100;
inline constexpr std::uint16_t kDeviceType = 101;
inline constexpr std::uint16_t kDeviceSubType = 111;
inline constexpr std::uint16_t kCountry = 116;
inline constexpr std::uint16_t kSigTout = 118;
inline constexpr std::uint16_t kMin = 119;
inline constexpr std::uint16_t kMax = 120;
// Asks a unit for its dictionary version; argument 0 of the reply is compared with the version of
// the command table.
inline constexpr std::uint16_t kDver = 122;
inline constexpr std::uint16_t kMinMax = 123;
inline constexpr std::uint16_t kSftyMute = 135;
inline constexpr std::uint16_t kSysResult = 147;
inline constexpr std::uint16_t kName = 148;
inline constexpr std::uint16_t kPttThreshold = 155;
inline constexpr std::uint16_t kLvlQuery = 156;
inline constexpr std::uint16_t kCtrlMaster = 159;
// Numbers do not group by subject: a range test from kEnetAddr (71) to kEnetDns (78) would miss
// 160 and 161 and would take in kManufacturer (75) and kModel (76).
inline constexpr std::uint16_t kEnetDnsA2 = 160;
inline constexpr std::uint16_t kEnetDomain = 161;
inline constexpr std::uint16_t kAmxDuet = 184;
inline constexpr std::uint16_t kSysConfig = 187;
inline constexpr std::uint16_t kFpPin = 191;
inline constexpr std::uint16_t kFpLock = 192;

}  // namespace cmd
