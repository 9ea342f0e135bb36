/*
 * Fixes the byte layout of five records and describes four of them, all but the certificate file,
 * in tables of offset, default and range. The settings classes hold such a record, fill and check
 * it by its table, and write its members out one by one. The tables take their offsets from the
 * structs and so follow a change in them, while the assertions hold the structs to their fixed
 * layout. Texts, reserved bytes and the codec list stand in no table, so their defaults and rules
 * have to come from the classes.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/settings/record_fields.h"
#include "service/records/channel_record.h"
#include "service/store/record_layout.h"

// The VoIP records of the Nirv model, which the service does not keep: the receive channel,
// the common SIP and media settings, the dial plan, the proxy account and a certificate file.
// Narrow texts are zero-terminated 8-bit fields.
namespace fw {

#pragma pack(push, 1)

// With a packing of 1 nothing is padded: aConnLvl starts at the odd offset 119, straight after
// aConn, where natural alignment would insert a gap byte. The reserved members hold their places
// in the layout and have to stay.
struct _SVoipRx {
    sChannelHead head;
    std::uint8_t autoAnswer;
    std::uint8_t aaRings;
    std::uint8_t ringerSel;
    std::uint8_t ringerEnable;
    std::uint8_t reserved1;
    std::uint16_t hookLength;
    std::uint8_t lastSpeedDial;
    std::uint8_t voipEnable;
    char lastNumber[45];
    std::uint8_t levelControl;
    char localNumber[17];
    std::uint8_t vorellphase;
    std::uint8_t aConn;
    std::int16_t aConnLvl;
    std::int16_t dToneLvl;
    std::int16_t ringerLvl;
    std::int16_t dtmfLvl;
    std::uint8_t nc;
    std::uint8_t ncSel;
    std::uint8_t reserved2[2];
    char transferNumber[45];
    char conferenceNumber[45];
    std::uint8_t reserved3;
};

struct _SVoipCommon {
    std::uint32_t size;
    std::uint8_t sipRtcpEnable;
    std::uint8_t reserved1;
    std::uint16_t sipRtpBasePort;
    std::uint16_t sipReferTimeout;
    std::uint16_t sipRetranTimer1;
    std::uint16_t sipRetranTimer2;
    std::uint16_t sipRetranTimer4;
    std::uint8_t sipSrtpEnable;
    std::uint8_t sipSrtpCipher;
    std::uint8_t sipSrtpMac;
    std::uint8_t sipSrtpKdr;
    std::uint8_t sipSrtcpEnable;
    std::uint8_t dtmfRelayEnable;
    std::uint16_t dtmfPayload;
    // CVoipCommon::kCodecs takes its count from this field, so a new length here resizes
    // CodecPriority as well.
    std::uint8_t codecPriority[17];
    std::uint8_t vadEnable;
    std::uint8_t adaptiveVadEnable;
    std::uint8_t reserved2;
    std::int16_t vadThreshold;
    std::uint8_t reserved3[2];
    std::uint8_t vadNoiseMatching;
    std::uint8_t sipSessionTimerEnable;
    std::uint16_t sipSessionTimer;
    std::uint16_t sipMinSeTimer;
    std::uint32_t sipRegistrationTimer;
};

struct _SVoipDialPlan {
    std::uint32_t size;
    std::uint8_t sendKey;
    std::uint8_t dialTimer;
    std::uint8_t interDigitTimer;
    std::uint8_t firstDigitTimer;
    std::uint8_t dialPlanMode;
    std::uint8_t dialPlanSource;
    std::uint8_t emergExtEnable;
    char emergExt[16];
    std::uint8_t extensionEnable;
    std::uint8_t extensionLength;
    std::uint8_t localEnable;
    std::uint8_t reserved1;
    char localPrefix[16];
    std::uint8_t localMinDigits;
    std::uint8_t localMaxDigits;
    std::uint8_t longDistEnable;
    std::uint8_t reserved2;
    char longDistPrefix[16];
    std::uint8_t longDistMinDigits;
    std::uint8_t longDistMaxDigits;
    std::uint8_t reserved3;
    std::uint8_t internationalEnable;
    char internationalPrefix[16];
    std::uint8_t internationalMinDigits;
    std::uint8_t internationalMaxDigits;
    std::uint8_t reserved4;
    std::uint8_t operatorExtEnable;
    char operatorExtension[16];
    std::uint16_t enetProv;
    std::uint32_t enetTftpIp;
    char targetAddress[80];
};

// The terminator takes one byte of each text, so sipAuthUser holds up to 51 characters,
// sipAuthPassword 15 and a certificate name 63.
struct _SVoipProxy {
    std::uint32_t size;
    std::uint8_t proxyDomainType;
    std::uint8_t reserved1;
    char proxyDomainName[80];
    std::uint8_t proxyRegisterEnable;
    std::uint8_t reserved2;
    char proxyAddress[80];
    std::uint16_t proxyPort;
    std::uint8_t outboundProxyEnable;
    std::uint8_t reserved3;
    std::uint16_t outboundProxyPort;
    char outboundProxyAddress[80];
    std::uint8_t sipAuthEnable;
    std::uint8_t reserved4;
    char sipAuthUser[52];
    char sipAuthPassword[16];
    std::uint8_t sipTransportMethod;
    std::uint16_t sipUdpPort;
    std::uint16_t sipTcpPort;
    std::uint16_t sipTlsPort;
    char sipPrivateCert[64];
    char sipLocalCert[64];
    // The row is the index used in CVoipProxy::SipCACerts, so the name with index 2 starts at 459
    // + 2 * 64 = 587.
    char sipCaCerts[5][64];
    std::uint16_t numCaCerts;
    std::uint16_t proxyStatus;
};

// Unlike the other records it has no field table, and its size member stands between the texts.
// fileData holds at most 8,099 characters and the zero.
struct _SGetTLSChunkType {
    char fileName[64];
    std::uint32_t fileSize;
    char fileData[8100];
};

#pragma pack(pop)

static_assert(sizeof(_SVoipRx) == 222);
// hookLength follows the head and five single bytes, so this also pins sChannelHead at 45 bytes: a
// head that grows or shrinks stops the build.
static_assert(offsetof(_SVoipRx, hookLength) == 50);
static_assert(offsetof(_SVoipRx, lastNumber) == 54);
static_assert(offsetof(_SVoipRx, localNumber) == 100);
static_assert(offsetof(_SVoipRx, dtmfLvl) == 125);
static_assert(offsetof(_SVoipRx, transferNumber) == 131);
static_assert(offsetof(_SVoipRx, conferenceNumber) == 176);
static_assert(sizeof(_SVoipCommon) == 58);
static_assert(offsetof(_SVoipCommon, codecPriority) == 24);
static_assert(offsetof(_SVoipCommon, vadThreshold) == 44);
static_assert(offsetof(_SVoipCommon, sipRegistrationTimer) == 54);
static_assert(sizeof(_SVoipDialPlan) == 193);
static_assert(offsetof(_SVoipDialPlan, emergExt) == 11);
static_assert(offsetof(_SVoipDialPlan, localPrefix) == 31);
static_assert(offsetof(_SVoipDialPlan, longDistPrefix) == 51);
// The prefix at 51 takes 16 bytes, then come two digit limits and a reserved byte: 51 + 16 + 3 =
// 70.
static_assert(offsetof(_SVoipDialPlan, internationalEnable) == 70);
static_assert(offsetof(_SVoipDialPlan, operatorExtension) == 91);
static_assert(offsetof(_SVoipDialPlan, enetTftpIp) == 109);
static_assert(offsetof(_SVoipDialPlan, targetAddress) == 113);
static_assert(sizeof(_SVoipProxy) == 783);
static_assert(offsetof(_SVoipProxy, proxyPort) == 168);
static_assert(offsetof(_SVoipProxy, sipAuthUser) == 256);
static_assert(offsetof(_SVoipProxy, sipTransportMethod) == 324);
static_assert(offsetof(_SVoipProxy, sipTlsPort) == 329);
static_assert(offsetof(_SVoipProxy, sipCaCerts) == 459);
// The five CA names end at 459 + 5 * 64 = 779, where numCaCerts takes two bytes, so this member
// starts at 781 and ends the record at 783.
static_assert(offsetof(_SVoipProxy, proxyStatus) == 781);
static_assert(sizeof(_SGetTLSChunkType) == 8168);
static_assert(offsetof(_SGetTLSChunkType, fileSize) == 64);

}  // namespace fw

// The field tables. Texts and reserved bytes are opaque; the texts have rules of their own.
namespace voip_settings {

using record::FieldKind;
using record::Switch;
using record::Value;
using settings_fields::U16;
using settings_fields::U8;

// Held in 64 bits this is 4,294,967,295 and not -1, so it can serve as the top of an unsigned
// 32-bit field.
inline constexpr std::int64_t kAny32 = 0xFFFFFFFF;
// The lower bound of the RTP base port and the UDP, TCP and TLS ports. The entries of proxyPort
// and outboundProxyPort do not use it.
inline constexpr std::int64_t kLowestPort = 1024;
inline constexpr std::int64_t kToneLevel = 1200;
// A number of this length still fits a 45-byte field such as lastNumber with its terminator.
inline constexpr std::int64_t kMaxDigits = 44;

// Builds the entry of a signed level that may run from -1200 to 1200. Without a second argument
// the default is 0; dtmfLvl passes -1000, which lies inside the range.
constexpr record::Field Level(std::size_t offset, std::int64_t defaultValue = 0) {
    return Value(offset, FieldKind::I16, defaultValue, -kToneLevel, kToneLevel);
}

using Rx = fw::_SVoipRx;
// An entry gives offset, default, lowest and highest value: aaRings starts at 2 and accepts 2 to
// 4. The Sub entry brings in the channel head's own layout, so the head's fields are not listed
// again. Zero lies outside the ranges of aaRings, ringerSel, hookLength and nc, so a zero-filled
// record fails the check until the defaults are in.
inline constexpr record::Field kRxFields[] = {
    record::RecordSize(sizeof(Rx)),
    record::Sub(channel_record::kHeadBodyOffset, channel_record::kHeadBodyLayout),
    U8(offsetof(Rx, autoAnswer), 0, 0, 2),
    U8(offsetof(Rx, aaRings), 2, 2, 4),
    U8(offsetof(Rx, ringerSel), 1, 1, 5),
    Switch(offsetof(Rx, ringerEnable), 1),
    U16(offsetof(Rx, hookLength), 250, 50, 2000),
    U8(offsetof(Rx, lastSpeedDial), 0, 0, 0xFF),
    Switch(offsetof(Rx, voipEnable)),
    Switch(offsetof(Rx, levelControl), 1),
    Switch(offsetof(Rx, vorellphase)),
    Switch(offsetof(Rx, aConn), 1),
    Level(offsetof(Rx, aConnLvl)),
    Level(offsetof(Rx, dToneLvl)),
    Level(offsetof(Rx, ringerLvl)),
    Level(offsetof(Rx, dtmfLvl), -1000),
    U8(offsetof(Rx, nc), 6, 6, 15),
    Switch(offsetof(Rx, ncSel)),
};
inline constexpr record::Layout kRxLayout{sizeof(Rx), kRxFields};
// Evaluated by the compiler, so a table that IsWellFormed rejects stops the build instead of
// failing at run time.
static_assert(record::IsWellFormed(kRxLayout));

using Common = fw::_SVoipCommon;
// Some defaults sit at the end of their range: sipSrtpKdr's 24 is also its highest value and
// vadThreshold's -20 its lowest. Narrowing a range at such an end calls for a new default.
inline constexpr record::Field kCommonFields[] = {
    record::RecordSize(sizeof(Common)),
    Switch(offsetof(Common, sipRtcpEnable), 1),
    U16(offsetof(Common, sipRtpBasePort), 50000, kLowestPort),
    U16(offsetof(Common, sipReferTimeout), 2000),
    U16(offsetof(Common, sipRetranTimer1), 500),
    U16(offsetof(Common, sipRetranTimer2), 4000),
    U16(offsetof(Common, sipRetranTimer4), 5000),
    Switch(offsetof(Common, sipSrtpEnable)),
    U8(offsetof(Common, sipSrtpCipher), 1, 1, 2),
    U8(offsetof(Common, sipSrtpMac), 1, 1, 2),
    U8(offsetof(Common, sipSrtpKdr), 24, 0, 24),
    U8(offsetof(Common, sipSrtcpEnable), 2, 0, 2),
    Switch(offsetof(Common, dtmfRelayEnable), 1),
    U16(offsetof(Common, dtmfPayload), 97, 96, 127),
    Switch(offsetof(Common, vadEnable), 1),
    Switch(offsetof(Common, adaptiveVadEnable)),
    Value(offsetof(Common, vadThreshold), FieldKind::I16, -20, -20, INT16_MAX),
    Switch(offsetof(Common, vadNoiseMatching), 1),
    Switch(offsetof(Common, sipSessionTimerEnable), 1),
    U16(offsetof(Common, sipSessionTimer), 1800),
    U16(offsetof(Common, sipMinSeTimer), 1800, 90),
    Value(offsetof(Common, sipRegistrationTimer), FieldKind::U32, 3600, 0, kAny32),
};
inline constexpr record::Layout kCommonLayout{sizeof(Common), kCommonFields};
static_assert(record::IsWellFormed(kCommonLayout));

using Plan = fw::_SVoipDialPlan;
// By default each minimum equals its maximum: 8 and 8 for local, 12 and 12 for long distance, 4
// and 4 for international. Changing one default of a pair means looking at the other, or the
// minimum can pass the maximum.
inline constexpr record::Field kDialPlanFields[] = {
    record::RecordSize(sizeof(Plan)),
    U8(offsetof(Plan, sendKey), 1, 0, 2),
    U8(offsetof(Plan, dialTimer), 2, 1, 3),
    U8(offsetof(Plan, interDigitTimer), 2, 1, 3),
    U8(offsetof(Plan, firstDigitTimer), 2, 1, 3),
    U8(offsetof(Plan, dialPlanMode), 1, 1, 2),
    U8(offsetof(Plan, dialPlanSource), 0, 0, 0xFF),
    Switch(offsetof(Plan, emergExtEnable), 1),
    Switch(offsetof(Plan, extensionEnable), 1),
    U8(offsetof(Plan, extensionLength), 4, 3, 15),
    Switch(offsetof(Plan, localEnable), 1),
    U8(offsetof(Plan, localMinDigits), 8, 1, 0xFF),
    U8(offsetof(Plan, localMaxDigits), 8, 0, kMaxDigits),
    Switch(offsetof(Plan, longDistEnable), 1),
    U8(offsetof(Plan, longDistMinDigits), 12, 1, 0xFF),
    U8(offsetof(Plan, longDistMaxDigits), 12, 0, kMaxDigits),
    Switch(offsetof(Plan, internationalEnable), 1),
    U8(offsetof(Plan, internationalMinDigits), 4, 1, 0xFF),
    U8(offsetof(Plan, internationalMaxDigits), 4, 0, kMaxDigits),
    Switch(offsetof(Plan, operatorExtEnable), 1),
    U16(offsetof(Plan, enetProv), 1),
    Value(offsetof(Plan, enetTftpIp), FieldKind::U32, 0, 0, kAny32),
};
inline constexpr record::Layout kDialPlanLayout{sizeof(Plan), kDialPlanFields};
static_assert(record::IsWellFormed(kDialPlanLayout));

using Proxy = fw::_SVoipProxy;
// The defaults of sipTcpPort (5060) and sipTlsPort (5061) have to differ, or a newly built
// CVoipProxy would fail its own IsValid. That rule leaves sipUdpPort out, so it can share 5060
// with TCP.
inline constexpr record::Field kProxyFields[] = {
    record::RecordSize(sizeof(Proxy)),
    U8(offsetof(Proxy, proxyDomainType), 0, 0, 2),
    Switch(offsetof(Proxy, proxyRegisterEnable)),
    U16(offsetof(Proxy, proxyPort), 5060),
    Switch(offsetof(Proxy, outboundProxyEnable)),
    U16(offsetof(Proxy, outboundProxyPort), 5060),
    Switch(offsetof(Proxy, sipAuthEnable)),
    U8(offsetof(Proxy, sipTransportMethod), 0, 0, 2),
    U16(offsetof(Proxy, sipUdpPort), 5060, kLowestPort),
    U16(offsetof(Proxy, sipTcpPort), 5060, kLowestPort),
    U16(offsetof(Proxy, sipTlsPort), 5061, kLowestPort),
    U16(offsetof(Proxy, numCaCerts), 0),
    U16(offsetof(Proxy, proxyStatus), 0, 0, 2),
};
inline constexpr record::Layout kProxyLayout{sizeof(Proxy), kProxyFields};
static_assert(record::IsWellFormed(kProxyLayout));

}  // namespace voip_settings
