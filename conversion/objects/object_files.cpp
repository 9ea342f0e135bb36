/*
 * Reads what a single-object file's name says and lists such files in a folder. ListObjectFiles
 * picks names by the loose ".Q" test and sorts them, while ReadObjectFileName splits one name at
 * its first dot and looks its letters up in two small tables. The two tests differ: "a.b.qma1" is
 * listed, yet its extension "B.QMA1" is too long to be read. Nothing is shared between calls.
 */
#include "conversion/objects/object_files.h"

#include <algorithm>
#include <system_error>

#include "service/idl/object_types.h"

namespace conversion {

namespace {

struct Kind {
    char16_t letter;
    std::int32_t objectType;
};

// Letters stand in upper case because lookups get an upper-cased extension; a lower-case entry
// would never match.
constexpr Kind kKinds[] = {
    {u'C', ID_QVXMacro},
    {u'F', ID_QVXFader},
    {u'L', ID_QVXInput},
    {u'M', ID_QVXMIC},
    {u'O', ID_QVXOutput},
    {u'P', ID_QVXProcBlock},
    {u'R', ID_QVXTelcoRX},
    {u'S', ID_QVXPreset},
    {u'T', ID_QVXTelcoTX},
    {u'X', ID_QVXMatrix},
    {u'Y', ID_QVXGPIO},
};

struct Model {
    char16_t letter;
    std::int32_t unitType;
};

constexpr Model kModels[] = {{u'1', 51}, {u'2', 52}, {u'A', 53}, {u'D', 54}, {u'G', 55}};
constexpr std::int32_t kDefaultUnitType = 50;

// Shifts a to z only, whatever the locale; other characters pass unchanged.
char16_t Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

std::u16string UpperCase(std::u16string_view text) {
    std::u16string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    return upper;
}

std::optional<std::int32_t> ModelOf(char16_t letter) {
    for (const Model& model : kModels) {
        if (model.letter == letter) {
            return model.unitType;
        }
    }
    return std::nullopt;
}

std::int32_t KindOf(char16_t letter) {
    for (const Kind& kind : kKinds) {
        if (kind.letter == letter) {
            return kind.objectType;
        }
    }
    return 0;
}

bool MatchesObjectPattern(std::u16string_view name) {
    const std::u16string upper = UpperCase(name);
    return upper.find(u".Q") != std::u16string::npos;
}

}  // namespace

std::optional<ObjectFileName> ReadObjectFileName(std::u16string_view fileName) {
    const std::size_t dot = fileName.find(u'.');
    if (dot == std::u16string_view::npos || dot == 0) {
        return std::nullopt;
    }
    ObjectFileName name;
    name.extension = UpperCase(fileName.substr(dot + 1));
    const std::size_t length = name.extension.size();
    if (length < 3 || length > 4) {
        return std::nullopt;
    }
    name.objectType = KindOf(name.extension[1]);
    name.unitType = kDefaultUnitType;
    if (length == 4) {
        // The third character wins: "QMA1" gives 53 from 'A' and never looks at '1', while "QMM1"
        // finds no model 'M' and takes 51 from '1'.
        name.unitType = ModelOf(name.extension[2])
                            .value_or(ModelOf(name.extension[3]).value_or(kDefaultUnitType));
    }
    // "Hall.qma1" becomes "Hall_imp.CMA1": the stem keeps its case, the extension does not.
    name.settingsName =
        std::u16string(fileName.substr(0, dot)) + u"_imp.C" + name.extension.substr(1);
    return name;
}

ObjectFolderListing ListObjectFiles(const std::filesystem::path& folder,
                                    std::vector<std::filesystem::path>& files) {
    files.clear();
    std::error_code error;
    bool matched = false;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!MatchesObjectPattern(entry->path().filename().u16string())) {
            continue;
        }
        matched = true;
        // Kept apart from error, so an entry whose status cannot be read is skipped without ending
        // the walk.
        std::error_code statusError;
        if (entry->is_regular_file(statusError)) {
            files.push_back(entry->path());
        }
    }
    // A walk that broke off drops the names already gathered, so callers never get a partial list.
    if (error) {
        files.clear();
        return ObjectFolderListing::Unreadable;
    }
    if (!matched) {
        return ObjectFolderListing::Unreadable;
    }
    // Directory order is unspecified; sorting makes runs repeatable.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return UpperCase(a.filename().u16string()) < UpperCase(b.filename().u16string());
    });
    return files.empty() ? ObjectFolderListing::NoObjectFiles : ObjectFolderListing::Listed;
}

}  // namespace conversion
