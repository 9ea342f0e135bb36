#pragma once

#include <QString>

namespace shell {

// What the main window does with a connection's outcome: the box it shows (empty: none), the
// event-log row it writes and what happens to the connection.
struct ConnectionReaction {
    QString box;
    QString boxCaption = QStringLiteral("Error");
    int boxFlags = 16;
    bool logged = false;
    int logCode = 0;
    QString logText;
    // The detail of the log row; empty: a row without details.
    QString logDetail;
    // The connection-state frame goes back to "Not Connected".
    bool frameNotConnected = false;
    // The success notice is held 2 s and faded over 500 ms.
    bool successNotice = false;
    // The connecting site is disconnected.
    bool disconnect = false;
};

// The finish code of a connection (ASYNCFINISH_*).
ConnectionReaction FinishReaction(int asyncFinishCode);

// An asynchronous error of the connecting site (`ofConnectingSite`) or of the selected unit.
ConnectionReaction AsyncErrorReaction(int asyncErrNo,
                                      const QString& message,
                                      bool ofConnectingSite);

// An error the selected site reports outside a connection's operations.
ConnectionReaction SiteErrorReaction(int asyncErrNo, const QString& message);

}  // namespace shell
