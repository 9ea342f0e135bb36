#include "service/module/idle_monitor.h"

#include <utility>

namespace core {

namespace {

// A wait without limit runs in slices so that a fake clock in auto-advance mode never jumps
// past the end of its range.
constexpr platform::sync::Tick kUnlimitedSliceMs = 60'000;

}  // namespace

IdleMonitor::IdleMonitor(platform::sync::Clock& clock, platform::sync::Tick quietMs)
    : m_clock(clock), m_quietMs(quietMs) {}

IdleMonitor::~IdleMonitor() {
    m_stop = true;
    m_shutdown.Set();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void IdleMonitor::LastUnlock() {
    m_activity = true;
    m_shutdown.Set();
}

void IdleMonitor::Start(Actions actions) {
    m_actions = std::move(actions);
    m_thread = std::thread([this] { Run(); });
}

bool IdleMonitor::WaitForLastUnlock() {
    while (!m_stop) {
        if (m_shutdown.Wait(m_clock, kUnlimitedSliceMs)) {
            return !m_stop;
        }
    }
    return false;
}

void IdleMonitor::Run() {
    for (;;) {
        if (!WaitForLastUnlock()) {
            return;
        }
        // Every unlock to 0 within the quiet time starts it again.
        do {
            m_activity = false;
        } while (m_shutdown.Wait(m_clock, m_quietMs) && !m_stop);
        if (m_stop) {
            return;
        }
        if (m_activity || m_actions.lockCount() != 0) {
            continue;
        }
        m_actions.suspendClassObjects();
        if (!m_activity && m_actions.lockCount() == 0) {
            break;
        }
        m_actions.resumeClassObjects();
    }
    m_actions.idle();
}

}  // namespace core
