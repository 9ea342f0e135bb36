#pragma once

#include <QString>
#include <filesystem>
#include <string_view>

#include "console/shell/prompter.h"
#include "platform/com/activation.h"

namespace shell {

// An in-process server the console activates, as it lies in the console's own installation or
// build tree: lib/`file` beside the program's bin/ folder. `purpose` names what will not work
// without it.
struct OwnServer {
    CLSID clsid;
    std::string_view file;
    const char* purpose;
};

// Locator: the connect dialog's discovery and the USB unit watch.
extern const OwnServer kLocatorServer;

// The library `server` is registered from when it is not registered yet: lib/ beside the
// folder `programDir` (the program's bin/).
std::filesystem::path OwnServerLibrary(const std::filesystem::path& programDir,
                                       const OwnServer& server);

// Makes sure `server` can be activated: when its class is not registered, or registered from a
// file that is gone, registers the library of the console's own tree with the same per-user
// registration the release manager's activation makes. When that is missing or fails, one
// warning box names the file, why (a registry that refused the registration in its own words)
// and what will not work, and the console goes on. True when the class can be activated. GUI
// thread, at start-up.
bool EnsureOwnServer(const OwnServer& server,
                     const std::filesystem::path& programDir,
                     com::Activator& activator,
                     Prompter& prompter);

// The warning of a server that cannot be used, e.g. "Cannot use /x/lib/liblocator.so: the
// file is missing. The discovery of units ... will not work."
QString OwnServerWarning(const OwnServer& server,
                         const std::filesystem::path& library,
                         const QString& reason);

}  // namespace shell
