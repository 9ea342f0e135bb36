#include "service/engine/protocol.h"

#include <ctime>
#include <string>
#include <utility>

#include "platform/text/code_page.h"
#include "service/link/socket.h"
#include "service/link/timing.h"

using core::kTiming;
using platform::sync::Tick;

namespace {

constexpr std::int32_t kQueuePriorityControl = 3;

// Numbers MatchExpect returns for the login's prompts (position in the table + 1).
enum LoginPrompt : std::size_t {
    kPromptNone = 0,
    kPromptUser = 1,
    kPromptPassword = 2,
    kPromptLevelUser = 3,
    kPromptLevelAdmin = 5,
    kPromptAuthenticated = 6,
    kPromptEngaged = 7,
    kPromptInvalid = 8,
    kPromptTooMany = 9,
};

constexpr std::string_view kBinaryModeRequest = "|^BinaryMode|^";
constexpr std::string_view kBinaryModeRepeat = "|^BinaryMode|^BinaryMode|^";
constexpr std::string_view kReportsOff = "#** GREPORT 0|#** LVLREPORTEN 0|";
constexpr std::string_view kReportsOffOnClose = "\n#** LVLREPORTEN 0\n#** GREPORT 0\n";
constexpr std::string_view kIdentityQuery = "#.. UID|";
constexpr std::int32_t kDiscoveryAttempts = 2;

// Every send waiting in the queue, whatever unit it addresses; control actions stay.
void DropWaitingSends(CQueueHandler& queue) {
    constexpr std::int32_t kAnyUnitType = -1;
    queue.PurgeDevice(kAnyUnitType, kDeviceAll);
}

std::u16string Widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string DurationText(Tick ms) {
    return Widen(core::DurationText(ms));
}

const std::u16string kHungUp = u"the unit closed the connection during the login";

}  // namespace

// The queue carries out its actions through this adapter, so that the engine keeps the results
// its own callers use.
class CQVXProtocol::QueueClient final : public IQueueEngine {
  public:
    explicit QueueClient(CQVXProtocol& engine) : m_engine(engine) {}

    void Connect() override { m_engine.Connect(); }

    void Disconnect() override { m_engine.Disconnect(); }

    void SyncSendQVX(std::unique_ptr<CQVXBinPacket> packet) override {
        m_engine.SyncSendQVX(packet);
    }

    // Only the engine queues actions, and only the three it knows.
    void ReportQueueWarning(std::string_view, std::string_view) override {}

    void QueueDrained() override { m_engine.FlushHeldWrites(); }

  private:
    CQVXProtocol& m_engine;
};

CQVXProtocol::CQVXProtocol(platform::sync::Clock& clock, ChannelFactory factory)
    : m_clock(clock),
      m_channelFactory(std::move(factory)),
      m_replyEvent(clock),
      m_queueClient(std::make_unique<QueueClient>(*this)) {
    if (!m_channelFactory) {
        m_channelFactory = [&clock] { return std::make_unique<vt::CVSocket>(clock); };
    }
}

CQVXProtocol::~CQVXProtocol() {
    // Every wait of a running action watches the abort flag, so the worker ends soon. The queue
    // is forgotten before it goes, and freed only once neither the worker nor the receive thread
    // can reach it.
    m_ending = true;
    m_abort = true;
    m_queuePtr = nullptr;
    if (m_queue) {
        m_queue->StopWorker();
    }
    if (m_channel) {
        m_channel->Close();
        m_channel.reset();
    }
    m_queue.reset();
    m_site = nullptr;
}

bool CQVXProtocol::IsOwnThread() const {
    const CQueueHandler* queue = Queue();
    return queue != nullptr && queue->OnWorker();
}

void CQVXProtocol::SetSite(IProtocolSite* site) {
    m_site = site;
}

void CQVXProtocol::SetConnectionParams(std::u16string address,
                                       std::uint16_t port,
                                       std::u16string user,
                                       std::u16string password) {
    std::lock_guard lock(m_paramsMutex);
    m_address = std::move(address);
    m_port = port;
    m_user = std::move(user);
    m_password = std::move(password);
}

CQueueHandler& CQVXProtocol::EnsureQueue() {
    std::call_once(m_queueOnce, [this] {
        m_queue = std::make_unique<CQueueHandler>(*m_queueClient, m_clock);
        m_queuePtr = m_queue.get();
    });
    return *m_queue;
}

