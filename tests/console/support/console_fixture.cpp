/*
 * Waits on Qt events against a real-time deadline, and gives tests a fresh, writable copy of the
 * shipped database before the context's settings are asked for their connection.
 */
#include "tests/console/support/console_fixture.h"

#include <QCoreApplication>
#include <filesystem>

#include "console/shell/system_settings.h"
#include "platform/paths/paths.h"

namespace test {

ConsoleFixture::ConsoleFixture() : m_service(platform::paths::ExecutablePath().parent_path()) {}

bool ConsoleFixture::ProcessEventsUntil(const std::function<bool()>& done,
                                        platform::sync::Tick limitMs) {
    // Real time, since the fixture's timers run on a fake clock that this loop does not advance.
    platform::sync::SteadyClock real;
    const platform::sync::Tick end = real.Now() + limitMs;
    // The condition is tested before the deadline, so one that already holds gives true even with
    // a limit of 0.
    while (!done()) {
        if (real.Now() >= end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QSqlDatabase& ConsoleFixture::WorkingDatabase() {
    const shell::TQvxDirectories& dirs = m_context.directories;
    std::filesystem::create_directories(dirs.WorkingDatabase().parent_path());
    std::filesystem::copy_file(dirs.ShippedDatabase(),
                               dirs.WorkingDatabase(),
                               std::filesystem::copy_options::overwrite_existing);
    // The copy takes over the shipped file's mode, which may be read-only; this replaces it with
    // owner read and write.
    std::filesystem::permissions(
        dirs.WorkingDatabase(),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return m_context.SystemSettings().Database();
}

}  // namespace test
