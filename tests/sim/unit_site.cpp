/*
 * Plays a set of units behind loopback TCP listeners, served by one background thread. PollOnce
 * reads the sockets, each connection's scanner cuts the bytes into lines and frames, the login
 * dialog takes the lines until it is done, and frames go to the units they address. Replies pass
 * through the configured faults into a queue of timed chunks that FlushOutput sends. The public
 * methods run on other threads and share units, faults, connections and log with that thread under
 * m_mutex; those that queue output or close connections call Wake afterwards.
 */
#include "tests/sim/unit_site.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "service/codec/cmd_table.h"
#include "tests/sim/command_traits.h"
#include "tests/sim/input_scanner.h"
#include "tests/sim/text_command.h"

namespace sim {

namespace {

using platform::log::Level;
using platform::sync::Tick;

constexpr std::size_t kMaxLogEntries = 65536;
constexpr std::size_t kReadSize = 65536;
// How long poll may sleep: the short time applies while a connection holds output, because a chunk
// coming due is a matter of the clock and wakes no descriptor.
constexpr int kIdlePollMs = 100;
constexpr int kBusyPollMs = 2;
// Frames gathered for one write in the coalescing mode, and how long the first may wait.
constexpr int kCoalesceFrames = 2;
constexpr Tick kCoalesceWaitMs = 20;
// Junk that neither starts a frame ('@') nor forms an error marker (0x80).
constexpr std::uint8_t kGarbage[] = {0x01, 0x02, 'z', 'z', 0x0A};
// The first piece of a split frame ends inside the header.
constexpr std::size_t kSplitHead = 7;

struct SockAddr {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// Only loopback addresses: the simulator never listens where another machine could reach it.
std::optional<SockAddr> LoopbackAddress(const std::string& host, std::uint16_t port) {
    SockAddr addr;
    // inet_pton reads numeric addresses and looks no names up, so "localhost" is the one name
    // accepted.
    const std::string name = host == "localhost" ? "127.0.0.1" : host;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&addr.storage);
    if (inet_pton(AF_INET, name.c_str(), &v4->sin_addr) == 1) {
        if ((ntohl(v4->sin_addr.s_addr) >> 24) != 127) {
            return std::nullopt;
        }
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        addr.length = sizeof(sockaddr_in);
        return addr;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr.storage);
    if (inet_pton(AF_INET6, name.c_str(), &v6->sin6_addr) == 1 &&
        IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        addr.length = sizeof(sockaddr_in6);
        return addr;
    }
    return std::nullopt;
}

// The reverse; '*' and '.' stand for every unit.
std::optional<std::uint8_t> AddressValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    if (c == '*' || c == '.') {
        return kDeviceAll;
    }
    // Lower-case letters end here too, and HandleText ignores a line with such an address.
    return std::nullopt;
}

std::string Hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::string Describe(const Frame& frame) {
    return CommandName(frame.command) + " type " + std::to_string(frame.deviceType) + " id " +
           std::to_string(frame.deviceId) + " flags " + std::to_string(frame.flags) + " words " +
           std::to_string(frame.WordCount());
}

Received::Kind KindOf(InputItem::Kind kind) {
    switch (kind) {
        case InputItem::Kind::Line:
            return Received::Kind::Line;
        case InputItem::Kind::Frame:
            return Received::Kind::Frame;
        case InputItem::Kind::BadFrame:
            return Received::Kind::BadFrame;
        case InputItem::Kind::Garbage:
            break;
    }
    return Received::Kind::Garbage;
}

// A report as a unit sends it on its own: port 0xFE00, flags 0x30, the unit's address, and as
// many words as its command has.
void AddressReport(UnitAddress unit, Frame& report) {
    report.port = kReportPort;
    report.flags = kFlagFromUnit | kFlagAbsolute;
    report.deviceType = unit.deviceType;
    report.deviceId = unit.deviceId;
    const int words = TraitsOf(report.command).words;
    // Setting the last word brings a short report to its full length: with seven words in the
    // table and two in the report, word 6 is set. A negative count in the table leaves the length
    // alone.
    if (words >= 0 && report.WordCount() < static_cast<std::size_t>(words)) {
        report.SetWord(static_cast<std::size_t>(words) - 1, report.Word(words - 1));
    }
}

}  // namespace

std::uint32_t UnitLinkAddress(UnitAddress unit) {
    // Gives 127.0.type.(id + 1), so type 3 with id 0 becomes 127.0.3.1. The 1 keeps the last byte
    // of id 0 from being zero.
    return (127u << 24) | (std::uint32_t{unit.deviceType} << 8) | (unit.deviceId + 1u);
}

struct UnitSite::Connection {
    // Bytes to send together and the earliest time for it.
    struct Chunk {
        std::vector<std::uint8_t> bytes;
        Tick due = 0;
    };

    Connection(int id, int fd, const LoginSettings& login) : id(id), fd(fd), dialog(login) {}

    int id;
    int fd;
    LoginDialog dialog;
    InputScanner scanner;
    bool discoveryAnswered = false;
    bool binarySeen = false;  // the service has sent a frame: reports may flow
    // Reports made after the login but before the service's first frame. HandleFrame sends them,
    // in order, when that frame comes.
    std::vector<Frame> heldReports;
    std::deque<Chunk> out;
    // Frames due later that must not hold up the replies before them (system-check results).
    std::vector<Chunk> later;
    // Bytes of the front chunk already sent. A value above zero also makes PollOnce wait for the
    // socket to become writable.
    std::size_t written = 0;             // of out.front()
    std::vector<std::uint8_t> gathered;  // frames waiting to be written together
    int gatheredFrames = 0;
    Tick gatheredSince = 0;
    bool closeWhenFlushed = false;
    // Just a mark: the descriptor is closed and the object removed later, in PollOnce or Stop, so
    // code that still holds a reference in the same round can go on using it.
    bool closed = false;
};

UnitSite::UnitSite(SiteOptions options)
    : m_options(std::move(options)),
      m_clock(m_options.clock ? *m_options.clock : platform::sync::RealClock()),
      m_faults(m_options.faults),
      m_login(m_options.login) {
    // Copied into a map of their own, which SetSysCheckScript can change while the site runs.
    for (const UnitSpec& unit : m_options.units) {
        if (unit.sysChecks) {
            m_sysChecks[{unit.address.deviceType, unit.address.deviceId}] = *unit.sysChecks;
        }
    }
}

UnitSite::~UnitSite() {
    Stop();
}

