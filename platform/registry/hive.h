#pragma once

#include <string_view>

namespace platform::registry {

// The three trees of the registry; each is one file in the registry folder.
enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
std::string_view HiveName(Hive hive);

// The hive's file name in the registry folder: "HKCR.reg", "HKCU.reg" or "HKLM.reg".
std::string_view HiveFileName(Hive hive);

}  // namespace platform::registry
