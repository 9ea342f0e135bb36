/*
 * Turns an open text into terminal settings in two steps. ParseOpenText only splits the text into
 * strings and does not judge them; ApplyOpenText looks the strings up in the constant tables and
 * edits a termios that the caller has read from the port. The caller still has to write the result
 * back to the device.
 */
#include "serial/open_text.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "serial/comm_serial_list.h"

namespace serial {

namespace {

struct Rate {
    std::uint32_t baud;
    speed_t speed;
};

constexpr Rate kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

struct Parity {
    char letter;
    tcflag_t bits;
};

// These bits are replaced as a group: going from 'M' to 'E' has to drop PARODD and CMSPAR as well
// as keep PARENB.
constexpr tcflag_t kParityMask = PARENB | PARODD | CMSPAR;

constexpr Parity kParities[] = {
    {'N', 0},
    {'O', PARENB | PARODD},
    {'E', PARENB},
    {'M', PARENB | PARODD | CMSPAR},
    {' ', PARENB | CMSPAR},
};

constexpr std::pair<int, tcflag_t> kDataBits[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};

// The first character of a part; none for the absent flow part.
char First(const std::string& part) {
    return part.empty() ? '\0' : part.front();
}

}  // namespace

std::uint32_t DecimalValue(std::string_view text) {
    std::uint32_t value = 0;
    for (const char c : text) {
        // The limit is tested before the multiplication, so the largest result is 100,000,000 * 10
        // + 9 = 1,000,000,009, which fits 32 bits. "115200x" gives 115200.
        if (c < '0' || c > '9' || value > 100'000'000) {
            break;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

std::optional<OpenText> ParseOpenText(std::string_view text) {
    CQVXCommSerialList parts;
    // Five parts are required and the sixth, the flow, is optional; parts after the sixth are
    // ignored.
    if (parts.Parse(text, ":,") < 5) {
        return std::nullopt;
    }
    OpenText open;
    parts.Reset();
    open.port = parts.GetNext();
    open.baud = parts.GetNext();
    open.parity = parts.GetNext();
    open.dataBits = parts.GetNext();
    open.stopBits = parts.GetNext();
    open.flow = parts.GetNext();
    return open;
}

std::string PortPath(std::string_view port) {
    if (port.find('/') != std::string_view::npos) {
        return std::string(port);
    }
    return "/dev/" + std::string(port);
}

bool ApplyOpenText(termios& settings, const OpenText& text) {
    // cfmakeraw clears PARENB, so the parity found is put back afterwards; otherwise an unlisted
    // parity letter could not leave it as it was.
    const tcflag_t parityFound = settings.c_cflag & kParityMask;
    cfmakeraw(&settings);
    settings.c_cflag = (settings.c_cflag & ~kParityMask) | parityFound;

    const std::uint32_t baud = DecimalValue(text.baud);
    const Rate* rate = nullptr;
    for (const Rate& candidate : kRates) {
        if (candidate.baud == baud) {
            rate = &candidate;
        }
    }
    // The settings are already raw here, so after a false return they are partly changed and
    // should not be applied.
    if (rate == nullptr || cfsetspeed(&settings, rate->speed) != 0) {
        return false;
    }

    for (const Parity& parity : kParities) {
        if (First(text.parity) == parity.letter) {
            settings.c_cflag = (settings.c_cflag & ~kParityMask) | parity.bits;
        }
    }

    const auto dataBits = static_cast<int>(DecimalValue(text.dataBits));
    const auto* size = std::find_if(std::begin(kDataBits), std::end(kDataBits), [&](auto& entry) {
        return entry.first == dataBits;
    });
    if (size == std::end(kDataBits)) {
        return false;
    }
    // CSIZE covers several bits, so the old size is cleared first: CS7 merged into CS8 would still
    // read as CS8.
    settings.c_cflag = (settings.c_cflag & ~CSIZE) | size->second;

    if (First(text.stopBits) == '1') {
        settings.c_cflag &= ~CSTOPB;
    } else if (First(text.stopBits) == '2') {
        settings.c_cflag |= CSTOPB;
    }

    settings.c_cflag |= CREAD | CLOCAL;
    // Both kinds of flow control are switched off first, so what an earlier user of the port left
    // on does not survive.
    settings.c_cflag &= ~CRTSCTS;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (First(text.flow) == 'H') {
        settings.c_cflag |= CRTSCTS;
    } else if (First(text.flow) == 'S') {
        settings.c_iflag |= IXON | IXOFF;
    }
    return true;
}

}  // namespace serial
