#pragma once

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

#include "console/shell/console_registry.h"
#include "console/shell/qvx_directories.h"
#include "tests/console/support/console_fixture.h"

namespace test {

// The console's folders in the isolated environment (the data folder under XDG_DATA_HOME, the
// shipped files of the build), with the console's registry values at hand.
class DataFolderFixture : public ConsoleFixture {
  protected:
    // PrepareDataFolder with the fixture's prompter: whether the folder is ready; its lines for
    // the start-up trace in m_bootLog.
    bool Prepare();

    // Writes the console's key with the values given (a value not given is left out).
    void WriteKey(std::optional<std::uint32_t> firstRun,
                  std::optional<std::string> lastDataPath,
                  std::optional<std::uint32_t> shippedStamp) const;

    void DeleteValue(const std::string& name) const;

    std::optional<std::uint32_t> ReadNumber(const std::string& name) const;
    std::optional<std::string> ReadString(const std::string& name) const;

    // The stamp of the build's shipped database.
    std::uint32_t ShippedStamp() const;

    shell::TQvxDirectories m_dirs = m_context.directories;
    shell::ConsoleRegistry m_registry;
    QStringList m_bootLog;
};

}  // namespace test
