/*
 * Starts the manager's program on substitutes the test controls, and starts it anew on request
 * over the same ones. The checks read what a run leaves behind: the stubs' recorded calls, the
 * captured log and the settings file. A started stub records its call in its own time, so wait for
 * the run before counting.
 */
#include "tests/manager/window_fixture.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <filesystem>

#include "manager/ini_file.h"
#include "platform/sync/clock.h"

namespace manager::testing {

namespace fs = std::filesystem;

ManagerWindowFixture::ManagerWindowFixture() {
    m_log.AddSink(m_capture);
    m_timers.FakeClock().SetAutoAdvance(true);
    StartProgram();
}

// m_program is declared last, so it is destroyed before the members handed to it.
ManagerWindowFixture::~ManagerWindowFixture() = default;

void ManagerWindowFixture::StartProgram() {
    // Ends the old program first; assignment alone would build the new one while the old still
    // lives.
    m_program.reset();
    m_program = std::make_unique<ManagerProgram>(ManagerProgram::Options{
        .boxes = m_boxes,
        .cursor = m_cursor,
        .timers = m_timers,
        .processes = m_processes,
        .logger = m_logger,
        .pump = [this] { m_pump(); },
        .folders = m_root.Folders(),
    });
}

void ManagerWindowFixture::SetActive(std::string_view id) const {
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(ManagerSettings().WriteActiveReleaseID(id));
}

bool ManagerWindowFixture::WaitForRun(ReleaseNumber release, ReleaseFile file) const {
    // The started program runs on its own; its record comes within moments.
    for (int i = 0; i < 500; ++i) {
        if (CountCalls(release, file, "run") > 0) {
            return true;
        }
        // Real time, not the fake clock: 500 rounds of 10 ms give about 5 seconds.
        QThread::msleep(10);
    }
    return false;
}

int ManagerWindowFixture::CountCalls(ReleaseNumber release,
                                     ReleaseFile file,
                                     std::string_view what) const {
    const std::string expected =
        fs::canonical(m_root.File(release, file)).string() + " " + std::string(what);
    const std::vector<std::string> calls = m_root.StubCalls();
    // Whole entries must match, so "run" does not count an entry with more text after it.
    return static_cast<int>(std::count(calls.begin(), calls.end(), expected));
}

bool ManagerWindowFixture::Logged(std::string_view part) const {
    const std::vector<platform::log::Record> records = m_capture->Records();
    return std::any_of(records.begin(), records.end(), [part](const auto& record) {
        return record.message.find(part) != std::string::npos;
    });
}

std::string ManagerWindowFixture::IniValue(std::string_view section, std::string_view key) const {
    return IniFile(ManagerSettings::DefaultPath()).ReadString(section, key).value_or("");
}

}  // namespace manager::testing
