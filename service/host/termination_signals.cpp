/*
 * Carries SIGTERM and SIGINT from the signal handler to the event loop. The handler writes a byte
 * into a pipe, the notifier on the read end wakes the loop, and Drain empties the pipe and runs
 * the callback. Pipe and previous handlers are shared by the whole process.
 */
#include "service/host/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

namespace host {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT};

// The self-pipe: a signal handler may only write a byte; the main thread reads it.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[kSignals.size()];

void OnSignal(int) {
    // write may change errno under the code that was interrupted.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal)
    : m_onSignal(std::move(onSignal)) {
    // An open pipe means another instance is active; this one then stays without a notifier, and
    // its destructor touches nothing. O_NONBLOCK keeps the handler from blocking on a full pipe
    // and lets the loop in Drain end.
    if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }

    struct sigaction action {};

    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], &action, &g_previous[i]);
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier) {
        return;
    }
    // The order matters: the notifier goes before its descriptor, and the old handlers return
    // before the pipe closes, so OnSignal cannot write to a closed descriptor.
    m_notifier.reset();
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::Drain() {
    char bytes[16];
    bool signalled = false;
    // Signals that pile up give one call: 20 bytes are read as 16 and 4, then the empty pipe ends
    // the loop.
    while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
        signalled = true;
    }
    if (signalled) {
        m_onSignal();
    }
}

}  // namespace host