bool UnitSite::Start(std::string* error) {
    // Runs with m_mutex held, which works because Log takes no lock.
    auto fail = [&](const std::string& reason) {
        if (error) {
            *error = reason;
        }
        Log(Level::Error, reason);
        return false;
    };
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable() || !m_listenFds.empty()) {
        return fail("the site is already started");
    }
    std::set<UnitAddress> seen;
    for (const UnitSpec& spec : m_options.units) {
        const UnitAddress a = spec.address;
        // Targets reads kDeviceThis as "the first unit", so a unit with that id could not be
        // addressed by it. Ids from there up are refused.
        if (!IsKnownDeviceType(a.deviceType) || a.deviceId >= kDeviceThis) {
            return fail("no unit can have device type " + std::to_string(a.deviceType) +
                        " and device id " + std::to_string(a.deviceId));
        }
        if (!seen.insert(a).second) {
            return fail("unit " + std::to_string(a.deviceType) + ":" + std::to_string(a.deviceId) +
                        " is named twice");
        }
        // An id of 0 counts as not given and is made from the address: type 3 with id 1 gives
        // 0x00010301.
        const std::uint32_t unitId =
            spec.unitId ? spec.unitId
                        : 0x00010000u | (std::uint32_t{a.deviceType} << 8) | a.deviceId;
        m_units.emplace_back(a, unitId);
        m_units.back().SetDictionaryVersion(spec.dictionaryVersion);
        if (m_options.livingSignal) {
            m_units.back().StartSignal();
        }
    }
    std::string reason;
    bool listening = ListenAt(m_options.host, m_options.port, m_port, reason);
    // Read after the first ListenAt, which has put the real port into m_port even when port 0 was
    // asked for. The units then listen on that same port at their own addresses.
    const std::uint16_t unitPort = m_options.unitPort ? m_options.unitPort : m_port;
    for (std::size_t i = 0; listening && m_options.listenAtUnitAddresses && i < m_units.size();
         ++i) {
        in_addr address{htonl(UnitLinkAddress(m_units[i].Address()))};
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, text, sizeof text);
        std::uint16_t bound = 0;
        listening = ListenAt(text, unitPort, bound, reason);
    }
    int wake[2] = {-1, -1};
    // Both ends are non-blocking: the loop that drains the pipe must end when it is empty, and
    // Wake must not hang when it is full.
    if (listening && pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        reason = std::string("pipe: ") + std::strerror(errno);
        listening = false;
    }
    // Undoes what was opened and built so far, so that a later Start does not take the site for a
    // started one or find its units twice.
    if (!listening) {
        for (const int fd : m_listenFds) {
            close(fd);
        }
        m_listenFds.clear();
        m_port = 0;
        m_units.clear();
        return fail(reason);
    }
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    m_stop = false;
    // Due at once, so the first round of the thread takes the first step of the signal.
    m_nextSignalTick = m_clock.Now();
    // The command table is built on its first use, which takes seconds on a loaded machine under
    // the sanitizers: built here, no answer of the units waits for it while the service's
    // time-outs run.
    static_cast<void>(CommandTable());
    // Started last, with m_mutex still held: Run waits at its first lock until Start has returned
    // and all the members above are set.
    m_thread = std::thread([this] { Run(); });
    Log(Level::Info,
        "listening on " + m_options.host + ":" + std::to_string(m_port) + " with " +
            std::to_string(m_units.size()) + " units");
    return true;
}

// On success the descriptor joins m_listenFds, which Stop closes, and `bound` receives the actual
// port. On failure the descriptor is closed here and `reason` names the step that failed.
bool UnitSite::ListenAt(const std::string& host,
                        std::uint16_t port,
                        std::uint16_t& bound,
                        std::string& reason) {
    const auto addr = LoopbackAddress(host, port);
    if (!addr) {
        reason = "'" + host + "' is not a loopback address";
        return false;
    }
    const int fd = socket(addr->storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR lets a site take a fixed port again while old connections on it still linger in
    // the system.
    const int one = 1;
    if (fd < 0) {
        reason = "socket: ";
    } else if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
               bind(fd, reinterpret_cast<const sockaddr*>(&addr->storage), addr->length) != 0) {
        reason = "bind " + host + ":" + std::to_string(port) + ": ";
    } else if (listen(fd, 16) != 0) {
        reason = "listen: ";
    } else {
        // With port 0 the system picks the port, so it is read back from the socket. Its place in
        // the structure depends on the address family.
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        bound = ntohs(local.ss_family == AF_INET
                          ? reinterpret_cast<const sockaddr_in*>(&local)->sin_port
                          : reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
        m_listenFds.push_back(fd);
        return true;
    }
    // Must come before the close below, which may change errno.
    reason += std::strerror(errno);
    if (fd >= 0) {
        close(fd);
    }
    return false;
}

// The flag is set under the lock, but the thread is joined without it, because Run needs m_mutex
// to see the flag. The descriptors are closed after the join, when no poll uses them any more. A
// second call finds nothing left to join or close.
void UnitSite::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    Wake();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::lock_guard lock(m_mutex);
    for (auto& conn : m_connections) {
        close(conn->fd);
    }
    m_connections.clear();
    for (const int fd : m_listenFds) {
        close(fd);
    }
    m_listenFds.clear();
    // Set back to -1 so that a later Wake does not write to a number the system has since given to
    // something else.
    for (int* fd : {&m_wakeRead, &m_wakeWrite}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

std::uint16_t UnitSite::Port() const {
    std::lock_guard lock(m_mutex);
    return m_port;
}

// Ends the current poll by writing a byte to the pipe. It locks m_mutex itself, so callers release
// their own lock first. The result of the write is ignored: if the pipe is full, a wake-up is
// already waiting.
void UnitSite::Wake() {
    int fd;
    {
        std::lock_guard lock(m_mutex);
        fd = m_wakeWrite;
    }
    if (fd >= 0) {
        const std::uint8_t byte = 1;
        [[maybe_unused]] const auto n = write(fd, &byte, 1);
    }
}

void UnitSite::Log(Level level, const std::string& message) const {
    if (m_options.logger && m_options.logger->Enabled(level)) {
        switch (level) {
            case Level::Debug:
                m_options.logger->Debug(message);
                break;
            case Level::Info:
                m_options.logger->Info(message);
                break;
            case Level::Warning:
                m_options.logger->Warning(message);
                break;
            default:
                m_options.logger->Error(message);
                break;
        }
    }
}

void UnitSite::Run() {
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            // Checked between rounds, so stopping takes until the current poll ends. Stop shortens
            // that with Wake.
            if (m_stop) {
                return;
            }
        }
        PollOnce();
    }
}

