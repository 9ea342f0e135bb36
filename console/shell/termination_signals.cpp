/*
 * Carries SIGTERM and SIGINT from the signal handler into the Qt event loop through a pipe: the
 * handler writes a byte, the notifier wakes and Terminate is emitted.
 */
#include "console/shell/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <csignal>

namespace shell {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};

// Only what is safe in a signal handler: a flag and one byte into the pipe.
void OnSignal(int) {
    g_requested = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals() {
    // Non-blocking ends keep the handler from hanging on a full pipe and let the draining loop
    // end. Without a pipe no handler is installed.
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Empties the pipe, or the notifier would fire again; signals waiting together give one
        // Terminate.
        while (read(g_pipe[0], bytes, sizeof(bytes)) > 0) {
        }
        emit Terminate();
    });

    struct sigaction action {};

    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    // The handlers go before the pipe closes, so none writes to a closed descriptor.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : g_pipe) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
}

bool TerminationSignals::Requested() {
    return g_requested;
}

}  // namespace shell
