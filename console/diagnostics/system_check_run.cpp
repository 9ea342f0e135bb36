/*
 * Holds the rules of a system check apart from the page: which test bits a unit type runs, when a
 * start is offered, and how result bits map to report rows and colours. SystemCheckRun collects
 * the bits as they arrive and stops at a full mask or after too long a silence.
 */
#include "console/diagnostics/system_check_run.h"

#include <algorithm>

#include "service/idl/object_types.h"

namespace diagnostics {

namespace {

constexpr std::uint16_t kNetworkBit = 1;
constexpr std::uint16_t kTelephoneBit = 2;
constexpr int kMicrophoneRows = 8;

}  // namespace

std::uint16_t FullCheckMask(int unitType) {
    switch (unitType) {
        case ID_QVXTykUnit:
            // 63 is the network and telephone bits plus four microphones (4 + 8 + 16 + 32); 1021
            // below is all ten bits without telephone.
            return 63;
        case ID_QVXQarUnit:
        case ID_DovranceQZUnit:
        case ID_DovranceMorkUnit:
            return 1021;
        case ID_QVXPluxUnit:
            return 3;
        case ID_DovranceSarnUnit:
            return 1023;
        default:
            return 0;
    }
}

int InspectedEntries(int unitType) {
    switch (unitType) {
        case ID_QVXTykUnit:
            return 6;
        case ID_QVXPluxUnit:
            return 2;
        default:
            return 10;
    }
}

bool StartEnabled(int unitType, int quality, const std::vector<int>& testStates) {
    if (quality < QUALITY_CURRENT_ERROR) {
        return false;
    }
    // Limited to the states actually given, so the search never runs past the end of a short
    // vector.
    const auto inspected = std::min<std::size_t>(InspectedEntries(unitType), testStates.size());
    return std::any_of(testStates.begin(),
                       testStates.begin() + static_cast<long>(inspected),
                       [](int state) { return state == 1; });
}

std::optional<int> ResultRow(int checkNo) {
    if (checkNo == kNetworkBit) {
        return 0;
    }
    if (checkNo == kTelephoneBit) {
        return 1;
    }
    for (int k = 0; k < kMicrophoneRows; ++k) {
        // For example 16 is 4 << 2, microphone 3, and gives row 4.
        if (checkNo == 4 << k) {
            return 2 + k;
        }
    }
    return std::nullopt;
}

std::uint32_t ResultColor(int passFail) {
    switch (passFail) {
        case 0:
            return 0xFF0000;
        case 1:
            return 0x00FF00;
        default:
            return 0xFFFF00;
    }
}

void SystemCheckRun::Start(std::uint16_t mask, platform::sync::Tick now) {
    m_mask = mask;
    m_received = 0;
    m_running = true;
    m_lastTick = now;
}

void SystemCheckRun::Refused() {
    m_running = false;
}

bool SystemCheckRun::Result(int checkNo, platform::sync::Tick now) {
    if (!m_running) {
        return false;
    }
    m_lastTick = now;
    m_received = static_cast<std::uint16_t>(m_received | checkNo);
    // Bits outside the mask are recorded but do not hold up or hasten the end.
    if ((m_received & m_mask) == m_mask) {
        m_running = false;
    }
    return true;
}

bool SystemCheckRun::TimedOut(platform::sync::Tick now) {
    // Silence is measured from the last accepted result, or from the start; exactly 10000 ms still
    // counts as running.
    if (!m_running || now - m_lastTick <= kTimeOutMs) {
        return false;
    }
    m_running = false;
    return true;
}

}  // namespace diagnostics
