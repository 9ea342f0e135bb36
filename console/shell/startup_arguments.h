#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "console/shell/connection_address.h"

namespace shell {

// The console's command line: a site document to open, and with "--connect ADDRESS" ("host" or
// "host:port") the site to connect once the window is shown, in any order.
struct StartupArguments {
    QString document;                            // the first argument that is no option
    std::optional<ConnectionAddress> connectTo;  // none without "--connect"
    QString error;                               // why the command line does not read
};

StartupArguments ParseStartupArguments(const QStringList& arguments);

}  // namespace shell
