/*
 * Maps the codes of a connection's finish and of asynchronous errors to a ConnectionReaction;
 * nothing is shown, logged or disconnected here. Finish codes are looked up in a table of box
 * texts and log codes, error codes in a table of sentences. A site error takes the path of an
 * asynchronous one, except for one code with its own notice. Fields that a function leaves alone
 * keep the struct's defaults.
 */
#include "console/shell/connection_events_presenter.h"

namespace shell {

namespace {

constexpr int kRemoteDisconnect = -111;
constexpr int kRemoteDisconnectFirmware = -112;
constexpr int kMicPaAdaptiveRef = -113;
constexpr int kAlreadyConnected = 6;

const QString kFailed = QStringLiteral("Connection to Site Failed!");

constexpr int kOpenFinish = 1;

struct ErrorSentence {
    int code;
    const char* sentence;
};

// What an asynchronous error means, as the box says it.
constexpr ErrorSentence kErrorSentences[] = {
    {-1, "A unit did not answer in time."},
    {-105, "The connection has no site to report to."},
    {-106, "A unit did not answer a packet after every retry."},
    {-107, "The operation was cancelled."},
    {-108, "A unit reported an error."},
    {-109, "The connection met an error it cannot recover from."},
    {-110, "Data from a unit could not be read."},
    {kRemoteDisconnect,
     "The connection to the site was lost: a unit closed it or stopped answering."},
    {kRemoteDisconnectFirmware, "The unit closed the connection to load new firmware."},
};

// Falls back to the service's own message for a code outside the table, and to a general sentence
// when that is empty too, so the result is never empty.
QString SentenceOf(int code, const QString& message) {
    for (const auto& row : kErrorSentences) {
        if (row.code == code) {
            return QString::fromLatin1(row.sentence);
        }
    }
    return message.isEmpty() ? QStringLiteral("The site reported an error.") : message;
}

struct FinishRow {
    int code;
    const char* box;
    // 0 means that the box is shown but no row is logged.
    int logCode;
};

// Codes 0, 2 and 4 show nothing; 1 shows the success notice.
constexpr FinishRow kFinishRows[] = {
    {3, "Connection to Site Failed!", 3},
    {5, "Login attempt failed!", 5},
    {6, "Device already connected!", 0},
    {7, "Different Console already connected!", 0},
    {8, "No response from device!", 0},
    {9, "Access denied!", 4},
};

}  // namespace

ConnectionReaction FinishReaction(int asyncFinishCode, const QString& why) {
    ConnectionReaction reaction;
    if (asyncFinishCode == kOpenFinish) {
        reaction.successNotice = true;
        reaction.logged = true;
        reaction.logCode = kOpenFinish;
        reaction.logText = QStringLiteral("Connection to Site Successful!");
        return reaction;
    }
    // A code outside the table leaves the reaction at its defaults, so nothing is shown or logged.
    for (const FinishRow& row : kFinishRows) {
        if (row.code != asyncFinishCode) {
            continue;
        }
        reaction.box = QString::fromLatin1(row.box);
        reaction.logCode = row.logCode;
        reaction.logged = row.logCode != 0;
        if (reaction.logged) {
            // Copied before the reason is added to the box below, so the row's text stays the bare
            // sentence. Code 3 with the reason "timed out" logs "Connection to Site Failed!" with
            // two details: the same sentence and "timed out".
            reaction.logText = reaction.box;
            reaction.logDetails = {kFailed};
            if (!why.isEmpty()) {
                reaction.logDetails.push_back(why);
            }
        }
        if (!why.isEmpty()) {
            reaction.box += QStringLiteral("\r\r") + why;
        }
        // Already connected: the open connection goes on.
        reaction.frameNotConnected = asyncFinishCode != kAlreadyConnected;
    }
    return reaction;
}

ConnectionReaction AsyncErrorReaction(int asyncErrNo,
                                      const QString& message,
                                      bool ofConnectingSite) {
    ConnectionReaction reaction;
    // When the connecting site closes for new firmware there is no box, but the event is still
    // logged and the site disconnected below.
    if (asyncErrNo != kRemoteDisconnectFirmware || !ofConnectingSite) {
        reaction.box = SentenceOf(asyncErrNo, message);
        // Code -106 with the message "no reply" gives "Event Code: -106: no reply".
        reaction.boxDetails = QStringLiteral("Event Code: %1").arg(asyncErrNo);
        if (!message.isEmpty()) {
            reaction.boxDetails += QStringLiteral(": ") + message;
        }
    }
    reaction.logged = true;
    reaction.logCode = asyncErrNo;
    reaction.logText = message;
    // The same two codes from a selected unit are only shown and logged.
    reaction.disconnect = ofConnectingSite && (asyncErrNo == kRemoteDisconnect ||
                                               asyncErrNo == kRemoteDisconnectFirmware);
    return reaction;
}

ConnectionReaction SiteErrorReaction(int asyncErrNo, const QString& message) {
    // Passing false keeps `disconnect` off and lets the firmware code have its box.
    if (asyncErrNo != kMicPaAdaptiveRef) {
        return AsyncErrorReaction(asyncErrNo, message, false);
    }
    // This code is a notice: `logged` stays false, so no row is written.
    ConnectionReaction reaction;
    reaction.box = QStringLiteral(
        "The imported AEC Reference channel is not valid for this device type.\r\n"
        "AEC Reference has been set to the default channel");
    reaction.boxCaption = QStringLiteral("Information");
    reaction.boxFlags = 64;
    return reaction;
}

}  // namespace shell
