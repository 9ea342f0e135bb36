#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the name of a single-object file says and where its files are: the kind and model of the
// object it holds, and the name its settings file takes.
namespace conversion {

struct ObjectFileName {
    // Everything after the name's first '.', in upper case.
    std::u16string extension;
    // From the extension's second character; 0 when it names no kind.
    std::int32_t objectType = 0;
    // Object-model unit type (50 to 55) from the model letter; 50 when there is none.
    std::int32_t unitType = 0;
    // The name up to its first '.', "_imp.C" and the extension without its first character.
    std::u16string settingsName;
};

// The reading of a file name; none for a name that starts with '.' or whose extension is shorter
// than 3 or longer than 4 characters (such files are passed over). A four-character extension
// carries the model letter as its third character, or else as its fourth, so that both the
// older names ("QMA1") and the console's ("QMM1") read; a three-character one carries none.
std::optional<ObjectFileName> ReadObjectFileName(std::u16string_view fileName);

enum class ObjectFolderListing {
    Listed,
    // The folder could not be read, or nothing in it matches "*.Q*".
    Unreadable,
    // Only folders match.
    NoObjectFiles,
};

// The regular files of folder whose names match "*.Q*" in any case, sorted by their upper-cased
// names.
ObjectFolderListing ListObjectFiles(const std::filesystem::path& folder,
                                    std::vector<std::filesystem::path>& files);

}  // namespace conversion