// One round of the loop: collect descriptors, sleep, read, send, drop closed connections, step the
// signal, accept. The lock is let go during the poll so that other threads can use the site
// meanwhile.
void UnitSite::PollOnce() {
    std::vector<pollfd> fds;
    std::size_t listeners = 0;
    bool pending = false;
    {
        std::lock_guard lock(m_mutex);
        // The order in `fds` matters below: the wake pipe is at 0, the listeners follow from 1,
        // and the connections start at 1 + listeners.
        fds.push_back({m_wakeRead, POLLIN, 0});
        for (const int fd : m_listenFds) {
            fds.push_back({fd, POLLIN, 0});
        }
        listeners = m_listenFds.size();
        for (const auto& conn : m_connections) {
            const bool hasOutput =
                !conn->out.empty() || !conn->later.empty() || conn->gatheredFrames > 0;
            pending = pending || hasOutput;
            // POLLOUT is asked for just when a chunk is half sent. A socket with free buffer space
            // is writable at once, so asking while chunks merely wait for their time would turn
            // the loop into a busy one.
            fds.push_back(
                {conn->fd, static_cast<short>(POLLIN | (conn->written > 0 ? POLLOUT : 0)), 0});
        }
    }
    // An interrupted poll goes on: the revents are still the zeros set above, so nothing counts as
    // ready, while output and signal that are due still get their turn.
    if (poll(fds.data(), fds.size(), pending ? kBusyPollMs : kIdlePollMs) < 0 && errno != EINTR) {
        return;
    }
    if (fds[0].revents & POLLIN) {
        std::uint8_t drain[64];
        // Empties the pipe, so several calls of Wake cost one round.
        while (read(m_wakeRead, drain, sizeof drain) > 0) {
        }
    }
    // Connections first: a client that closes and connects again is gone before it returns.
    for (std::size_t i = 1 + listeners; i < fds.size(); ++i) {
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
            {
                std::lock_guard lock(m_mutex);
                // Found again by its descriptor, since the lock was released after `fds` was
                // filled.
                const auto it = std::find_if(m_connections.begin(),
                                             m_connections.end(),
                                             [&](const auto& c) { return c->fd == fds[i].fd; });
                if (it != m_connections.end()) {
                    ReadFrom(**it);
                }
            }
            // Waiters for what was read are woken once the lock is free, so that they do not
            // wake only to wait for it.
            m_received.notify_all();
        }
    }
    {
        std::lock_guard lock(m_mutex);
        // Goes through all connections, not just those that were ready, because chunks come due by
        // time.
        for (auto& conn : m_connections) {
            FlushOutput(*conn);
        }
        // Comes after the flush, so a connection that has just sent its last chunk or failed to
        // send is removed in the same round.
        std::erase_if(m_connections, [this](const std::unique_ptr<Connection>& conn) {
            if (!conn->closed) {
                return false;
            }
            close(conn->fd);
            Log(Level::Info, "connection " + std::to_string(conn->id) + " closed");
            return true;
        });
        if (m_options.livingSignal && m_clock.Now() >= m_nextSignalTick) {
            TickSignal();
        }
    }
    for (std::size_t i = 1; i <= listeners; ++i) {
        if (fds[i].revents & POLLIN) {
            AcceptAll(fds[i].fd);
        }
    }
}

void UnitSite::AcceptAll(int listenFd) {
    // One readiness event may stand for several clients. The listener is non-blocking, so accept4
    // fails once the queue is empty and that ends the loop.
    for (;;) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        // TCP_NODELAY keeps the system from holding small writes back and joining them, which
        // would undo the split write mode.
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(m_mutex);
        // Counted before the new connection is added: with a limit of 4, the fourth client sees 3
        // and passes, the fifth sees 4. It is accepted all the same, and the dialog decides what
        // to tell it.
        const bool tooMany = static_cast<int>(m_connections.size()) >= m_options.maxConnections;
        auto conn = std::make_unique<Connection>(m_nextConnection++, fd, m_login);
        Log(Level::Info, "connection " + std::to_string(conn->id) + " accepted");
        ApplyStep(*conn, conn->dialog.Start(tooMany, m_faults));
        // Sends the greeting that is already due without waiting for the next round.
        FlushOutput(*conn);
        m_connections.push_back(std::move(conn));
    }
}

void UnitSite::ReadFrom(Connection& conn) {
    // One read a round is enough: bytes left in the socket make the next poll return at once.
    std::vector<std::uint8_t> buffer(kReadSize);
    const ssize_t n = read(conn.fd, buffer.data(), buffer.size());
    // 0 means that the other side has closed. EAGAIN and EINTR mean that there is nothing to read
    // right now, and the connection stays.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        conn.closed = true;
        return;
    }
    if (n < 0) {
        return;
    }
    conn.scanner.Feed(buffer.data(), static_cast<std::size_t>(n));
    // Items are taken one by one because handling one may switch the scanner to binary mode, which
    // changes how the bytes behind it are read, or close the connection.
    while (!conn.closed) {
        // Asked before the line is processed, since processing moves the dialog on and the answer
        // would then belong to the next line.
        const bool password = conn.dialog.ExpectsPassword();
        auto item = conn.scanner.Next();
        if (!item) {
            break;
        }
        if (item->kind == InputItem::Kind::Line) {
            Log(Level::Info,
                "connection " + std::to_string(conn.id) +
                    " text: " + (password ? std::string("(password)") : item->line));
        }
        Process(conn, *item);
    }
}

// Numbers the entries in the order they are added, so m_log stays sorted by sequence even when its
// oldest entry is dropped. The binary search in WaitForReceived relies on that.
void UnitSite::Note(Connection& conn, Received entry) {
    entry.sequence = m_nextSequence++;
    entry.connection = conn.id;
    entry.time = m_clock.Now();
    m_log.push_back(std::move(entry));
    if (m_log.size() > kMaxLogEntries) {
        m_log.pop_front();
    }
}

void UnitSite::Process(Connection& conn, const InputItem& item) {
    Received entry;
    entry.kind = KindOf(item.kind);
    entry.line = item.line;
    entry.frame = item.frame;
    entry.bytes = item.bytes;
    // Recorded before anything acts on the item, so input that gets no answer, or that closes the
    // connection, is in the log as well.
    Note(conn, std::move(entry));
    switch (item.kind) {
        case InputItem::Kind::Line:
            // The same kind of line means two things: part of the login until the dialog is done,
            // a terminal command afterwards.
            if (!conn.dialog.IsDone()) {
                ApplyStep(conn, conn.dialog.OnLine(item.line, m_faults));
            } else {
                HandleText(conn, item.line);
            }
            break;
        case InputItem::Kind::Frame:
            HandleFrame(conn, item.frame);
            break;
        case InputItem::Kind::BadFrame:
            HandleBadFrame(conn, item.frame);
            break;
        case InputItem::Kind::Garbage:
            Log(Level::Debug,
                "connection " + std::to_string(conn.id) + " garbage of " +
                    std::to_string(item.bytes.size()) + " bytes");
            break;
    }
}

