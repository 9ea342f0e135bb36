/*
 * Runs a poll loop on its own thread, so that a handler can react to changes signalled through
 * file descriptors. Starting creates an eventfd, takes over the sources and launches the loop;
 * stopping writes to that eventfd, joins the thread and only then closes it and drops the sources.
 * The thread uses sources and handler without a lock, which works because they are set before it
 * starts and left alone until it has ended.
 */
#include "locator/device_monitor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace pnp {

namespace {

// The thread looks at its stop descriptor at least this often.
constexpr int kPollStepMs = 1000;

}  // namespace

CDeviceMonitor::~CDeviceMonitor() {
    Stop();
}

bool CDeviceMonitor::Start(std::vector<std::unique_ptr<ChangeSource>> sources, Handler handler) {
    if (m_thread.joinable()) {
        return false;
    }
    m_stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stop < 0) {
        return false;
    }
    // Run dereferences each entry, so the empty ones must go before the thread starts.
    std::erase(sources, nullptr);
    m_sources = std::move(sources);
    m_handler = std::move(handler);
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        ::close(m_stop);
        m_stop = -1;
        return false;
    }
    return true;
}

void CDeviceMonitor::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    const std::uint64_t one = 1;
    // A nonzero counter makes the eventfd readable, which wakes poll at once instead of after its
    // timeout.
    [[maybe_unused]] const ssize_t n = ::write(m_stop, &one, sizeof one);
    m_thread.join();
    ::close(m_stop);
    m_stop = -1;
    m_sources.clear();
}

void CDeviceMonitor::Run() {
    std::vector<pollfd> watched{{m_stop, POLLIN, 0}};
    for (const auto& source : m_sources) {
        watched.push_back({source->Descriptor(), POLLIN, 0});
    }
    // The descriptors exist before this first call, so a change signalled while it runs is still
    // pending for the poll below.
    m_handler();
    for (;;) {
        const int ready = ::poll(watched.data(), watched.size(), kPollStepMs);
        if ((watched[0].revents & POLLIN) != 0) {
            return;
        }
        // A timeout or an interrupted wait brings no change, so the handler is not called.
        if (ready <= 0) {
            continue;
        }
        for (std::size_t i = 1; i < watched.size(); ++i) {
            if (watched[i].revents != 0) {
                // Slot 0 is the stop descriptor, so slot i belongs to source i - 1.
                m_sources[i - 1]->Drain();
            }
        }
        m_handler();
    }
}

}  // namespace pnp
