/*
 * Walks the command line once, keeping the first plain argument as the document, ignoring later
 * ones, and parsing what follows "--connect" as an address.
 */
#include "console/shell/startup_arguments.h"

namespace shell {

namespace {

constexpr QLatin1StringView kConnect("--connect");

}  // namespace

StartupArguments ParseStartupArguments(const QStringList& arguments) {
    StartupArguments start;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument != kConnect) {
            if (start.document.isEmpty()) {
                start.document = argument;
            }
            continue;
        }
        // Stepping i here consumes the address, so the loop does not take it for the document; a
        // "--connect" at the end yields an empty address.
        const QString address = i + 1 < arguments.size() ? arguments[++i] : QString();
        start.connectTo = ParseConnectionAddress(address);
        if (!start.connectTo) {
            start.error = QStringLiteral(
                              "--connect needs the address of a site (host or "
                              "host:port), not \"%1\".")
                              .arg(address);
        }
    }
    return start;
}

}  // namespace shell