// Carries out what the dialog decided. The texts are spaced by pauseMs: with 50, three of them are
// due at now, now + 50 and now + 100.
void UnitSite::ApplyStep(Connection& conn, const LoginDialog::Step& step) {
    Tick due = m_clock.Now();
    for (const std::string& text : step.writes) {
        Enqueue(conn, std::vector<std::uint8_t>(text.begin(), text.end()), due);
        due += m_options.pauseMs;
    }
    if (step.binary) {
        conn.scanner.SetBinaryMode(true);
    }
    // Closing waits for the queue, so texts of this step still go out.
    if (step.close) {
        conn.closeWhenFlushed = true;
    }
    if (step.entered) {
        Log(Level::Debug,
            "connection " + std::to_string(conn.id) + " phase " + PhaseName(*step.entered));
    }
}

void UnitSite::HandleText(Connection& conn, const std::string& line) {
    if (line.size() < 4 || line[0] != '#' || line[3] != ' ') {
        return;  // the service's clock line and stray text need no answer
    }
    const auto type = AddressValue(line[1]);
    const auto id = AddressValue(line[2]);
    // For "#30 GAIN 3 O -12 A" the type is 3, the id 0, the rest "GAIN 3 O -12 A" and the name
    // "GAIN". Without a space in the rest, find gives npos and the name is all of it.
    const std::string rest = line.substr(4);
    const std::string name = rest.substr(0, rest.find(' '));
    if (!type || !id) {
        return;
    }
    // Whatever valid address the line carries, the answer covers all units of the site.
    if (name == "UID") {
        AnswerDiscovery(conn);
        return;
    }
    const std::uint16_t command = CommandByName(name);
    // These two switches are stored directly as a word under group, channel and index 0.
    // TickSignal looks up kGReport under that same key.
    if (command == cmd::kGReport || command == cmd::kLvlReportEn) {
        const std::string argument = rest.size() > name.size() ? rest.substr(name.size() + 1) : "";
        // A missing argument or one that is no number gives 0.
        const auto value = static_cast<std::uint32_t>(std::strtoul(argument.c_str(), nullptr, 10));
        for (SimUnit* unit : Targets(*type, *id)) {
            unit->SetWords(StoreKey{command, 0, 0, 0}, {value});
        }
        return;
    }
    // Any other command typed at the unit's terminal changes the unit as at its front panel.
    std::string error;
    const std::optional<Frame> set = FrameOfText(line, error);
    // A line that does not convert yields an empty list of targets, so just the warning below
    // remains. When one unit refuses, the units after it are left unchanged.
    for (SimUnit* unit : set ? Targets(set->deviceType, set->deviceId) : std::vector<SimUnit*>{}) {
        if (!ChangeAtUnit(*unit, *set, error)) {
            break;
        }
    }
    if (!error.empty()) {
        Log(Level::Warning, "connection " + std::to_string(conn.id) + ": " + error);
    }
}

// Builds the answer as one login step, so closing, silence and the error text run through
// ApplyStep like the rest of the dialog. A close takes precedence over silence, and silence over
// the error text.
void UnitSite::AnswerDiscovery(Connection& conn) {
    LoginDialog::Step step;
    step.entered = Phase::Discovery;
    if (m_faults.closeAt == Phase::Discovery) {
        step.close = true;
    } else if (m_faults.silentAt != Phase::Discovery) {
        std::string answer;
        if (m_faults.discoveryError) {
            answer = "ERROR - No Command Found\r\n";
        } else {
            // All units go into a single write, one line each. Unit 3:0 with an id made by Start
            // gives "#30 UID 00010300".
            for (const SimUnit& unit : m_units) {
                answer += std::string("#") + AddressChar(unit.Address().deviceType) +
                          AddressChar(unit.Address().deviceId) + " UID " + Hex8(unit.UnitId()) +
                          "\r\n";
            }
        }
        if (!answer.empty()) {
            step.writes.push_back(answer);
        }
    }
    conn.discoveryAnswered = true;
    ApplyStep(conn, step);
}

// Type and id are matched separately, so kDeviceAll in one of them selects, say, all ids of one
// type. The pointers lead into m_units, so the caller must hold m_mutex while it uses them. No
// match gives an empty list, and a frame then gets no reply.
std::vector<SimUnit*> UnitSite::Targets(std::uint8_t deviceType, std::uint8_t deviceId) {
    std::vector<SimUnit*> targets;
    // kDeviceThis in either field means the first unit, whatever the other field says.
    if (deviceType == kDeviceThis || deviceId == kDeviceThis) {
        if (!m_units.empty()) {
            targets.push_back(&m_units.front());
        }
        return targets;
    }
    for (SimUnit& unit : m_units) {
        const UnitAddress a = unit.Address();
        if ((deviceType == kDeviceAll || deviceType == a.deviceType) &&
            (deviceId == kDeviceAll || deviceId == a.deviceId)) {
            targets.push_back(&unit);
        }
    }
    return targets;
}

void UnitSite::HandleFrame(Connection& conn, const Frame& frame) {
    Log(Level::Info, "connection " + std::to_string(conn.id) + " frame: " + Describe(frame));
    // The first frame shows that the service now reads binary, so the held reports are released
    // ahead of the reply. With the fault that closes in this phase they are dropped along with the
    // connection.
    if (!conn.binarySeen) {
        if (m_faults.closeAt == Phase::Binary) {
            conn.closed = true;
            return;
        }
        conn.binarySeen = true;
        for (Frame& report : conn.heldReports) {
            EmitFrameBytes(conn, EncodeFrame(report), 0);
        }
        conn.heldReports.clear();
    }
    // Checked after the held reports are queued: silence in this phase stops the answers, not
    // those reports.
    if (m_faults.silentAt == Phase::Binary) {
        return;
    }
    for (SimUnit* unit : Targets(frame.deviceType, frame.deviceId)) {
        // Brings the signal up to the present first, so a request for levels is not answered from
        // the last tick.
        unit->AdvanceSignal(m_clock.Now());
        for (Frame& reply : unit->Handle(frame, m_faults)) {
            EmitReply(conn, std::move(reply));
        }
        // The results of the checks come in addition to the unit's own reply and may follow much
        // later.
        if (frame.command == cmd::kSysChecks) {
            AnswerSysChecks(conn, *unit, frame);
        }
    }
    if (frame.command == cmd::kReset && m_faults.closeOnReset) {
        // Closes after the flush, so the reply to the reset can still reach the service.
        conn.closeWhenFlushed = true;
    }
}

