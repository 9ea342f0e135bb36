#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/logger.h"
#include "platform/sync/clock.h"
#include "tests/sim/fault_switches.h"
#include "tests/sim/input_scanner.h"
#include "tests/sim/login_dialog.h"
#include "tests/sim/sim_unit.h"
#include "tests/sim/site_state.h"
#include "tests/sim/wire_frame.h"

namespace sim {

// How a unit answers a run of system checks (SYSCHECKS): each bit of the requested mask, in bit
// order, gets one SYSRESULT, each `delayMs` of the site's clock after the one before. A check
// the script does not name passes at once with "OK"; one marked unanswered gets no result.
struct SysCheckAnswer {
    std::uint16_t passFail = 1;  // 0 fail, 1 pass, 2 marginal
    std::string text = "OK";     // at most 40 characters are sent
    platform::sync::Tick delayMs = 0;
    bool answered = true;
};

using SysCheckScript = std::map<std::uint16_t, SysCheckAnswer>;  // by the check's bit

// A SYSRESULT report of check `check` (its bit) with its text, as a unit sends it.
Frame SysResultFrame(std::uint16_t check, std::uint16_t passFail, std::string_view text);

struct UnitSpec {
    UnitAddress address;
    std::uint32_t unitId = 0;            // 0: derived from the address (0x0001TTII)
    std::uint8_t dictionaryVersion = 8;  // 7 or lower makes the service upload its table
    std::optional<SysCheckScript> sysChecks =
        std::nullopt;  // none: system checks are never answered
};

struct SiteOptions {
    std::string host = "127.0.0.1";  // a loopback address; anything else is refused
    std::uint16_t port = 0;          // 0: an ephemeral port, see UnitSite::Port
    std::vector<UnitSpec> units;     // the first is the unit the service is connected to
    LoginSettings login;
    int maxConnections = 1;  // further connections are told "Too many connections"
    Faults faults;
    // Between the writes of one login step (the level line, then "Authenticated").
    platform::sync::Tick pauseMs = 60;
    // Between the pieces of a frame written in pieces.
    platform::sync::Tick splitPauseMs = 2;
    platform::sync::Clock* clock = nullptr;   // not owned; the real clock when null
    platform::log::Logger* logger = nullptr;  // not owned; no log when null
    // The units' inputs carry a living signal (SignalWalk): meters move, and gates open and
    // close, each change of a unit's gates reported with GATE (port 0xFE00, flags 0x20) while
    // its gate reports are on (GREPORT 1). Off: levels stay as SetLevel leaves them.
    bool livingSignal = false;
    // Listen at each unit's own address too (UnitLinkAddress, the address discovery gives), so
    // that connecting to a found unit reaches the site: on `unitPort`, or the site's port when
    // it is 0 (real units listen on port 23, which only a privileged process may bind).
    bool listenAtUnitAddresses = false;
    std::uint16_t unitPort = 0;
};

// The loopback address of a unit of the site: 127.0.TYPE.ID+1, in host order.
std::uint32_t UnitLinkAddress(UnitAddress unit);

// One thing the service wrote, in arrival order.
struct Received {
    enum class Kind { Line, Frame, BadFrame, Garbage };

    std::uint64_t sequence = 0;  // from 1, never reused
    Kind kind = Kind::Garbage;
    int connection = 0;  // from 1, in order of acceptance
    platform::sync::Tick time = 0;
    std::string line;
    Frame frame;
    std::vector<std::uint8_t> bytes;
};

// A simulated site of units behind one TCP listener on a loopback address: the units' text
// login, the text discovery, binary mode, replies and echoes, PUTGET transfers, level queries,
// spontaneous reports and switchable faults. One thread serves every connection with bounded
// polls. Every member is thread-safe; the destructor stops and joins the thread.
class UnitSite {
  public:
    explicit UnitSite(SiteOptions options);
    ~UnitSite();
    UnitSite(const UnitSite&) = delete;
    UnitSite& operator=(const UnitSite&) = delete;

