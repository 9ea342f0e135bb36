#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// A pseudo-terminal pair for the serial library's tests and the simulated keypad: the device is
// played on the master side, the code under test opens the slave by its path. The slave is set raw
// at once (nothing echoed, no line editing), and one slave descriptor stays open for the pair's
// life, so reads on the master never fail while the code under test closes and opens the port
// again.
class PseudoTerminal {
  public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }

    int Master() const { return m_master; }

    // The pair's own descriptor on the slave, to read back the settings.
    int Slave() const { return m_slave; }

    void Write(const std::vector<std::uint8_t>& bytes) const;
    void Write(const std::string& text) const;

    // Reads until `count` bytes came or `timeoutMs` of real time passed; what came.
    std::vector<std::uint8_t> Read(std::size_t count, int timeoutMs = 5000) const;
    // Whatever arrives within `ms` of real time.
    std::vector<std::uint8_t> ReadFor(int ms) const;

  private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

}  // namespace sim