void UnitSite::HandleBadFrame(Connection& conn, const Frame& frame) {
    Log(Level::Warning,
        "connection " + std::to_string(conn.id) + " frame with a bad checksum: " + Describe(frame));
    if (m_faults.silentAt == Phase::Binary) {
        return;
    }
    auto targets = Targets(frame.deviceType, frame.deviceId);
    // The address comes from a damaged frame and may be wrong itself. If it fits no unit, the
    // first one answers, so the sender still learns of the error.
    if (targets.empty() && !m_units.empty()) {
        targets.push_back(&m_units.front());
    }
    for (SimUnit* unit : targets) {
        EmitReply(conn, MakeErrorFrame(unit->Address(), frame.command, kErrorBadChecksum));
    }
}

// A replyCommand of 0 stands for all commands.
bool UnitSite::ReplyFaultApplies(std::uint16_t command) const {
    return m_faults.replyCommand == 0 || m_faults.replyCommand == command;
}

// Puts a reply through the reply faults in a fixed order: marker, error packet, drop, duplicate.
// Each counter falls by one when its fault is used. With one marker and one drop set, the first
// reply becomes a marker and the second is dropped. An error packet can still be dropped or
// doubled.
void UnitSite::EmitReply(Connection& conn, Frame frame) {
    // Replies to other commands skip these faults and the delay, and use up none of the counters.
    if (!ReplyFaultApplies(frame.command)) {
        EmitFrameBytes(conn, EncodeFrame(frame), 0);
        return;
    }
    const Tick delay = m_faults.delayRepliesMs;
    if (m_faults.errorMarkers > 0) {
        --m_faults.errorMarkers;
        Log(Level::Info, "error marker in place of " + Describe(frame));
        // Queued directly, since a marker is no frame: the checksum, garbage and write mode faults
        // of EmitFrameBytes do not touch it.
        Enqueue(conn, {0x80, 0x00, 0x00, m_faults.markerCode}, m_clock.Now() + delay);
        return;
    }
    if (m_faults.errorPackets > 0) {
        --m_faults.errorPackets;
        Log(Level::Info, "unit error in place of " + Describe(frame));
        frame =
            MakeErrorFrame({frame.deviceType, frame.deviceId}, frame.command, m_faults.errorCode);
    }
    if (m_faults.dropReplies > 0) {
        --m_faults.dropReplies;
        Log(Level::Info, "dropped " + Describe(frame));
        return;
    }
    int copies = 1;
    if (m_faults.duplicateReplies > 0) {
        --m_faults.duplicateReplies;
        copies = 2;
    }
    std::vector<std::uint8_t> bytes = EncodeFrame(frame);
    for (int i = 0; i < copies; ++i) {
        EmitFrameBytes(conn, bytes, delay);
    }
}

// The last stage for frames, shared by replies and reports, so the faults here affect both.
void UnitSite::EmitFrameBytes(Connection& conn, std::vector<std::uint8_t> bytes, Tick delayMs) {
    if (m_faults.badChecksums > 0) {
        --m_faults.badChecksums;
        // Changed before the junk is put in front, which would move this byte to another index.
        // XOR with a value other than zero is sure to alter it.
        bytes[11] = static_cast<std::uint8_t>(bytes[11] ^ 0x5A);
    }
    if (m_faults.garbage) {
        bytes.insert(bytes.begin(), std::begin(kGarbage), std::end(kGarbage));
    }
    const Tick now = m_clock.Now();
    switch (m_faults.writeMode) {
        case WriteMode::Whole:
            Enqueue(conn, std::move(bytes), now + delayMs);
            break;
        case WriteMode::Split: {
            // The junk is added to the first piece, so the cut still falls seven bytes into the
            // frame itself.
            const std::size_t head =
                std::min(bytes.size(), kSplitHead + (m_faults.garbage ? sizeof kGarbage : 0));
            // A frame of 24 bytes without junk is cut at 7 and 23, into pieces of 7, 16 and 1
            // bytes. For a very short one some cuts coincide, and the empty pieces are skipped
            // below.
            const std::size_t cuts[] = {0, head, std::max(head, bytes.size() - 1), bytes.size()};
            Tick due = now + delayMs;
            for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
                if (cuts[i + 1] > cuts[i]) {
                    Enqueue(conn,
                            {bytes.begin() + static_cast<std::ptrdiff_t>(cuts[i]),
                             bytes.begin() + static_cast<std::ptrdiff_t>(cuts[i + 1])},
                            due);
                    due += m_options.splitPauseMs;
                }
            }
            break;
        }
        case WriteMode::Coalesce:
            // The first frame sets the time for the pair; the delay of the second has no effect.
            if (conn.gatheredFrames == 0) {
                conn.gatheredSince = now + delayMs;
            }
            conn.gathered.insert(conn.gathered.end(), bytes.begin(), bytes.end());
            if (++conn.gatheredFrames >= kCoalesceFrames) {
                Enqueue(conn, std::move(conn.gathered), conn.gatheredSince);
                // A moved-from vector has no promised content, so it is cleared before new frames
                // are gathered.
                conn.gathered.clear();
                conn.gatheredFrames = 0;
            }
            break;
    }
}

// Keeps the bytes in order: a chunk is due no earlier than the one before it. If the last is due
// at 150 and a new one at 100, the new one waits until 150. FlushOutput therefore needs to look at
// the front alone.
void UnitSite::Enqueue(Connection& conn, std::vector<std::uint8_t> bytes, Tick due) {
    if (!conn.out.empty()) {
        due = std::max(due, conn.out.back().due);
    }
    conn.out.push_back({std::move(bytes), due});
}

// Queues the results of a scripted system check. They go into `later` and not through EmitReply,
// so they do not hold up other replies and are free of the injected faults. A unit without a
// script sends none.
void UnitSite::AnswerSysChecks(Connection& conn, const SimUnit& unit, const Frame& request) {
    const auto script = m_sysChecks.find({unit.Address().deviceType, unit.Address().deviceId});
    if (script == m_sysChecks.end()) {
        return;
    }
    const std::uint32_t mask = request.Word(0) & 0xFFFF;
    Tick due = m_clock.Now();
    // The bits are taken from the lowest up, so a mask of 0x0005 gives checks 1 and 4. The loop
    // ends when the shift reaches 0x10000.
    for (std::uint32_t bit = 1; bit <= 0x8000; bit <<= 1) {
        if ((mask & bit) == 0) {
            continue;
        }
        const auto check = static_cast<std::uint16_t>(bit);
        const auto named = script->second.find(check);
        // A check that the script does not name gets the default answer.
        const SysCheckAnswer answer =
            named == script->second.end() ? SysCheckAnswer{} : named->second;
        // Delays add up, as if the checks ran one after another: 100 and then 200 give results at
        // 100 and 300. A check without an answer still takes its time.
        due += answer.delayMs;
        if (!answer.answered) {
            continue;
        }
        Frame result = SysResultFrame(check, answer.passFail, answer.text);
        AddressReport(unit.Address(), result);
        conn.later.push_back({EncodeFrame(result), due});
    }
}

