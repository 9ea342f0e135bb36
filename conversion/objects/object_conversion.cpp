/*
 * Converts stored object records into the settings tree under m_root, one record per Convert call.
 * Convert picks a member function by the record's type; that member fills a settings object, gives
 * it a key where its kind has one, stores it in its unit and logs it when it fails IsValid. Order
 * matters: Unit adds the unit that the others look up, a filter's owner must be stored before the
 * filter, and Site leaves the site name that SiteValues uses. ExportSettings runs the same
 * conversion with m_export set, which makes Export also write the converted object to a file.
 */
#include "conversion/objects/object_conversion.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

#include "conversion/objects/command_packets.h"
#include "conversion/settings/record_label.h"
#include "conversion/settings/settings_writer.h"
#include "platform/text/code_page.h"
#include "platform/text/hex.h"
#include "service/codec/bin_packet.h"
#include "service/idl/object_types.h"
#include "service/records/gpio_pins.h"
#include "service/records/macro_record.h"
#include "service/records/matrix_record.h"
#include "service/records/phone_book_record.h"
#include "service/records/preset_record.h"
#include "service/records/site_record.h"
#include "service/records/site_values_record.h"
#include "service/records/text_field.h"
#include "service/records/timed_event_record.h"
#include "service/records/unit_settings.h"
#include "service/store/serialize.h"

