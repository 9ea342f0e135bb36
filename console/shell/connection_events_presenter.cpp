#include "console/shell/connection_events_presenter.h"

namespace shell {

namespace {

constexpr int kRemoteDisconnect = -111;
constexpr int kRemoteDisconnectFirmware = -112;
constexpr int kMicPaAdaptiveRef = -113;
constexpr int kAlreadyConnected = 6;

const QString kFailed = QStringLiteral("Connection to Site Failed!");

struct FinishRow {
    int code;
    const char* box;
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
    reaction.successNotice = asyncFinishCode == 1;
    for (const FinishRow& row : kFinishRows) {
        if (row.code != asyncFinishCode) {
            continue;
        }
        reaction.box = QString::fromLatin1(row.box);
        reaction.logCode = row.logCode;
        reaction.logged = row.logCode != 0;
        if (reaction.logged) {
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
    if (asyncErrNo != kRemoteDisconnectFirmware || !ofConnectingSite) {
        reaction.box = QStringLiteral("Event Code: %1\r\n\r\n").arg(asyncErrNo) + message;
    }
    reaction.logged = true;
    reaction.logCode = asyncErrNo;
    reaction.logText = message;
    reaction.disconnect = ofConnectingSite && (asyncErrNo == kRemoteDisconnect ||
                                               asyncErrNo == kRemoteDisconnectFirmware);
    return reaction;
}

ConnectionReaction SiteErrorReaction(int asyncErrNo, const QString& message) {
    if (asyncErrNo != kMicPaAdaptiveRef) {
        return AsyncErrorReaction(asyncErrNo, message, false);
    }
    ConnectionReaction reaction;
    reaction.box = QStringLiteral(
        "The imported AEC Reference channel is not valid for this device type.\r\n"
        "AEC Reference has been set to the default channel");
    reaction.boxCaption = QStringLiteral("Information");
    reaction.boxFlags = 64;
    return reaction;
}

}  // namespace shell