std::int32_t CQVXProtocol::StartConnect() {
    CQueueHandler& queue = EnsureQueue();
    // Queued before the worker is started, so that a worker ending after a disconnect either
    // sees the connect waiting or is started again.
    queue.PutAction(QueueAction::Connect, kQueuePriorityControl);
    queue.StartWorker();
    return 0;
}

void CQVXProtocol::RequestDisconnect() {
    CQueueHandler& queue = EnsureQueue();
    const auto muted = [this] { return m_pendingSafetyMutes.load() <= 0; };
    if (!muted()) {
        WaitUntil(kTiming.safetyMuteWaitLimitMs, kTiming.safetyMuteStepMs, muted);
    } else {
        m_clock.SleepFor(kTiming.disconnectSettleMs);
        // A connect or disconnect asked for meanwhile stays and is answered.
        DropWaitingSends(queue);
        if (IProtocolSite* site = Site()) {
            // Only units in communication can answer; a unit that does not is waited for no
            // longer than the limit.
            const std::vector<UnitAddress> units = site->ListUnitsInComm();
            m_pendingSafetyMutes = static_cast<std::int32_t>(units.size());
            for (const UnitAddress& unit : units) {
                if (!site->ReleaseSafetyMute(unit)) {
                    --m_pendingSafetyMutes;
                }
            }
            WaitUntil(kTiming.safetyMuteWaitLimitMs, kTiming.safetyMuteStepMs, muted);
        }
    }
    m_pendingSafetyMutes = 0;
    if (queue.IsWaiting(QueueAction::Connect, kQueuePriorityControl)) {
        m_abort = true;
        m_clock.SleepFor(kTiming.connectAbortPulseMs);
        m_abort = false;
    }
    // Every request gets its own disconnect and so its own CLOSED, also when nothing is open;
    // the disconnect clears the abort flag when it ends.
    m_abort = true;
    queue.PutAction(QueueAction::Disconnect, kQueuePriorityControl);
    queue.StartWorker();
}

bool CQVXProtocol::SendQVX(std::unique_ptr<CQVXBinPacket>& packet, std::int32_t priority) {
    CQueueHandler* queue = Queue();
    if (queue == nullptr || !packet) {
        return false;
    }
    return queue->PutPacketUnique(QueueAction::Send, packet, priority) != 0;
}

std::int32_t CQVXProtocol::GetAccessLevel() const {
    return m_connected ? m_accessLevel.load() : AUTH_ADMIN;
}

void CQVXProtocol::RecordFirstUnitFound(std::uint8_t deviceType, std::uint8_t deviceId) {
    std::lock_guard lock(m_firstUnitMutex);
    if (!m_firstUnit) {
        m_firstUnit.emplace(deviceType, deviceId);
    }
}

std::optional<std::pair<std::uint8_t, std::uint8_t>> CQVXProtocol::GetFirstUnitFound() const {
    std::lock_guard lock(m_firstUnitMutex);
    return m_firstUnit;
}

void CQVXProtocol::ClearFirstUnitFound() {
    std::lock_guard lock(m_firstUnitMutex);
    m_firstUnit.reset();
}

void CQVXProtocol::CheckConnection() {
    if (!m_socketOpen) {
        return;
    }
    const Tick last = m_lastReceive.load();
    if (m_connected && last != kNever && !m_disconnecting &&
        Now() - last > kTiming.watchdogSilenceMs) {
        // Cleared first, so that the loss is reported once until something arrives again.
        m_lastReceive = kNever;
        ReportLoss(COMERR_REMOTEDISCONNECT, u"Remote socket timed out.");
    }
    if (CQueueHandler* queue = Queue()) {
        const std::size_t total = queue->GetTotalCount();
        if (total != m_queueTotalSeen.exchange(total)) {
            if (IProtocolSite* site = Site()) {
                site->FireAnimateComm();
            }
        }
    }
}

