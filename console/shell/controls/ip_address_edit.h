#pragma once

#include <QLineEdit>
#include <QValidator>
#include <cstdint>
#include <optional>

namespace controls {

// Dotted IPv4 text whose octets may not exceed a limit; empty text is allowed (a blank zero).
// Holds for typed and pasted text alike.
class IPv4Validator : public QValidator {
  public:
    explicit IPv4Validator(int octetLimit, QObject* parent = nullptr)
        : QValidator(parent), m_octetLimit(octetLimit) {}

    State validate(QString& input, int& pos) const override;

  private:
    int m_octetLimit;
};

// The four octets of a dotted IPv4 text as the system holds an address in a 32-bit value: the
// first octet in the lowest byte. None unless it has four octets of 0 to 255.
std::optional<std::uint32_t> ParseIPv4(const QString& text);
QString FormatIPv4(std::uint32_t address);
// The address of a dotted text, 0 when it is none; and that address as dotted text.
std::uint32_t IPv4OrZero(const QString& text);
QString NormalizedIPv4(const QString& text);

// A dotted IPv4 address field with a per-use octet limit (254 or 255), blank while zero where a
// form asks for it.
class TIPAddressEdit : public QLineEdit {
  public:
    explicit TIPAddressEdit(int octetLimit = 255, QWidget* parent = nullptr);

    // First octet in the lowest byte; 0 for a blank or incomplete text.
    std::uint32_t Address() const;
    void SetAddress(std::uint32_t address);
    void SetBlankWhileZero(bool blank);

  private:
    bool m_blankWhileZero = false;
};

}  // namespace controls
