#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "console/shell/drag_objects.h"

namespace shell {
class TDLLRes;
}

namespace views {

// One category of the object tree: the mask bit that offers it, its heading, the object type
// of its files, and the indexes in the main window's tree image list of its heading's and its
// files' pictures.
struct ObjectCategory {
    int bit;
    const char* heading;
    int objectType;
    int headingImage;
    int fileImage;
};

// The categories in the order the tree shows them.
extern const std::array<ObjectCategory, 9> kObjectCategories;

// The tree image index of the heading of the category of `objectType`; -1 (no picture) for a
// type without a category.
int ObjectHeadingImage(int objectType);

// The tree image index of a file of `objectType` whose Model is `model`: the category's file
// picture, except that a matrix file shows its model's; -1 for a type without a category.
int ObjectFileImage(int objectType, int model);

// The mask of the matrix view outside and in preset mode.
inline constexpr int kMatrixMask = 512;
inline constexpr int kPresetMask = 2048;

// The categories the channel and unit views offer for a unit of `unitType`; nothing for a type
// without a mask (the mask then stays as it was).
std::optional<int> UnitCategoryMask(int unitType);

// The files of `folder` (names only, no folders or hidden files), sorted by name without
// regard to case; empty when the folder cannot be read.
QStringList ObjectFolderListing(const std::filesystem::path& folder);

// Whether `fileName`'s last extension is `extension` (without the dot), compared whole and
// without regard to ASCII case.
bool HasObjectExtension(const QString& fileName, const QString& extension);

// One heading of the object tree with the node data of its files, in listing order.
struct ObjectHeading {
    QString heading;
    int objectType = 0;
    std::vector<shell::TQVXObjectTreeNodeData> files;
};

// The object tree for `mask` and the selected unit's type from a folder listing: each offered
// category with the files of its extension (matrix and preset files of the unit's model), their
// Model read from the extension.
std::vector<ObjectHeading> ObjectTree(const QStringList& listing,
                                      int mask,
                                      int unitType,
                                      const shell::TDLLRes& dllRes);

// A file's name as the tree shows it: without its last extension.
QString ObjectNodeText(const QString& fileName);

// What was selected before the tree is rebuilt, and which node to select after.
struct RememberedSelection {
    enum class Kind { None, Heading, File };
    Kind kind = Kind::None;
    QString heading;
    QString fileName;
};

// The node to select in `tree`: (heading index, file index or -1), or nothing. `fileName`
// given: its file node; else the remembered heading or file; failing that the remembered
// heading's text. Nothing is chosen for the user: with nothing remembered that is still
// listed, no node is selected (the first heading would look like the kind of the channel
// shown).
struct TreePosition {
    int heading = 0;
    int file = -1;

    bool operator==(const TreePosition&) const = default;
};

std::optional<TreePosition> SelectionAfterRefresh(const std::vector<ObjectHeading>& tree,
                                                  const RememberedSelection& remembered,
                                                  const QString& fileName);

}  // namespace views
