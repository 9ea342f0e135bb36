#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/log/logger.h"
#include "tests/sim/discovery_responder.h"
#include "tests/sim/sim_options.h"
#include "tests/sim/unit_site.h"

int main(int argc, char** argv) {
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

    // Block the stop signals before the site's thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::UnitSite site(options.site);
    if (!site.Start(&error)) {
        std::fprintf(stderr, "unitsim: %s\n", error.c_str());
        return 1;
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
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    if (discovery) {
        discovery->Stop();
    }
    site.Stop();
    return 0;
}