    // Binds and starts serving. False with a reason when the address is not loopback, a unit is
    // invalid or named twice, or the socket cannot be bound.
    bool Start(std::string* error = nullptr);

    // Closes every connection and the listener and joins the thread. Idempotent.
    void Stop();

    // The bound port (the ephemeral one when 0 was asked); 0 before Start.
    std::uint16_t Port() const;

    std::vector<UnitAddress> Units() const;
    std::optional<std::uint32_t> UnitId(UnitAddress unit) const;

    // The store of one unit. Setters answer false for an address the site does not hold.
    bool SetWords(UnitAddress unit, const StoreKey& key, std::vector<std::uint32_t> words);
    std::optional<std::vector<std::uint32_t>> Words(UnitAddress unit, const StoreKey& key) const;
    bool SetRecord(UnitAddress unit,
                   std::uint8_t group,
                   std::uint8_t channel,
                   std::vector<std::uint8_t> networkOrderBytes);
    std::optional<std::vector<std::uint8_t>> Record(UnitAddress unit,
                                                    std::uint8_t group,
                                                    std::uint8_t channel) const;
    // The next `count` reads of a record are answered without data (SimUnit::SetEmptyReads).
    bool SetEmptyReads(UnitAddress unit, std::uint8_t group, std::uint8_t channel, int count);
    // The next `count` reads of a record are answered with `bytes` (SimUnit::SetDamagedReads).
    bool SetDamagedReads(UnitAddress unit,
                         std::uint8_t group,
                         std::uint8_t channel,
                         int count,
                         std::vector<std::uint8_t> bytes);
    bool SetLevel(UnitAddress unit,
                  std::uint8_t group,
                  std::uint8_t channel,
                  std::uint16_t kind,
                  std::int32_t hundredths);
    bool SetDictionaryVersion(UnitAddress unit, std::uint8_t version);
    bool SetVersion(UnitAddress unit, std::uint8_t major, std::uint8_t minor, std::uint8_t build);
    std::optional<std::uint16_t> SafetyMute(UnitAddress unit) const;

    // What the units were told, for a state file; and a state file's units told it again
    // (false, changing nothing, when it names a unit the site does not hold).
    std::vector<UnitState> State() const;
    bool Restore(const std::vector<UnitState>& units, std::string* error = nullptr);

    // Faults take effect at once; login settings from the next connection on.
    void SetFaults(const Faults& faults);
    Faults GetFaults() const;
    bool ApplyFault(std::string_view spec, std::string* error = nullptr);
    void SetLogin(const LoginSettings& login);

    // A change made at the unit itself (its front panel, a control pin, a person at its
    // terminal): `set` is applied as the unit applies the service's sets (steps, toggles,
    // limits, its records), then reported as it now stands, as SendReport reports. False with
    // a reason when the site holds no such unit or the unit refuses the set.
    bool Change(UnitAddress unit, const Frame& set, std::string* error = nullptr);

    // Sends a report of `unit` on its own (port 0xFE00, flags 0x30) on every connection in
    // binary mode, and files its words as the unit's own. A connection whose service has not
    // yet sent a frame holds the report until it has. Answers how many connections got it.
    int SendReport(UnitAddress unit, Frame report);
    int ReportGain(UnitAddress unit, std::uint8_t group, std::uint8_t channel, std::int16_t gain);
    int ReportMute(UnitAddress unit, std::uint8_t group, std::uint8_t channel, bool on);
    int ReportLabel(UnitAddress unit,
                    std::uint8_t group,
                    std::uint8_t channel,
                    const std::string& label);
    // An LVL report: the level in hundredths for meter slot `slot` of the channel.
    int ReportLevel(UnitAddress unit,
                    std::uint8_t group,
                    std::uint8_t channel,
                    std::uint8_t slot,
                    std::int32_t level);

