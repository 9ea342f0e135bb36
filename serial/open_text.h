#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace serial {

// The parts of an open text: "port:baud,parity,data,stop[,flow]". Separators are ':' and ',';
// runs of them count as one and empty parts are dropped.
struct OpenText {
    std::string port;      // a device path, or a name under /dev
    std::string baud;      // decimal
    std::string parity;    // 'N', 'O', 'E', 'M' or ' '; any other letter leaves the parity
    std::string dataBits;  // decimal, 5 to 8
    std::string stopBits;  // first character '1' or '2'; any other leaves the setting
    std::string flow;      // first character 'H' hardware, 'S' XON/XOFF; else none
};

// None when the text has fewer than five parts.
std::optional<OpenText> ParseOpenText(std::string_view text);

// The value of the leading decimal digits of a part (a baud rate, data bits); 0 when there are
// none.
std::uint32_t DecimalValue(std::string_view text);

// The device path of a port name: a name without '/' is taken under /dev.
std::string PortPath(std::string_view port);

// Makes `settings` raw (no echo, no CR/LF translation) and applies the open text: baud rate,
// parity, data and stop bits, the receiver on and modem lines ignored, output flow by CTS and
// XON/XOFF off unless the flow part asks for one. Parity and stop bits not named stay as found.
// False when the baud rate is not a standard rate or the data bits are not 5 to 8.
bool ApplyOpenText(termios& settings, const OpenText& text);

}  // namespace serial
