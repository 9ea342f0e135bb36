/*
 * Holds the reports' data as plain structs without methods, so whoever fills a row is responsible
 * for its values agreeing with each other. Coded settings appear partly as finished texts and
 * partly as raw numbers, and the member's type tells which. Site data nests by value: a site owns
 * its units, and a unit owns a list of rows for each section. Numbers and flags start at 0 or
 * false, so a row that is only partly filled still has defined values.
 */
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace diagnostics {

// The rows the seven reports print, filled from the service's objects or the databases. A
// number a report leaves empty is an empty optional. A unit's channel rows sit under its
// `UnitReport`, which stands for the join on the unit's key.

struct MacroDetailRow {
    // A flat row: unit and macro stand beside each line, with no parent struct to hold them.
    QString unitName;
    QString unitId;
    QString macroName;
    int macroNumber = 0;
    QString description;
    int lineNumber = 0;
    // These three parts correspond to `MacroLineWords`, which `ParseMacroLine` cuts from a stored
    // line.
    QString lineDeviceType;
    QString lineDeviceId;
    QString lineCommand;
};

// One destination; the source channel's texts are held once, in `ChannelRoutingReport`.
struct ChannelRoutingRow {
    int lineNumber = 0;
    QString toUnitNameId;
    QString toChannelName;
    QString toChannelType;
    QString toMuteStatus;
};

// The channel report: the routed channel's four texts, then one row per routed channel.
struct ChannelRoutingReport {
    QString unitName;
    QString channelName;
    QString channelType;
    QString mute;
    std::vector<ChannelRoutingRow> rows;
};

// Texts throughout, addresses included, so a missing entry is simply an empty string.
struct SiteReportHeader {
    QString siteName;
    QString company;
    QString building;
    QString city;
    QString state;
    QString country;
    QString region;
    QString controlMasterUnit;
    QString snmpManagerIp;
    QString smtpServerIp;
    QString emailNotification;
    QString timeServer1;
    QString timeServer2;
};

struct UnitHeaderRow {
    int typeId = 0;
    QString deviceFullName;
    QString deviceName;  // the unit's key: "Device1", or "Device" + number + " " in a site
    QString audioMaster;
    QString ipAddress;
    bool dhcp = false;
    // A text, unlike the int `TelcoCountryName` takes, so a numeric code must be converted before
    // it goes in.
    QString telcoCountryCode;
    int baudRate = 0;
    QString flowControl;
};

struct UnitMicRow {
    int typeId = 0;
    QString channelName;
    int channelNumber = 0;
    int gainCoarse = 0;
    double gainFine = 0;
    bool aecState = false;
    QString aecNlp;
    QString aecReference;
    bool noiseCancellation = false;
    double noiseCancellationDistance = 0;
    QString automaticGainType;
    // For these four, empty differs from 0: 0 is a value to print, an empty optional leaves the
    // place blank.
    std::optional<double> automaticGainTarget;
    std::optional<double> automaticGainMaxGain;
    std::optional<double> automaticGainThreshold;
    std::optional<double> automaticGainResponseTime;
    QString gatingType;
    double gatingGateRatio = 0;
    double gatingHoldTime = 0;
    double gatingOffAttenuation = 0;
    QString gatingDecayRate;
    bool gatingChairman = false;
    QString gatingAdaptiveAmbientMode;
    double gatingAdaptiveLevel = 0;
};

struct UnitInputRow {
    QString channelName;
    int channelNumber = 0;
    double fineGain = 0;
    bool mute = false;
    bool agc = false;
    // Plain numbers here, unlike the optionals of `UnitMicRow`: an input row cannot tell an unset
    // target from 0.
    double target = 0;
    double maxGain = 0;
    double threshold = 0;
    // Whole numbers only; a fractional time would lose its fraction here.
    int responseTime = 0;
};

struct UnitOutputRow {
    QString channelName;
    int channelNumber = 0;
    double fineGain = 0;
    bool nom = false;
    bool mute = false;
};

struct UnitProcessingRow {
    QString channelName;
    int channelNumber = 0;
    double fineGain = 0;
    bool mute = false;
    bool compSelect = false;
    QString compressorGroup;
    double postCompressorGain = 0;
    double threshold = 0;
    // A text, while the neighbouring compressor values are numbers.
    QString ratio;
    double attack = 0;
    int release = 0;
    bool enable = false;
    double delay = 0;
};

struct UnitFaderRow {
    QString channelName;
    int channelNumber = 0;
    double fineGain = 0;
    bool mute = false;
};

struct UnitTelcoRxRow {
    QString channelName;
    int channelNumber = 0;
    bool boostEnabled = false;
    double receiveBoost = 0;
    bool vorellphase = false;
    bool receiveAgc = false;
    bool mute = false;
    double fineGain = 0;
    bool noiseCancellation = false;
    double noiseCancellationDepth = 0;
    QString autoAnswer;
    QString autoDisconnect;
    // Kept as the raw number, whereas the two settings above it are already texts.
    int ringType = 0;
    QString telcoAdaption;
    int hookFlash = 0;
    int dtmfLevel = 0;
    bool audibleRingIndication = false;
    int audibleRingLevel = 0;
    bool audibleHookIndication = false;
    int audibleHookLevel = 0;
    int dialToneLevel = 0;
};

// The transmit side has its own list in `UnitReport`; no member links a row to its receive row.
struct UnitTelcoTxRow {
    QString channelName;
    int channelNumber = 0;
    bool nom = false;
    bool mute = false;
    double fineGain = 0;
};

// One unit's sections, in the order they print.
struct UnitReport {
    // An empty list means the unit has no rows for that section.
    UnitHeaderRow header;
    std::vector<UnitMicRow> mics;
    std::vector<UnitInputRow> inputs;
    std::vector<UnitTelcoRxRow> telcoRx;
    std::vector<UnitOutputRow> outputs;
    std::vector<UnitTelcoTxRow> telcoTx;
    std::vector<UnitProcessingRow> processing;
    std::vector<UnitFaderRow> faders;
};

// Copying a site copies the lists of all its units, so a finished report is better moved than
// copied.
struct SiteReport {
    SiteReportHeader header;
    std::vector<UnitReport> units;
};

struct DeviceReportRow {
    QString name;
    QString manufacturer;
    QString model;
    QString price;
    // The number and `typeName` are filled separately; nothing here keeps them in step.
    int type = 0;
    QString typeName;
    QString category;
};

struct EventLogRow {
    // Already formatted text, so comparing two stamps compares characters, not times.
    QString timeStamp;
    QString eventCode;
    QString message;
    QString extraData;
};

}  // namespace diagnostics
