/*
 * Gives tests a throwaway folder, whole-file byte access and environment variables that return to
 * their former state. IsolatedEnvironment combines them: its TempDir member comes first, so the
 * folder exists before the variables point into it and goes away only after they are restored.
 * Since setenv acts on the whole process, overlapping ScopedEnv objects for one variable must end
 * in reverse order.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tessaryn-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so `pattern` holds the real name afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    // With an error_code, a failed removal doesn't throw out of the destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::vector<std::uint8_t> FileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name)) {
    // Copied, because setenv may invalidate getenv's pointer. An unset variable leaves m_old
    // empty, unlike one set to "".
    if (const char* old = std::getenv(m_name.c_str())) {
        m_old = old;
    }
    if (value) {
        setenv(m_name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (m_old) {
        setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

IsolatedEnvironment::IsolatedEnvironment()
    : m_registry("TESSARYN_REGISTRY_DIR", (m_dir.Path() / "registry").string()),
      m_config("XDG_CONFIG_HOME", (m_dir.Path() / "config").string()),
      m_data("XDG_DATA_HOME", (m_dir.Path() / "data").string()),
      m_runtime("XDG_RUNTIME_DIR", (m_dir.Path() / "run").string()) {
    fs::create_directories(m_dir.Path() / "run");
    // The desktop's documents folder too, so that nothing lands in the user's own.
    fs::create_directories(m_dir.Path() / "config");
    std::ofstream(m_dir.Path() / "config" / "user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"" << DocumentsDir().string() << "\"\n";
}

}  // namespace test
