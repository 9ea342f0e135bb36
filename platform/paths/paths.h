#pragma once

#include <filesystem>
#include <string_view>

namespace platform::paths {

// The folders of the suite's programs. "Beside the program" splits in two: shipped read-only
// files under <prefix>/share/tessaryn/<program>/, found from the executable, and writable ones
// under $XDG_DATA_HOME/tessaryn/<program>/. For tests, TESSARYN_<PROGRAM>_DIR (program name in
// capitals, '-' as '_') points both at one folder.

std::filesystem::path ExecutablePath();

// Shipped, read-only files of `program` (e.g. "dovrance-console").
std::filesystem::path ShareDir(std::string_view program);

// Writable data folder of `program`; not created here.
std::filesystem::path DataDir(std::string_view program);

// A named writable folder of `program` ("CurrentData", "Documents", "Objects", ...), created
// when missing. Throws std::filesystem::filesystem_error when it cannot be created.
std::filesystem::path DataSubdir(std::string_view program, std::string_view name);

// $XDG_DATA_HOME (default ~/.local/share): where the desktop looks for the user's own MIME
// types and desktop entries.
std::filesystem::path DataHome();

// $XDG_CONFIG_HOME/tessaryn (default ~/.config/tessaryn).
std::filesystem::path ConfigDir();

// The registry's folder: TESSARYN_REGISTRY_DIR, else ConfigDir()/registry.
std::filesystem::path RegistryDir();

// The user's own folder for lock files and sockets: $XDG_RUNTIME_DIR, else
// $XDG_CACHE_HOME/tessaryn/run, else ~/.cache/tessaryn/run; empty without a home.
std::filesystem::path RuntimeDir();

// The environment variable that overrides the folders of `program`.
std::string OverrideVariable(std::string_view program);

}  // namespace platform::paths
