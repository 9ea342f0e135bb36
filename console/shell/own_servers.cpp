/*
 * Makes an in-process COM server usable at start-up, registering its library only when needed.
 * EnsureOwnServer probes the class, registers the library from the program's own tree if the class
 * is unknown or its file is gone, then probes again. What still fails is turned into a reason and
 * shown in one warning box.
 */
#include "console/shell/own_servers.h"

#include <system_error>

#include "console/shell/service_error.h"
#include "locator/locator_interfaces.h"
#include "platform/com/class_factory.h"

namespace shell {

namespace fs = std::filesystem;

const OwnServer kLocatorServer{
    locator::CLSID_DevUDPLocator,
    "liblocator.so",
    "The discovery of units in the Connect dialog and the watch for units attached by USB"};

namespace {

// Whether the class can be had now; a class registered from a file that is gone counts as
// not registered.
HRESULT Probe(const OwnServer& server, com::Activator& activator) {
    void* raw = nullptr;
    const HRESULT hr =
        activator.GetClassObject(server.clsid, CLSCTX_INPROC_SERVER, IID_IClassFactory, &raw);
    // Only the answer matters, so the factory reference is given back at once.
    if (SUCCEEDED(hr)) {
        static_cast<IClassFactory*>(raw)->Release();
    }
    return hr;
}

QString RegistrationFailure(HRESULT hr) {
    if (hr == CO_E_DLLNOTFOUND) {
        return QStringLiteral("the file is missing");
    }
    if (hr == CO_E_ERRORINDLL) {
        return QStringLiteral("it cannot be loaded or has no DllRegisterServer");
    }
    // The library's registration tells why the registry refused it in its error info.
    return QStringLiteral("its registration failed: ") + FailureText(hr);
}

}  // namespace

fs::path OwnServerLibrary(const fs::path& programDir, const OwnServer& server) {
    // For /x/bin this gives /x/lib/liblocator.so. A trailing slash on programDir would make
    // parent_path return /x/bin itself.
    return programDir.parent_path() / "lib" / server.file;
}

bool EnsureOwnServer(const OwnServer& server,
                     const fs::path& programDir,
                     com::Activator& activator,
                     Prompter& prompter) {
    const HRESULT found = Probe(server, activator);
    // Registering can only cure these two results. Success, or a failure of another kind, is
    // answered here without a warning.
    if (found != REGDB_E_CLASSNOTREG && found != CO_E_DLLNOTFOUND) {
        return SUCCEEDED(found);
    }
    const fs::path library = OwnServerLibrary(programDir, server);
    HRESULT hr = com::RegisterServerLibrary(library);
    if (SUCCEEDED(hr)) {
        // A registration that succeeds does not prove that the class loads, so the second probe
        // decides.
        hr = Probe(server, activator);
    }
    if (SUCCEEDED(hr)) {
        return true;
    }
    prompter.MessageForm(OwnServerWarning(server, library, RegistrationFailure(hr)),
                         QStringLiteral("Warning"),
                         kMbOk | kMbIconWarning,
                         true);
    return false;
}

QString OwnServerWarning(const OwnServer& server, const fs::path& library, const QString& reason) {
    // The three texts go into one arg call, so a "%1" inside the path or the reason is not
    // replaced in turn.
    return QStringLiteral("Cannot use %1: %2.\r%3 will not work.")
        .arg(QString::fromStdString(library.string()), reason, QString::fromUtf8(server.purpose));
}

}  // namespace shell
