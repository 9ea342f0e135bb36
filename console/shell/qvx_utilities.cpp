/*
 * Translates the console's numeric codes into one another and into the labels shown to the user,
 * and holds helpers for captions, rounding, text width, file removal and IPv4 addresses. The code
 * conversions mostly scan small constant tables and fall back to a value of their own when no row
 * matches. Functions that read the service's objects either pass each result through Check, which
 * throws on failure, or treat a failed call as an empty or negative answer. Nothing here keeps
 * state between calls.
 */
#include "console/shell/qvx_utilities.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QStringList>
#include <array>
#include <cmath>
#include <utility>

#include "console/shell/dll_res.h"
#include "console/shell/service_error.h"
#include "console/shell/site_item.h"

namespace shell {

namespace {

// One unit type in each of its codings; a conversion finds the row by one column and reads
// another.
struct UnitTypeRow {
    int unitType;
    int deviceType;
    const char* letter;
    int editorDevice;
};

// No value repeats within a column, so a lookup from any side finds one row at most. The letter is
// the device type as a single digit that runs on past F, so 16 is "G".
constexpr std::array<UnitTypeRow, 6> kUnitTypes{{
    {50, 3, "3", 5},
    {51, 1, "1", 3},
    {52, 2, "2", 4},
    {53, 10, "A", 6},
    {54, 13, "D", 7},
    {55, 16, "G", 8},
}};

// The pointer leads into the constant table and stays valid for the whole run; null leaves the
// choice of fallback to the caller.
const UnitTypeRow* ByUnitType(int unitType) {
    for (const UnitTypeRow& row : kUnitTypes) {
        if (row.unitType == unitType) {
            return &row;
        }
    }
    return nullptr;
}

const UnitTypeRow* ByDeviceType(int deviceType) {
    for (const UnitTypeRow& row : kUnitTypes) {
        if (row.deviceType == deviceType) {
            return &row;
        }
    }
    return nullptr;
}

// `extensionString` is the id of a string in the resource file, not the extension itself;
// ObjectTypeExtension loads it.
struct ObjectTypeRow {
    int objectType;
    int group;
    int extensionString;
    const char* folder;
};

constexpr std::array<ObjectTypeRow, 8> kObjectTypes{{
    {0, 0, 158, "All"},
    {5, 2, 132, "Outputs"},
    {7, 5, 133, "Processing"},
    {16, 3, 129, "Microphones"},
    {17, 7, 131, "Inputs"},
    {20, 16, 136, "Telco TX"},
    {21, 17, 137, "Telco RX"},
    {24, 12, 135, "Fader"},
}};

const ObjectTypeRow* ByObjectType(int objectType) {
    for (const ObjectTypeRow& row : kObjectTypes) {
        if (row.objectType == objectType) {
            return &row;
        }
    }
    return nullptr;
}

constexpr std::array<std::pair<int, const char*>, 8> kGroupNames{{
    {2, "Output"},
    {3, "Mic"},
    {5, "Processing"},
    {6, "Expansion Bus"},
    {7, "Line"},
    {12, "Fader"},
    {16, "Telco Tx"},
    {17, "Telco Rx"},
}};

}  // namespace

QString FromBstr(const BSTR& text) {
    return QString::fromStdU16String(text);
}

// Takes the property as a member pointer, so one function serves every text getter of that
// signature. Unlike UnitCaption it does not throw, so an empty result can also mean a failed call.
QString UnitText(IQVXUnitObj& unit, HRESULT (IQVXUnitObj::*getter)(BSTR*)) {
    com::Bstr value;
    return SUCCEEDED((unit.*getter)(&value)) ? QString::fromStdU16String(value) : QString();
}

int UnitTypeFromDeviceType(int deviceType) {
    const UnitTypeRow* row = ByDeviceType(deviceType);
    return row ? row->unitType : -1;
}

int DeviceTypeFromUnitType(int unitType) {
    const UnitTypeRow* row = ByUnitType(unitType);
    return row ? row->deviceType : -1;
}

QString UnitTypeLetter(int unitType) {
    const UnitTypeRow* row = ByUnitType(unitType);
    return row ? QString::fromLatin1(row->letter) : QString();
}

int UnitTypeFromLetter(const QString& letter) {
    for (const UnitTypeRow& row : kUnitTypes) {
        if (letter == QLatin1String(row.letter)) {
            return row.unitType;
        }
    }
    return 255;
}

QString DeviceTypeLetter(int deviceType) {
    const UnitTypeRow* row = ByDeviceType(deviceType);
    return row ? QString::fromLatin1(row->letter) : QString();
}

// The fallback -2 is also the value LookupPresetMacroName replaces with the selected unit's type.
int EditorDeviceToUnitType(int editorDevice) {
    for (const UnitTypeRow& row : kUnitTypes) {
        if (row.editorDevice == editorDevice) {
            return row.unitType;
        }
    }
    return -2;
}

// The fallback 3 is also the real answer for unit type 51, so the result alone does not tell an
// unknown type from that one.
int UnitTypeToEditorDevice(int unitType) {
    const UnitTypeRow* row = ByUnitType(unitType);
    return row ? row->editorDevice : 3;
}

// Object type 0 ("All") has group 0 too, the same answer as an unknown type, and GroupName has no
// name for it.
int GroupFromObjectType(int objectType) {
    const ObjectTypeRow* row = ByObjectType(objectType);
    return row ? row->group : 0;
}

QString GroupName(int group) {
    for (const auto& [code, name] : kGroupNames) {
        if (code == group) {
            return QString::fromLatin1(name);
        }
    }
    return QStringLiteral("Unknown");
}

QString ChannelLabel(int group, int channel) {
    switch (group) {
        case 2:
        case 3:
        case 7:
        case 12:
        case 16:
        case 17:
            return QString::number(channel);
        case 5:
            // Channels count from 1: channel 1 gives "A", channel 3 gives "C".
            return QString(QChar('A' + channel - 1));
        case 6:
            // Channels above 12 start the letters again, so 1 and 13 both read "O" and 2 and 14
            // both read "P"; IsRoutingInput tells the two halves apart.
            return QString(QChar('O' + (channel > 12 ? channel - 12 : channel) - 1));
        default:
            return QStringLiteral("Unknown");
    }
}

// Everything counts as an input except group 2 and the upper half of group 6, from channel 13 on.
bool IsRoutingInput(int group, int channel) {
    return group != 2 && !(group == 6 && channel >= 13);
}

QString ObjectTypeFolder(int objectType) {
    const ObjectTypeRow* row = ByObjectType(objectType);
    return row ? QString::fromLatin1(row->folder) : QString::number(objectType);
}

QString ObjectTypeExtension(const TDLLRes& dllRes, int objectType) {
    const ObjectTypeRow* row = ByObjectType(objectType);
    return row ? dllRes.LoadStr(row->extensionString) : QString();
}

int ParseTargetIndex(const QString& text) {
    if (text == QLatin1String("*")) {
        return -1;
    }
    if (text == QLatin1String(".")) {
        return -2;
    }
    return text.toInt();
}

QString UnitCaptionText(int unitType, int deviceId, const QString& name) {
    // Type 53 with device id 26 gives "(A1A) " and the name. The three texts go in with one call,
    // so a name that itself holds "%1" is not expanded.
    return QStringLiteral("(%1%2) %3")
        .arg(UnitTypeLetter(unitType), QString::number(deviceId, 16).toUpper(), name);
}

QString UnitCaption(IQVXUnitObj* unit) {
    if (!unit) {
        return {};
    }
    LONG type = 0;
    short id = 0;
    BSTR name;
    Check(unit->get_TypeID(&type));
    Check(unit->get_DeviceID(&id));
    Check(unit->get_Name(&name));
    return UnitCaptionText(static_cast<int>(type), id, FromBstr(name));
}

QString MasterUnitCaption(const TQVXSiteItem& site) {
    QString caption = QStringLiteral("<None>");
    for (int i = 0; i < site.Units().Count(); ++i) {
        IQVXUnitObj* unit = site.Units().GetItem(i)->Unit();
        LONG master = 0;
        if (unit && SUCCEEDED(unit->get_CtrlMaster(&master)) && master == 1) {
            // The loop goes on after a match, so a later master replaces an earlier one. A unit
            // whose CtrlMaster cannot be read is passed over, but a failure in UnitCaption still
            // throws.
            caption = UnitCaption(unit);
        }
    }
    return caption;
}

bool IsTelcoUnit(IQVXUnitObj* unit) {
    LONG type = 0;
    return unit && SUCCEEDED(unit->get_TypeID(&type)) && (type == 50 || type == 52 || type == 54);
}

QString RingsText(IQVXTelcoRX& telco) {
    std::int32_t autoAnswer = 0;
    Check(telco.get_AutoAnswer(&autoAnswer));
    // The ring count is read only while auto answer is on, so a failure to read it cannot matter
    // for a channel shown as disabled.
    if (autoAnswer != 1) {
        return QStringLiteral("Disabled");
    }
    short rings = 0;
    Check(telco.get_AutoAnswerRings(&rings));
    return QStringLiteral("%1-Rings").arg(rings);
}

QString LookupPresetMacroName(
    const TQVXSiteItem& site, int unitType, int deviceId, bool isMacro, int index) {
    const TQVXUnitItem* selected = site.SelectedUnit();
    // Type and id are replaced independently, so a caller may fix one and take the other from the
    // selected unit. With nothing selected the -2 stays and goes to FindUnit as it is.
    if (unitType == -2) {
        unitType = selected ? selected->TypeID() : -2;
    }
    if (deviceId == -2) {
        deviceId = selected ? selected->GetDeviceID() : -2;
    }
    const TQVXUnitItem* unit = site.FindUnit(unitType, deviceId);
    if (!unit || !unit->Unit()) {
        return {};
    }
    BSTR name;
    // The first argument picks the kind of child, 14 for a macro and 13 for a preset; `index` must
    // fit in a short.
    Check(unit->Unit()->get_ChildLookup(isMacro ? 14 : 13, static_cast<short>(index), &name));
    return FromBstr(name);
}

double RoundToHalf(double value) {
    return RoundToStep(value, 0.5);
}

// With a step of 0.5, 0.25 becomes 0.5 steps and goes to 0, while 0.75 becomes 1.5 steps and goes
// to 1.0. `step` must not be 0, since the value is divided by it.
double RoundToStep(double value, double step) {
    // std::nearbyint rounds halves to even in the default rounding mode.
    return std::nearbyint(value / step) * step;
}

QString ShortenText(const QString& text, const QFont& font, int maxWidth) {
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= maxWidth) {
        return text;
    }
    const QString ellipsis = QStringLiteral("...");
    QString cut = text;
    // The width is measured with the dots attached at each cut. The loop also ends on an empty
    // text, so the "..." returned then may be wider than `maxWidth`.
    while (!cut.isEmpty() && metrics.horizontalAdvance(cut + ellipsis) > maxWidth) {
        cut.chop(1);
    }
    return cut + ellipsis;
}

