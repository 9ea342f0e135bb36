#pragma once

#include <QFont>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "service/idl/telco_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace shell {

class TDLLRes;
class TQVXSiteItem;

// A text of the service as a QString.
QString FromBstr(const BSTR& text);

// Conversions between the console's unit types (50 to 55), the protocol's device types, their
// letters, the command editor's device kinds, groups and their names. Pure functions.

int UnitTypeFromDeviceType(int deviceType);     // -1 for an unknown one
int DeviceTypeFromUnitType(int unitType);       // -1 for an unknown one
QString UnitTypeLetter(int unitType);           // empty for an unknown one
int UnitTypeFromLetter(const QString& letter);  // exact; 255 for an unknown one
QString DeviceTypeLetter(int deviceType);       // empty for an unknown one
int EditorDeviceToUnitType(int editorDevice);   // -2 for an unknown one
int UnitTypeToEditorDevice(int unitType);       // 3 for any other type
int GroupFromObjectType(int objectType);        // 0 for an unknown one
QString GroupName(int group);                   // "Unknown" for an unknown one
QString ChannelLabel(int group, int channel);
bool IsRoutingInput(int group, int channel);
// The object-library folder of an object type; other values unchanged, as text.
QString ObjectTypeFolder(int objectType);
// The object-file extension of an object type from the resource file; empty for other types.
QString ObjectTypeExtension(const TDLLRes& dllRes, int objectType);
// "*" -1 (all), "." -2 (this), else the number (0 when it is not one).
int ParseTargetIndex(const QString& text);

// "(%S%X) %s": the type's letter, the device id in hexadecimal, the name.
QString UnitCaptionText(int unitType, int deviceId, const QString& name);
// Of a unit object; empty without one. Throws ServiceError.
QString UnitCaption(IQVXUnitObj* unit);
// Of the site's last unit whose CtrlMaster is 1; "<None>" without one.
QString MasterUnitCaption(const TQVXSiteItem& site);
bool IsTelcoUnit(IQVXUnitObj* unit);
// "%d-Rings" with the telephone channel's AutoAnswerRings while AutoAnswer is 1, else
// "Disabled". Throws ServiceError.
QString RingsText(IQVXTelcoRX& telco);
// The name of macro (`isMacro`) or preset `index` of the site's unit (type and device id -2:
// the site's selected unit's); empty when the site has no such unit.
QString LookupPresetMacroName(
    const TQVXSiteItem& site, int unitType, int deviceId, bool isMacro, int index);

// Two-state properties are on exactly when they read 1. Never for the service's VARIANT_BOOL
// results (true is -1 there).
constexpr bool OleToBool(long value) {
    return value == 1;
}

// The service's VARIANT_BOOL results and arguments.
constexpr bool Flag(VARIANT_BOOL value) {
    return value != VARIANT_FALSE;
}
constexpr VARIANT_BOOL Ole(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// A unit's text property; empty when the call fails.
QString UnitText(IQVXUnitObj& unit, HRESULT (IQVXUnitObj::*getter)(BSTR*));

constexpr bool IntToBool(long value) {
    return value == 1;
}

constexpr int BoolToOle(bool value) {
    return value ? 1 : 0;
}

constexpr int BoolToInt(bool value) {
    return value ? 1 : 0;
}

// Nearest multiple of 0.5 / of `step`, a half going to the even multiple.
double RoundToHalf(double value);
double RoundToStep(double value, double step);

// `text` when it fits `maxWidth` pixels in `font`; otherwise cut from the end, one character at
// a time, until it and "..." fit, followed by "..." ("..." alone when nothing fits).
QString ShortenText(const QString& text, const QFont& font, int maxWidth);

// A name edit's key filter: '^' and '|' (the protocol's line breaks) become no key (a null
// character); every other key passes.
QChar NameCharFilter(QChar key);

// Deletes a file or folder with everything in it; false on failure, for an empty path and for
// anything outside the console's data folder `dataDir` (an empty QDir is the working folder).
bool DeleteFolder(const QString& path, const std::filesystem::path& dataDir);

// Addresses as a 32-bit value whose lowest byte is the first octet.
bool IsZeroAddress(std::uint32_t address);
bool IsValidHostAddress(std::uint32_t address);
bool IsValidFilterAddress(std::uint32_t address);
// Not all 255, the first octet not 0, and the ones contiguous from the top.
bool IsValidSubnetMask(std::uint32_t address);
// "a.b.c.d" as such a value; nothing for anything else.
std::optional<std::uint32_t> ParseAddress(const QString& text);

}  // namespace shell
