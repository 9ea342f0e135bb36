/*
 * Maps object types to the rows of a fixed table, builds file extensions from those rows, and
 * reads a unit type back out of an extension. A caller finds the row first and passes it to
 * ObjectFileExtension.
 */
#include "console/views/object_export_table.h"

#include <array>

#include "console/shell/dll_res.h"
#include "console/shell/qvx_utilities.h"

namespace views {

namespace {

using enum ProposedNameKind;

// ChannelName rows need a group and no texts, Fixed rows need both texts, and NameOrNumber rows
// need the kind's text. PrepareExport reads those pointers without a null check, so a new row must
// fill them to match.
constexpr std::array<ObjectFileKind, 11> kObjectFileKinds{{
    {16, 129, false, 'M', 3, ChannelName, nullptr, nullptr},
    {17, 131, false, 'L', 7, ChannelName, nullptr, nullptr},
    {5, 132, false, 'O', 2, ChannelName, nullptr, nullptr},
    {7, 133, false, 'P', 5, ChannelName, nullptr, nullptr},
    {24, 135, false, 'F', 12, ChannelName, nullptr, nullptr},
    {20, 136, false, 'T', 16, ChannelName, nullptr, nullptr},
    {21, 137, false, 'R', 17, ChannelName, nullptr, nullptr},
    {3, 138, true, 'X', 0, Fixed, "Matrix", "Matrix"},
    {15, 139, true, 'Y', 0, Fixed, "GPIO", "ControlPort"},
    {12, 152, true, 'C', 0, NameOrNumber, "Macro", nullptr},
    {11, 157, true, 'S', 0, NameOrNumber, "Preset", nullptr},
}};

}  // namespace

const ObjectFileKind* FindObjectFileKind(int objectType) {
    for (const ObjectFileKind& kind : kObjectFileKinds) {
        if (kind.objectType == objectType) {
            return &kind;
        }
    }
    return nullptr;
}

QString ObjectFileExtension(const shell::TDLLRes& dllRes,
                            const ObjectFileKind& kind,
                            int unitType) {
    const QString text = dllRes.LoadStr(kind.extensionString);
    if (!kind.perModel || text.isEmpty()) {
        return text;
    }
    const QString letter = shell::DeviceTypeLetter(shell::DeviceTypeFromUnitType(unitType));
    return letter.isEmpty() ? QString() : text + letter;
}

int ModelFromExtension(const QString& extension, const QString& kindText) {
    // An empty text would be found at position 0 of any extension and make unrelated characters
    // count as a model letter.
    if (kindText.isEmpty()) {
        return -1;
    }
    const QString upper = extension.toUpper();
    const qsizetype at = upper.indexOf(kindText.toUpper());
    if (at < 0) {
        return -1;
    }
    // The step of 3 is fixed and does not follow the length of kindText. With kindText found at
    // position 1, reading starts at position 4 and takes at most two characters.
    return shell::UnitTypeFromLetter(upper.mid(at + 3, 2));
}

}  // namespace views