QChar NameCharFilter(QChar key) {
    return key == QLatin1Char('^') || key == QLatin1Char('|') ? QChar() : key;
}

bool DeleteFolder(const QString& path, const std::filesystem::path& dataDir) {
    if (path.isEmpty()) {
        return false;
    }
    const QString target = QFileInfo(path).absoluteFilePath();
    const QString root = QDir(QString::fromStdString(dataDir.string())).absolutePath();
    // The added slash keeps out a sibling whose name merely begins like the root, such as "data2"
    // beside "data", and also the data folder itself.
    if (!target.startsWith(root + QLatin1Char('/'))) {
        return false;
    }
    const QFileInfo info(target);
    // A link to a folder is removed as a link below; removing recursively is kept for real
    // folders.
    if (info.isDir() && !info.isSymLink()) {
        return QDir(target).removeRecursively();
    }
    return QFile::remove(target);
}

bool IsZeroAddress(std::uint32_t address) {
    return address == 0;
}

bool IsValidHostAddress(std::uint32_t address) {
    const std::uint32_t first = address & 0xFF;
    const std::uint32_t last = address >> 24;
    return IsZeroAddress(address) || (first != 0 && first != 255 && last != 0 && last != 255);
}

bool IsValidFilterAddress(std::uint32_t address) {
    return IsZeroAddress(address) || ((address & 0xFF) != 255 && (address >> 24) != 255);
}

bool IsValidSubnetMask(std::uint32_t address) {
    if (address == 0xFFFFFFFF || (address & 0xFF) == 0) {
        return false;
    }
    // In network order the ones of a mask that any network uses run from the top without a
    // gap; a mask such as 255.7.0.0 would make the unit unreachable.
    const std::uint32_t mask = ((address & 0xFF) << 24) | ((address & 0xFF00) << 8) |
                               ((address >> 8) & 0xFF00) | (address >> 24);
    const std::uint32_t inverted = ~mask;
    return (inverted & (inverted + 1)) == 0;
}

std::optional<std::uint32_t> ParseAddress(const QString& text) {
    const QStringList octets = text.split('.');
    if (octets.size() != 4) {
        return std::nullopt;
    }
    std::uint32_t address = 0;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint octet = octets[i].toUInt(&ok);
        if (!ok || octet > 255) {
            return std::nullopt;
        }
        address |= static_cast<std::uint32_t>(octet) << (8 * i);
    }
    return address;
}

}  // namespace shell
