/*
 * Runs a UnitSite as a command-line program until SIGINT or SIGTERM. main reads the options, opens
 * the log, blocks the stop signals and starts the site, then restores saved state, starts the
 * discovery responder if asked for and writes the port file. Serve then feeds script and typed
 * lines to RunScriptLine from one poll loop. The port file is written only when the listeners are
 * up and the state is restored, so a waiting program can take it as the sign to connect. Exit code
 * 2 means bad options or an unusable script, log or state file; 1 means a failed start or write.
 */
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file/atomic_write.h"
#include "platform/file/size_limit.h"
#include "platform/log/logger.h"
#include "tests/sim/discovery_responder.h"
#include "tests/sim/sim_options.h"
#include "tests/sim/site_script.h"
#include "tests/sim/unit_site.h"

namespace {

using platform::sync::Tick;

bool ReadLines(const std::string& path, std::deque<std::string>& lines) {
    std::ifstream file(path);
    for (std::string line; file && std::getline(file, line);) {
        lines.push_back(line);
    }
    // Reading to the end sets both eof and fail, while a file that did not open has fail without
    // eof, so eof tells the two apart.
    return static_cast<bool>(file) || file.eof();
}

void Answer(const sim::ScriptOutcome& outcome) {
    if (!outcome.text.empty()) {
        std::fprintf(outcome.ok ? stdout : stderr,
                     outcome.ok ? "%s\n" : "unitsim: %s\n",
                     outcome.text.c_str());
        // Flushed at once, as output to a pipe would otherwise sit in the buffer while the loop
        // waits.
        std::fflush(outcome.ok ? stdout : stderr);
    }
}

// Serves until SIGINT or SIGTERM: the lines typed on the standard input at once, the script's
// in order with their waits.
void Serve(sim::UnitSite& site, int signals, std::deque<std::string> script) {
    platform::sync::Clock& clock = platform::sync::RealClock();
    Tick scriptDue = clock.Now();
    bool input = true;
    std::string typed;
    for (;;) {
        // Runs lines until one brings a wait that moves scriptDue into the future. A line without
        // a wait leaves it in the past, so the next one follows at once.
        while (!script.empty() && clock.Now() >= scriptDue) {
            const sim::ScriptOutcome outcome = sim::RunScriptLine(site, script.front());
            script.pop_front();
            Answer(outcome);
            if (outcome.waitMs) {
                scriptDue = clock.Now() + *outcome.waitMs;
            }
        }
        // poll skips a negative descriptor. Once the input has ended it must be left out, or its
        // hangup would wake the loop again and again.
        pollfd fds[] = {{signals, POLLIN, 0}, {input ? STDIN_FILENO : -1, POLLIN, 0}};
        // -1 waits without limit when no script line is left. The max keeps a due time already
        // past from becoming negative, which poll would also take as no limit.
        const int timeout =
            script.empty() ? -1 : static_cast<int>(std::max<Tick>(0, scriptDue - clock.Now()));
        if (poll(fds, 2, timeout) < 0 || (fds[0].revents & POLLIN)) {
            return;
        }
        // A closed pipe may report only a hangup, so that leads to the read too, which then
        // returns 0 and ends the input but not the service.
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            char bytes[512];
            const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
            input = n > 0;
            typed.append(bytes, n > 0 ? static_cast<std::size_t>(n) : 0);
            // One read may bring several lines or part of one; a part stays in typed until its
            // newline comes.
            for (auto end = typed.find('\n'); end != std::string::npos; end = typed.find('\n')) {
                Answer(sim::RunScriptLine(site, typed.substr(0, end)));
                typed.erase(0, end + 1);
            }
        }
    }
}

// None once written, else why not.
std::optional<std::string> WritePortFile(const std::string& path,
                                         std::uint16_t port,
                                         const sim::DiscoveryResponder* discovery) {
    std::string text = "port " + std::to_string(port) + "\n";
    if (discovery) {
        text += "discovery " + std::to_string(discovery->Port()) + "\n";
    }
    return platform::file::WriteAtomicallyOrSayWhy(
        path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace

int main(int argc, char** argv) {
    platform::file::FailWritesPastTheSizeLimit();
    sim::ProgramOptions options;
    std::string error;
    if (!sim::ParseProgramOptions({argv + 1, argv + argc}, options, error)) {
        std::fprintf(stderr, "unitsim: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(sim::ProgramHelp().c_str(), stdout);
        return 0;
    }
    std::deque<std::string> script;
    if (!options.scriptFile.empty() && !ReadLines(options.scriptFile, script)) {
        std::fprintf(stderr, "unitsim: cannot read the script '%s'\n", options.scriptFile.c_str());
        return 2;
    }
    platform::log::Log log(platform::log::Level::Info);
    if (!options.logFile.empty()) {
        auto sink = std::make_shared<platform::log::FileSink>(options.logFile);
        if (!sink->IsOpen()) {
            std::fprintf(stderr, "unitsim: cannot open the log '%s'\n", options.logFile.c_str());
            return 2;
        }
        log.AddSink(sink);
    }
    platform::log::Logger logger(log, "unitsim");
    options.site.logger = &logger;

    // Block the stop signals before the site's thread starts, so only the signal descriptor
    // sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);

    sim::UnitSite site(options.site);
    if (signals < 0 || !site.Start(&error)) {
        std::fprintf(stderr, "unitsim: %s\n", signals < 0 ? "no signal descriptor" : error.c_str());
        return 1;
    }
    if (!options.stateFile.empty()) {
        const auto state = sim::LoadStateFile(options.stateFile, error);
        // No state and no error is a valid outcome, and the units then keep the values they
        // started with.
        if (!error.empty() || (state && !site.Restore(*state, &error))) {
            std::fprintf(stderr, "unitsim: %s\n", error.c_str());
            return 2;
        }
    }
    std::printf("unitsim listening on %s port %u with %zu units\n",
                options.site.host.c_str(),
                static_cast<unsigned>(site.Port()),
                options.site.units.size());
    std::unique_ptr<sim::DiscoveryResponder> discovery;
    if (options.discovery) {
        discovery = std::make_unique<sim::DiscoveryResponder>(site, *options.discovery);
        if (!discovery->Start(&error)) {
            std::fprintf(stderr, "unitsim: %s\n", error.c_str());
            return 1;
        }
        std::printf("unitsim answering discovery on %s port %u\n",
                    options.discovery->host.c_str(),
                    static_cast<unsigned>(discovery->Port()));
    }
    // Makes the port visible to a program reading through a pipe before Serve begins to wait.
    std::fflush(stdout);
    if (!options.portFile.empty()) {
        if (const auto why = WritePortFile(options.portFile, site.Port(), discovery.get())) {
            std::fprintf(
                stderr, "unitsim: cannot write '%s': %s\n", options.portFile.c_str(), why->c_str());
            return 1;
        }
    }
    Serve(site, signals, std::move(script));
    // Stopped before the site, which the responder was given at its creation.
    if (discovery) {
        discovery->Stop();
    }
    site.Stop();
    close(signals);
    // Saved after the site has stopped, so the file holds what the last client left.
    if (!options.stateFile.empty() && !sim::SaveStateFile(options.stateFile, site.State(), error)) {
        std::fprintf(stderr, "unitsim: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
