/*
 * Works out what the object tree offers and how it looks, without touching a widget. A mask,
 * looked up by unit type or given by the matrix and preset constants, picks rows of one category
 * table, and each picked row becomes a heading with the listed files whose extension fits.
 * Pictures come from the same table, found by object type. After a rebuild, the last function
 * turns the earlier selection into a position in the new tree. Nothing here keeps state between
 * calls.
 */
#include "console/views/drag_drop_lists_rules.h"

#include <QDir>

#include "console/shell/dll_res.h"
#include "console/views/object_export_table.h"

namespace views {

namespace {

// Matrix files show the picture of their unit model.
constexpr int kMatrixObjectType = 3;

// The tree image of a matrix file of each unit model; a model not listed (an unrecognised
// letter) keeps the category's file picture.
constexpr std::array<std::pair<int, int>, 6> kMatrixFileImages{{
    {50, 18},
    {51, 17},
    {52, 19},
    {53, 20},
    {54, 21},
    {55, 22},
}};

}  // namespace

// Row order is the order of the headings, not of the bits: Telco Rx with bit 16 stands before
// Output with bit 8. Keep each bit and each object type unique, because FindCategory stops at the
// first match. A new row also needs an object type that FindObjectFileKind knows, as ObjectTree
// uses its result directly.
const std::array<ObjectCategory, 9> kObjectCategories{{
    {1, "Mic", 16, 30, 6},
    {4, "Line", 17, 27, 7},
    {16, "Telco Rx", 21, 33, 10},
    {8, "Output", 5, 31, 8},
    {32, "Telco Tx", 20, 24, 9},
    {64, "Processing", 7, 35, 12},
    {256, "Fader", 24, 25, 13},
    {kMatrixMask, "Matrix", kMatrixObjectType, 29, 16},
    {kPresetMask, "Preset", 11, 39, 38},
}};

namespace {

const ObjectCategory* FindCategory(int objectType) {
    for (const ObjectCategory& category : kObjectCategories) {
        if (category.objectType == objectType) {
            return &category;
        }
    }
    return nullptr;
}

// Sums of the category bits above: 381 is 256+64+32+16+8+4+1, 333 is the same without the two
// Telco bits, 60 is 32+16+8+4 and 325 is 256+64+4+1. No sum holds the matrix or preset bit, so
// those headings need their own masks.
constexpr std::array<std::pair<int, int>, 6> kUnitMasks{{
    {50, 381},
    {54, 381},
    {51, 333},
    {55, 333},
    {52, 60},
    {53, 325},
}};

// Changes a to z only, so the comparison does not depend on the locale; an accented letter matches
// only itself.
char16_t AsciiUpper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameIgnoringAsciiCase(QStringView a, QStringView b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i].unicode()) != AsciiUpper(b[i].unicode())) {
            return false;
        }
    }
    return true;
}

}  // namespace

int ObjectHeadingImage(int objectType) {
    const ObjectCategory* category = FindCategory(objectType);
    return category ? category->headingImage : -1;
}

int ObjectFileImage(int objectType, int model) {
    const ObjectCategory* category = FindCategory(objectType);
    if (!category) {
        return -1;
    }
    // For a matrix file, model 51 gives picture 17, while an unlisted model falls through to the
    // category's picture, 29.
    if (objectType == kMatrixObjectType) {
        for (const auto& [unitType, image] : kMatrixFileImages) {
            if (unitType == model) {
                return image;
            }
        }
    }
    return category->fileImage;
}

std::optional<int> UnitCategoryMask(int unitType) {
    for (const auto& [type, mask] : kUnitMasks) {
        if (type == unitType) {
            return mask;
        }
    }
    return std::nullopt;
}

QStringList ObjectFolderListing(const std::filesystem::path& folder) {
    // The path is passed as UTF-16, so folder names outside ASCII survive whatever narrow encoding
    // the platform uses.
    const QDir dir(QString::fromStdU16String(folder.u16string()));
    return dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

bool HasObjectExtension(const QString& fileName, const QString& extension) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The text after the last dot must match whole: "a.b.xyz" has the extension "xyz", not
    // "b.xyz". An empty extension matches nothing, not even a name that ends in a dot.
    return dot >= 0 && !extension.isEmpty() &&
           SameIgnoringAsciiCase(QStringView(fileName).mid(dot + 1), extension);
}

std::vector<ObjectHeading> ObjectTree(const QStringList& listing,
                                      int mask,
                                      int unitType,
                                      const shell::TDLLRes& dllRes) {
    std::vector<ObjectHeading> tree;
    for (const ObjectCategory& category : kObjectCategories) {
        if ((mask & category.bit) == 0) {
            continue;
        }
        ObjectHeading heading{QString::fromLatin1(category.heading), category.objectType, {}};
        const ObjectFileKind* kind = FindObjectFileKind(category.objectType);
        const QString extension = ObjectFileExtension(dllRes, *kind, unitType);
        // Stays empty for a kind whose extension does not vary with the model.
        const QString kindText = kind->perModel ? dllRes.LoadStr(kind->extensionString) : QString();
        for (const QString& file : listing) {
            if (!HasObjectExtension(file, extension)) {
                continue;
            }
            // The dot stays in the text, as in ".xyz". HasObjectExtension has already found one,
            // so the search cannot return -1 here.
            const QString dotted = file.mid(file.lastIndexOf(QLatin1Char('.')));
            heading.files.push_back(
                {static_cast<std::int16_t>(category.objectType),
                 false,
                 file,
                 static_cast<std::int16_t>(ModelFromExtension(dotted, kindText))});
        }
        // Added even when no file fits, so an offered category shows as an empty heading.
        tree.push_back(std::move(heading));
    }
    return tree;
}

QString ObjectNodeText(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

std::optional<TreePosition> SelectionAfterRefresh(const std::vector<ObjectHeading>& tree,
                                                  const RememberedSelection& remembered,
                                                  const QString& fileName) {
    // Names are compared with case, unlike extensions, and the first match in tree order wins.
    const auto fileNode = [&](const QString& name) -> std::optional<TreePosition> {
        for (std::size_t h = 0; h < tree.size(); ++h) {
            for (std::size_t f = 0; f < tree[h].files.size(); ++f) {
                if (tree[h].files[f].FileName == name) {
                    return TreePosition{static_cast<int>(h), static_cast<int>(f)};
                }
            }
        }
        return std::nullopt;
    };
    const auto headingNode = [&](const QString& text) -> std::optional<TreePosition> {
        for (std::size_t h = 0; h < tree.size(); ++h) {
            if (tree[h].heading == text) {
                return TreePosition{static_cast<int>(h), -1};
            }
        }
        return std::nullopt;
    };
    using Kind = RememberedSelection::Kind;
    std::optional<TreePosition> selected;
    // A given name outranks the remembered selection. If it is not listed, the remembered file is
    // not tried; only the heading fallback below remains.
    if (!fileName.isEmpty()) {
        selected = fileNode(fileName);
    } else if (remembered.kind == Kind::Heading) {
        selected = headingNode(remembered.heading);
    } else if (remembered.kind == Kind::File) {
        selected = fileNode(remembered.fileName);
    }
    // Keeps the user in the same category when the file has gone, provided the caller filled in
    // the heading for a remembered file too. It fails as well when the new mask no longer offers
    // that heading.
    if (!selected && !remembered.heading.isEmpty()) {
        selected = headingNode(remembered.heading);
    }
    return selected;
}

}  // namespace views