// Sends what is due and stops at the first chunk that is not, or that the socket does not take
// whole. It runs in each round for each connection, so work left over is picked up again.
void UnitSite::FlushOutput(Connection& conn) {
    const Tick now = m_clock.Now();
    // Results come due in the order they were made.
    while (!conn.later.empty() && conn.later.front().due <= now) {
        Enqueue(conn, std::move(conn.later.front().bytes), now);
        conn.later.erase(conn.later.begin());
    }
    // A frame that found no partner goes out alone after this wait; otherwise the last reply of a
    // series would be stuck.
    if (conn.gatheredFrames > 0 && now - conn.gatheredSince >= kCoalesceWaitMs) {
        Enqueue(conn, std::move(conn.gathered), conn.gatheredSince);
        conn.gathered.clear();
        conn.gatheredFrames = 0;
    }
    while (!conn.closed && !conn.out.empty() && conn.out.front().due <= now) {
        const auto& chunk = conn.out.front().bytes;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return, where the
        // default would be a SIGPIPE that can end the process.
        const ssize_t n =
            send(conn.fd, chunk.data() + conn.written, chunk.size() - conn.written, MSG_NOSIGNAL);
        if (n < 0) {
            // A full socket buffer is no failure: the chunk stays at the front and is tried again.
            if (errno != EAGAIN && errno != EINTR) {
                conn.closed = true;
            }
            return;
        }
        // If 600 of 1000 bytes went out, the next call starts at byte 600, and the chunk leaves
        // the queue when all are sent.
        conn.written += static_cast<std::size_t>(n);
        if (conn.written < chunk.size()) {
            return;
        }
        conn.written = 0;
        conn.out.pop_front();
    }
    // System-check results still in `later` do not hold the close back.
    if (conn.closeWhenFlushed && conn.out.empty() && conn.gatheredFrames == 0) {
        conn.closed = true;
    }
}

// Expects m_mutex to be held; the pointer is to be used under that same lock.
SimUnit* UnitSite::Find(UnitAddress address) {
    for (SimUnit& unit : m_units) {
        if (unit.Address() == address) {
            return &unit;
        }
    }
    return nullptr;
}

const SimUnit* UnitSite::Find(UnitAddress address) const {
    for (const SimUnit& unit : m_units) {
        if (unit.Address() == address) {
            return &unit;
        }
    }
    return nullptr;
}

std::vector<UnitAddress> UnitSite::Units() const {
    std::lock_guard lock(m_mutex);
    std::vector<UnitAddress> units;
    for (const SimUnit& unit : m_units) {
        units.push_back(unit.Address());
    }
    return units;
}

std::optional<std::uint32_t> UnitSite::UnitId(UnitAddress unit) const {
    std::lock_guard lock(m_mutex);
    const SimUnit* u = Find(unit);
    return u ? std::optional(u->UnitId()) : std::nullopt;
}

// Changes the unit without telling the connections, so no Wake is needed. The result says whether
// the site has the unit, as it does for the setters below.
bool UnitSite::SetWords(UnitAddress unit, const StoreKey& key, std::vector<std::uint32_t> words) {
    std::lock_guard lock(m_mutex);
    SimUnit* u = Find(unit);
    if (u) {
        u->SetWords(key, std::move(words));
    }
    return u != nullptr;
}

std::optional<std::vector<std::uint32_t>> UnitSite::Words(UnitAddress unit,
                                                          const StoreKey& key) const {
    std::lock_guard lock(m_mutex);
    const SimUnit* u = Find(unit);
    return u ? u->Words(key) : std::nullopt;
}

bool UnitSite::SetRecord(UnitAddress unit,
                         std::uint8_t group,
                         std::uint8_t channel,
                         std::vector<std::uint8_t> networkOrderBytes) {
    std::lock_guard lock(m_mutex);
    SimUnit* u = Find(unit);
    if (u) {
        u->SetRecord(group, channel, std::move(networkOrderBytes));
    }
    return u != nullptr;
}

bool UnitSite::SetEmptyReads(UnitAddress unit,
                             std::uint8_t group,
                             std::uint8_t channel,
                             int count) {
    std::lock_guard lock(m_mutex);
    SimUnit* u = Find(unit);
    if (u) {
        u->SetEmptyReads(group, channel, count);
    }
    return u != nullptr;
}

bool UnitSite::SetDamagedReads(UnitAddress unit,
                               std::uint8_t group,
                               std::uint8_t channel,
                               int count,
                               std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    SimUnit* u = Find(unit);
    if (u) {
        u->SetDamagedReads(group, channel, count, std::move(bytes));
    }
    return u != nullptr;
}

std::optional<std::vector<std::uint8_t>> UnitSite::Record(UnitAddress unit,
                                                          std::uint8_t group,
                                                          std::uint8_t channel) const {
    std::lock_guard lock(m_mutex);
    const SimUnit* u = Find(unit);
    return u ? u->Record(group, channel) : std::nullopt;
}

bool UnitSite::SetLevel(UnitAddress unit,
                        std::uint8_t group,
                        std::uint8_t channel,
                        std::uint16_t kind,
                        std::int32_t hundredths) {
    std::lock_guard lock(m_mutex);
    SimUnit* u = Find(unit);
    if (u) {
        u->SetLevel(group, channel, kind, hundredths);
    }
    return u != nullptr;
}

bool UnitSite::SetDictionaryVersion(UnitAddress unit, std::uint8_t version) {
    std::lock_guard lock(m_mutex);
    SimUnit* u = Find(unit);
    if (u) {
        u->SetDictionaryVersion(version);
    }
    return u != nullptr;
}

bool UnitSite::SetVersion(UnitAddress unit,
                          std::uint8_t major,
                          std::uint8_t minor,
                          std::uint8_t build) {
    std::lock_guard lock(m_mutex);
    SimUnit* u = Find(unit);
    if (u) {
        u->SetVersion(major, minor, build);
    }
    return u != nullptr;
}

