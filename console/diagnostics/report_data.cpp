/*
 * Collects the rows that the reports print, from the service's COM objects and from two database
 * queries. FillSiteReport walks the units of a site and calls FillUnit for each; FillUnit reads
 * the header and then the channels group by group, with one Fill function per kind of channel.
 * Nearly every property goes through Read, Text or Flag, which pass the HRESULT to Check before
 * the value is used. The results are plain rows, so a report can be laid out without going back to
 * the service. The database readers return no rows when their query fails, whereas a missing
 * channel, telephone or site values object raises a ServiceError.
 */
#include "console/diagnostics/report_data.h"

#include <QSqlQuery>
#include <QVariant>
#include <array>

#include "console/diagnostics/report_texts.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "platform/com/com_ptr.h"
#include "service/idl/channel_interfaces.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/mixer_interfaces.h"
#include "service/idl/site_values_interfaces.h"
#include "service/idl/telco_interfaces.h"

namespace diagnostics {

namespace {

using shell::Check;

// `C` is deduced apart from `I` because a pointer to an inherited getter has the type of the
// interface that declares it, which may be a base of the object's own. `Value` comes from the
// getter's parameter, so each property is read in its own type and the caller converts it.
template <typename I, typename C, typename Value>
Value Read(I& object, HRESULT (C::*getter)(Value*)) {
    Value value{};
    Check((object.*getter)(&value));
    return value;
}

// Read deduces BSTR from the getter; the UTF-16 text is then copied into a QString.
template <typename I, typename C>
QString Text(I& object, HRESULT (C::*getter)(BSTR*)) {
    return QString::fromStdU16String(Read(object, getter));
}

// A two-state property: on exactly when it reads 1.
template <typename I, typename C, typename Value>
bool Flag(I& object, HRESULT (C::*getter)(Value*)) {
    return shell::OleToBool(static_cast<long>(Read(object, getter)));
}

// The number of channels the unit reports for one group, widened from short so that the loops can
// count in int.
int Count(IQVXUnitObj& unit, eGroup group) {
    short count = 0;
    Check(unit.get_ChannelCount(group, &count));
    return count;
}

// Turns the group and channel numbers that a microphone stores for its echo reference into the
// name the unit gives that channel.
QString ReportChildName(IQVXUnitObj& unit, int group, int channel) {
    BSTR name;
    Check(unit.get_ChildLookup(group, static_cast<short>(channel), &name));
    return QString::fromStdU16String(name);
}

// `key` is the caller's running name for the unit and goes into deviceName unchanged; the unit's
// own caption goes into deviceFullName.
UnitHeaderRow FillHeader(IQVXUnitObj& unit, const QString& key) {
    const int type = static_cast<int>(Read(unit, &IQVXUnitObj::get_TypeID));
    // The country code is read only for these three type IDs; for the others the text stays empty
    // and the property is not asked for.
    const bool telco = type == 50 || type == 52 || type == 54;
    // The two states are tested differently: only an AudioMaster of exactly 1 prints as "Master",
    // while any DHCP value other than 0 counts as on.
    return {
        .typeId = type,
        .deviceFullName = shell::UnitCaption(&unit),
        .deviceName = key,
        .audioMaster = Read(unit, &IQVXUnitObj::get_AudioMaster) == 1 ? QStringLiteral("Master")
                                                                      : QStringLiteral("Slave"),
        .ipAddress = Text(unit, &IQVXUnitObj::get_IPAddr),
        .dhcp = Read(unit, &IQVXUnitObj::get_DHCP) != 0,
        .telcoCountryCode =
            telco ? TelcoCountryName(static_cast<int>(Read(unit, &IQVXUnitObj::get_CountryCode)))
                  : QString(),
        .baudRate = static_cast<int>(Read(unit, &IQVXUnitObj::get_BaudRate)),
        .flowControl = FlowControlText(static_cast<int>(Read(unit, &IQVXUnitObj::get_FlowControl))),
    };
}

UnitMicRow FillMic(IQVXUnitObj& unit, int type, IQVXMIC& mic) {
    // Designated initialisers must follow the order in which the struct declares its fields, and
    // the properties are read in that same order. Braces also refuse narrowing, so an integer
    // property that fills a double needs its static_cast. Both hold for the other Fill functions
    // too. The automatic gain fields start as "Off" with default values and are settled below.
    UnitMicRow row{
        .typeId = type,
        .channelName = Text(mic, &IQVXMIC::get_Name),
        .channelNumber = Read(mic, &IQVXMIC::get_Channel),
        .gainCoarse = Read(mic, &IQVXMIC::get_CoarseGain),
        .gainFine = Read(mic, &IQVXMIC::get_Gain),
        .aecState = Flag(mic, &IQVXMIC::get_AEC),
        .aecNlp = NCLevelText(Read(mic, &IQVXMIC::get_NLP)),
        .aecReference = ReportChildName(unit,
                                        Read(mic, &IQVXMIC::get_PAAdaptiveRefGroup),
                                        Read(mic, &IQVXMIC::get_PAAdaptiveRefChannel)),
        .noiseCancellation = Flag(mic, &IQVXMIC::get_NCSel),
        .noiseCancellationDistance = static_cast<double>(Read(mic, &IQVXMIC::get_NC)),
        .automaticGainType = QStringLiteral("Off"),
        .automaticGainTarget = {},
        .automaticGainMaxGain = {},
        .automaticGainThreshold = {},
        .automaticGainResponseTime = {},
        .gatingType = AutoManualText(Read(mic, &IQVXMIC::get_GatingMode)),
        .gatingGateRatio = static_cast<double>(Read(mic, &IQVXMIC::get_GateRatio)),
        .gatingHoldTime = Read(mic, &IQVXMIC::get_HoldTime),
        .gatingOffAttenuation = Read(mic, &IQVXMIC::get_OffAttenuation),
        .gatingDecayRate = DecayRateText(Read(mic, &IQVXMIC::get_DecayRate)),
        .gatingChairman = Flag(mic, &IQVXMIC::get_ChairmanMic),
        .gatingAdaptiveAmbientMode = AdaptiveText(Read(mic, &IQVXMIC::get_AdaptiveAmbient)),
        .gatingAdaptiveLevel = Read(mic, &IQVXMIC::get_AmbientLevel),
    };
    // AGC is tested first, so a microphone with both flags set prints as "AGC". Only this case
    // reads the target, gain, threshold and response time; "ALC" changes the type alone, and with
    // neither flag the row keeps "Off".
    if (Flag(mic, &IQVXMIC::get_AGC)) {
        row.automaticGainType = QStringLiteral("AGC");
        row.automaticGainTarget = Read(mic, &IQVXMIC::get_AGCTarget);
        row.automaticGainMaxGain = Read(mic, &IQVXMIC::get_AGCGain);
        row.automaticGainThreshold = Read(mic, &IQVXMIC::get_AGCThreshold);
        row.automaticGainResponseTime = static_cast<double>(Read(mic, &IQVXMIC::get_AGCAttack));
    } else if (Flag(mic, &IQVXMIC::get_SLVL)) {
        row.automaticGainType = QStringLiteral("ALC");
    }
    return row;
}

// Unlike FillMic, this reads the AGC figures whether or not AGC is on, so the row carries both the
// flag and the stored settings.
UnitInputRow FillInput(IQVXInput& input) {
    return {
        .channelName = Text(input, &IQVXInput::get_Name),
        .channelNumber = Read(input, &IQVXInput::get_Channel),
        .fineGain = Read(input, &IQVXInput::get_Gain),
        .mute = Flag(input, &IQVXInput::get_Mute),
        .agc = Flag(input, &IQVXInput::get_AGC),
        .target = static_cast<double>(Read(input, &IQVXInput::get_AGCTarget)),
        .maxGain = Read(input, &IQVXInput::get_AGCGain),
        .threshold = static_cast<double>(Read(input, &IQVXInput::get_AGCThreshold)),
        .responseTime = static_cast<int>(Read(input, &IQVXInput::get_AGCAttack)),
    };
}

UnitOutputRow FillOutput(IQVXOutput& output) {
    return {
        .channelName = Text(output, &IQVXOutput::get_Name),
        .channelNumber = Read(output, &IQVXOutput::get_Channel),
        .fineGain = Read(output, &IQVXOutput::get_Gain),
        .nom = Flag(output, &IQVXOutput::get_NOM),
        .mute = Flag(output, &IQVXOutput::get_Mute),
    };
}

// The compressor and delay settings are read even when their select flags are off. The ratio is
// stored as its second term and printed with a fixed first one: a value of 4 gives "1:4".
UnitProcessingRow FillProcessing(IQVXProcBlock& block) {
    return {
        .channelName = Text(block, &IQVXProcBlock::get_Name),
        .channelNumber = Read(block, &IQVXProcBlock::get_Channel),
        .fineGain = Read(block, &IQVXProcBlock::get_Gain),
        .mute = Flag(block, &IQVXProcBlock::get_Mute),
        .compSelect = Flag(block, &IQVXProcBlock::get_CompSelect),
        .compressorGroup = NumberOrNoneText(Read(block, &IQVXProcBlock::get_CompGroup)),
        .postCompressorGain = Read(block, &IQVXProcBlock::get_CompGain),
        .threshold = static_cast<double>(Read(block, &IQVXProcBlock::get_Threshold)),
        .ratio = QStringLiteral("1:%1").arg(Read(block, &IQVXProcBlock::get_Ratio)),
        .attack = Read(block, &IQVXProcBlock::get_Attack),
        .release = Read(block, &IQVXProcBlock::get_Release),
        .enable = Flag(block, &IQVXProcBlock::get_DelaySelect),
        .delay = Read(block, &IQVXProcBlock::get_Delay),
    };
}

UnitFaderRow FillFader(IQVXFader& fader) {
    return {
        .channelName = Text(fader, &IQVXFader::get_Name),
        .channelNumber = Read(fader, &IQVXFader::get_Channel),
        .fineGain = Read(fader, &IQVXFader::get_Gain),
        .mute = Flag(fader, &IQVXFader::get_Mute),
    };
}

UnitTelcoTxRow FillTelcoTx(IQVXTelcoTX& telco) {
    return {
        .channelName = Text(telco, &IQVXTelcoTX::get_Name),
        .channelNumber = Read(telco, &IQVXTelcoTX::get_Channel),
        .nom = Flag(telco, &IQVXTelcoTX::get_NOM),
        .mute = Flag(telco, &IQVXTelcoTX::get_Mute),
        .fineGain = Read(telco, &IQVXTelcoTX::get_Gain),
    };
}

// RingsText gets the whole telephone object and not one value, so the auto answer text is worked
// out there; the other coded settings are read here and passed on to their text functions.
UnitTelcoRxRow FillTelcoRx(IQVXTelcoRX& telco) {
    return {
        .channelName = Text(telco, &IQVXTelcoRX::get_Name),
        .channelNumber = Read(telco, &IQVXTelcoRX::get_Channel),
        .boostEnabled = Flag(telco, &IQVXTelcoRX::get_RXBoostEnable),
        .receiveBoost = static_cast<double>(Read(telco, &IQVXTelcoRX::get_RXBoostLevel)),
        .vorellphase = Flag(telco, &IQVXTelcoRX::get_Vorellphase),
        .receiveAgc = Flag(telco, &IQVXTelcoRX::get_LevelControl),
        .mute = Flag(telco, &IQVXTelcoRX::get_Mute),
        .fineGain = Read(telco, &IQVXTelcoRX::get_Gain),
        .noiseCancellation = Flag(telco, &IQVXTelcoRX::get_NCSel),
        .noiseCancellationDepth = static_cast<double>(Read(telco, &IQVXTelcoRX::get_NC)),
        .autoAnswer = shell::RingsText(telco),
        .autoDisconnect = DisconnectModeText(Read(telco, &IQVXTelcoRX::get_AutoDisconnect)),
        .ringType = Read(telco, &IQVXTelcoRX::get_RingerSel),
        .telcoAdaption = AutoBurstText(Read(telco, &IQVXTelcoRX::get_TAMode)),
        .hookFlash = Read(telco, &IQVXTelcoRX::get_HookLength),
        .dtmfLevel = static_cast<int>(Read(telco, &IQVXTelcoRX::get_DTMFLevel)),
        .audibleRingIndication = Flag(telco, &IQVXTelcoRX::get_Ringer),
        .audibleRingLevel = static_cast<int>(Read(telco, &IQVXTelcoRX::get_RingerLevel)),
        .audibleHookIndication = Flag(telco, &IQVXTelcoRX::get_AudibleConnect),
        .audibleHookLevel = static_cast<int>(Read(telco, &IQVXTelcoRX::get_AudibleConnectLevel)),
        .dialToneLevel = static_cast<int>(Read(telco, &IQVXTelcoRX::get_DialToneLevel)),
    };
}

// Fetches one numbered channel; FillUnit counts from 1. A getter can succeed and still hand back
// no object, so a null pointer is turned into a ServiceError, and the callers may dereference the
// result without a test.
template <typename I>
com::ComPtr<I> Child(IQVXUnitObj& unit, HRESULT (IQVXUnitObj::*getter)(short, I**), int index) {
    com::ComPtr<I> child;
    Check((unit.*getter)(static_cast<short>(index), child.ReleaseAndGetAddressOf()));
    if (!child) {
        throw shell::ServiceError(E_POINTER, QStringLiteral("The unit has no such channel."));
    }
    return child;
}

// The counterpart of Child for getters that take no index, because the unit has one such object.
// It gives the same promise: the result is not null.
template <typename I>
com::ComPtr<I> Single(IQVXUnitObj& unit, HRESULT (IQVXUnitObj::*getter)(I**)) {
    com::ComPtr<I> child;
    Check((unit.*getter)(child.ReleaseAndGetAddressOf()));
    if (!child) {
        throw shell::ServiceError(E_POINTER, QStringLiteral("The unit has no telephone."));
    }
    return child;
}

}  // namespace

UnitReport FillUnit(IQVXUnitObj& unit, const QString& key) {
    UnitReport report;
    report.header = FillHeader(unit, key);
    // Kept in a variable because the inputs below start where the microphones end.
    const int mics = Count(unit, grp_M);
    for (int i = 1; i <= mics; ++i) {
        // The temporary pointer returned by Child lives until the end of the full expression, so
        // the channel stays referenced while FillMic reads it. The loops below rely on the same
        // rule.
        report.mics.push_back(
            FillMic(unit, report.header.typeId, *Child(unit, &IQVXUnitObj::get_QVXMIC, i)));
    }
    // The input group's numbering includes the microphones, which already have their rows. With 8
    // microphones and a count of 12, inputs 9 to 12 give four rows; with a count of 8 there are
    // none.
    for (int i = mics + 1; i <= Count(unit, grp_I); ++i) {
        report.inputs.push_back(FillInput(*Child(unit, &IQVXUnitObj::get_QVXInput, i)));
    }
    for (int i = 1; i <= Count(unit, grp_O); ++i) {
        report.outputs.push_back(FillOutput(*Child(unit, &IQVXUnitObj::get_QVXOutput, i)));
    }
    for (int i = 1; i <= Count(unit, grp_P); ++i) {
        report.processing.push_back(
            FillProcessing(*Child(unit, &IQVXUnitObj::get_QVXProcBlock, i)));
    }
    for (int i = 1; i <= Count(unit, grp_F); ++i) {
        report.faders.push_back(FillFader(*Child(unit, &IQVXUnitObj::get_QVXFader, i)));
    }
    // The count is tested before Single is called, since Single throws when the unit hands back no
    // telephone object. That one object is read once and its row repeated `count` times: a count
    // of 2 gives two equal rows.
    if (const int count = Count(unit, grp_TELCOTX); count > 0) {
        const auto telco = Single(unit, &IQVXUnitObj::get_QVXTelcoTX);
        report.telcoTx.assign(static_cast<std::size_t>(count), FillTelcoTx(*telco));
    }
    // Receive works as transmit does above: one object, read once, with its row repeated for the
    // count.
    if (const int count = Count(unit, grp_TELCORX); count > 0) {
        const auto telco = Single(unit, &IQVXUnitObj::get_QVXTelcoRX);
        report.telcoRx.assign(static_cast<std::size_t>(count), FillTelcoRx(*telco));
    }
    return report;
}

SiteReportHeader FillSiteHeader(IQVXSite& site, const QString& masterCaption) {
    com::ComPtr<IDispatch> dispatch;
    Check(site.get_QVXSiteValues(dispatch.ReleaseAndGetAddressOf()));
    // One test covers both failures: the site handing back no object, and an object that does not
    // offer IQVXSiteValues.
    const auto values = dispatch ? dispatch.As<IQVXSiteValues>() : nullptr;
    if (!values) {
        throw shell::ServiceError(E_POINTER, QStringLiteral("The site has no site values."));
    }
    // Only a reference: `values` owns the object and must live until the header is filled.
    IQVXSiteValues& v = *values;
    return {
        .siteName = Text(site, &IQVXSite::get_Name),
        .company = Text(v, &IQVXSiteValues::get_Company),
        .building = Text(v, &IQVXSiteValues::get_Building),
        .city = Text(v, &IQVXSiteValues::get_City),
        .state = Text(v, &IQVXSiteValues::get_State),
        .country = Text(v, &IQVXSiteValues::get_Country),
        .region = Text(v, &IQVXSiteValues::get_Region),
        .controlMasterUnit = masterCaption,
        .snmpManagerIp = Text(v, &IQVXSiteValues::get_SNMPManagerIP),
        .smtpServerIp = Text(v, &IQVXSiteValues::get_SMTPServerIP),
        .emailNotification = Text(v, &IQVXSiteValues::get_SMTPServerEmail),
        .timeServer1 = Text(v, &IQVXSiteValues::get_Time1),
        .timeServer2 = Text(v, &IQVXSiteValues::get_Time2),
    };
}

// The units come out grouped by type, in the order of the type IDs, and within a type in the order
// in which the site hands them out.
SiteReport FillSiteReport(IQVXSite& site, const QString& masterCaption) {
    SiteReport report;
    report.header = FillSiteHeader(site, masterCaption);
    // Declared outside the loop over the types, so the numbering runs on through the site: if the
    // first type has two units, the first unit of the next type is number 3.
    int number = 0;
    // Steps through the types by number, both ends included, so it relies on the unit types lying
    // between these two enumerators.
    for (int type = ID_QVXTykUnit; type <= ID_DovranceMorkUnit; ++type) {
        const auto objectType = static_cast<eObjectType>(type);
        com::ComPtr<IDispatch> next;
        Check(site.get_GetFirstUnit(objectType, next.ReleaseAndGetAddressOf()));
        while (next) {
            // An object without the unit interface ends the walk for this type only; the outer
            // loop goes on with the next one.
            const auto unit = next.As<IQVXUnitObj>();
            if (!unit) {
                break;
            }
            // The key keeps its trailing space: the first unit gets "Device1 ", and that text
            // becomes its deviceName.
            report.units.push_back(FillUnit(*unit, QStringLiteral("Device%1 ").arg(++number)));
            com::ComPtr<IDispatch> after;
            // The current unit marks the place from which the site looks for the next, so `next`
            // must keep its reference during the call. That is why the result goes into `after`
            // first. A null result ends the loop.
            Check(site.get_GetNextUnit(objectType, next.Get(), after.ReleaseAndGetAddressOf()));
            next = after;
        }
    }
    return report;
}

// Gives one flat row per command line, with the unit's and the macro's details repeated in each.
// They are read once before the loop, and a macro without commands gives no rows.
std::vector<MacroDetailRow> FillMacroDetail(IQVXUnitObj& unit, IQVXMacro& macro) {
    const QString unitName = Text(unit, &IQVXUnitObj::get_Name);
    const QString unitId = Text(unit, &IQVXUnitObj::get_UnitID);
    const QString macroName = Text(macro, &IQVXMacro::get_Name);
    const int macroNumber = Read(macro, &IQVXMacro::get_MacroNo);
    const QString description = Text(macro, &IQVXMacro::get_Description);
    std::vector<MacroDetailRow> rows;
    const long count = Read(macro, &IQVXMacro::get_CommandCount);
    // Commands are numbered from 1, and the same number is printed as the line number.
    for (long i = 1; i <= count; ++i) {
        BSTR line;
        Check(macro.get_Command(static_cast<short>(i), &line));
        // Splits the command text into device type, device ID and command, which fill separate
        // fields of the row.
        const MacroLineWords words = ParseMacroLine(QString::fromStdU16String(line));
        rows.push_back({.unitName = unitName,
                        .unitId = unitId,
                        .macroName = macroName,
                        .macroNumber = macroNumber,
                        .description = description,
                        .lineNumber = static_cast<int>(i),
                        .lineDeviceType = words.deviceType,
                        .lineDeviceId = words.deviceId,
                        .lineCommand = words.command});
    }
    return rows;
}

// Lists the devices by type name and then by device name. The condition on dt_type drops devices
// whose type has no entry in DEVICE_TYPES, in spite of the left join; a device without a matching
// subtype stays, with an empty category.
std::vector<DeviceReportRow> ReadDeviceRows(const QSqlDatabase& database) {
    QSqlQuery query(database);
    std::vector<DeviceReportRow> rows;
    if (!query.exec(QStringLiteral(
            "SELECT A.dp_name, A.dp_manufacturer, A.dp_model, A.dp_price, A.dp_type, "
            "A.dp_subtype, B.dt_name, C.ds_name FROM DEVICE_PROPERTIES A LEFT JOIN DEVICE_TYPES B "
            "ON A.dp_type = B.dt_type LEFT JOIN DEVICE_SUBTYPES C ON A.dp_subtype = "
            "C.ds_subtype where B.dt_type is not null ORDER BY B.dt_name, A.dp_name;"))) {
        // A failed query gives the same empty list as a table without devices, so the caller
        // cannot tell the two apart.
        return rows;
    }
    while (query.next()) {
        // The numbers are positions in the SELECT list and must change with it. Position 5, the
        // subtype's number, is passed over, so the type name is 6 and the category 7.
        rows.push_back({.name = query.value(0).toString(),
                        .manufacturer = query.value(1).toString(),
                        .model = query.value(2).toString(),
                        .price = query.value(3).toString(),
                        .type = query.value(4).toInt(),
                        .typeName = query.value(6).toString(),
                        .category = query.value(7).toString()});
    }
    return rows;
}

// Lists the log in the order of its time stamps. The outer join keeps entries whose event code has
// no match in EVENTMESSAGE; a code that matches several messages would give its entry one row for
// each.
std::vector<EventLogRow> ReadEventLogRows(const QSqlDatabase& database) {
    QSqlQuery query(database);
    std::vector<EventLogRow> rows;
    if (!query.exec(QStringLiteral(
            "SELECT A.TimeStamp, A.EventCode, A.Message, A.ExtraData, B.ExtraMessage, B.Title, "
            "B.EventCode FROM LOG A LEFT OUTER JOIN EVENTMESSAGE B ON A.EventCode = B.EventCode "
            "ORDER BY A.TimeStamp;"))) {
        return rows;
    }
    while (query.next()) {
        // Positions 0 to 3 are the columns of LOG itself, so these fields are filled from the
        // entry whether or not a message matched. The time stamp is kept as text, in the form the
        // database returns.
        rows.push_back({.timeStamp = query.value(0).toString(),
                        .eventCode = query.value(1).toString(),
                        .message = query.value(2).toString(),
                        .extraData = query.value(3).toString()});
    }
    return rows;
}

}  // namespace diagnostics
