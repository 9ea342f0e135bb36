/*
 * Looks up a hive's key name and file name in one table, with the enumerator's value as the row
 * index: CurrentUser is 1, the second row.
 */
#include "platform/registry/hive.h"

#include <cstddef>

namespace platform::registry {

namespace {

struct HiveNames {
    // Views of string literals, so callers may keep them without copying.
    std::string_view name;
    std::string_view file;
};

// In the order of the Hive enumeration.
constexpr HiveNames kHives[] = {
    {"HKEY_CLASSES_ROOT", "HKCR.reg"},
    {"HKEY_CURRENT_USER", "HKCU.reg"},
    {"HKEY_LOCAL_MACHINE", "HKLM.reg"},
};

}  // namespace

std::string_view HiveName(Hive hive) {
    return kHives[static_cast<std::size_t>(hive)].name;
}

std::string_view HiveFileName(Hive hive) {
    return kHives[static_cast<std::size_t>(hive)].file;
}

}  // namespace platform::registry
