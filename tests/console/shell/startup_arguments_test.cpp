/*
 * Runs ParseStartupArguments over a table of command lines and checks the document, the connection
 * and whether an error text was given.
 */
#include "console/shell/startup_arguments.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(StartupArguments, DocumentAndConnectionInAnyOrderAndBadAddressesSaid) {
    struct Case {
        QStringList arguments;
        QString document;
        QString host;  // empty: no connection
        int port;
        bool error;
    };

    // An address without a port gets 23, the Telnet port. A missing address, one with a space and
    // a port above 65535 each give an error and no connection, so host stays empty in those rows.
    const Case cases[] = {
        {{}, {}, {}, 0, false},
        {{"site.dvn"}, "site.dvn", {}, 0, false},
        {{"--connect", "127.0.0.1:2323"}, {}, "127.0.0.1", 2323, false},
        {{"--connect", "127.0.0.1", "site.dvn"}, "site.dvn", "127.0.0.1", 23, false},
        {{"site.dvn", "--connect", "unit-3"}, "site.dvn", "unit-3", 23, false},
        {{"--connect"}, {}, {}, 0, true},
        {{"--connect", "a b"}, {}, {}, 0, true},
        {{"--connect", "host:70000"}, {}, {}, 0, true},
    };
    for (const Case& c : cases) {
        const QString line = c.arguments.join(' ');
        const StartupArguments start = ParseStartupArguments(c.arguments);
        EXPECT_EQ(start.document, c.document) << line.toStdString();
        EXPECT_EQ(start.connectTo.has_value(), !c.host.isEmpty()) << line.toStdString();
        // Reads the connection only if there is one; a missing or unexpected one has already
        // failed the check above.
        if (start.connectTo && !c.host.isEmpty()) {
            EXPECT_EQ(start.connectTo->host, c.host) << line.toStdString();
            EXPECT_EQ(start.connectTo->port, c.port) << line.toStdString();
        }
        EXPECT_EQ(!start.error.isEmpty(), c.error) << line.toStdString();
    }
}

}  // namespace
}  // namespace shell