std::optional<std::uint16_t> UnitSite::SafetyMute(UnitAddress unit) const {
    std::lock_guard lock(m_mutex);
    const SimUnit* u = Find(unit);
    return u ? std::optional<std::uint16_t>(u->SafetyMute()) : std::nullopt;
}

// One lock covers the whole walk, so the states of all units belong to the same moment.
std::vector<UnitState> UnitSite::State() const {
    std::lock_guard lock(m_mutex);
    std::vector<UnitState> units;
    for (const SimUnit& unit : m_units) {
        units.push_back(
            {unit.Address(), unit.SafetyMute(), unit.WrittenRecords(), unit.AllWords()});
    }
    return units;
}

// Checks all addresses before it changes anything, so a state with one foreign unit leaves the
// site as it was. Records and words the state does not name keep their values, and the connections
// are sent no reports.
bool UnitSite::Restore(const std::vector<UnitState>& units, std::string* error) {
    std::lock_guard lock(m_mutex);
    for (const UnitState& state : units) {
        if (!Find(state.address)) {
            if (error) {
                *error = "the state names unit " + std::to_string(state.address.deviceType) + ":" +
                         std::to_string(state.address.deviceId) + ", which the site does not hold";
            }
            return false;
        }
    }
    for (const UnitState& state : units) {
        // Cannot be null: the first loop found this address, and the lock has been held since.
        SimUnit& unit = *Find(state.address);
        for (const auto& [address, bytes] : state.records) {
            unit.SetRecord(address.first, address.second, bytes);
        }
        for (const auto& [key, words] : state.words) {
            unit.SetWords(key, words);
        }
        unit.SetSafetyMute(state.safetyMute);
    }
    return true;
}

// Replaces the whole set, including counters that have partly run down.
void UnitSite::SetFaults(const Faults& faults) {
    {
        std::lock_guard lock(m_mutex);
        m_faults = faults;
    }
    Wake();
}

// The counters fall as faults are used, so the copy shows how many are left.
Faults UnitSite::GetFaults() const {
    std::lock_guard lock(m_mutex);
    return m_faults;
}

bool UnitSite::ApplyFault(std::string_view spec, std::string* error) {
    std::string reason;
    bool ok;
    {
        std::lock_guard lock(m_mutex);
        ok = ApplyFaultSpec(spec, m_faults, reason);
    }
    // Written after the lock is released; `error` belongs to the caller.
    if (!ok && error) {
        *error = reason;
    }
    return ok;
}

void UnitSite::SetLogin(const LoginSettings& login) {
    std::lock_guard lock(m_mutex);
    m_login = login;
}

// Lets the unit take the report in and then sends it, so unit and service are told the same. The
// result counts the connections served and is also 0 for an unknown unit.
int UnitSite::SendReport(UnitAddress unit, Frame report) {
    int reached = 0;
    {
        std::lock_guard lock(m_mutex);
        SimUnit* u = Find(unit);
        if (!u) {
            return 0;
        }
        // Done here as well as in Report, because the unit must be given the report with its
        // address and full length.
        AddressReport(unit, report);
        u->ApplyReport(report);
        reached = Report(*u, std::move(report));
    }
    Wake();
    return reached;
}

// Expects m_mutex to be held. The flags are set after AddressReport, which writes its own. Reports
// go through EmitFrameBytes and not EmitReply, so the reply faults leave them alone.
int UnitSite::Report(SimUnit& unit, Frame report, std::uint8_t flags) {
    AddressReport(unit.Address(), report);
    report.flags = flags;
    int reached = 0;
    for (auto& conn : m_connections) {
        if (conn->closed || !conn->dialog.IsDone()) {
            continue;
        }
        // Counts logged-in connections, including those for which the report is held, or dropped
        // as a gate state, until their first frame.
        ++reached;
        if (conn->binarySeen) {
            EmitFrameBytes(*conn, EncodeFrame(report), 0);
        } else if (report.command != cmd::kGate) {  // a gate state is stale by then
            conn->heldReports.push_back(report);
        }
    }
    return reached;
}

bool UnitSite::Change(UnitAddress unit, const Frame& set, std::string* error) {
    std::string reason;
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        if (SimUnit* u = Find(unit)) {
            changed = ChangeAtUnit(*u, set, reason);
        } else {
            reason = "the site has no unit " + std::to_string(unit.deviceType) + ":" +
                     std::to_string(unit.deviceId);
        }
    }
    // Called once the block above has released the lock, which Wake takes itself.
    Wake();
    if (!changed && error) {
        *error = reason;
    }
    return changed;
}

// Lets the unit handle the frame like one from the service, then sends its results to all
// connections as reports. On success `error` is left alone, which HandleText uses to see whether
// there is something to log.
bool UnitSite::ChangeAtUnit(SimUnit& unit, const Frame& set, std::string& error) {
    Frame request = set;
    // Without the query flag the frame sets a value; with it the unit would just be asked.
    request.flags &= static_cast<std::uint8_t>(~kFlagQuery);
    // Given an empty set of faults, so what the tests inject for replies does not disturb a change
    // made at the unit.
    for (Frame& result : unit.Handle(request, Faults{})) {
        if (result.command == cmd::kError) {
            // The unit's error code is in word 1 of the error frame.
            error = CommandName(set.command) + " refused with unit error " + Hex8(result.Word(1));
            return false;
        }
        Log(Level::Info, "changed at the unit: " + Describe(result));
        Report(unit, std::move(result));
    }
    return true;
}

void UnitSite::TickSignal() {
    const Tick now = m_clock.Now();
    // Counted from now and not from the missed time, so a late round is not followed by a burst of
    // steps to catch up.
    m_nextSignalTick = now + SignalWalk::kStepMs;
    for (SimUnit& unit : m_units) {
        unit.AdvanceSignal(now);
        const std::uint32_t mask = unit.GateMask();
        // The first mask seen for a unit is just remembered. Reports start with the first change
        // after it.
        auto [known, added] = m_gateMasks.try_emplace(unit.Address(), mask);
        if (added || known->second == mask) {
            continue;
        }
        // Remembered before the check for reporting, so a change made while reports are off is not
        // sent when they are turned on later.
        known->second = mask;
        const auto reports = unit.Words(StoreKey{cmd::kGReport, 0, 0, 0});
        if (!reports || reports->empty() || reports->front() != 1) {
            continue;
        }
        Frame report;
        report.command = cmd::kGate;
        report.SetWord(0, mask);
        // Gate reports stream without the unit flag: the service holds its sends back for a
        // quiet spell after every flagged packet, and a room's gates are never quiet that long.
        Report(unit, std::move(report), kFlagAbsolute);
    }
}

