#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test {

// A fresh folder under the temporary folder, removed with everything in it on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

// The whole file; empty when it cannot be read.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path);

// Creates or replaces the file with `bytes`.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Sets (or unsets, with nullopt) an environment variable and restores it on destruction.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Points the registry, the XDG folders and the runtime folder at a fresh temporary folder for
// the life of the object, so a test never touches the user's own settings.
class IsolatedEnvironment {
  public:
    IsolatedEnvironment();

    const std::filesystem::path& Root() const { return m_dir.Path(); }

    std::filesystem::path RegistryDir() const { return m_dir.Path() / "registry"; }

    // The desktop's documents folder (XDG_DOCUMENTS_DIR of its user-dirs.dirs); not made.
    std::filesystem::path DocumentsDir() const { return m_dir.Path() / "Documents"; }

  private:
    TempDir m_dir;
    ScopedEnv m_registry;
    ScopedEnv m_config;
    ScopedEnv m_data;
    ScopedEnv m_runtime;
};

}  // namespace test
