#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

// The registry and the data folders of a benchmark run live in a temporary folder of their own
// (named after the benchmark), removed when the run ends.
struct IsolatedFolders {
    explicit IsolatedFolders(const std::string& name) {
        std::string pattern = "/tmp/" + name + "-XXXXXX";
        root = mkdtemp(pattern.data());
        setenv("TESSARYN_REGISTRY_DIR", (root / "registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        std::filesystem::create_directories(root / "run");
    }

    ~IsolatedFolders() { std::filesystem::remove_all(root); }

    IsolatedFolders(const IsolatedFolders&) = delete;
    IsolatedFolders& operator=(const IsolatedFolders&) = delete;

    std::filesystem::path root;
};

}  // namespace bench
