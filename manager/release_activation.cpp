/*
 * Switches which release's COM servers are registered and which console opens site documents. For
 * each server the path of its registered type library is read back and turned into a release
 * number; only a mismatch leads to a registration, which is then confirmed by reading the path
 * again. Libraries are registered by a call, Dormane by running its program. ActivateRelease ties
 * this to the stored active release and the file association, so its steps depend on their order.
 */
#include "manager/release_activation.h"

#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include "manager/field_split.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"

namespace manager {

namespace fs = std::filesystem;
namespace reg = platform::registry;

namespace {

std::string LibraryFailure(HRESULT hr) {
    if (hr == CO_E_DLLNOTFOUND) {
        return "the file is missing";
    }
    if (hr == CO_E_ERRORINDLL) {
        return "it cannot be loaded or has no DllRegisterServer";
    }
    // A library whose registration the registry refused leaves the registry's reason.
    if (const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
        info && !info->description.empty()) {
        return com::Utf16ToUtf8Lossy(info->description);
    }
    // The 29 characters of fixed text, 8 hex digits and the terminator take 38 of the 40 bytes;
    // E_FAIL gives "DllRegisterServer returned 0x80004005".
    char text[40];
    std::snprintf(
        text, sizeof text, "DllRegisterServer returned 0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string BareFileName(std::string_view path) {
    return fs::path(path).filename().string();
}

}  // namespace

ReleaseNumber ReleaseFromPath(std::string_view path) {
    const std::vector<std::string> parts = SplitFields(path, '/');
    // For "/srv/2/lib/libcantorel.so" the third part from the end is "2", so release 2. The size
    // is tested first because size() - 3 is unsigned and would wrap.
    return parts.size() < 3 ? kNoRelease : ReleaseFromID(parts[parts.size() - 3]);
}

ReleaseActivation::ReleaseActivation(ActivationContext context) : m_context(std::move(context)) {}

std::string ReleaseActivation::RegisteredTypeLibPath(ReleaseServer server) const {
    const reg::Result<reg::Key> key =
        m_context.registry.OpenKey(reg::Hive::ClassesRoot, TypeLibPathKey(server));
    if (!key) {
        return {};
    }
    return key.Value().QueryString("").ValueOr(std::string());
}

bool ReleaseActivation::RegisterConsoleSet(ReleaseNumber release) {
    const fs::path program =
        m_context.folders.ReleaseFilePath(release, &TReleaseDataRec::DormaneExe);
    // Also catches a number outside the release table, before ReleaseData below asserts on it.
    if (program.empty()) {
        Fail("Could not find ", "release " + std::to_string(release) + " has no folder");
        return false;
    }
    // "bin/dormane" becomes "dormane", the name in every release, so another release's running
    // Dormane blocks the registration too.
    const std::string processName = BareFileName(ReleaseData(release).DormaneExe);
    if (IsProcessRunning(m_context.processes, processName)) {
        m_context.logger.Warning("release " + std::to_string(release) +
                                 " is not registered while " + processName + " runs");
        return false;
    }
    return EnsureLibrary(release, ReleaseServer::Cantorel) &&
           EnsureLibrary(release, ReleaseServer::Locator) && EnsureDormane(release, program);
}

bool ReleaseActivation::RegisterPannoraSet(ReleaseNumber release) {
    if (m_context.folders.ReleaseFolder(release).empty()) {
        Fail("Could not find ", "release " + std::to_string(release) + " has no folder");
        return false;
    }
    // After RegisterConsoleSet the Cantorel step finds its library registered and does nothing.
    return EnsureLibrary(release, ReleaseServer::Cantorel) &&
           EnsureLibrary(release, ReleaseServer::Pellitor);
}

bool ReleaseActivation::RegisterRelease(ReleaseNumber release) {
    return RegisterConsoleSet(release) && RegisterPannoraSet(release);
}

bool ReleaseActivation::ActivateRelease(ReleaseNumber release) {
    // Read before the new ID overwrites it; the previous release's extension is needed below.
    const ReleaseNumber previous = m_context.settings.ReadActiveReleaseID();
    bool ok = RegisterRelease(release);
    if (ok) {
        if (Outcome written = m_context.settings.WriteActiveReleaseID(ReleaseData(release).ID);
            !written) {
            Fail(written.Reason(), "the active release could not be recorded");
            ok = false;
        }
    }
    // Runs even when the registration failed. It must precede Associate: releases 2 and 3 share
    // ".dvx", so in a switch from 2 to 3 a later removal would hit the association just made.
    if (previous != kNoRelease) {
        m_context.association.UnregisterFileAssociation(
            ReleaseData(previous).DocumentExt, kSiteDocumentClass, true);
    }
    ok = ok && Associate(release);
    if (!ok) {
        if (Outcome cleared = m_context.settings.WriteActiveReleaseID(""); !cleared) {
            m_context.logger.Error(cleared.Reason());
        }
    }
    return ok;
}

bool ReleaseActivation::Associate(ReleaseNumber release) {
    const Outcome associated = m_context.association.RegisterFileAssociation(
        ReleaseData(release).DocumentExt,
        kSiteDocumentClass,
        kSiteDocumentDescription,
        m_context.folders.ReleaseFilePath(release, &TReleaseDataRec::ConsoleExe),
        0,
        true);
    if (!associated) {
        Fail(associated.Reason(), "the site-document type could not be associated");
    }
    return associated.Ok();
}

bool ReleaseActivation::EnsureLibrary(ReleaseNumber release, ReleaseServer server) {
    if (ReleaseFromPath(RegisteredTypeLibPath(server)) == release) {
        return true;
    }
    const fs::path library = m_context.folders.ReleaseFilePath(release, Identity(server).file);
    const HRESULT hr = com::RegisterServerLibrary(library);
    // A success code is not enough: the registry must now name this library. On failure
    // LibraryFailure runs directly after the call, before other COM work can replace the thread's
    // error info.
    const Outcome registered =
        SUCCEEDED(hr) ? CheckRegisteredFrom(server, library) : Outcome::Failure(LibraryFailure(hr));
    if (!registered) {
        Fail(library.string() + " failed to register.", registered.Reason());
    }
    return registered.Ok();
}

bool ReleaseActivation::EnsureDormane(ReleaseNumber release, const fs::path& program) {
    const ReleaseNumber registered = ReleaseFromPath(RegisteredTypeLibPath(ReleaseServer::Dormane));
    if (registered == release) {
        return true;
    }
    // Without a registered release there is no program to run for unregistering, and registration
    // starts at once.
    if (registered != kNoRelease) {
        // The other release's own program takes its registration away.
        const std::string other = RegisteredTypeLibPath(ReleaseServer::Dormane);
        if (Outcome run = m_context.runner.RunUnRegServer(other); !run) {
            Fail(program.string() + " failed to unregister.", run.Reason());
            return false;
        }
    }
    Outcome run = m_context.runner.RunRegServer(program);
    if (run) {
        // The check's outcome replaces the run's, so the reason reported below belongs to
        // whichever step failed.
        run = CheckRegisteredFrom(ReleaseServer::Dormane, program);
    }
    if (!run) {
        Fail(program.string() + " failed to register.", run.Reason());
    }
    return run.Ok();
}

Outcome ReleaseActivation::CheckRegisteredFrom(ReleaseServer server, const fs::path& file) const {
    const std::string registered = RegisteredTypeLibPath(server);
    std::error_code ec;
    // The files themselves are compared, so a link or another spelling of the path passes. With
    // ec, a missing file gives false instead of an exception.
    if (!registered.empty() && fs::equivalent(registered, file, ec)) {
        return Outcome::Success();
    }
    const std::string name(Identity(server).name);
    return Outcome::Failure(registered.empty()
                                ? name + "'s type library is not registered"
                                : name + "'s type library is registered from " + registered);
}

void ReleaseActivation::Fail(const std::string& message, const std::string& reason) {
    // The log gets both parts, as in "... failed to register. (the file is missing)"; the reporter
    // gets the message alone.
    m_context.logger.Error(message + " (" + reason + ")");
    m_context.reporter.ReportError(message);
}

}  // namespace manager