bool CQVXProtocol::Connect() {
    // A disconnect asked for after this connect waits behind it, or the engine is ending: the
    // connect gives way. Otherwise an abort flag is left from a disconnect that has run, and
    // the connect starts clean.
    if (m_ending || DisconnectWaiting()) {
        NotifyFinish(ASYNCFINISH_CANCELLED);
        return false;
    }
    m_abort = false;
    if (m_connected) {
        NotifyFinish(ASYNCFINISH_ALREADYCONNECTED);
        return false;
    }
    m_heldWrites.clear();  // the packets of a connection that is gone
    m_socketOpen = false;
    m_accessLevel = AUTH_NONE;
    if (!m_channel) {
        m_channel = m_channelFactory();
        m_channel->SetCallback(this);
    }
    std::u16string openText;
    {
        std::lock_guard lock(m_paramsMutex);
        openText = m_address + u":" + Widen(std::to_string(m_port));
    }
    ReportProgress(5, u"Connecting to " + openText);
    // Cleared before the socket opens: a unit prompts at once, and its first prompt must not be
    // wiped out by a clear that comes after it.
    ClearTextBuffer();
    m_textMode = true;
    if (!m_channel->Open(openText)) {
        m_channel->Close();
        if (m_abort) {
            NotifyFinish(ASYNCFINISH_CANCELLED);
        } else {
            NotifyFinish(ASYNCFINISH_OPENFAILED,
                         u"Cannot connect to " + openText + u": " +
                             AnsiToWide(m_channel->GetFailureText()) + u".");
        }
        return false;
    }
    // The receive thread of the last connection has been joined by Open, and the new one
    // stays with the text buffer while the text mode is on.
    m_frames.Clear();
    m_socketOpen = true;
    const LoginOutcome login = LoginWithRetry();
    if (m_abort) {
        // The disconnect that asked for it closes what is open.
        NotifyFinish(ASYNCFINISH_CANCELLED);
        return false;
    }
    if (login.result > ASYNCFINISH_CLOSED) {
        m_connected = false;
        NotifyFinish(static_cast<eAsyncFinish>(login.result),
                     login.why.empty() ? std::u16string() : openText + u": " + login.why + u".");
        // Closed at once rather than queued, so that a connect asked for meanwhile is not
        // closed after it has come up.
        Disconnect();
        return false;
    }
    const eAsyncFinish result = QueryUnits() ? ASYNCFINISH_OPEN : ASYNCFINISH_DEFAULT;
    if (m_abort) {
        NotifyFinish(ASYNCFINISH_CANCELLED);
        return false;
    }
    m_siteOnline = true;
    if (IProtocolSite* site = Site()) {
        site->SetConnected(true);
    }
    {
        std::lock_guard lock(m_unitErrorMutex);
        m_unitError = 0;
    }
    m_successiveErrors = 0;
    m_connected = true;
    NotifyFinish(result);
    return true;
}

CQVXProtocol::LoginOutcome CQVXProtocol::LoginWithRetry() {
    m_accessLevel = AUTH_NONE;
    m_textMode = true;
    ReportProgress(90, u"Logging in to Telnet Service...");
    LoginOutcome outcome{ASYNCFINISH_NORESPONSE, {}};
    std::size_t last = kPromptNone;
    std::int32_t refusals = 0;
    for (;;) {
        {
            std::lock_guard lock(m_paramsMutex);
            if (!IsAcceptableCredential(m_user) || !IsAcceptableCredential(m_password)) {
                outcome = {ASYNCFINISH_LOGINFAILED,
                           u"the user name or password holds characters a unit cannot take"};
                break;
            }
        }
        last = static_cast<std::size_t>(Login());
        // A unit that hung up explains a login that never finished.
        const bool hungUp = m_channel && m_channel->GetState() != vt::CommState::Open;
        if (last == kPromptNone) {
            outcome = {ASYNCFINISH_NORESPONSE,
                       hungUp ? kHungUp
                              : u"no login prompt within " + DurationText(kTiming.loginTimeoutMs)};
        } else if (last < kPromptAuthenticated) {
            outcome = {ASYNCFINISH_LOGINFAILED,
                       hungUp ? kHungUp
                              : u"the login did not finish within " +
                                    DurationText(kTiming.loginTimeoutMs)};
        } else if (last <= kPromptEngaged) {
            // Units of older firmware report no level: they only know administrators.
            if (m_accessLevel == AUTH_NONE) {
                m_accessLevel = AUTH_ADMIN;
            }
            outcome = m_accessLevel == AUTH_ADMIN
                          ? LoginOutcome{ASYNCFINISH_OPEN, {}}
                          : LoginOutcome{ASYNCFINISH_ACCESSDENIED,
                                         u"the login has no administrator rights"};
        } else if (last == kPromptInvalid) {
            if (++refusals >= kMaxRefusals) {
                std::lock_guard lock(m_paramsMutex);
                m_user.clear();
                m_password.clear();
                outcome = {ASYNCFINISH_LOGINFAILED,
                           u"the unit refused the user name or password " +
                               Widen(std::to_string(kMaxRefusals)) + u" times"};
                break;
            }
            IProtocolSite* site = Site();
            if (site == nullptr) {
                outcome = {ASYNCFINISH_DEFAULT, {}};
                break;
            }
            site->FireAsyncRequestUserPassword();
            std::u16string user;
            std::u16string password;
            if (site->GetCredentials(user, password)) {
                outcome = {ASYNCFINISH_CANCELLED, {}};
                break;
            }
            {
                std::lock_guard lock(m_paramsMutex);
                m_user = std::move(user);
                m_password = std::move(password);
            }
            continue;  // the unit prompts again
        } else {
            outcome = {ASYNCFINISH_DIFFERENTCONSOLE, u"the unit takes no further connection"};
        }
        break;
    }
    m_expect.Clear();
    ClearTextBuffer();
    m_textMode = false;
    if (last == kPromptAuthenticated) {
        SendText(kBinaryModeRepeat);
    }
    m_busy = false;
    return outcome;
}

