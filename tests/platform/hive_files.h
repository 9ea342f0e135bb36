#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/damage_teller.h"

namespace platform::registry::hive_files {

// The whole file as text; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `text` as the whole file, its folder made when missing.
inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The hive files in `folder` that the registry set aside as damaged.
inline std::vector<std::filesystem::path> DamagedFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// The registry's teller of damage for the life of the object: every message told meanwhile is
// kept, in order. What earlier tests left untold is passed over, or told too when asked.
class ToldDamage {
  public:
    enum class Earlier { PassedOver, Told };

    explicit ToldDamage(Earlier earlier = Earlier::PassedOver) {
        if (earlier == Earlier::PassedOver) {
            TellDamageBy([](const std::string&) {});
        }
        TellDamageBy([this](const std::string& message) {
            const std::lock_guard lock(m_mutex);
            m_told.push_back(message);
        });
    }

    ~ToldDamage() { TellDamageBy({}); }

    ToldDamage(const ToldDamage&) = delete;
    ToldDamage& operator=(const ToldDamage&) = delete;

    std::vector<std::string> Messages() const {
        const std::lock_guard lock(m_mutex);
        return m_told;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_told;
};

}  // namespace platform::registry::hive_files
