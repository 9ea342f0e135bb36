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

reg::Key ConsoleRegistry::Key() const {
    reg::Result<reg::Key> key = m_registry.CreateKey(reg::Hive::CurrentUser, kConsoleKey);
    if (!key) {
        throw StartupError(key.GetStatus().Message());
    }
    return key.Value();
}

void ConsoleRegistry::NoteShippedDatabase(std::uint32_t stamp) const {
    if (const auto key = m_registry.OpenKey(reg::Hive::CurrentUser, kConsoleKey)) {
        const auto seen = key.Value().QueryNumber(kShippedDatabase);
        if (seen && seen.Value() == stamp) {
            return;
        }
    }
    const reg::Key key = Key();
    Require(key.SetNumber(kFirstRun, 1));
    Require(key.SetNumber(kShippedDatabase, stamp));
}

bool ConsoleRegistry::ReadFirstRun(const TQvxDirectories& directories) const {
    const auto key = m_registry.OpenKey(reg::Hive::CurrentUser, kConsoleKey);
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
    Require(key.SetString(kLastDataPath, directories.CurrentDataDir().string() + '/'));
}

std::string ConsoleRegistry::ReadLastDataPath() const {
    const auto key = m_registry.OpenKey(reg::Hive::CurrentUser, kConsoleKey);
    if (!key) {
        return {};
    }
    const auto path = key.Value().QueryString(kLastDataPath);
    return path ? path.Value() : std::string();
}

}  // namespace shell
