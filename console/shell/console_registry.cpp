#include "console/shell/console_registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/shell/global_texts.h"
#include "console/shell/startup_error.h"
#include "platform/file/regular_file.h"

namespace shell {

namespace fs = std::filesystem;
namespace reg = platform::registry;

namespace {

constexpr std::string_view kFirstRun = "FirstRun";
constexpr std::string_view kLastDataPath = "LastDataPath";
constexpr std::string_view kShippedDatabase = "ShippedDatabase";

std::string UserName(uid_t uid) {
    if (const passwd* user = getpwuid(uid); user != nullptr && user->pw_name != nullptr) {
        return user->pw_name;
    }
    return std::to_string(uid);
}

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode & 0777));
    return text;
}

// What the user is told to do about `denied`, the settings file or the folder it lies in, which
// this user may not read: whose it must be, with what mode, and whose it is.
std::string OwnerAndModeAdvice(const fs::path& denied, bool folder) {
    const std::string user = UserName(geteuid());
    const std::string mode = folder ? "700" : "600";
    std::string advice =
        (folder ? "Its folder " + denied.string() + " must be yours (" + user +
                      ") and open to you only (mode " + mode + ")"
                : "It must be yours (" + user + ") and readable and writable by you only (mode " +
                      mode + ")");

    struct stat status {};

    if (stat(denied.c_str(), &status) == 0) {
        advice +=
            "; it is " +
            (status.st_uid == geteuid() ? std::string("yours") : UserName(status.st_uid) + "'s") +
            ", mode " + ModeText(status.st_mode);
    }
    return advice + ". Give it back, as its owner or with sudo:\r  chown " + user + " " +
           denied.string() + "\r  chmod " + mode + " " + denied.string() +
           "\rthen start the console again.";
}

// The words of a start-up that cannot go on because the console's settings cannot be `done`
// ("read", "written"): which file and why, that it was left as it was, what to do, and that the
// console ends. A file this user may not read is told with its owner and mode; any other failure
// (`status`, the registry's) in the registry's own words.
std::string SettingsFailure(const reg::Registry& registry,
                            const reg::Status& status,
                            std::string_view done) {
    const fs::path file = registry.Folder() / reg::HiveFileName(reg::Hive::CurrentUser);
    const int fd = platform::file::OpenRegularFile(file, O_RDONLY);
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        close(fd);
    }
    constexpr const char* kEnd = "\rThe console will end.";
    if (error != EACCES && error != EPERM) {
        return "The console's stored settings cannot be " + std::string(done) + ": " +
               status.Message() +
               ".\rThey were left as they were. Mend what the reason names (the disk or the "
               "network share they lie on), then start the console again." +
               kEnd;
    }

    struct stat fileStatus {};

    const bool folder = stat(file.c_str(), &fileStatus) != 0;
    return "The console's stored settings cannot be read from " + file.string() + ": " +
           std::strerror(error) + ".\rThe file was left as it was.\r" +
           OwnerAndModeAdvice(folder ? file.parent_path() : file, folder) + kEnd;
}

// A value read from the console's key: none when it is missing (or of another type); a hive
// that cannot be read stops the start-up before anything is decided or written.
template <typename T>
std::optional<T> ValueOrNone(const reg::Result<T>& read, const reg::Registry& registry) {
    if (read) {
        return read.Value();
    }
    if (read.Code() == reg::Error::NotFound || read.Code() == reg::Error::WrongType) {
        return std::nullopt;
    }
    throw StartupError(SettingsFailure(registry, read.GetStatus(), "read"));
}

}  // namespace

ConsoleRegistry::ConsoleRegistry(reg::Registry registry) : m_registry(std::move(registry)) {}

reg::Result<reg::Key> ConsoleRegistry::OpenKey() const {
    return m_registry.OpenKey(reg::Hive::CurrentUser, kConsoleKey);
}

reg::Result<reg::Key> ConsoleRegistry::MakeKey() const {
    return m_registry.CreateKey(reg::Hive::CurrentUser, kConsoleKey);
}

reg::Key ConsoleRegistry::Key() const {
    const reg::Result<reg::Key> key = MakeKey();
    if (!key) {
        throw StartupError(SettingsFailure(m_registry, key.GetStatus(), "used"));
    }
    return key.Value();
}

std::optional<reg::Key> ConsoleRegistry::ExistingKey() const {
    return ValueOrNone(OpenKey(), m_registry);
}

void ConsoleRegistry::Require(const reg::Status& status) const {
    if (!status) {
        throw StartupError(SettingsFailure(m_registry, status, "written"));
    }
}

std::optional<std::uint32_t> ConsoleRegistry::ShippedDatabase() const {
    const auto key = ExistingKey();
    return key ? ValueOrNone(key->QueryNumber(kShippedDatabase), m_registry) : std::nullopt;
}

void ConsoleRegistry::NoteShippedDatabase(std::uint32_t stamp,
                                          const TQvxDirectories& directories) const {
    const reg::Key key = Key();
    const auto seen = ValueOrNone(key.QueryNumber(kShippedDatabase), m_registry);
    if (seen != stamp) {
        Require(key.SetNumber(kShippedDatabase, stamp));
    }
    if (!ValueOrNone(key.QueryNumber(kFirstRun), m_registry)) {
        ClearFirstRun(directories);
    }
}

bool ConsoleRegistry::ReadFirstRun(const TQvxDirectories& directories) const {
    const auto key = ExistingKey();
    if (!key) {
        return false;
    }
    if (const auto firstRun = ValueOrNone(key->QueryNumber(kFirstRun), m_registry)) {
        return *firstRun != 0;
    }
    ClearFirstRun(directories);
    return false;
}

void ConsoleRegistry::ClearFirstRun(const TQvxDirectories& directories) const {
    const reg::Key key = Key();
    Require(key.SetNumber(kFirstRun, 0));
    const std::string path = directories.CurrentDataDir().string() + '/';
    Require(key.SetString(kLastDataPath, path));
}

std::string ConsoleRegistry::ReadLastDataPath() const {
    const auto key = ExistingKey();
    return key ? ValueOrNone(key->QueryString(kLastDataPath), m_registry).value_or(std::string())
               : std::string();
}

}  // namespace shell
