#pragma once

#include <QString>

namespace shell {
class TDLLRes;
}

namespace views {

// How the name of an exported object is proposed.
enum class ProposedNameKind {
    ChannelName,  // the channel's Name
    Fixed,        // the row's fixed name
    NameOrNumber  // the object's Name, or the kind's text, a space and its number when empty
};

// One kind of object file: its object type, the resource string of its extension (followed
// by the owning unit's model letter when `perModel`), the kind letter that is the extension's
// second letter, the group whose name and channel label fill the prompt (0: the kind's text
// does), the kind's text and the fixed name.
struct ObjectFileKind {
    int objectType;
    int extensionString;
    bool perModel;
    char kindLetter;
    int group;
    ProposedNameKind proposed;
    const char* kindText;
    const char* fixedName;
};

// The row of `objectType`; null for a kind that has no object files.
const ObjectFileKind* FindObjectFileKind(int objectType);

// The extension (without the dot) of `kind`'s files for a unit of `unitType` (50 to 55):
// the resource string, followed by the model letter for the kinds that carry it. Empty
// when the resource file lacks the string or, for those kinds, the unit type is unknown.
QString ObjectFileExtension(const shell::TDLLRes& dllRes, const ObjectFileKind& kind, int unitType);

// The unit type (50 to 55) that a matrix or preset file's extension `extension` (with its dot)
// names, given its kind's text `kindText` (the resource string without the model letter):
// the two characters from three after where `kindText` begins, read as a model letter; 255
// for a letter nobody knows; -1 when `kindText` is not in the extension. Letter case is
// ignored, as it is when the files are listed.
int ModelFromExtension(const QString& extension, const QString& kindText);

}  // namespace views
