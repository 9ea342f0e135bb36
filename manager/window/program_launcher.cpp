/*
 * Starts the active release's programs. RunConsole and RunPannora differ in two member pointers,
 * the file name field and the registration to call; Run uses them to register the release, find
 * the file and hand it to RunProgram.
 */
#include "manager/window/program_launcher.h"

#include <QProcess>
#include <string>

namespace manager {

ProgramLauncher::ProgramLauncher(Services services) : m_services(std::move(services)) {}

bool ProgramLauncher::RunProgram(const std::filesystem::path& path) {
    QProcess process;
    process.setProgram(QString::fromStdString(path.string()));
    // A detached program is no child of `process`, so it lives on when that object is destroyed.
    const bool started = process.startDetached();
    if (!started) {
        m_services.logger.Error("Cannot start " + path.string() + ": " +
                                process.errorString().toStdString());
    }
    WaitWhileRunning(m_services.processes, m_services.clock, m_services.pump, path.string());
    return started;
}

bool ProgramLauncher::RunConsole() {
    return Run(&TReleaseDataRec::ConsoleExe, &ReleaseActivation::RegisterConsoleSet);
}

bool ProgramLauncher::RunPannora() {
    return Run(&TReleaseDataRec::PannoraExe, &ReleaseActivation::RegisterPannoraSet);
}

bool ProgramLauncher::Run(ReleaseFile program,
                          bool (ReleaseActivation::*registerSet)(ReleaseNumber)) {
    const ReleaseNumber release = m_services.settings.ReadActiveReleaseID();
    // With no active release the registration is not called; when it fails, nothing is started.
    if (release == kNoRelease || !(m_services.activation.*registerSet)(release)) {
        return false;
    }
    const std::filesystem::path folder = m_services.folders.ReleaseFolder(release);
    const std::string_view name = ReleaseData(release).*program;
    // Checked before joining, since a folder joined with an empty name would still give a path.
    if (folder.empty() || name.empty()) {
        m_services.boxes.Show(BoxKind::Error, folder.string() + std::string(name) + " not found.");
        return false;
    }
    return RunProgram(folder / name);
}

}  // namespace manager