std::int32_t CQVXProtocol::Login() {
    std::string user;
    std::string password;
    {
        std::lock_guard lock(m_paramsMutex);
        user = WideToAnsi(m_user);
        password = WideToAnsi(m_password);
    }
    m_expect.Clear();
    m_expect.Add("user: ", std::move(user), ReplyForm::Verbatim);
    m_expect.Add("pass: ", std::move(password), ReplyForm::Verbatim);
    m_expect.Add("Level: U");
    m_expect.Add("Level: M");
    m_expect.Add("Level: A");
    m_expect.Add("Authent", std::string(kBinaryModeRequest));
    m_expect.Add("Binary Mode Engaged");
    m_expect.Add("Invalid");
    m_expect.Add("Too many connections");
    const Tick start = Now();
    std::size_t last = kPromptNone;
    while (Now() - start < kTiming.loginTimeoutMs && !m_abort) {
        m_clock.SleepFor(kTiming.pollStepMs);
        // Every prompt that has arrived is taken, oldest first.
        for (std::size_t match = MatchExpect(); match != kPromptNone; match = MatchExpect()) {
            if (match >= kPromptLevelUser && match <= kPromptLevelAdmin) {
                m_accessLevel = static_cast<std::int32_t>(match - kPromptLevelUser) + AUTH_USER;
            }
            last = match;
            if (last > kPromptAuthenticated) {
                return static_cast<std::int32_t>(last);
            }
        }
    }
    return static_cast<std::int32_t>(last);
}

bool CQVXProtocol::QueryUnits() {
    if (!m_channel) {
        return false;
    }
    if (Site() == nullptr) {
        ReportError(COMERR_NOSITEOBJ, u"No Valid Site Object!");
        return false;
    }
    SendRaw("\r\n$time_t " + std::to_string(std::time(nullptr)) + "\r\n");
    ReportProgress(95, u"Querying for units...");
    m_busy = true;
    m_textMode = true;
    ClearTextBuffer();
    SendText(kReportsOff);
    m_clock.SleepFor(kTiming.reportsOffPauseMs);
    for (std::int32_t attempt = 1;; ++attempt) {
        m_textMode = true;
        ClearTextBuffer();
        m_expect.Clear();
        m_expect.Add(" UID ");
        m_expect.Add("ERROR -");
        SendText(kIdentityQuery);
        const bool answered = WaitUntil(
            kTiming.discoveryTimeoutMs, kTiming.pollStepMs, [this] { return MatchExpect() != 0; });
        m_expect.Clear();
        ClearTextBuffer();
        m_textMode = false;
        if (m_abort || answered) {
            m_busy = false;
            return answered && !m_abort;
        }
        ReportProgress(95, u"No Response from Units, retrying...");
        if (attempt == kDiscoveryAttempts) {
            break;
        }
    }
    ReportError(COMERR_DATAERROR, u"No Response from Units.");
    m_busy = false;
    return false;
}

