/*
 * Runs one simulated keypad from the command line: parses the options, prints the path of its
 * port, then sleeps until SIGINT or SIGTERM.
 */
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/sim/keypad_options.h"
#include "tests/sim/sim_keypad.h"

int main(int argc, char** argv) {
    sim::KeypadProgramOptions options;
    std::string error;
    if (!sim::ParseKeypadOptions({argv + 1, argv + argc}, options, error)) {
        std::fprintf(stderr, "keypadsim: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(sim::KeypadHelp().c_str(), stdout);
        return 0;
    }
    // Block the stop signals before the keypad's thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const sim::SimKeypad keypad(options.keypad);
    std::printf("keypadsim on %s\n", keypad.Path().c_str());
    // Output to a pipe is held back in a buffer, so without the flush a program that started this
    // one would wait for the path.
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
