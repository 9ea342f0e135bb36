/*
 * Stages registry values under the console's key, runs the data folder preparation and reads back
 * what it left. A test writes or deletes values, calls Prepare, then looks at the values and at
 * m_bootLog. The registry helpers open the key anew on each call, so a read sees the state at that
 * moment and not a cached copy.
 */
#include "tests/console/support/data_folder_fixture.h"

#include "console/shell/data_folder.h"
#include "console/shell/global_texts.h"
#include "platform/registry/registry.h"

namespace test {

namespace reg = platform::registry;

bool DataFolderFixture::Prepare() {
    // Emptied first, so that a second Prepare in one test does not mix its lines with those of the
    // first.
    m_bootLog.clear();
    return shell::PrepareDataFolder(m_dirs, m_registry, m_prompter, &m_bootLog);
}

// ASSERT_TRUE leaves this function alone: after a failed write the later values are not written,
// and the caller runs on with the test marked as failed.
void DataFolderFixture::WriteKey(std::optional<std::uint32_t> firstRun,
                                 std::optional<std::string> lastDataPath,
                                 std::optional<std::uint32_t> shippedStamp) const {
    const auto key = reg::Registry().CreateKey(reg::Hive::CurrentUser, shell::kConsoleKey);
    ASSERT_TRUE(key);
    if (firstRun) {
        ASSERT_TRUE(key.Value().SetNumber("FirstRun", *firstRun));
    }
    if (lastDataPath) {
        ASSERT_TRUE(key.Value().SetString("LastDataPath", *lastDataPath));
    }
    if (shippedStamp) {
        ASSERT_TRUE(key.Value().SetNumber("ShippedDatabase", *shippedStamp));
    }
}

void DataFolderFixture::DeleteValue(const std::string& name) const {
    const auto key = reg::Registry().OpenKey(reg::Hive::CurrentUser, shell::kConsoleKey);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key.Value().DeleteValue(name));
}

// A missing key and a missing value both give nullopt without failing the test, so a test can
// check that nothing was written.
std::optional<std::uint32_t> DataFolderFixture::ReadNumber(const std::string& name) const {
    const auto key = reg::Registry().OpenKey(reg::Hive::CurrentUser, shell::kConsoleKey);
    if (!key) {
        return std::nullopt;
    }
    const auto value = key.Value().QueryNumber(name);
    return value ? std::optional(value.Value()) : std::nullopt;
}

std::optional<std::string> DataFolderFixture::ReadString(const std::string& name) const {
    const auto key = reg::Registry().OpenKey(reg::Hive::CurrentUser, shell::kConsoleKey);
    if (!key) {
        return std::nullopt;
    }
    const auto value = key.Value().QueryString(name);
    return value ? std::optional(value.Value()) : std::nullopt;
}

std::uint32_t DataFolderFixture::ShippedStamp() const {
    return shell::DatabaseStamp(m_dirs.ShippedDatabase());
}

}  // namespace test
