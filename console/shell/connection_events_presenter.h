#pragma once

#include <QString>
#include <QStringList>

namespace shell {

// What the main window does with a connection's outcome: the box it shows (empty: none), the
// event-log row it writes and what happens to the connection.
struct ConnectionReaction {
    QString box;
    // Kept apart from the box's text: the event code and the service's own words.
    QString boxDetails;
    QString boxCaption = QStringLiteral("Error");
    int boxFlags = 16;
    bool logged = false;
    int logCode = 0;
    QString logText;
    // The details of the log row; none: a row without details.
    QStringList logDetails;
    // The connection failed: the connection-state frame goes back to "Not Connected" and the
    // status text leaves the step that failed, before the box is shown.
    bool frameNotConnected = false;
    // The success notice is held 2 s and faded over 500 ms.
    bool successNotice = false;
    // The connecting site is disconnected.
    bool disconnect = false;
};

// The finish code of a connection (ASYNCFINISH_*) and, for a failure, why it failed as the
// site reported it: it follows the box's text after an empty line and is logged as a second
// detail. A connection made is logged too.
ConnectionReaction FinishReaction(int asyncFinishCode, const QString& why = {});

// An asynchronous error of the connecting site (`ofConnectingSite`) or of the selected unit:
// the box says what happened in a sentence, its details give the code and the service's text.
ConnectionReaction AsyncErrorReaction(int asyncErrNo,
                                      const QString& message,
                                      bool ofConnectingSite);

// An error the selected site reports outside a connection's operations.
ConnectionReaction SiteErrorReaction(int asyncErrNo, const QString& message);

}  // namespace shell
