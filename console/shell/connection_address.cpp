/*
 * Turns the address box's text into a host and port and back, with one pattern shared by the
 * parser and the key rule. The pattern admits unfinished text, so the parser adds the checks for
 * an empty host and the port's range, and the validator asks the parser whether the text is
 * complete.
 */
#include "console/shell/connection_address.h"

#include <QRegularExpression>

namespace shell {

namespace {

// A host, optionally followed by ':' and up to five digits (the port still being typed).
const QRegularExpression& AddressPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^([A-Za-z0-9.\\-]{0,%1})(?::([0-9]{0,5}))?$").arg(kMaxHostLength));
    return pattern;
}

}  // namespace

std::optional<ConnectionAddress> ParseConnectionAddress(const QString& text) {
    const QRegularExpressionMatch match = AddressPattern().match(text);
    if (!match.hasMatch() || match.captured(1).isEmpty()) {
        return std::nullopt;
    }
    ConnectionAddress address{match.captured(1), kDefaultUnitPort};
    if (match.hasCaptured(2)) {
        bool ok = false;
        address.port = match.captured(2).toInt(&ok);
        if (!ok || address.port < 1 || address.port > 65535) {
            return std::nullopt;
        }
    }
    return address;
}

QString ConnectionAddressText(const QString& host, int port) {
    return port == kDefaultUnitPort || host.isEmpty() ? host
                                                      : QStringLiteral("%1:%2").arg(host).arg(port);
}

QValidator::State ConnectionAddressValidator::validate(QString& input, int& /*position*/) const {
    if (input.isEmpty()) {
        return Intermediate;
    }
    const QRegularExpressionMatch match = AddressPattern().match(input);
    // Without a port the capture is empty and toInt gives 0, so only a port above 65535, such as
    // 70000, is refused here; "host:" and "host:0" go on and come out Intermediate.
    if (!match.hasMatch() || match.captured(2).toInt() > 65535) {
        return Invalid;
    }
    return ParseConnectionAddress(input) ? Acceptable : Intermediate;
}

}  // namespace shell
