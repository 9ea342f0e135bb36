/*
 * Decides which mask boxes a unit type shows and changes single mask bits, without access to a
 * unit.
 */
#include "console/shell/device_log_presenter.h"

namespace shell {

bool LogBoxVisible(int bit, int unitType) {
    const bool telephoneBit = bit >= 3 && bit <= 5;
    const bool withoutLine = unitType == 51 || unitType == 53 || unitType == 55;
    return !(telephoneBit && withoutLine);
}

std::uint16_t WithLogBit(std::uint16_t mask, int bit, bool on) {
    const auto flag = static_cast<std::uint16_t>(1u << bit);
    // Clearing bit 3 of 0x0009 gives 0x0001.
    return on ? static_cast<std::uint16_t>(mask | flag) : static_cast<std::uint16_t>(mask & ~flag);
}

}  // namespace shell