bool CQVXProtocol::Disconnect() {
    m_disconnecting = true;
    m_abort = true;
    // A sender waiting for its reply sees the flag at once; this wait, which the flag is meant
    // to end the exchange for, does not watch it.
    m_replyEvent.Set();
    const Tick waitStart = Now();
    while (m_busy && Now() - waitStart < kTiming.busyWaitLimitMs) {
        m_clock.SleepFor(kTiming.pollStepMs);
    }
    if (m_connected && m_channel) {
        SendRaw(kReportsOffOnClose);
    }
    m_accessLevel = AUTH_NONE;
    FlushHeldWrites();
    if (m_channel) {
        m_channel->Close();
        m_channel.reset();
    }
    m_connected = false;
    m_siteOnline = false;
    if (IProtocolSite* site = Site()) {
        site->SetConnected(false);
    }
    m_socketOpen = false;
    // The sends of the closed connection go; a connect asked for meanwhile keeps the worker.
    if (CQueueHandler* queue = Queue()) {
        DropWaitingSends(*queue);
        queue->StopWorkerWhenIdle();
    }
    m_queueTotalSeen = 0;
    m_lastReceive = kNever;
    m_abort = false;
    m_disconnecting = false;
    NotifyFinish(ASYNCFINISH_CLOSED);
    return true;
}

bool CQVXProtocol::DisconnectWaiting() const {
    const CQueueHandler* queue = Queue();
    return queue != nullptr && queue->IsWaiting(QueueAction::Disconnect, kQueuePriorityControl);
}

bool CQVXProtocol::SendText(std::string_view text) {
    for (const TextPiece& piece : TranslateText(text)) {
        if (m_abort) {
            return false;
        }
        if (!piece.bytes.empty()) {
            SendRaw(piece.bytes);
        }
        if (piece.pauseAfter) {
            m_clock.SleepFor(kTiming.textPauseMs);
        }
    }
    return !m_abort;
}

bool CQVXProtocol::SendRaw(std::string_view bytes) {
    FlushHeldWrites();
    if (!m_socketOpen || !m_channel || bytes.empty()) {
        return false;
    }
    const auto length = static_cast<std::uint32_t>(bytes.size());
    return m_channel->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), length) ==
           static_cast<std::int32_t>(length);
}

std::size_t CQVXProtocol::MatchExpect() {
    ExpectTable::Match match;
    {
        std::lock_guard lock(m_textMutex);
        match = m_expect.MatchAndConsume(m_text);
    }
    // Sent outside the lock: the answer to it may arrive on this very thread. A verbatim reply
    // (a user name or password) goes out even when empty: its line end is the answer.
    if (match.number != 0 && (match.form == ReplyForm::Verbatim || !match.reply.empty())) {
        if (match.form == ReplyForm::Verbatim) {
            SendRaw(match.reply + "\r\n");
        } else {
            SendText(match.reply);
        }
    }
    return match.number;
}

void CQVXProtocol::ClearTextBuffer() {
    std::lock_guard lock(m_textMutex);
    m_text.clear();
}

bool CQVXProtocol::WaitUntil(Tick limitMs, Tick stepMs, const std::function<bool()>& done) {
    const Tick start = Now();
    for (;;) {
        if (done()) {
            return true;
        }
        if (m_abort || Now() - start >= limitMs) {
            return false;
        }
        m_clock.SleepFor(stepMs);
    }
}

void CQVXProtocol::OnStatus(vt::CVComm&, std::uint16_t) {}

void CQVXProtocol::OnCommEvent(vt::CVComm&, std::uint16_t type, std::uint16_t code) {
    if (type == vt::kEventClosing.type) {
        m_connected = false;
        return;
    }
    const bool closed = type == vt::kEventClosedByThread.type && (code == 205 || code == 206);
    if (!closed || m_disconnecting || !m_siteOnline) {
        return;
    }
    IProtocolSite* site = Site();
    if (site == nullptr) {
        return;
    }
    if (site->IsResetPending()) {
        site->ClearResetPending();
        ReportLoss(COMERR_REMOTEDISCONNECTFIRMWARE, u"User Initiated Disconnect");
    } else {
        ReportLoss(COMERR_REMOTEDISCONNECT, u"Remote Connection Closed");
    }
}

void CQVXProtocol::ReportProgress(std::int32_t percent, std::u16string_view text) {
    if (IProtocolSite* site = Site()) {
        site->FireAsyncUpdate(text, percent);
    }
}

void CQVXProtocol::NotifyFinish(eAsyncFinish code, std::u16string_view why) {
    if (IProtocolSite* site = Site()) {
        site->FireAsyncFinish(code, why);
    }
}

void CQVXProtocol::ReportError(std::int32_t code, std::u16string_view text) {
    if (IProtocolSite* site = Site()) {
        site->FireAsyncError(code, text);
    }
}

void CQVXProtocol::ReportLoss(std::int32_t code, std::u16string_view text) {
    if (IProtocolSite* site = Site()) {
        site->ReportAsyncError(text, code);
    }
}