    // A GATE report: bit n of `mask` set while microphone n + 1's gate is open.
    int ReportGate(UnitAddress unit, std::uint32_t mask);
    // From now on `unit` answers system checks by `script` (none: it stays silent).
    bool SetSysCheckScript(UnitAddress unit, std::optional<SysCheckScript> script);

    // An MTRX2 report: the routes of the matrix row of (group, channel) in six words.
    int ReportMatrixRow(UnitAddress unit,
                        std::uint8_t group,
                        std::uint8_t channel,
                        const std::array<std::uint32_t, 6>& routes);

    // Closes every open connection, as a unit that drops the line.
    void CloseConnections();
    int ConnectionCount() const;

    // Everything received, oldest first (the newest 65,536 entries are kept).
    std::vector<Received> ReceivedLog() const;
    // The first entry from sequence `from` on that matches, waiting at most `timeoutMs` of the
    // site's clock for it.
    std::optional<Received> WaitForReceived(const std::function<bool(const Received&)>& match,
                                            platform::sync::Tick timeoutMs,
                                            std::uint64_t from = 0) const;
    // The first frame with this command (and, unless -1, this query flag) from `from` on.
    std::optional<Received> WaitForFrame(std::uint16_t command,
                                         platform::sync::Tick timeoutMs,
                                         int query = -1,
                                         std::uint64_t from = 0) const;
    // The sequence the next entry will get.
    std::uint64_t NextSequence() const;

  private:
    struct Connection;

    void Run();
    void PollOnce();
    void AcceptAll(int listenFd);
    bool ListenAt(const std::string& host,
                  std::uint16_t port,
                  std::uint16_t& bound,
                  std::string& reason);
    int Report(SimUnit& unit, Frame report, std::uint8_t flags = kFlagFromUnit | kFlagAbsolute);
    bool ChangeAtUnit(SimUnit& unit, const Frame& set, std::string& error);
    void TickSignal();
    void ReadFrom(Connection& conn);
    void Process(Connection& conn, const InputItem& item);
    void HandleFrame(Connection& conn, const Frame& frame);
    void HandleBadFrame(Connection& conn, const Frame& frame);
    void HandleText(Connection& conn, const std::string& line);
    void AnswerDiscovery(Connection& conn);
    void ApplyStep(Connection& conn, const LoginDialog::Step& step);
    void EmitReply(Connection& conn, Frame frame);
    void EmitFrameBytes(Connection& conn,
                        std::vector<std::uint8_t> bytes,
                        platform::sync::Tick delayMs);
    void Enqueue(Connection& conn, std::vector<std::uint8_t> bytes, platform::sync::Tick due);
    void FlushOutput(Connection& conn);
    void AnswerSysChecks(Connection& conn, const SimUnit& unit, const Frame& request);
    void Note(Connection& conn, Received entry);
    std::vector<SimUnit*> Targets(std::uint8_t deviceType, std::uint8_t deviceId);
    SimUnit* Find(UnitAddress address);
    const SimUnit* Find(UnitAddress address) const;
    bool ReplyFaultApplies(std::uint16_t command) const;
    void Wake();
    void Log(platform::log::Level level, const std::string& message) const;

    SiteOptions m_options;
    platform::sync::Clock& m_clock;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_received;
    std::vector<SimUnit> m_units;
    std::map<std::pair<std::uint8_t, std::uint8_t>, SysCheckScript> m_sysChecks;
    Faults m_faults;
    LoginSettings m_login;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::deque<Received> m_log;
    std::uint64_t m_nextSequence = 1;
    int m_nextConnection = 1;
    bool m_stop = false;
    platform::sync::Tick m_nextSignalTick = 0;
    std::map<UnitAddress, std::uint32_t> m_gateMasks;

    std::vector<int> m_listenFds;  // the site's address first
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

}  // namespace sim
