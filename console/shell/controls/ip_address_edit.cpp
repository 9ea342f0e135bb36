/*
 * Converts between dotted IPv4 text and a 32-bit value, and builds an edit field on that. The
 * validator judges text while it is being typed; ParseIPv4 wants four whole octets, and IPv4OrZero
 * turns its refusal into 0. The field keeps no number of its own: Address reads the text again on
 * each call.
 */
#include "console/shell/controls/ip_address_edit.h"

#include <QStringList>

namespace controls {

namespace {

constexpr int kOctets = 4;
constexpr int kMaxDigits = 3;

}  // namespace

// Text that could still grow into an address is Intermediate: "192.168." splits into three parts,
// the last one empty. A character that is no digit, a fifth part, a fourth digit or an octet above
// the limit is Invalid.
QValidator::State IPv4Validator::validate(QString& input, int&) const {
    if (input.isEmpty()) {
        return Acceptable;
    }
    const QStringList octets = input.split(u'.');
    if (octets.size() > kOctets) {
        return Invalid;
    }
    bool complete = octets.size() == kOctets;
    for (const QString& octet : octets) {
        if (octet.size() > kMaxDigits) {
            return Invalid;
        }
        for (const QChar c : octet) {
            if (c < u'0' || c > u'9') {
                return Invalid;
            }
        }
        if (octet.isEmpty()) {
            complete = false;
        } else if (octet.toInt() > m_octetLimit) {
            return Invalid;
        }
    }
    return complete ? Acceptable : Intermediate;
}

std::optional<std::uint32_t> ParseIPv4(const QString& text) {
    const QStringList octets = text.split(u'.');
    if (octets.size() != kOctets) {
        return std::nullopt;
    }
    std::uint32_t address = 0;
    for (int i = 0; i < kOctets; ++i) {
        bool ok = false;
        const QString& octet = octets[i];
        const int value = octet.toInt(&ok);
        // toInt accepts a sign, and "-0" passes the range test as 0, so signs are refused
        // separately.
        if (!ok || octet.isEmpty() || octet.size() > kMaxDigits || value < 0 || value > 255 ||
            octet.startsWith(u'+') || octet.startsWith(u'-')) {
            return std::nullopt;
        }
        address |= static_cast<std::uint32_t>(value) << (8 * i);
    }
    return address;
}

QString FormatIPv4(std::uint32_t address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 24) & 0xFF);
}

std::uint32_t IPv4OrZero(const QString& text) {
    return ParseIPv4(text).value_or(0);
}

QString NormalizedIPv4(const QString& text) {
    return FormatIPv4(IPv4OrZero(text));
}

TIPAddressEdit::TIPAddressEdit(int octetLimit, QWidget* parent) : QLineEdit(parent) {
    setValidator(new IPv4Validator(octetLimit, this));
    setMaxLength(15);
    SetAddress(0);
}

std::uint32_t TIPAddressEdit::Address() const {
    return IPv4OrZero(text());
}

void TIPAddressEdit::SetAddress(std::uint32_t address) {
    setText(address == 0 && m_blankWhileZero ? QString() : FormatIPv4(address));
}

void TIPAddressEdit::SetBlankWhileZero(bool blank) {
    m_blankWhileZero = blank;
    // Rewrites the text under the new rule; an incomplete entry reads as 0 and is replaced too.
    SetAddress(Address());
}

}  // namespace controls