namespace conversion {

namespace {

using Settings::CUnit;

constexpr char16_t kInvalid[] = u"Object is invalid";

// Object-model unit types of the models that keep gating groups, and those with a phone book.
constexpr std::int32_t kGatingUnits[] = {50, 51, 53, 54, 55};
constexpr std::int32_t kPhoneBookUnits[] = {50, 52, 54};

template <std::size_t N>
bool IsOneOf(std::int32_t unitType, const std::int32_t (&types)[N]) {
    return std::find(std::begin(types), std::end(types), unitType) != std::end(types);
}

// The span borrows the record's memory, so it must not outlive the record.
std::span<const std::uint8_t> Bytes(const mem::CMemObj& record) {
    return {record.GetData(), record.GetLength()};
}

template <typename R>
void StripRecordLabel(R& record) {
    std::u16string label = Settings::Label(record);
    StripLabel(label);
    Settings::SetLabel(record, label);
}

// Copies the record over object's own record, keys it and strips its label; returns the unit
// of unitType and the context's unit id, or null.
template <typename Object>
CUnit* Load(Object& object,
            const mem::CMemObj& record,
            std::int32_t unitType,
            std::int32_t objectType,
            const ObjectContext& context,
            Settings::CSiteSettings& root) {
    CUnit* unit = Settings::CopyRecordToSettings(object,
                                                 Bytes(record),
                                                 unitType,
                                                 static_cast<std::int32_t>(context.unitId),
                                                 objectType,
                                                 static_cast<std::int32_t>(context.index),
                                                 0,
                                                 0,
                                                 root);
    // This has to follow the copy, which overwrites the whole record, label included.
    StripRecordLabel(object.Record);
    return unit;
}

// Stores object in a unit's map under its key, or as the unit's one object of its kind.
template <typename Object>
void Place(std::map<std::uint64_t, Object>& map, const Object& object) {
    // A second object with the same key replaces the first.
    map[object.key] = object;
}

// For a map member this overload drops out, because Object cannot be both the map and its element.
// OwnChannel can therefore call Place without knowing which kind of member it was given.
template <typename Object>
void Place(Object& member, const Object& object) {
    member = object;
}

// The model word of a unit's settings class, for the message of a missing filter owner.
std::u16string_view ModelWord(std::int32_t unitType) {
    // The named cases are the same five types as kGatingUnits, and Filter asks for the word only
    // after testing for those, so the empty default is not reached from there.
    switch (unitType) {
        case 50:
            return u"Merq";
        case 51:
            return u"Jyr";
        case 53:
            return u"Qz";
        case 54:
            return u"Sarn";
        case 55:
            return u"Kasdre";
        default:
            return u"";
    }
}

// The document form of a macro or a preset: its record, the length of its command bytes, the
// bytes, then (a macro only) its description. Read with the service's serializer.
template <typename R>
struct CommandObject {
    R record{};
    std::vector<std::uint8_t> commands;
    // Zero-filled, so it reads as empty for a preset and when an earlier read fails.
    char description[256]{};
};

// The parts must be read in this order, as each read starts where the last one ended. A failed
// read ends the work and returns what was read so far, with no error reported to the caller.
template <typename R>
CommandObject<R> ReadCommandObject(const mem::CMemObj& record, bool hasDescription) {
    CommandObject<R> object;
    QVXSerialize serializer(
        SerialDirection::Load, SerialTarget::DOC, record.GetData(), record.GetLength());
    std::uint16_t length = 0;
    if (serializer.SerializeBlock(true, false, &object.record, sizeof object.record) < 0 ||
        serializer.SerializeShortField(true, false, length) < 0) {
        return object;
    }
    // The length is 16 bits wide, so at most 65535 bytes are allocated, whatever the record holds.
    object.commands.resize(length);
    if (length > 0 && serializer.SerializeBlock(true, false, object.commands.data(), length) < 0) {
        // Without this the caller would take the zeros from resize, or a partly filled buffer, for
        // commands.
        object.commands.clear();
        return object;
    }
    if (hasDescription) {
        // The result is not checked, so a macro whose record ends before its description still
        // keeps its commands.
        serializer.SerializeStringField(true, false, object.description, sizeof object.description);
    }
    return object;
}

// Processing blocks and faders come after the expansion bus's six rows; those and the virtual
// references after its six columns.
constexpr std::uint8_t kProcessingGroup = 5;
constexpr std::uint8_t kFaderGroup = 12;
constexpr std::uint8_t kVirtualRefGroup = 20;
constexpr std::uint8_t kExpansionGroup = 6;
// The six expansion channels run from 13 to 18.
constexpr std::uint8_t kFirstExpansionChannel = 13;
constexpr std::size_t kExpansionEnds = 6;
// The state written where an expansion channel crosses itself; see the end of MatrixSettings.
constexpr std::uint8_t kSelfStatus = 6;

bool IsShiftedRow(const MatrixEnd& end) {
    return end.group == kProcessingGroup || end.group == kFaderGroup;
}

bool IsShiftedColumn(const MatrixEnd& end) {
    return IsShiftedRow(end) || end.group == kVirtualRefGroup;
}

// A text field of the unit's record into the field of the same size in the unit values.
template <std::size_t N>
void CopyText(char (&to)[N], const char (&from)[N]) {
    // The whole array is copied, terminator and padding included. Both parameters share N, so
    // fields of different sizes do not compile.
    std::copy(std::begin(from), std::end(from), std::begin(to));
}

std::string MacAddressText(const std::uint8_t (&mac)[6]) {
    std::string text;
    for (const std::uint8_t byte : mac) {
        // The dash goes before each byte except the first, so six bytes are joined by five dashes.
        if (!text.empty()) {
            text += '-';
        }
        text += platform::text::FormatHex(std::span<const std::uint8_t>(&byte, 1));
    }
    return text;
}

// The unit's record (439 bytes) and program strings (8 x 81) as the service saves them; a short
// record keeps the model's defaults and empty strings past its end.
struct UnitDocument {
    unit_settings::sUnitSettings settings;
    unit_settings::ProgramStrings programStrings{};
};

UnitDocument ReadUnitDocument(const mem::CMemObj& record, std::int32_t unitType) {
    UnitDocument unit{unit_settings::DefaultSettings(ObjectTypeToDeviceType(unitType))};
    const std::span<const std::uint8_t> bytes = Bytes(record);
    // Copies what the record has from offset from, at most to.size() bytes, and leaves the rest of
    // the target alone. A 500-byte record fills the 439 bytes of settings and the first 61 bytes
    // of the program strings.
    const auto take = [&bytes](std::span<std::uint8_t> to, std::size_t from) {
        if (bytes.size() > from) {
            std::memcpy(to.data(), bytes.data() + from, std::min(to.size(), bytes.size() - from));
        }
    };
    take(record::AsBytes(unit.settings), 0);
    take(record::AsBytes(unit.programStrings), sizeof unit.settings);
    // A string may fill all its bytes in the record. FillUnitValues later reads each one up to its
    // terminator, so one is forced into the last byte.
    for (unit_settings::ProgramString& text : unit.programStrings) {
        text.back() = '\0';
    }
    return unit;
}

// The unit values of a unit's record, by field name, over the entry's own values.
void FillUnitValues(Settings::CUnitValues& values, const UnitDocument& unit) {
    const unit_settings::sUnitSettings& from = unit.settings;
    fw::_SUnitValues to;
    // Starting from the current values keeps the fields that are not assigned below; FromRecord
    // writes the whole record back at the end.
    values.ToRecord(to);
    CopyText(to.name, from.name);
    to.serialNo = from.unitId;
    to.deviceId = from.deviceId;
    to.audioMaster = from.audioMaster;
    to.version = {static_cast<std::int8_t>(from.versionMajor),
                  static_cast<std::int8_t>(from.versionMinor),
                  static_cast<std::int8_t>(from.versionBuild)};
    to.timeOutMeter = {from.timeoutMeterChannel, from.timeoutMeterGroup, from.timeoutMeterPosition};
    to.frontPanelLock = from.lockFrontPanel;
    CopyText(to.frontPanelPin, from.frontPanelPasscode);
    to.frontPanelTimeOut = from.frontPanelTimeout;
    to.siggenTout = from.signalGeneratorTimeout;
    to.auxBaud = from.baudRate;
    to.auxFlow = from.flowControl;
    to.lastMacro = from.lastMacro;
    to.lastPreset = from.lastPreset;
    to.lastPrgmString = from.lastProgramString;
    to.netConfig = from.network;
    to.dictionaryVer = from.dictionaryVersion;
    to.logMask = from.logMask;
    to.telnetEnable = from.telnetEnable;
    to.telnetPort = from.telnetPort;
    CopyText(to.room, from.room);
    CopyText(to.hostDspDate, from.hostDspDate);
    CopyText(to.satDspDate, from.satelliteDspDate);
    CopyText(to.telcoDspDate, from.telcoDspDate);
    CopyText(to.fpgaVer, from.fpgaVersion);
    to.ctrlMaster = from.ctrlMaster;
    to.lcdContrast = from.lcdContrast;
    // Anything above 1 becomes 1, so the setting is a plain off or on.
    to.amxDuet = std::min<std::uint8_t>(from.amxDuet, 1);
    to.serEcho = from.serEcho;
    to.country = from.countryCode;
    // The two fields are copied as raw bytes, so a change in the size of either one must stop the
    // build.
    static_assert(sizeof to.ipMask == sizeof from.ipFilter);
    std::memcpy(to.ipMask, from.ipFilter, sizeof to.ipMask);
    // The system checks that are set, numbered from 0 in their order.
    std::fill(std::begin(to.sysConfig), std::end(to.sysConfig), unit_settings::sSysConfigEntry{});
    std::size_t number = 0;
    for (const unit_settings::sSysConfigEntry& entry : from.sysConfig) {
        // An entry counts as set when one of these four fields is nonzero. Set entries move up
        // over the blank ones: entries 0, 3 and 5 end at 0, 1 and 2.
        if (entry.testState != 0 || entry.deviceType != 0 || entry.deviceId != 0 ||
            entry.channel != 0) {
            to.sysConfig[number++] = entry;
        }
    }
    values.FromRecord(to);
    // The address and the program strings go straight into values, after FromRecord, because they
    // are not carried by the record to.
    values.MacAddress = MacAddressText(from.macAddress);
    for (std::size_t i = 0; i < unit.programStrings.size(); ++i) {
        const unit_settings::ProgramString& text = unit.programStrings[i];
        // Empty strings get no entry, and the others keep their slot number as key: with only
        // strings 0 and 3 in use, the keys are 0 and 3, not 0 and 1.
        if (text[0] != '\0') {
            values.ProgramStrings[static_cast<std::int16_t>(i)] = text.data();
        }
    }
}

// One row of Convert's table. The kind is the name used in the log when convert throws.
struct Conversion {
    std::int32_t objectType;
    const char16_t* kind;
    void (CObjectConversion::*convert)(const mem::CMemObj&, const ObjectContext&);
};

}  // namespace

// Builds the grid in two passes: first the stored crosspoints, moved past the expansion bus where
// their row or column calls for it, then the six expansion crosspoints themselves. Sets outside
// when at least one element does not fit the model's grid; the elements that fit are still placed.
Settings::CMatrix MatrixSettings(std::span<const std::uint8_t> cells,
                                 const ObjectContext& context,
                                 bool& outside) {
    Settings::CMatrix matrix;
    matrix.UnitType = Settings::SettingsUnitType(context.unitType);
    matrix.SetDefaults();
    // Blanks whatever SetDefaults put into the grid, so that it ends up with just the crosspoints
    // placed below.
    std::fill(matrix.Grid.begin(), matrix.Grid.end(), Settings::CMatrixElement());
    outside = false;
    // The one way into the grid. It checks the bounds first, since the shift by six can push an
    // element past the last row or column, and it sets the element's own row and col to match its
    // position.
    const auto place = [&](std::size_t row, std::size_t column, Settings::CMatrixElement element) {
        if (row >= matrix.Rows || column >= matrix.Columns) {
            outside = true;
            return;
        }
        element.row = static_cast<std::uint32_t>(row);
        element.col = static_cast<std::uint32_t>(column);
        matrix.Grid[row * matrix.Columns + column] = element;
    };
    const auto dimensions = matrix_record::DimensionsOf(ObjectTypeToDeviceType(context.unitType));
    // The width of a stored row comes from the model, not from the number of columns in the
    // context, as the two may differ. The context's count is used only when the model has no known
    // dimensions.
    const std::size_t stride = dimensions ? dimensions->columns : context.matrixColumns.size();
    std::optional<std::size_t> rowStart;
    std::optional<std::size_t> columnStart;
    for (std::size_t i = 0; i < context.matrixRows.size(); ++i) {
        const MatrixEnd& input = context.matrixRows[i];
        // The first shifted row is where the expansion rows are inserted later.
        if (IsShiftedRow(input) && !rowStart) {
            rowStart = i;
        }
        for (std::size_t j = 0; j < context.matrixColumns.size() && j < stride; ++j) {
            const MatrixEnd& output = context.matrixColumns[j];
            // This is noted before the checks that skip a cell, so a blank or absent cell does not
            // hide the first shifted column.
            if (IsShiftedColumn(output) && !columnStart) {
                columnStart = j;
            }
            // Cells are stored row by row: with a stride of 20, row 2 and column 3 is cell 43, at
            // 43 times the cell size.
            const std::size_t at = (i * stride + j) * sizeof(sMatrixCell);
            // A short record is accepted; the crosspoints past its end stay blank.
            if (at + sizeof(sMatrixCell) > cells.size()) {
                continue;
            }
            sMatrixCell cell;
            // Copied rather than cast, because the byte span gives no promise of alignment for a
            // cell.
            std::memcpy(&cell, cells.data() + at, sizeof cell);
            // A cell with neither state nor level says nothing, so the grid keeps its blank
            // element there.
            if (cell.state == 0 && cell.level == 0) {
                continue;
            }
            Settings::CMatrixElement element;
            element.SetEnds(input.group, input.channel, output.group, output.channel);
            element.MatrixValues = {cell.state, cell.level};
            // Each end is shifted by its own group. If the first processing row is input 12, it
            // lands in row 18, which leaves rows 12 to 17 free for the expansion bus.
            place(i + (IsShiftedRow(input) ? kExpansionEnds : 0),
                  j + (IsShiftedColumn(output) ? kExpansionEnds : 0),
                  element);
        }
    }
    // With no shifted row or column the expansion bus goes after the last one: 8 inputs put it in
    // rows 8 to 13.
    const std::size_t firstRow = rowStart.value_or(context.matrixRows.size());
    const std::size_t firstColumn = columnStart.value_or(context.matrixColumns.size());
    // Each expansion channel meets itself on the diagonal: k = 2 is channel 15, two rows and two
    // columns past the start.
    for (std::size_t k = 0; k < kExpansionEnds; ++k) {
        const auto channel = static_cast<std::uint8_t>(kFirstExpansionChannel + k);
        Settings::CMatrixElement element;
        element.SetEnds(kExpansionGroup, channel, kExpansionGroup, channel);
        element.MatrixValues = {kSelfStatus, 0};
        place(firstRow + k, firstColumn + k, element);
    }
    // This has to wait until the grid has received its last element.
    matrix.RebuildData();
    return matrix;
}

// Reads hex digit pairs from the end of the text, so that with an odd number of digits the first
// digit stands alone as a byte: "1A2" gives 01 A2. A character that is not a hex digit ends the
// reading, and the bytes after it are kept: "zz12" gives 12. Empty text gives no bytes.
std::vector<std::uint8_t> DecodeFilePassword(std::u16string_view text) {
    std::vector<std::uint8_t> reversed;
    for (std::size_t end = text.size(); end > 0; end -= 2) {
        // Only the low byte of each UTF-16 unit is looked at.
        const int low = platform::text::HexDigitValue(static_cast<char>(text[end - 1] & 0xFF));
        const int high =
            end >= 2 ? platform::text::HexDigitValue(static_cast<char>(text[end - 2] & 0xFF)) : 0;
        if (low < 0 || high < 0) {
            break;
        }
        reversed.push_back(static_cast<std::uint8_t>(high << 4 | low));
        // The lone first digit has been used. Going on would take 2 from an end of 1 and wrap the
        // unsigned index round.
        if (end < 2) {
            break;
        }
    }
    // The bytes were gathered last to first, so they are turned round here.
    return {reversed.rbegin(), reversed.rend()};
}

// Removes each '^' and '|' and closes the gap: "A^1|B" becomes "A1B".
void StripLabel(std::u16string& label) {
    std::erase_if(label, [](char16_t c) { return c == u'^' || c == u'|'; });
}

CObjectConversion::CObjectConversion(Settings::CSiteSettings& root,
                                     ConversionLog& log,
                                     OlderCommandRewrite olderCommands)
    : m_root(root), m_log(log), m_olderCommands(std::move(olderCommands)) {}

// Hands the bytes back untouched unless the context is of the older format and a rewrite function
// was supplied. Macro and Preset call this before they measure or split the commands, so lengths
// and packets describe the rewritten bytes.
std::vector<std::uint8_t> CObjectConversion::Commands(std::int32_t objectType,
                                                      std::vector<std::uint8_t> commands,
                                                      const ObjectContext& context) const {
    if (!context.olderFormat || !m_olderCommands) {
        return commands;
    }
    return m_olderCommands(objectType, commands, context);
}

// The result tells whether the record's type is known, not whether the conversion worked: an
// invalid object or a caught exception is logged and still returns true. False means that no row
// of the table has the type, and nothing was done.
bool CObjectConversion::Convert(const mem::CMemObj& record, const ObjectContext& context) {
    using C = CObjectConversion;
    // To support another object type, add its member function and a row here. The first row with a
    // matching type is the one used.
    static constexpr Conversion kConversions[] = {
        {ID_QVXMIC, u"Microphone", &C::Microphone},
        {ID_QVXInput, u"LineInput", &C::LineInput},
        {ID_QVXOutput, u"Output", &C::Output},
        {ID_QVXFader, u"Fader", &C::Fader},
        {ID_QVXProcBlock, u"Processing Channel", &C::ProcessingChannel},
        {ID_QVXTelcoTX, u"TelcoTx", &C::TelcoTx},
        {ID_QVXTelcoRX, u"TelcoRx", &C::TelcoRx},
        {ID_QVXVirtualRef, u"Virtual Reference", &C::VirtualReference},
        {ID_QVXGatingGroup, u"GatingGroup", &C::GatingGroup},
        {ID_QVXERefChannel, u"EbusReferenceChannel", &C::EbusReference},
        {ID_QVXEAudioChannel, u"EbusAudioChannel", &C::EbusAudio},
        {ID_QVXFilter, u"Filter", &C::Filter},
        {ID_QVXSignalGenerator, u"Signal Generator", &C::SignalGenerator},
        {ID_QVXPhoneBook, u"Phonebook Entry", &C::PhoneBook},
        {ID_QVXTimedEvents, u"Timed Event", &C::TimedEvents},
        {ID_QVXMacro, u"Macro", &C::Macro},
        {ID_QVXPreset, u"Preset", &C::Preset},
        {ID_QVXSite, u"Site", &C::Site},
        {ID_QVXMatrix, u"Matrix", &C::Matrix},
        {ID_QVXSiteValues, u"Site Wide", &C::SiteValues},
        {ID_QVXUnitObj, u"Unit Obj", &C::Unit},
        {ID_QVXGPIO, u"GPIO", &C::Gpio},
    };
    const auto type = static_cast<std::int32_t>(record.GetType());
    for (const Conversion& conversion : kConversions) {
        if (conversion.objectType != type) {
            continue;
        }
        // A throwing object must not end the conversion of the others, so the error is logged
        // under the object's kind. Whatever the member stored before it threw stays in the tree.
        try {
            (this->*conversion.convert)(record, context);
        } catch (const std::exception& error) {
            // A number outside the key's ranges: the object cannot be placed in the tree.
            m_log.Error(context.unitType,
                        context.unitId,
                        conversion.kind,
                        context.index,
                        AnsiToWide(error.what()));
        }
        return true;
    }
    return false;
}

// Converts the record into the tree as Convert does, and in addition writes it to path. Returns
// false when the write fails, and also when Export is never reached: for an unknown type, for a
// type whose member does not call it, such as Virtual Reference, for a preset without commands, or
// after an exception.
bool CObjectConversion::ExportSettings(const mem::CMemObj& record,
                                       std::span<const mem::CMemObj> filters,
                                       const ObjectContext& context,
                                       const std::filesystem::path& path) {
    // The written flag starts as false, so a conversion that never reaches Export counts as not
    // written.
    m_export = PendingExport{path, filters, false};
    Convert(record, context);
    const bool written = m_export->written;
    // Has to be cleared before returning: filters is a view of the caller's records, and a later
    // plain Convert would otherwise write to this path again.
    m_export.reset();
    return written;
}

// Does nothing in a plain Convert. The members call it after they have stored their copy in the
// tree, so the filter bands added here reach the file but not the tree.
template <typename Object>
void CObjectConversion::Export(Object& object,
                               std::u16string_view kind,
                               const ObjectContext& context) {
    if (!m_export) {
        return;
    }
    // Compiled only for object types that have a Filter member; the others go straight to the
    // write.
    if constexpr (requires { object.Filter; }) {
        object.Filter.clear();
        std::int32_t band = 0;
        for (const mem::CMemObj& child : m_export->filters) {
            // Counted before the blank check, so a blank band still uses up its number: if
            // children 1 and 3 are in use, they become bands 1 and 3.
            if (++band > 255) {
                break;  // a band number is one byte of the key
            }
            Settings::CFilter filter;
            if (child.GetLength() > 0) {
                // A record shorter than the filter's leaves the remaining fields at their
                // defaults.
                std::memcpy(&filter.Record,
                            child.GetData(),
                            std::min(child.GetLength(), sizeof filter.Record));
            }
            // The selector is the single byte right after the filter record; a record that ends
            // earlier keeps the default.
            if (child.GetLength() > sizeof filter.Record) {
                filter.Filtsel = child.GetData()[sizeof filter.Record];
            }
            const sFilterBand& r = filter.Record;
            // A band with all four of these fields at zero is unused and is left out.
            if (r.frequency == 0 && r.gainSlope == 0 && r.bandwidth == 0 && r.type == 0) {
                continue;
            }
            const std::uint64_t ownerKey = object.key;
            // The band's key is the owner's key with the low 16 bits replaced: kFilterBand in bits
            // 8 to 15 and the band number in bits 0 to 7. Band 3 thus ends in the byte 03.
            filter.key = (ownerKey & ~std::uint64_t{0xFFFF}) |
                         static_cast<std::uint64_t>(Settings::kFilterBand) << 8 |
                         static_cast<std::uint8_t>(band);
            object.Filter[filter.key] = filter;
        }
    }
    m_export->written = Settings::WriteSettingsFile(m_export->path, object);
    if (!m_export->written) {
        m_log.Error(context.unitType,
                    context.unitId,
                    kind,
                    context.index,
                    u"Unable to write settings file.");
    }
}

void CObjectConversion::LogInvalid(std::int32_t unitType,
                                   std::uint32_t unitId,
                                   std::u16string_view kind,
                                   std::uint32_t index) {
    m_log.Error(unitType, unitId, kind, index, kInvalid);
}

// The shared path for channels that are looked up by the context's own unit type. The member
// pointer says where in the unit the object goes, a map or a single object. Without a unit the
// object is not stored, but it is still checked and exported.
template <typename Object, typename Member>
void CObjectConversion::OwnChannel(const mem::CMemObj& record,
                                   const ObjectContext& context,
                                   std::int32_t objectType,
                                   std::u16string_view kind,
                                   Member CUnit::*member) {
    Object object;
    CUnit* unit = Load(object, record, context.unitType, objectType, context, m_root);
    // Set before Place, which stores a copy; a later change would not reach the tree.
    object.UnitType = ObjectTypeToDeviceType(context.unitType);
    if (unit != nullptr) {
        Place(unit->*member, object);
    }
    // A failed check is only reported; the object stays in the tree and is still exported.
    if (!object.IsValid()) {
        LogInvalid(context.unitType, context.unitId, kind, context.index);
    }
    Export(object, kind, context);
}

void CObjectConversion::Microphone(const mem::CMemObj& record, const ObjectContext& context) {
    OwnChannel<Settings::CMicrophone>(
        record, context, ID_QVXMIC, u"Microphone", &CUnit::Microphone);
}

void CObjectConversion::LineInput(const mem::CMemObj& record, const ObjectContext& context) {
    OwnChannel<Settings::CLineInput>(record, context, ID_QVXInput, u"LineInput", &CUnit::LineInput);
}

void CObjectConversion::Output(const mem::CMemObj& record, const ObjectContext& context) {
    OwnChannel<Settings::COutput>(record, context, ID_QVXOutput, u"Output", &CUnit::Output);
}

void CObjectConversion::Fader(const mem::CMemObj& record, const ObjectContext& context) {
    OwnChannel<Settings::CFader>(record, context, ID_QVXFader, u"Fader", &CUnit::Fader);
}

void CObjectConversion::ProcessingChannel(const mem::CMemObj& record,
                                          const ObjectContext& context) {
    OwnChannel<Settings::CProcessingChannel>(
        record, context, ID_QVXProcBlock, u"Processing Channel", &CUnit::ProcessingChannel);
}

void CObjectConversion::TelcoTx(const mem::CMemObj& record, const ObjectContext& context) {
    OwnChannel<Settings::CTelcoTx>(record, context, ID_QVXTelcoTX, u"TelcoTx", &CUnit::TelcoTx);
}

void CObjectConversion::TelcoRx(const mem::CMemObj& record, const ObjectContext& context) {
    Settings::CTelcoRx rx;
    sTelcoRx kept;
    // Saves the default record, because Load is about to overwrite it and some of its bytes are
    // put back afterwards.
    rx.ToRecord(kept);
    CUnit* unit = Load(rx, record, context.unitType, ID_QVXTelcoRX, context, m_root);
    // The fields run to the noise canceller; the caller id and the text terminators keep the
    // settings values.
    std::uint8_t* bytes = record::AsBytes(rx.Record).data();
    const std::uint8_t* settings = record::AsBytes(kept).data();
    // Puts the default caller id back over whatever the stored record had at that place.
    std::memcpy(bytes + offsetof(sTelcoRx, callerId),
                settings + offsetof(sTelcoRx, callerId),
                sizeof kept.callerId);
    for (const std::size_t terminator : {offsetof(sTelcoRx, head.name) + 32,
                                         offsetof(sTelcoRx, head.name) + 33,
                                         offsetof(sTelcoRx, lastNumber) + 44,
                                         offsetof(sTelcoRx, localNumber) + 16}) {
        bytes[terminator] = settings[terminator];
    }
    // Stored only after the bytes are restored, since the unit receives a copy.
    if (unit != nullptr) {
        unit->TelcoRx = rx;
    }
    if (!rx.IsValid()) {
        LogInvalid(context.unitType, context.unitId, u"TelcoRx", context.index);
    }
    Export(rx, u"TelcoRx", context);
}

// Works on the parent's unit type for the lookup, the key and the log, because this object hangs
// below a unit. The gating groups and the Ebus channels do the same.
void CObjectConversion::VirtualReference(const mem::CMemObj& record, const ObjectContext& context) {
    Settings::CVirtualReference ref;
    CUnit* unit = Load(ref, record, context.parentUnitType, ID_QVXVirtualRef, context, m_root);
    ref.UnitType = ObjectTypeToDeviceType(context.parentUnitType);
    if (!ref.IsValid()) {
        LogInvalid(context.parentUnitType, context.unitId, u"Virtual Reference", context.index);
    }
    if (unit != nullptr) {
        unit->VirtualReference[ref.key] = ref;
    }
}

void CObjectConversion::GatingGroup(const mem::CMemObj& record, const ObjectContext& context) {
    Settings::CGatingGroup group;
    // The index is set before SetDefaults so that the defaults are made with it in place; Load
    // then lays the stored record over them.
    group.Index = static_cast<std::uint8_t>(context.index);
    group.SetDefaults();
    CUnit* unit = Load(group, record, context.parentUnitType, ID_QVXGatingGroup, context, m_root);
    // On other models the group is not stored, yet it is still checked and can be logged as
    // invalid.
    if (unit != nullptr && IsOneOf(context.parentUnitType, kGatingUnits)) {
        unit->GatingGroup[group.key] = group;
    }
    if (!group.IsValid()) {
        LogInvalid(context.parentUnitType, context.unitId, u"GatingGroup", context.index);
    }
}

void CObjectConversion::EbusReference(const mem::CMemObj& record, const ObjectContext& context) {
    Settings::CEbusReferenceChannel ref;
    CUnit* unit = Load(ref, record, context.parentUnitType, ID_QVXERefChannel, context, m_root);
    ref.UnitType = ObjectTypeToDeviceType(context.parentUnitType);
    // Group 21 is the older number of the virtual references; a channel outside 1-64 follows
    // nothing.
    if (ref.Record.outputRefGroup == 21) {
        ref.Record.outputRefGroup = 20;
    }
    // Channel 0 or 65 clears both numbers, so no group is left without a channel. Both corrections
    // come before the object is stored and checked.
    if (ref.Record.outputRef == 0 || ref.Record.outputRef > 64) {
        ref.Record.outputRef = 0;
        ref.Record.outputRefGroup = 0;
    }
    if (unit != nullptr) {
        unit->EbusReferenceChannel[ref.key] = ref;
    }
    if (!ref.IsValid()) {
        LogInvalid(context.parentUnitType, context.unitId, u"EbusReferenceChannel", context.index);
    }
}

void CObjectConversion::EbusAudio(const mem::CMemObj& record, const ObjectContext& context) {
    Settings::CEbusAudioChannel bus;
    CUnit* unit = Load(bus, record, context.parentUnitType, ID_QVXEAudioChannel, context, m_root);
    // Load strips only the record's label. The output name is a second text in the same record and
    // needs the same treatment, so it is read, stripped and written back here.
    std::uint8_t* toBus = record::AsBytes(bus.Record).data() + offsetof(sEAudioChannel, outputName);
    std::u16string label = channel_record::GetText(toBus, record::kNameLength);
    StripLabel(label);
    channel_record::SetText(toBus, record::kNameLength, label);
    if (unit != nullptr) {
        unit->EbusAudioChannel[bus.key] = bus;
    }
    if (!bus.IsValid()) {
        LogInvalid(context.parentUnitType, context.unitId, u"EbusAudioChannel", context.index);
    }
}

// Stores one filter band inside the microphone or processing channel that owns it. The owner must
// already be in the tree, as it is looked up there by key.
void CObjectConversion::Filter(const mem::CMemObj& record, const ObjectContext& context) {
    Settings::CFilter filter;
    if (record.GetLength() > 0) {
        std::memcpy(
            &filter.Record, record.GetData(), std::min(record.GetLength(), sizeof filter.Record));
    }
    // A band without a frequency is unused, so it is skipped without a message.
    if (filter.Record.frequency == 0) {
        return;
    }
    if (record.GetLength() > sizeof filter.Record) {
        filter.Filtsel = record.GetData()[sizeof filter.Record];
    }
    const std::int32_t unitType = context.parentUnitType;
    const std::int32_t settingsType = Settings::SettingsUnitType(unitType);
    const auto unitId = static_cast<std::int32_t>(context.unitId);
    const auto ownerIndex = static_cast<std::int32_t>(context.ownerIndex);
    // The owner's type and index fill the object part of the key, and the band fills the last two
    // parts.
    filter.key = Settings::MakeObjectKey(0,
                                         settingsType,
                                         unitId,
                                         context.ownerType,
                                         ownerIndex,
                                         Settings::kFilterBand,
                                         static_cast<std::int32_t>(context.filterNumber));
    CUnit* unit = Settings::FindUnitSettings(unitType, unitId, m_root);
    // An invalid band is reported but is still stored below if its owner is found.
    if (!filter.IsValid()) {
        LogInvalid(unitType, context.unitId, u"Filter", context.filterNumber);
    }
    // No message here: without a unit, or on a model outside this list, there is no place for the
    // band.
    if (unit == nullptr || !IsOneOf(unitType, kGatingUnits)) {
        return;
    }
    // The same key with the band parts at zero. It has to match the key the owner was given when
    // it was converted, or the lookup below fails.
    const std::uint64_t ownerKey =
        Settings::MakeObjectKey(0, settingsType, unitId, context.ownerType, ownerIndex, 0, 0);
    // Will point at the map inside the owner in the tree, so that adding the band changes the
    // stored owner and not a copy.
    std::map<std::uint64_t, Settings::CFilter>* bands = nullptr;
    std::u16string_view ownerName;
    if (context.ownerType == ID_QVXProcBlock) {
        ownerName = u" ProcessingChannel not found";
        const auto owner = unit->ProcessingChannel.find(ownerKey);
        bands = owner != unit->ProcessingChannel.end() ? &owner->second.Filter : nullptr;
    } else if (context.ownerType == ID_QVXMIC) {
        ownerName = u" Microphone not found";
        const auto owner = unit->Microphone.find(ownerKey);
        bands = owner != unit->Microphone.end() ? &owner->second.Filter : nullptr;
    } else {
        // Bands of other owner types are dropped without a message.
        return;
    }
    if (bands == nullptr) {
        // The owner's own conversion stored nothing; the band is reported and the walk goes on.
        m_log.Error(unitType,
                    context.unitId,
                    u"Filter",
                    context.filterNumber,
                    u"CUnit_" + std::u16string(ModelWord(unitType)) + std::u16string(ownerName));
        return;
    }
    (*bands)[filter.key] = filter;
}

void CObjectConversion::SignalGenerator(const mem::CMemObj& record, const ObjectContext& context) {
    Settings::CSignalGenerator generator;
    // The unit type is set first so that SetDefaults runs with it in place.
    generator.UnitType = Settings::SettingsUnitType(context.parentUnitType);
    generator.SetDefaults();
    // The object's record is the settings record's first 14 bytes, without the sweep.
    constexpr std::size_t kFirst = offsetof(fw::_SSignalGenerator, channel);
    // The copy ends where the sweep fields begin, so these keep their defaults.
    constexpr std::size_t kEnd = offsetof(fw::_SSignalGenerator, sweepStart);
    // This guard also keeps the subtraction below from wrapping for a record shorter than kFirst.
    // A record that ends early changes only the fields it reaches.
    if (record.GetLength() > kFirst) {
        std::memcpy(record::AsBytes(generator.Record).data() + kFirst,
                    record.GetData() + kFirst,
                    std::min(record.GetLength(), kEnd) - kFirst);
    }
    // The size is that of the full settings record, sweep included, and is not taken from the
    // shorter stored one.
    generator.Record.size = sizeof(fw::_SSignalGenerator);
    const auto unitId = static_cast<std::int32_t>(context.unitId);
    // The unit part of the key uses the signal generator's own type, not the type of the parent
    // unit.
    generator.key =
        Settings::MakeUnitKey(Settings::SettingsUnitType(ID_QVXSignalGenerator), unitId);
    if (CUnit* unit = Settings::FindUnitSettings(context.parentUnitType, unitId, m_root)) {
        unit->SignalGenerator = generator;
    }
    if (!generator.IsValid()) {
        LogInvalid(context.parentUnitType, context.unitId, u"Signal Generator", context.index);
    }
}

void CObjectConversion::PhoneBook(const mem::CMemObj& record, const ObjectContext& context) {
    CUnit* unit = Settings::FindUnitSettings(
        context.parentUnitType, static_cast<std::int32_t>(context.unitId), m_root);
    constexpr std::size_t kEntries = 20;
    // At most 20 entries are read, and an incomplete entry at the end of the record is ignored.
    const std::size_t whole = std::min(kEntries, record.GetLength() / sizeof(sPhoneBookEntry));
    for (std::size_t i = 0; i < whole && unit != nullptr; ++i) {
        Settings::CPhonebookEntry entry;
        std::memcpy(
            &entry.Record, record.GetData() + i * sizeof(sPhoneBookEntry), sizeof entry.Record);
        // An entry without a number is an empty slot. It is left out, so the entries after it move
        // up in the list.
        if (entry.Record.number[0] == '\0') {
            continue;
        }
        // An invalid entry is logged under the index of the phone book, not its own, and is still
        // added.
        if (!entry.IsValid()) {
            LogInvalid(context.parentUnitType, context.unitId, u"Phonebook Entry", context.index);
        }
        if (IsOneOf(context.parentUnitType, kPhoneBookUnits)) {
            unit->Phonebook.push_back(entry);
        }
    }
}

void CObjectConversion::TimedEvents(const mem::CMemObj& record, const ObjectContext& context) {
    CUnit* unit = Settings::FindUnitSettings(
        context.parentUnitType, static_cast<std::int32_t>(context.unitId), m_root);
    if (unit == nullptr) {
        return;
    }
    // The events are gathered here and replace the unit's whole map at the end. A record with no
    // used slot therefore leaves the unit without timed events.
    std::map<std::uint64_t, Settings::CTimedEvent> events;
    const std::size_t whole =
        std::min(timed_event::kEvents, record.GetLength() / sizeof(sTimedEventRecord));
    for (std::size_t i = 0; i < whole; ++i) {
        sTimedEventRecord source;
        std::memcpy(&source, record.GetData() + i * sizeof source, sizeof source);
        // Command number 0 marks an unused slot.
        if (source.command.command == 0) {
            continue;
        }
        Settings::CTimedEvent event;
        fw::_STimedEvent& target = event.Record;
        target.startTime = static_cast<std::int32_t>(source.startTime);
        target.endTime = static_cast<std::int32_t>(source.endTime);
        target.endOccur = source.endOccur;
        target.reoccurWeek = source.reoccurWeek;
        target.reoccurDay = source.reoccurDay;
        target.reoccurHour = source.reoccurHour;
        target.reoccurMin = source.reoccurMin;
        target.event = source.command;
        target.numOccur = source.numOccur;
        // Unlike most other objects, an invalid event is left out as well as logged.
        if (!event.IsValid()) {
            LogInvalid(context.parentUnitType, context.unitId, u"Timed Event", context.index);
            continue;
        }
        // Keys run from 1 without gaps, whatever slots the events came from: slots 0 and 2 become
        // keys 1 and 2.
        events[events.size() + 1] = event;
    }
    unit->TimedEvent = std::move(events);
}

void CObjectConversion::Macro(const mem::CMemObj& record, const ObjectContext& context) {
    auto stored = ReadCommandObject<sMacro>(record, true);
    stored.commands = Commands(ID_QVXMacro, std::move(stored.commands), context);
    Settings::CMacro macro;
    // Has to come before the label is stripped, since the label comes from the record.
    macro.FromRecord(stored.record);
    macro.key = Settings::MakeObjectKey(0,
                                        Settings::SettingsUnitType(context.unitType),
                                        static_cast<std::int32_t>(context.unitId),
                                        ID_QVXMacro,
                                        static_cast<std::int32_t>(context.index),
                                        0,
                                        0);
    CUnit* unit = Settings::FindUnitSettings(
        context.unitType, static_cast<std::int32_t>(context.unitId), m_root);
    macro.Description = unit_settings::FieldText(stored.description);
    // Counts all the command bytes, rounded up to words, even when SplitPackets stops early: 30
    // bytes give 8.
    macro.Length = WordCount(stored.commands.size());
    StripLabel(macro.Label);
    // The packets are views into stored.commands, which must not change during this loop.
    for (const auto packet : SplitPackets(stored.commands)) {
        macro.HexPackets.push_back(platform::text::FormatHex(packet));
    }
    if (!macro.IsValid()) {
        LogInvalid(context.unitType, context.unitId, u"Macro", context.index);
    }
    if (unit != nullptr) {
        unit->Macro[macro.key] = macro;
    }
    Export(macro, u"Macro", context);
}

void CObjectConversion::Preset(const mem::CMemObj& record, const ObjectContext& context) {
    auto stored = ReadCommandObject<sPreset>(record, false);
    stored.commands = Commands(ID_QVXPreset, std::move(stored.commands), context);
    // A preset without commands is neither stored nor exported, and nothing is logged. A failed
    // read of the record ends here too, as it leaves the commands empty.
    if (stored.commands.empty()) {
        return;
    }
    // Tested after the rewrite, so the limit applies to the commands as they would be stored.
    if (stored.commands.size() > kMaxPresetCommandBytes) {
        // Too long for the settings document: left out, but not in silence.
        LogInvalid(context.unitType, context.unitId, u"Preset", context.index);
        return;
    }
    Settings::CPreset preset;
    preset.FromRecord(stored.record);
    preset.key = Settings::MakeObjectKey(0,
                                         Settings::SettingsUnitType(context.unitType),
                                         static_cast<std::int32_t>(context.unitId),
                                         ID_QVXPreset,
                                         static_cast<std::int32_t>(context.index),
                                         0,
                                         0);
    CUnit* unit = Settings::FindUnitSettings(
        context.unitType, static_cast<std::int32_t>(context.unitId), m_root);
    preset.Version = context.olderFormat ? "5.0.6.0" : "1.1.5.0";
    const auto& columns = context.matrixColumns;
    // The same column test that MatrixSettings uses to place the expansion columns, so the mask
    // bits follow the grid. With the first shifted column at 12, bit 12 moves to bit 18. If there
    // is none, shiftPoint stays empty and the masks are left as they are.
    const auto shift = std::find_if(columns.begin(), columns.end(), IsShiftedColumn);
    std::optional<std::size_t> shiftPoint;
    if (shift != columns.end()) {
        shiftPoint = static_cast<std::size_t>(shift - columns.begin());
    }
    for (const auto packet : SplitPackets(stored.commands)) {
        preset.HexPackets.push_back(PresetPacketText(packet, shiftPoint, columns.size()));
    }
    preset.Length = WordCount(stored.commands.size());
    StripLabel(preset.Label);
    if (!preset.IsValid()) {
        LogInvalid(context.unitType, context.unitId, u"Preset", context.index);
    }
    if (unit != nullptr) {
        unit->Preset[preset.key] = preset;
    }
    Export(preset, u"Preset", context);
}

void CObjectConversion::Matrix(const mem::CMemObj& record, const ObjectContext& context) {
    bool outside = false;
    Settings::CMatrix matrix = MatrixSettings(Bytes(record), context, outside);
    const auto unitId = static_cast<std::int32_t>(context.unitId);
    matrix.key = Settings::MakeObjectKey(0,
                                         Settings::SettingsUnitType(context.unitType),
                                         unitId,
                                         ID_QVXMatrix,
                                         static_cast<std::int32_t>(context.index),
                                         0,
                                         0);
    // One message for the whole matrix, however many elements fell outside it.
    if (outside) {
        LogInvalid(context.unitType, context.unitId, u"Matrix", 0);
    }
    // Replaces the unit's matrix as a whole, even when some elements did not fit.
    if (CUnit* unit = Settings::FindUnitSettings(context.unitType, unitId, m_root)) {
        unit->Matrix = matrix;
    }
    Export(matrix, u"Matrix", context);
}

void CObjectConversion::Site(const mem::CMemObj& record, const ObjectContext& context) {
    SiteRecord site;
    // A copy of the bytes, because Serialize is handed a pointer it could write through.
    std::vector<std::uint8_t> bytes = record.GetBytes();
    site.Serialize(SerialDirection::Load, SerialTarget::DOC, bytes.data(), bytes.size());
    // A reference into the tree, so the assignments below take effect at once.
    Settings::CSiteInfo& info = m_root.SiteInfo;
    info.Name = FieldText(site.name, SiteRecord::kNameCapacity);
    info.Author = FieldText(site.author, SiteRecord::kAuthorCapacity);
    info.Description = FieldText(site.description, SiteRecord::kDescriptionCapacity);
    info.TCP_Address = FieldText(site.tcpAddress, SiteRecord::kTcpAddressCapacity);
    // The port the site connects with; 23 unless its user chose another.
    info.TCP_Port = static_cast<std::int16_t>(site.tcpPort);
    info.ProtocolVersion = context.olderFormat ? "5.0.6.0" : "1.1.5.0";
    info.FilePassword.Bytes =
        DecodeFilePassword(FieldText(site.filePassword, SiteRecord::kFilePasswordCapacity));
    // Kept for SiteValues, which puts it into its own record if it is converted later.
    m_siteName = WideToAnsi(info.Name);
}

void CObjectConversion::SiteValues(const mem::CMemObj& record, const ObjectContext& context) {
    Settings::CSiteWideValues values;
    sSiteValues& target = values.Values;
    // Everything after the size comes from the object's record; the mail server's name, which
    // it lacks, keeps its default.
    constexpr std::size_t kFirst = sizeof target.size;
    // The size field keeps the value from the defaults. The guard also prevents the subtraction
    // below from wrapping when the record is too short to hold anything after it.
    if (record.GetLength() > kFirst) {
        std::memcpy(record::AsBytes(target).data() + kFirst,
                    record.GetData() + kFirst,
                    std::min(record.GetLength(), sizeof target) - kFirst);
    }
    // Done before any of the texts is read, as the copied bytes may lack terminators.
    TerminateSiteValuesTexts(target);
    // These six fields are stored scrambled; each is decoded and written back in plain form to the
    // same field. The list compiles only while all six have the same array type.
    for (const auto field : {&sSiteValues::userName,
                             &sSiteValues::userPass,
                             &sSiteValues::managerName,
                             &sSiteValues::managerPass,
                             &sSiteValues::adminName,
                             &sSiteValues::adminPass}) {
        const std::string plain = GetScrambled(target.*field, sizeof(target.*field));
        unit_settings::SetFieldText(target.*field, plain);
    }
    // Set only if a Site record was converted earlier; otherwise the name from this record stays.
    // It is cut to one less than the field's size, which leaves room for the terminator.
    if (m_siteName) {
        unit_settings::SetFieldText(target.siteName,
                                    m_siteName->substr(0, sizeof target.siteName - 1));
    }
    values.key = Settings::MakeUnitKey(Settings::SettingsUnitType(ID_QVXSiteValues),
                                       static_cast<std::int32_t>(context.unitId));
    if (!values.IsValid()) {
        LogInvalid(context.parentUnitType, context.unitId, u"Site Wide", context.index);
    }
    // Stored even when the check failed. The tree has a single set of site values, so a later
    // record replaces it.
    m_root.SiteValues = values;
}

void CObjectConversion::Unit(const mem::CMemObj& record, const ObjectContext& context) {
    // The only place here that adds a unit; the other members just look one up. A unit's record
    // must therefore be converted before the objects that belong to it.
    CUnit* unit = Settings::AddUnitSettings(
        context.unitType, static_cast<std::int32_t>(context.unitId), m_root);
    if (unit == nullptr) {
        return;
    }
    // A record that is too short is completed with the model's defaults before it is laid over the
    // unit's values.
    FillUnitValues(unit->UnitValues, ReadUnitDocument(record, context.unitType));
    if (!unit->UnitValues.IsValid()) {
        LogInvalid(context.unitType, context.unitId, u"Unit Obj", 0);
    }
}

void CObjectConversion::Gpio(const mem::CMemObj& record, const ObjectContext& context) {
    // A port on its own has no unit above it; its own unit type stands in.
    const std::int32_t unitType =
        context.parentUnitType != 0 ? context.parentUnitType : context.unitType;
    Settings::CGPIO port;
    // The unit type is set first, so the default commands are loaded with it in place.
    port.SetUnitType(Settings::SettingsUnitType(unitType));
    port.LoadDefaultCommands();
    // Gives the port and pin position behind each command of the record: command i belongs to
    // slots[i].
    const std::vector<gpio::SlotRef> slots = gpio::DocumentOrder(gpio::kPorts);
    // Only whole commands are read. Pins past the end of a short record keep their default
    // command.
    const std::size_t whole = std::min(slots.size(), record.GetLength() / sizeof(fw::_sBinCmd1));
    for (std::size_t i = 0; i < whole; ++i) {
        // A slot without a pin is skipped, but its command still takes up space in the record, so
        // the offset depends on i and not on the number of pins found.
        const std::optional<gpio::PinState> pin = gpio::PinOfSlot(slots[i]);
        if (!pin) {
            continue;
        }
        // The command goes to Low when the slot stands for the pin's active state, and to High
        // otherwise.
        fw::_sBinCmd1 command;
        std::memcpy(&command, record.GetData() + i * sizeof command, sizeof command);
        (pin->active ? port.Low : port.High).SetPinCommand(command, slots[i].port, pin->pin);
    }
    // Built after all the pin commands are in, and before the port is copied into the unit.
    port.BuildHexPackets();
    if (CUnit* unit = Settings::FindUnitSettings(
            unitType, static_cast<std::int32_t>(context.unitId), m_root)) {
        unit->GPIO = port;
    }
    // The two halves are checked separately, so one port can give two messages. Neither keeps it
    // from being stored or exported.
    if (!port.Low.IsValid()) {
        LogInvalid(context.unitType, context.unitId, u"GPIO Low", context.index);
    }
    if (!port.High.IsValid()) {
        LogInvalid(context.unitType, context.unitId, u"GPIO High", context.index);
    }
    Export(port, u"GPIO", context);
}

}  // namespace conversion
