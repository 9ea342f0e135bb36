#include "console/shell/console_registry.h"

#include "console/shell/global_texts.h"
#include "console/shell/startup_error.h"

namespace shell {

namespace reg = platform::registry;

namespace {

constexpr std::string_view kFirstRun = "FirstRun";
constexpr std::string_view kLastDataPath = "LastDataPath";
constexpr std::string_view kShippedDatabase = "ShippedDatabase";

void Require(const reg::Status& status) {
    if (!status) {
        throw StartupError(status.Message());
    }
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
        throw StartupError(key.GetStatus().Message());
    }
    return key.Value();
}

std::optional<std::uint32_t> ConsoleRegistry::ShippedDatabase() const {
    const auto key = OpenKey();
    if (!key) {
        return std::nullopt;
    }
    const auto seen = key.Value().QueryNumber(kShippedDatabase);
    return seen ? std::optional(seen.Value()) : std::nullopt;
}

void ConsoleRegistry::NoteShippedDatabase(std::uint32_t stamp,
                                          const TQvxDirectories& directories) const {
    const reg::Key key = Key();
    const auto seen = key.QueryNumber(kShippedDatabase);
    if (!seen || seen.Value() != stamp) {
        Require(key.SetNumber(kShippedDatabase, stamp));
    }
    if (!key.QueryNumber(kFirstRun)) {
        ClearFirstRun(directories);
    }
}

bool ConsoleRegistry::ReadFirstRun(const TQvxDirectories& directories) const {
    const auto key = OpenKey();
    if (!key) {
        return false;
    }
    if (const auto firstRun = key.Value().QueryNumber(kFirstRun)) {
        return firstRun.Value() != 0;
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
    const auto key = OpenKey();
    if (!key) {
        return {};
    }
    const auto path = key.Value().QueryString(kLastDataPath);
    return path ? path.Value() : std::string();
}

}  // namespace shell
