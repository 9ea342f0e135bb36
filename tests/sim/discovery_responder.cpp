/*
 * Plays the discovery side of simulated units over loopback UDP. Start binds the socket, opens a
 * wake pipe and launches a thread in Run, which passes each well-formed request to Answer. Answer
 * collects the fields from Replies, encodes them with BuildDiscoveryReply and sends them back to
 * the requester. m_mutex guards the knobs, the counters and the stop flag that callers share with
 * the thread, and it is not held while the site is queried or a reply is sent. Stop raises the
 * flag, wakes the thread and joins it before closing the descriptors.
 */
#include "tests/sim/discovery_responder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "tests/sim/record_defaults.h"
#include "tests/sim/unit_site.h"

namespace sim {

namespace {

// Longest time Run waits before it looks at m_stop again; the wake pipe normally ends the wait
// sooner.
constexpr int kPollMs = 100;
// Once this many times are stored, later requests are still answered and their replies counted,
// but their times are not kept.
constexpr std::size_t kMaxRequestTimes = 4096;

// Offsets of the reply.
constexpr std::size_t kLength = 2;
constexpr std::size_t kFamily = 4;
constexpr std::size_t kAddress = 8;
constexpr std::size_t kProductCode = 20;
constexpr std::size_t kDeviceId = 21;
constexpr std::size_t kUniqueId = 24;
// The name field runs up to the USB address, so it holds 504 - 29 = 475 bytes.
constexpr std::size_t kName = 29;
constexpr std::size_t kUsbAddress = 504;
constexpr std::size_t kFlags = 514;
constexpr std::uint8_t kFamilyQvx2 = 4;

// The unit's name in its settings record: 16 bytes from offset 4, ended by a NUL.
constexpr std::size_t kRecordName = 4;
constexpr std::size_t kRecordNameSize = 16;

// Writes the highest byte first: 0x7F000101 becomes 7F 00 01 01. The array index is unchecked, so
// offset + 3 must lie inside the reply.
void PutBe32(std::array<std::uint8_t, kDiscoveryReplySize>& bytes,
             std::size_t offset,
             std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// The unit's address on its USB link: its Ethernet address with 1 for the second byte.
std::uint32_t UsbLinkAddress(UnitAddress unit) {
    return UnitLinkAddress(unit) | (1u << 16);
}

std::string RecordName(const std::optional<std::vector<std::uint8_t>>& record) {
    // A missing record, or one shorter than 20 bytes, gives an empty name; the size check keeps
    // the search below inside the record.
    if (!record || record->size() < kRecordName + kRecordNameSize) {
        return {};
    }
    const auto first = record->begin() + kRecordName;
    // When there is no NUL, find returns the end of the field and all 16 bytes become the name.
    return std::string(first, std::find(first, first + kRecordNameSize, 0));
}

}  // namespace

std::vector<std::uint8_t> BuildDiscoveryReply(const DiscoveryReplyFields& fields,
                                              const Faults& faults) {
    // Starting from zeros defines the bytes that nothing below writes and ends a short name with a
    // NUL.
    std::array<std::uint8_t, kDiscoveryReplySize> reply{};
    // This fault alters only the length field, while discoverySize below alters the datagram
    // itself, so the two can disagree. The default 516 is 0x0204, sent as 02 04.
    const std::uint16_t length = faults.discoveryLength.value_or(kDiscoveryReplySize);
    reply[0] = 0x77;
    reply[kLength] = static_cast<std::uint8_t>(length >> 8);
    reply[kLength + 1] = static_cast<std::uint8_t>(length);
    reply[kFamily] = faults.discoveryFamily.value_or(kFamilyQvx2);
    PutBe32(reply, kAddress, faults.discoveryZeroAddress ? 0 : fields.address);
    reply[kProductCode] = fields.productCode;
    reply[kDeviceId] = fields.deviceId;
    PutBe32(reply, kUniqueId, fields.uniqueId);
    // A longer name is cut at 475 bytes and then has no NUL; without the limit it would run into
    // the USB address.
    std::copy_n(
        fields.name.begin(), std::min(fields.name.size(), kUsbAddress - kName), &reply[kName]);
    PutBe32(reply, kUsbAddress, faults.discoveryZeroAddress ? 0 : fields.usbAddress);
    reply[kFlags] = fields.overUsb ? 0x01 : 0x00;
    // A size of 515 cuts the last byte, and 517 adds one zero after the normal reply.
    std::vector<std::uint8_t> bytes(faults.discoverySize.value_or(kDiscoveryReplySize), 0);
    std::copy_n(reply.begin(), std::min(bytes.size(), reply.size()), bytes.begin());
    return bytes;
}

// m_clock is read from m_options, not from the moved parameter, so m_options must stay declared
// before m_clock.
DiscoveryResponder::DiscoveryResponder(UnitSite& site, ResponderOptions options)
    : m_site(site),
      m_options(std::move(options)),
      m_clock(m_options.clock ? *m_options.clock : platform::sync::RealClock()) {}

DiscoveryResponder::~DiscoveryResponder() {
    Stop();
}

bool DiscoveryResponder::Start(std::string* error) {
    auto fail = [&](const std::string& reason) {
        if (error) {
            *error = reason;
        }
        return false;
    };
    std::lock_guard lock(m_mutex);
    // An open socket is the mark of a started responder; Stop sets it back to -1, which allows
    // another Start.
    if (m_socket >= 0) {
        return fail("the discovery responder is already started");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_options.port);
    // inet_pton accepts only dotted IPv4 text, so host names and IPv6 fail here, and the first
    // byte must then be 127. The check comes before any descriptor is opened, so a refusal leaves
    // nothing to close.
    if (inet_pton(AF_INET, m_options.host.c_str(), &address.sin_addr) != 1 ||
        (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
        return fail("'" + m_options.host + "' is not a loopback IPv4 address");
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        // The text is built before close, which could overwrite errno.
        const std::string reason = "discovery on " + m_options.host + ":" +
                                   std::to_string(m_options.port) + ": " + std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return fail(reason);
    }
    socklen_t length = sizeof address;
    // With port 0 the kernel picks the port, and this reads back the one that Port returns.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_socket = fd;
    m_address = ntohl(address.sin_addr.s_addr);
    m_port = ntohs(address.sin_port);
    m_stop = false;
    // The thread starts last because Run reads m_socket and m_wake without the lock and relies on
    // their being set already.
    m_thread = std::thread([this] { Run(); });
    return true;
}

void DiscoveryResponder::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        if (m_wake[1] >= 0) {
            const std::uint8_t byte = 1;
            [[maybe_unused]] const auto n = write(m_wake[1], &byte, 1);
        }
    }
    // The join happens with the lock released, since Run and Answer take m_mutex and would
    // otherwise never finish.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::lock_guard lock(m_mutex);
    for (int* fd : {&m_socket, &m_wake[0], &m_wake[1]}) {
        // Skipping negative descriptors lets Stop run twice, or before any Start.
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

std::uint32_t DiscoveryResponder::Address() const {
    std::lock_guard lock(m_mutex);
    return m_address;
}

std::uint16_t DiscoveryResponder::Port() const {
    std::lock_guard lock(m_mutex);
    return m_port;
}

void DiscoveryResponder::SetKnobs(UnitAddress unit, DiscoveryKnobs knobs) {
    std::lock_guard lock(m_mutex);
    // This replaces the unit's whole set of knobs: one left unset here returns to its default even
    // if an earlier call had set it.
    m_knobs[unit] = std::move(knobs);
}

std::vector<platform::sync::Tick> DiscoveryResponder::RequestTimes() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::uint64_t DiscoveryResponder::RepliesSent() const {
    std::lock_guard lock(m_mutex);
    return m_replies;
}

void DiscoveryResponder::Run() {
    // The descriptors stay open until this thread has been joined.
    const int socket = m_socket;
    pollfd watched[2] = {{socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) {
                return;
            }
        }
        // A timeout, a poll error and a byte on the wake pipe alone all lead back to the m_stop
        // check.
        if (poll(watched, 2, kPollMs) <= 0 || (watched[0].revents & POLLIN) == 0) {
            continue;
        }
        std::uint8_t request[8];
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        // MSG_TRUNC reports the datagram's full length even beyond the buffer, so a long request
        // cannot pass for one of 2 bytes. MSG_DONTWAIT keeps the thread from blocking if nothing
        // is there to read after all.
        const ssize_t got = recvfrom(socket,
                                     request,
                                     sizeof request,
                                     MSG_DONTWAIT | MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&sender),
                                     &length);
        const bool loopbackSender =
            sender.sin_family == AF_INET && (ntohl(sender.sin_addr.s_addr) >> 24) == 127;
        if (got == 2 && request[0] == 0x77 && request[1] == 0x04 && loopbackSender) {
            Answer(sender);
        }
    }
}

std::vector<DiscoveryReplyFields> DiscoveryResponder::Replies() const {
    std::vector<DiscoveryReplyFields> replies;
    for (const UnitAddress unit : m_site.Units()) {
        DiscoveryKnobs knobs;
        {
            // The knobs are copied under the lock, which is released before the calls into the
            // site.
            std::lock_guard lock(m_mutex);
            if (const auto found = m_knobs.find(unit); found != m_knobs.end()) {
                knobs = found->second;
            }
        }
        DiscoveryReplyFields fields;
        fields.address = knobs.address.value_or(UnitLinkAddress(unit));
        fields.usbAddress = knobs.usbAddress.value_or(UsbLinkAddress(unit));
        fields.productCode = knobs.productCode.value_or(unit.deviceType);
        fields.deviceId = unit.deviceId;
        fields.uniqueId = m_site.UnitId(unit).value_or(0);
        fields.name = knobs.name ? *knobs.name : RecordName(m_site.Record(unit, kGroupUnit, 0));
        // A unit on both links gives two replies, Ethernet first; the same fields are then reused
        // with only the USB flag changed.
        if (knobs.link != DiscoveryKnobs::Link::Usb) {
            replies.push_back(fields);
        }
        if (knobs.link != DiscoveryKnobs::Link::Ethernet) {
            fields.overUsb = true;
            replies.push_back(fields);
        }
    }
    return replies;
}

void DiscoveryResponder::Answer(const sockaddr_in& sender) {
    // Taken before any reply is built, so the recorded time is not shifted by the work of
    // answering.
    const platform::sync::Tick received = m_clock.Now();
    // One snapshot serves the whole request, so a fault switched midway cannot make its replies
    // differ.
    const Faults faults = m_site.GetFaults();
    std::uint64_t sent = 0;
    if (!faults.discoverySilent) {
        for (const DiscoveryReplyFields& fields : Replies()) {
            const std::vector<std::uint8_t> reply = BuildDiscoveryReply(fields, faults);
            for (int i = 0; i < faults.discoveryRepeat; ++i) {
                if (sendto(m_socket,
                           reply.data(),
                           reply.size(),
                           MSG_NOSIGNAL,
                           reinterpret_cast<const sockaddr*>(&sender),
                           sizeof sender) >= 0) {
                    ++sent;
                }
            }
        }
    }
    // Noted once answered, so a test that sees the request may change faults and knobs.
    std::lock_guard lock(m_mutex);
    m_replies += sent;
    if (m_requests.size() < kMaxRequestTimes) {
        m_requests.push_back(received);
    }
}

}  // namespace sim
