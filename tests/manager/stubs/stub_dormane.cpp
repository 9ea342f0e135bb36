// A stand-in for a release's `dormane`: "/RegServer" and "/UnRegServer" (either case, after '/'
// or '-') write or remove the service's type library key with its own path, as the real program
// does. Each run appends "<own path> <argument>" to the file MANAGER_STUB_LOG names, so tests
// see the order of the runs. A file "<own path>.mode" beside it changes what it does:
//   fail    exit with status 1 without registering
//   hang    never end
//   silent  exit with status 0 without registering
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "manager/server_identity.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "platform/text/ascii.h"

namespace {

namespace reg = platform::registry;

std::string ReadMode(const std::string& self) {
    std::ifstream in(self + ".mode");
    std::string mode;
    in >> mode;
    return mode;
}

void Log(const std::string& self, const std::string& argument) {
    if (const char* log = std::getenv("MANAGER_STUB_LOG")) {
        std::ofstream(log, std::ios::app) << self << ' ' << argument << '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
    using platform::text::EqualsIgnoringAsciiCase;
    const std::string self = platform::paths::ExecutablePath().string();
    const std::string argument = argc > 1 ? argv[1] : "";
    const std::string_view request = std::string_view(argument).substr(argument.empty() ? 0 : 1);
    const bool regServer = EqualsIgnoringAsciiCase(request, "RegServer");
    const bool unregServer = EqualsIgnoringAsciiCase(request, "UnregServer");
    if (!regServer && !unregServer) {
        return 3;
    }
    Log(self, argument);
    const std::string mode = ReadMode(self);
    if (mode == "hang") {
        while (true) {
            pause();
        }
    }
    if (mode == "fail") {
        return 1;
    }
    if (mode == "silent") {
        return 0;
    }
    const std::string key =
        "TypeLib\\" + std::string(manager::Identity(manager::ReleaseServer::Dormane).typeLibId);
    const reg::Registry registry;
    if (unregServer) {
        const reg::Status status = registry.DeleteKey(reg::Hive::ClassesRoot, key);
        return status || status.Code() == reg::Error::NotFound ? 0 : 2;
    }
    const reg::Result<reg::Key> win32 =
        registry.CreateKey(reg::Hive::ClassesRoot, key + "\\1.0\\0\\win32");
    return win32 && win32.Value().SetString("", self) ? 0 : 2;
}
