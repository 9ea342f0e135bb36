#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "manager/file_association.h"
#include "manager/manager_settings.h"
#include "manager/outcome.h"
#include "manager/process_list.h"
#include "manager/program_runner.h"
#include "manager/release_folders.h"
#include "manager/server_identity.h"
#include "platform/log/logger.h"
#include "platform/registry/registry.h"

namespace manager {

// Where the activation's error messages go: the main window shows each in an error box with an
// OK button. Called on the activating thread, once per failure, before the call returns.
class ActivationReporter {
  public:
    virtual ~ActivationReporter() = default;

    virtual void ReportError(const std::string& message) = 0;
};

// The release a registered file came from: the ID of the folder that holds the file's bin/ or
// lib/ folder, the third part from the end of the path split into fields at '/' (SplitFields).
// kNoRelease for an empty or shorter path and for a folder that is no release's ID.
ReleaseNumber ReleaseFromPath(std::string_view path);

// What an activation works with; nothing of it is owned.
struct ActivationContext {
    const ReleaseFolders& folders;
    const ManagerSettings& settings;
    // HKEY_CLASSES_ROOT's servers, as the servers themselves register into it.
    platform::registry::Registry registry;
    const ProcessList& processes;
    ProgramRunner& runner;
    FileAssociation& association;
    ActivationReporter& reporter;
    // Receives each failure with its reason.
    const platform::log::Logger& logger;
};

// Makes a release's servers the registered ones and its document type open its console. Which
// release's servers are registered is never stored: it is read back each time from the file
// each type library was registered from. Main thread only; every step may run programs and
// write the registry.
class ReleaseActivation {
  public:
    explicit ReleaseActivation(ActivationContext context);

    // The file the server's type library is registered from; empty when none is.
    std::string RegisteredTypeLibPath(ReleaseServer server) const;

    // What the console needs: the release's Cantorel, Locator and Dormane, each registered
    // only when another release's (or none) is. False, with nothing touched and no message,
    // while any `dormane` runs; otherwise false after the reporter was told which step failed.
    bool RegisterConsoleSet(ReleaseNumber release);

    // What Pannora needs: the release's Cantorel and Pellitor, likewise.
    bool RegisterPannoraSet(ReleaseNumber release);

    // RegisterConsoleSet and, only when it succeeded, RegisterPannoraSet.
    bool RegisterRelease(ReleaseNumber release);

    // Registers the release; on success "ActiveReleaseID" names it and its document extension
    // is associated with its console, the previous release's association removed first. On
    // failure no release is active and no extension associated; the servers registered before
    // the failing step stay registered.
    bool ActivateRelease(ReleaseNumber release);

  private:
    bool EnsureLibrary(ReleaseNumber release, ReleaseServer server);
    bool EnsureDormane(ReleaseNumber release, const std::filesystem::path& program);
    Outcome CheckRegisteredFrom(ReleaseServer server, const std::filesystem::path& file) const;
    bool Associate(ReleaseNumber release);
    void Fail(const std::string& message, const std::string& reason);

    ActivationContext m_context;
};

}  // namespace manager
