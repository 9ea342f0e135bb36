#pragma once

#include <QString>
#include <QValidator>
#include <optional>

namespace shell {

// Where a connection goes: a host and the port the service connects to.
struct ConnectionAddress {
    QString host;
    int port = 23;
};

// The units listen on the telnet port.
inline constexpr int kDefaultUnitPort = 23;
// The longest host the site object takes.
inline constexpr qsizetype kMaxHostLength = 63;

// "host" or "host:port": a host of letters, digits, '-' and '.' (at most 63), a port 1 to
// 65535. None for anything else.
std::optional<ConnectionAddress> ParseConnectionAddress(const QString& text);

// The address text of a site: the host, with ":port" unless the port is the units' own.
QString ConnectionAddressText(const QString& host, int port);

// The address box's key rule, for typed and pasted text alike: text that cannot become an
// address is refused whole (the box then beeps).
class ConnectionAddressValidator final : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override;
};

}  // namespace shell
