/*
 * Connects the keypad controller over a serial port and copies settings between it and the
 * presenter's packet. Events from the controller arrive through a COM sink, whose handlers update
 * counters and flags and queue the remaining work to the GUI thread. A connect runs from the
 * dialog through opening the port to a timed wait for a heartbeat. The first confirmed heartbeat
 * queues a query, and the user's answer to it starts a transfer on a worker thread or disconnects.
 * Errors take a separate route into one table that tells the user and resets the shared connected,
 * busy and command-enabled state, so code that ends a transfer must allow for that reset having
 * happened already.
 */
#include "keypad/controller_link.h"

#include <QMetaObject>
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "keypad/controller_presenter.h"
#include "platform/com/bstr.h"
#include "platform/com/connection_point.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"

namespace keypad {

namespace {

constexpr const char* kHeartbeat = "#.. UID";
constexpr int kWaitStepMs = 200;
constexpr int kWaitBar = 11000;
// At 200 ms a round the wait gives up after 56 rounds, about 11.2 seconds. The bar is full after
// 55 rounds (55 * 200 = 11000), and the last one is held at the maximum.
constexpr int kWaitRounds = 56;
constexpr int kUploadSteps = 8;

// Codes that mean the connection itself failed. RunErrorTable answers them by disconnecting and
// pointing the user to the communication settings. QVXComm_ControllerErr is kept out because it
// has its own message, though it disconnects too.
constexpr eQVXCommError kConnectErrors[] = {QVXComm_NoInstance,
                                            QVXComm_InstanceExists,
                                            QVXComm_InstanceStateError,
                                            QVXComm_OpenStringErr,
                                            QVXComm_NoOpen,
                                            QVXComm_WriteError,
                                            QVXComm_ReadError,
                                            QVXComm_CommBufferError,
                                            QVXComm_DCBError,
                                            QVXComm_NoTimeouts,
                                            QVXComm_NoHeartbeat};

// ':' and ',' separate the parts of an open text.
bool HasOpenTextSeparator(const std::string& port) {
    return port.find_first_of(":,") != std::string::npos;
}

// The port as an open text can name it: a link whose name holds a separator (the names under
// /dev/serial/by-path do) is named by the device it leads to.
std::string PortOfOpenText(const std::string& port) {
    if (!HasOpenTextSeparator(port)) {
        return port;
    }
    // The error_code overload does not throw. When the link cannot be resolved the name comes back
    // unchanged, still holding its separator, and UnusablePort then refuses it.
    std::error_code error;
    const std::filesystem::path device = std::filesystem::canonical(port, error);
    return error ? port : device.string();
}

// Why a port cannot be opened before anything is tried; empty when it may be.
QString UnusablePort(const std::string& port) {
    if (port.empty()) {
        return QStringLiteral("No COM port was chosen.");
    }
    // The resolved name is tested, not the typed one, so a link with ':' in its name is accepted
    // when it leads to a device such as /dev/ttyUSB0.
    if (HasOpenTextSeparator(PortOfOpenText(port))) {
        return QStringLiteral("A COM port's name cannot hold ':' or ','.");
    }
    return {};
}

bool IsConnectError(eQVXCommError code) {
    return std::find(std::begin(kConnectErrors), std::end(kConnectErrors), code) !=
           std::end(kConnectErrors);
}

// Copies the bytes out of the event's argument so that they can be queued to the GUI thread after
// the event has returned. A variant without an array gives an empty vector.
std::vector<std::uint8_t> BytesOf(const VARIANT& value) {
    const com::SafeArray* array = value.Get<com::SafeArray>();
    if (!array) {
        return {};
    }
    return {array->Bytes().begin(), array->Bytes().end()};
}

}  // namespace

// The controller's events, passed to the link while it lives. The lock is held for a whole
// event, so the link cannot go while one of its handlers runs; the handlers only touch atomics
// and queue calls.
class ControllerLink::Events final : public com::Object<com::DispatchImpl<_IQVXControllerEvents>> {
  public:
    explicit Events(ControllerLink& link) : m_link(&link) {}

