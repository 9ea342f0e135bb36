#include "service/host/instance_lock_file.h"

#include <unistd.h>

#include <string>

#include "platform/paths/paths.h"

namespace host {

std::filesystem::path InstanceLockFile() {
    // The user id keeps users apart when the runtime folder is the shared temporary folder.
    return platform::paths::RuntimeDir() / ("DormaneIns-" + std::to_string(getuid()) + ".lock");
}

}  // namespace host
