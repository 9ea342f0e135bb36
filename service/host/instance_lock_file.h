#pragma once

#include <filesystem>

namespace host {

// The service's single-instance lock file: "DormaneIns-<user id>.lock" in the runtime folder.
std::filesystem::path InstanceLockFile();

}  // namespace host