    // Each step needs the one before it, so the chain stops at the first failure and returns
    // false. The connection point and the cookie are kept because Detach needs both to
    // unsubscribe.
    bool Advise(IQVXController& controller) {
        auto container = com::QueryAs<IConnectionPointContainer>(&controller);
        return container &&
               SUCCEEDED(container->FindConnectionPoint(_IQVXControllerEvents::kIid,
                                                        m_point.ReleaseAndGetAddressOf())) &&
               SUCCEEDED(m_point->Advise(Identity(), &m_cookie));
    }

    // Clearing the link under the lock waits for a running handler to finish and turns later
    // events into no-ops. The lock is released before Unadvise, because an event delivered
    // meanwhile needs the same mutex and could otherwise block the two against each other.
    void Detach() {
        {
            std::lock_guard lock(m_mutex);
            m_link = nullptr;
        }
        if (m_point) {
            m_point->Unadvise(m_cookie);
            m_point = nullptr;
        }
    }

    HRESULT OnQVXControllerReadText(const BSTR&, LONG count) override {
        return Pass([&](ControllerLink& link) { link.OnRead(count); });
    }

    HRESULT OnQVXControllerError(const BSTR& text, eQVXCommError error) override {
        return Pass(
            [&](ControllerLink& link) { link.OnError(com::Utf16ToUtf8Lossy(text), error); });
    }

    HRESULT OnQVXControllerUpdate(const BSTR& text, eQVXCommState) override {
        return Pass([&](ControllerLink& link) { link.OnStatus(com::Utf16ToUtf8Lossy(text)); });
    }

    HRESULT OnQVXControllerWriteText(const BSTR&, LONG count) override {
        return Pass([&](ControllerLink& link) { link.OnWrite(count, false); });
    }

    HRESULT OnQVXControllerReadBinary(const VARIANT& bytes, LONG) override {
        return Pass([&](ControllerLink& link) { link.OnImage(BytesOf(bytes)); });
    }

    HRESULT OnQVXControllerWriteBinary(const VARIANT&, LONG count) override {
        return Pass([&](ControllerLink& link) { link.OnWrite(count, true); });
    }

    // Ignored because QueryForController reads the response from ProgramController's own out
    // parameter.
    HRESULT OnQVXControllerResponse(eQVXController_CmdID) override { return S_OK; }

    HRESULT OnQVXControllerHeartbeat(const BSTR&) override {
        return Pass([](ControllerLink& link) { link.OnHeartbeat(); });
    }

  private:
    // Runs a handler only while the link is attached, and reports S_OK either way. The mutex is
    // not recursive, so a handler must not make a call that raises another event on the same
    // thread.
    template <typename Handler>
    HRESULT Pass(Handler&& handler) {
        std::lock_guard lock(m_mutex);
        if (m_link) {
            handler(*m_link);
        }
        return S_OK;
    }