int UnitSite::ReportGain(UnitAddress unit,
                         std::uint8_t group,
                         std::uint8_t channel,
                         std::int16_t gain) {
    Frame report;
    report.command = cmd::kGain;
    report.SetWord(0, AddressWord(channel, group, gain));
    return SendReport(unit, std::move(report));
}

int UnitSite::ReportGate(UnitAddress unit, std::uint32_t mask) {
    Frame report;
    report.command = cmd::kGate;
    report.SetWord(0, mask);
    return SendReport(unit, std::move(report));
}

// Without a script the entry is removed, and the unit then sends no results. Results already
// queued for an earlier request are not withdrawn.
bool UnitSite::SetSysCheckScript(UnitAddress unit, std::optional<SysCheckScript> script) {
    std::lock_guard lock(m_mutex);
    if (!Find(unit)) {
        return false;
    }
    const std::pair key{unit.deviceType, unit.deviceId};
    if (script) {
        m_sysChecks[key] = std::move(*script);
    } else {
        m_sysChecks.erase(key);
    }
    return true;
}

Frame SysResultFrame(std::uint16_t check, std::uint16_t passFail, std::string_view text) {
    constexpr std::size_t kTextChars = 40;
    text = text.substr(0, kTextChars);
    Frame frame;
    frame.command = cmd::kSysResult;
    // The check goes into the high half and the outcome into the low half: check 4 with outcome 1
    // gives 0x00040001.
    frame.SetWord(0, static_cast<std::uint32_t>(check) << 16 | passFail);
    // The text packed four characters to a word, first in the high byte, ended by a zero.
    for (std::size_t w = 0; w * 4 < text.size() + 1; ++w) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            const std::size_t i = w * 4 + b;
            const auto byte = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
            word |= static_cast<std::uint32_t>(byte) << (24 - 8 * b);
        }
        frame.SetWord(1 + w, word);
    }
    return frame;
}

int UnitSite::ReportMute(UnitAddress unit, std::uint8_t group, std::uint8_t channel, bool on) {
    Frame report;
    report.command = cmd::kMute;
    report.SetWord(0, AddressWord(channel, group, on ? 1 : 0));
    return SendReport(unit, std::move(report));
}

int UnitSite::ReportLabel(UnitAddress unit,
                          std::uint8_t group,
                          std::uint8_t channel,
                          const std::string& label) {
    constexpr std::size_t kLabelChars = 16;
    Frame report;
    report.command = cmd::kLabel;
    report.SetWord(0, AddressWord(channel, group, 0));
    // Two wide characters a word, the first in the high half, zero-filled.
    for (std::size_t i = 0; i < kLabelChars; i += 2) {
        const auto high = i < label.size() ? static_cast<std::uint8_t>(label[i]) : 0u;
        const auto low = i + 1 < label.size() ? static_cast<std::uint8_t>(label[i + 1]) : 0u;
        report.SetWord(1 + i / 2, (std::uint32_t{high} << 16) | low);
    }
    return SendReport(unit, std::move(report));
}

int UnitSite::ReportLevel(UnitAddress unit,
                          std::uint8_t group,
                          std::uint8_t channel,
                          std::uint8_t slot,
                          std::int32_t level) {
    Frame report;
    report.command = cmd::kLvl;
    report.SetWord(0, AddressWord(channel, group, slot));
    // The cast keeps the bits of a negative level: -900 is sent as 0xFFFFFC7C.
    report.SetWord(1, static_cast<std::uint32_t>(level));
    return SendReport(unit, std::move(report));
}

int UnitSite::ReportMatrixRow(UnitAddress unit,
                              std::uint8_t group,
                              std::uint8_t channel,
                              const std::array<std::uint32_t, 6>& routes) {
    Frame report;
    report.command = cmd::kMtrx2;
    report.SetWord(0, AddressWord(channel, group, 0));
    // Word 0 holds the address, so the six routes fill words 1 to 6.
    for (std::size_t i = 0; i < routes.size(); ++i) {
        report.SetWord(1 + i, routes[i]);
    }
    return SendReport(unit, std::move(report));
}

// Marks the connections and leaves the closing to the polling thread, which may be waiting on
// their descriptors. Output still queued is not sent. The sockets may still be open for a moment
// after the return.
void UnitSite::CloseConnections() {
    {
        std::lock_guard lock(m_mutex);
        for (auto& conn : m_connections) {
            conn->closed = true;
        }
    }
    Wake();
}

int UnitSite::ConnectionCount() const {
    std::lock_guard lock(m_mutex);
    // Skips connections that are marked but not yet removed, so the count is 0 right after
    // CloseConnections unless a new client has come in.
    return static_cast<int>(std::count_if(
        m_connections.begin(), m_connections.end(), [](const auto& c) { return !c->closed; }));
}

std::vector<Received> UnitSite::ReceivedLog() const {
    std::lock_guard lock(m_mutex);
    return {m_log.begin(), m_log.end()};
}

// The number the next entry will get. Taken before an action and passed as `from` to a wait, it
// keeps older entries from matching.
std::uint64_t UnitSite::NextSequence() const {
    std::lock_guard lock(m_mutex);
    return m_nextSequence;
}

// Waits until an entry from `from` on satisfies `match`, and gives none on time-out. `match` runs
// with m_mutex held, so it must not call methods of the site that lock it.
std::optional<Received> UnitSite::WaitForReceived(const std::function<bool(const Received&)>& match,
                                                  Tick timeoutMs,
                                                  std::uint64_t from) const {
    std::unique_lock lock(m_mutex);
    std::optional<Received> found;
    platform::sync::WaitUntil(m_clock, lock, m_received, timeoutMs, [&] {
        // The log is in sequence order: the search starts at `from` rather than at the oldest
        // entry, so a long run of traffic does not hold the site's lock on every wake.
        const auto first = std::partition_point(
            m_log.begin(), m_log.end(), [from](const Received& r) { return r.sequence < from; });
        const auto it = std::find_if(first, m_log.end(), match);
        if (it == m_log.end()) {
            return false;
        }
        // Copied, because the entry may be dropped from the log once the lock is free.
        found = *it;
        return true;
    });
    return found;
}

// A negative `query` accepts both kinds of frame, 0 just those without the query flag, and other
// values just queries.
std::optional<Received> UnitSite::WaitForFrame(std::uint16_t command,
                                               Tick timeoutMs,
                                               int query,
                                               std::uint64_t from) const {
    return WaitForReceived(
        [&](const Received& r) {
            return r.kind == Received::Kind::Frame && r.frame.command == command &&
                   (query < 0 || r.frame.IsQuery() == (query != 0));
        },
        timeoutMs,
        from);
}

}  // namespace sim
