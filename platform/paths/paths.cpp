#include "platform/paths/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace platform::paths {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuite = "tessaryn";

// An environment value, or empty when unset or empty (the XDG rules treat both alike).
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// $HOME, else the account's home; empty without either.
fs::path UserHome() {
    std::string home = Env("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
            home = pw->pw_dir;
        }
    }
    return home;
}

fs::path HomeDir() {
    const fs::path home = UserHome();
    return home.empty() ? fs::temp_directory_path() : home;
}

// The variable when it holds an absolute path; empty otherwise.
fs::path AbsoluteEnv(const char* variable) {
    fs::path value = Env(variable);
    return value.is_absolute() ? value : fs::path();
}

// An XDG base folder: the variable when it holds an absolute path, else the default under home.
fs::path XdgDir(const char* variable, const char* fallbackUnderHome) {
    if (fs::path value = AbsoluteEnv(variable); !value.empty()) {
        return value;
    }
    return HomeDir() / fallbackUnderHome;
}

fs::path ProgramOverride(std::string_view program) {
    return Env(OverrideVariable(program).c_str());
}

}  // namespace

std::string OverrideVariable(std::string_view program) {
    std::string name = "TESSARYN_";
    for (char c : program) {
        name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    name += "_DIR";
    return name;
}

fs::path ExecutablePath() {
    std::error_code ec;
    fs::path path = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : path;
}

fs::path ShareDir(std::string_view program) {
    if (fs::path dir = ProgramOverride(program); !dir.empty()) {
        return dir;
    }
    return ExecutablePath().parent_path().parent_path() / "share" / kSuite / program;
}

fs::path DataDir(std::string_view program) {
    if (fs::path dir = ProgramOverride(program); !dir.empty()) {
        return dir;
    }
    return DataHome() / kSuite / program;
}

fs::path DataSubdir(std::string_view program, std::string_view name) {
    fs::path dir = DataDir(program) / name;
    fs::create_directories(dir);
    return dir;
}

fs::path DataHome() {
    return XdgDir("XDG_DATA_HOME", ".local/share");
}

fs::path ConfigDir() {
    return XdgDir("XDG_CONFIG_HOME", ".config") / kSuite;
}

fs::path RegistryDir() {
    if (fs::path dir = Env("TESSARYN_REGISTRY_DIR"); !dir.empty()) {
        return dir;
    }
    return ConfigDir() / "registry";
}

// Never the shared temporary folder: another user could hold a name there first.
fs::path RuntimeDir() {
    if (fs::path dir = AbsoluteEnv("XDG_RUNTIME_DIR"); !dir.empty()) {
        return dir;
    }
    if (fs::path cache = AbsoluteEnv("XDG_CACHE_HOME"); !cache.empty()) {
        return cache / kSuite / "run";
    }
    const fs::path home = UserHome();
    return home.is_absolute() ? home / ".cache" / kSuite / "run" : fs::path();
}

}  // namespace platform::paths