    std::mutex m_mutex;
    ControllerLink* m_link;
    com::ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

// The settings are read from m_deps because deps has been moved from by then, which requires
// m_deps to be declared before m_settings. Without a controller the serial interface and the event
// sink stay null.
ControllerLink::ControllerLink(ControllerLinkDeps deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_settings(m_deps.settings) {
    if (m_deps.controller) {
        m_serial = com::QueryAs<IQVXSerial>(m_deps.controller.Get());
        m_events = com::Make<Events>(*this);
        m_events->Advise(*m_deps.controller);
    }
    ShowStatus();
}

// The timer goes first so that no wait step runs during the teardown. DisconnectSerial then joins
// the transfer thread, which captures this object, and Detach finally waits for any handler still
// running. Calls already queued by Post are dropped by Qt when the object is destroyed.
ControllerLink::~ControllerLink() {
    m_waitTimer.reset();
    DisconnectSerial();
    if (m_events) {
        m_events->Detach();
    }
}

// Port "COM3" with baud rate "9600" gives "COM3:9600,N,8,1".
QString ControllerLink::OpenText(const SerialSettings& settings) {
    return QString::fromStdString(PortOfOpenText(settings.comPort)) + QLatin1Char(':') +
           QString::fromStdString(settings.baudRate) + QStringLiteral(",N,8,1");
}

QString ControllerLink::ReadPanel() const {
    return QStringLiteral("R : %1").arg(m_readCount.load());
}

QString ControllerLink::WritePanel() const {
    return QStringLiteral("W : %1").arg(m_writeCount.load());
}

QString ControllerLink::ConnectItemText() const {
    return m_connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect...");
}

bool ControllerLink::ApplyEnabled() const {
    return m_commandsEnabled && m_deps.presenter.ApplyEnabled();
}

// ---- Pellitor's threads ----------------------------------------------------------------------

void ControllerLink::Post(std::function<void()> call) {
    // The queued connection makes the call run later from the event loop even when posted from the
    // GUI thread itself, so the poster finishes its own state changes first.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void ControllerLink::OnHeartbeat() {
    // Lets one query through per connection: the seen flag holds until DisconnectSerial clears it.
    // Beats that arrive while the port is still being opened are ignored, since m_connected is set
    // only after that.
    if (!m_connected || m_heartbeatSeen) {
        return;
    }
    VARIANT_BOOL has = VARIANT_FALSE;
    m_serial->get_HasHeartbeat(&has);
    // If the controller does not confirm the heartbeat the flag stays false, and the next beat
    // tries again.
    m_heartbeatSeen = has == VARIANT_TRUE;
    if (m_heartbeatSeen) {
        Post([this] { QueryForController(); });
    }
}

void ControllerLink::OnError(const std::string& text, eQVXCommError code) {
    // Counted before the closing check below, because ConnectSerial compares this count to learn
    // whether Open has reported its own failure.
    ++m_errorEvents;
    OnStatus(text);
    // Closing a failed connection reports its error once more: it was handled already.
    if (m_closingConnection) {
        return;
    }
    Post([this, code, message = QString::fromStdString(text)] { RunErrorTable(code, message); });
}

void ControllerLink::OnStatus(const std::string& text) {
    {
        // The text is written on the event's thread and read by ShowStatus on the GUI thread, so
        // both take this lock.
        std::lock_guard lock(m_textMutex);
        m_statusText = QString::fromStdString(text);
    }
    Post([this] { ShowStatus(); });
}

void ControllerLink::OnRead(long count) {
    m_readCount += count;
    Post([this] { Changed(); });
}

void ControllerLink::OnWrite(long count, bool binary) {
    m_writeCount += count;
    // Only binary writes during a transfer move the bar. Text writes just raise the counter.
    if (binary && m_busy) {
        Post([this, count] { AdvanceBar(static_cast<int>(count)); });
    }
    Post([this] { Changed(); });
}

void ControllerLink::OnImage(std::vector<std::uint8_t> bytes) {
    Post([this, bytes = std::move(bytes)] { ApplyImage(bytes); });
}

// ---- GUI thread ------------------------------------------------------------------------------

void ControllerLink::Changed() {
    emit changed();
}

void ControllerLink::ShowStatus() {
    // Still held while changed() is emitted, so a directly connected slot must not call back into
    // ShowStatus or OnStatus.
    std::lock_guard lock(m_textMutex);
    m_statusPanel = QStringLiteral("Status : ") + m_statusText;
    emit changed();
}

// The presenter is given m_connected and not the state, so callers must set m_connected first.
// During Connecting the presenter already counts as connected.
void ControllerLink::ShowConnectionState(ConnectionState state) {
    m_state = state;
    m_deps.presenter.SetConnected(m_connected);
    Changed();
}

void ControllerLink::EnableConnectionCommands(bool enabled) {
    m_commandsEnabled = enabled;
    Changed();
}

void ControllerLink::ResetBar(int maximum) {
    m_barMaximum = maximum;
    m_barValue = 0;
    emit barMoved(0);
    Changed();
}

// Also used by the heartbeat wait, where the amount is milliseconds and not bytes. Steps that were
// queued by a transfer and run after it has ended are dropped by the first check.
void ControllerLink::AdvanceBar(int bytes) {
    if (!m_busy && !Waiting()) {
        return;
    }
    // Held at its maximum until the transfer ends.
    m_barValue = std::min(m_barValue + bytes, m_barMaximum);
    emit barMoved(m_barValue);
    Changed();
}

// Queued so that the error event it causes comes after the caller has finished. The flag chooses
// between the serial interface's last error and the controller's.
void ControllerLink::FireLastError(bool serial) {
    Post([this, serial] {
        if (serial) {
            m_serial->FireLastSerialConnectionError();
        } else {
            m_deps.controller->FireLastControllerError();
        }
    });
}

void ControllerLink::ConnectOrDisconnect() {
    if (!m_deps.controller || !m_commandsEnabled) {
        return;
    }
    if (m_connected) {
        DisconnectSerial();
        m_configured = false;
        ShowConnectionState(ConnectionState::NotConnected);
        m_deps.presenter.Refresh();
        return;
    }
    // The dialog edits a copy, so cancelling or naming an unusable port leaves the current
    // settings as they were.
    SerialSettings chosen = m_settings;
    if (!m_deps.dialogs.Connect(m_deps.ports ? m_deps.ports() : std::vector<std::string>{},
                                chosen)) {
        m_deps.presenter.Refresh();
        return;
    }
    // Trimming comes before the check, so a name of blanks alone is refused as empty.
    chosen.comPort = QString::fromStdString(chosen.comPort).trimmed().toStdString();
    if (const QString unusable = UnusablePort(chosen.comPort); !unusable.isEmpty()) {
        RefuseConnect(unusable);
        m_deps.presenter.Refresh();
        return;
    }
    m_settings = chosen;
    // A failed save only warns. The connection goes on with the chosen settings.
    if (!WriteSerialSettings(m_deps.registry, m_settings)) {
        m_deps.prompter.MessageForm(QStringLiteral("The connection settings could not be saved."),
                                    QString(),
                                    controls::kMbOk | controls::kMbIconWarning,
                                    true);
    }
    if (!m_deps.presenter.PrepareForKeypad()) {
        return;
    }
    m_connected = ConnectSerial();
    ShowConnectionState(m_connected ? ConnectionState::Connecting : ConnectionState::NotConnected);
    if (m_connected) {
        StartWait();
        return;
    }
    m_deps.presenter.Refresh();
}

bool ControllerLink::ConnectSerial() {
    if (FAILED(m_serial->CreateSerialConnection())) {
        FireLastError(true);
        return false;
    }
    m_serial->put_HeartbeatOn(VARIANT_TRUE);
    m_serial->put_heartbeat(com::Utf8ToUtf16Lossy(kHeartbeat));
    // A count needs no reset: if it is 4 before Open and still 4 after a failure, no error was
    // reported and one has to be fired.
    const int errorsBefore = m_errorEvents;
    const HRESULT opened =
        m_serial->Open(com::Utf8ToUtf16Lossy(OpenText(m_settings).toStdString()));
    if (FAILED(opened)) {
        // A failed open has mostly reported its error already; one box is enough.
        // Its error is taken before the connection goes, which forgets it.
        if (m_errorEvents == errorsBefore) {
            m_serial->FireLastSerialConnectionError();
        }
        // Nothing stays open or made: the next connect starts afresh.
        CloseConnection();
        return false;
    }
    return true;
}

void ControllerLink::RefuseConnect(const QString& reason) {
    // Written straight to the panel and not to m_statusText, so the next ShowStatus replaces it.
    m_statusPanel = QStringLiteral("Error : ") + reason;
    Changed();
    m_deps.prompter.MessageForm(QStringLiteral("Unable to connect to the controller:\n\r") + reason,
                                QString(),
                                controls::kMbOk | controls::kMbIconError,
                                true);
}

void ControllerLink::DisconnectSerial() {
    // Joined before the connection closes, so that the port is not taken from a running transfer.
    // This blocks the caller until the transfer call returns.
    if (m_transfer.joinable()) {
        m_transfer.join();
    }
    if (!m_connected || !m_serial) {
        return;
    }
    CloseConnection();
    m_heartbeatSeen = false;
    // m_configured and the displayed state are left to the callers, which reset them after this
    // returns.
    m_connected = false;
}

void ControllerLink::CloseConnection() {
    // While this is set, errors raised by the two calls below update the status but do not run the
    // error table again.
    m_closingConnection = true;
    m_serial->Close(com::Bstr());
    m_serial->DestroySerialConnection();
    m_closingConnection = false;
}

// Polls from a timer instead of blocking, so the window keeps working. The connection commands
// stay disabled until EndWait or the error table enables them.
void ControllerLink::StartWait() {
    m_waitCursor = true;
    EnableConnectionCommands(false);
    m_waitRounds = 0;
    m_waitTimer = m_deps.timers.CreateTimer([this] { WaitStep(); }, false);
    ResetBar(kWaitBar);
    m_waitTimer->Start(kWaitStepMs);
}

void ControllerLink::WaitStep() {
    VARIANT_BOOL occurred = VARIANT_FALSE;
    m_serial->WaitForHeartbeat(0, &occurred);
    ++m_waitRounds;
    // The bar moves by elapsed time, so a heartbeat found in round 5 ends the wait with the bar at
    // 1000 of 11000.
    AdvanceBar(kWaitStepMs);
    if (occurred == VARIANT_TRUE || m_waitRounds >= kWaitRounds) {
        EndWait(occurred == VARIANT_TRUE);
    }
}

void ControllerLink::EndWait(bool heartbeat) {
    m_waitTimer.reset();
    ResetBar(0);
    m_waitCursor = false;
    EnableConnectionCommands(true);
    if (heartbeat) {
        ShowConnectionState(ConnectionState::Connected);
    } else {
        // The error fired here comes back through OnError to RunErrorTable, which closes the
        // connection when the code is a connect error.
        FireLastError(true);
    }
    m_deps.presenter.Refresh();
    // A heartbeat event during the wait had its query put off. It is queued now that the timer is
    // gone.
    if (m_queryAfterWait) {
        m_queryAfterWait = false;
        Post([this] { QueryForController(); });
    }
}

void ControllerLink::QueryForController() {
    // The first heartbeat can arrive before the wait has noticed it. Putting the query off keeps
    // the sync dialog from opening in the middle of the wait.
    if (Waiting()) {
        m_queryAfterWait = true;
        return;
    }
    if (!m_connected) {
        return;
    }
    eQVXController_CmdID response = QVXController_Unknown_ID;
    m_deps.controller->ProgramController(QVXController_Verify_ID, &response);
    m_configured = response == QVXController_Ack_ID;
    const int answer = m_deps.dialogs.Sync(!m_configured);
    // An upload needs a controller that acknowledged the verify command. If it did not, an upload
    // answer starts nothing and leaves the connection open. An answer that is neither upload nor
    // download disconnects.
    if (answer == kSyncUpload && m_configured) {
        StartTransfer(true);
    } else if (answer == kSyncDownload) {
        StartTransfer(false);
    } else if (answer != kSyncUpload) {
        DisconnectSerial();
        m_configured = false;
        ShowConnectionState(ConnectionState::NotConnected);
    }
}

void ControllerLink::FromController() {
    // PrepareForKeypad comes last so that it is not run when no transfer could start. The upload
    // from QueryForController does not repeat it, as ConnectOrDisconnect ran it before connecting.
    if (!m_connected || m_busy || !m_deps.presenter.PrepareForKeypad()) {
        return;
    }
    StartTransfer(true);
}

void ControllerLink::ToController() {
    if (m_connected) {
        StartTransfer(false);
    }
}

// Upload means from the controller into this program, download the opposite.
void ControllerLink::StartTransfer(bool upload) {
    if (m_busy || !m_connected) {
        return;
    }
    m_busy = true;
    m_errorSinceTransferStart = false;
    LONG size = 0;
    m_deps.presenter.Packet().get_PacketSize(&size);
    ResetBar(static_cast<int>(size));
    EnableConnectionCommands(false);
    m_waitCursor = true;
    VARIANT_BOOL verified = VARIANT_FALSE;
    m_deps.controller->get_VerifyController(&verified);
    // Returns with the busy flag, the wait cursor and the disabled commands still set.
    // RunErrorTable clears them when the fired error carries one of the codes it handles.
    if (verified != VARIANT_TRUE) {
        FireLastError(false);
        return;
    }
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (m_transfer.joinable()) {
        m_transfer.join();
    }
    // The thread captures its own references, which keep the controller and the packet alive for
    // as long as the call runs.
    com::ComPtr<IQVXController> controller = m_deps.controller;
    com::ComPtr<IQVXControllerPacket> packet(&m_deps.presenter.Packet());
    m_transfer = std::thread([this, upload, controller, packet] {
        const HRESULT result =
            upload ? controller->SyncFromController() : controller->SyncToController(packet.Get());
        // The worker does not touch the link's state itself. It hands the result to the GUI
        // thread, where EndTransfer joins it.
        Post([this, result] { EndTransfer(result); });
    });
}

void ControllerLink::EndTransfer(HRESULT result) {
    if (m_transfer.joinable()) {
        m_transfer.join();
    }
    // RunErrorTable may have ended the transfer already. Its clean-up is not repeated, and the
    // result is then ignored.
    if (!m_busy) {
        return;
    }
    m_busy = false;
    ResetBar(0);
    m_waitCursor = false;
    EnableConnectionCommands(true);
    if (SUCCEEDED(result)) {
        // A failure is fired only if no error was handled since the transfer started, so the user
        // does not get a second box for it.
        m_deps.presenter.SetInSync(true);
    } else if (m_connected && !m_errorSinceTransferStart) {
        // Pellitor raises its error event with the code and its text, which runs the table.
        m_deps.controller->FireLastControllerError();
    }
}

void ControllerLink::ApplyImage(const std::vector<std::uint8_t>& bytes) {
    const long count = static_cast<long>(bytes.size());
    // An image of 1000 bytes moves the bar in eight steps of 125. The lower limit of 1 keeps the
    // loop advancing for images shorter than eight bytes, and an empty image skips the loop.
    const long step = std::max<long>(count / kUploadSteps, 1);
    for (long sum = 0; sum < count; sum += step) {
        m_readCount += step;
        AdvanceBar(static_cast<int>(step));
    }
    m_deps.presenter.TakeKeypadImage(bytes);
    Changed();
}

// Codes outside the two branches show no box and change no state here. Their text has already
// reached the status panel through OnStatus.
void ControllerLink::RunErrorTable(eQVXCommError code, const QString& text) {
    const auto fail = [&](const char* message) {
        m_deps.prompter.MessageForm(QString::fromLatin1(message),
                                    QString(),
                                    controls::kMbOk | controls::kMbIconError,
                                    true);
    };
    if (IsConnectError(code) || code == QVXComm_ControllerErr) {
        // Set before the box is shown, because a queued EndTransfer could run while the box is
        // open and would otherwise fire the error again.
        m_errorSinceTransferStart = true;
        fail(code == QVXComm_ControllerErr
                 ? "Unable to communicate with the controller,\n\rplease check your connection."
                 : "Unable to connect to the controller,\n\rplease check your connection and "
                   "communication settings.");
        m_waitTimer.reset();
        DisconnectSerial();
        EnableConnectionCommands(true);
        if (code != QVXComm_ControllerErr) {
            m_deps.presenter.SetInSync(true);
        }
        m_configured = false;
        m_busy = false;
        ResetBar(0);
        m_waitCursor = false;
        ShowConnectionState(ConnectionState::NotConnected);
        // After the status updates that closing the connection queued.
        Post([this, text] {
            m_statusPanel = QStringLiteral("Error : ") + text;
            Changed();
        });
    } else if (code == QVXComm_BadPacketErr) {
        // A bad packet ends only the transfer and the connection stays. The state is reset before
        // the box, so the commands are enabled again by the time it appears.
        m_errorSinceTransferStart = true;
        EnableConnectionCommands(true);
        m_busy = false;
        ResetBar(0);
        m_waitCursor = false;
        fail("Unable to upload the Controller settings");
    }
}

void ControllerLink::DefaultUnit() {
    if (!m_connected || m_busy) {
        return;
    }
    VARIANT_BOOL verified = VARIANT_FALSE;
    // The controller is checked before the question, so the user is not asked to confirm something
    // that cannot be carried out.
    m_deps.controller->get_VerifyController(&verified);
    if (verified != VARIANT_TRUE) {
        FireLastError(false);
        return;
    }
    const int answer = m_deps.prompter.MessageForm(
        QStringLiteral("Present settings of the Controller will be lost if you default the "
                       "unit.\n\rYou will be disconnected after defaulting the unit.\n\r\n\rDo "
                       "you want to continue?"),
        QStringLiteral("Warning"),
        controls::kMbYesNo | controls::kMbIconWarning,
        true);
    if (answer != controls::kIdYes) {
        return;
    }
    eQVXController_CmdID response = QVXController_Unknown_ID;
    // The response is not examined. The link disconnects either way, as the box announced.
    m_deps.controller->ProgramController(QVXController_Default_ID, &response);
    DisconnectSerial();
    m_configured = false;
    ShowConnectionState(ConnectionState::NotConnected);
}

}  // namespace keypad
