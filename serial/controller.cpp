/*
 * Runs the keypad's request and answer protocol over a contained serial object. A programming
 * member calls BeginRequest, writes its command or chunk and then blocks in Wait; lines and images
 * come in through the sink to OnSerialReadText and OnSerialReadBinary, which call Signal to wake
 * it. The awaited answer, the pending signal and the answer still owed are shared under
 * m_replyMutex, and that mutex is not held while commands are written or events fired.
 * BeginRequest has to come before the write, or a quick answer would be dropped as one nobody
 * waits for.
 */
#include "serial/controller.h"

#include <algorithm>

#include "platform/text/code_page.h"
#include "serial/baud_rate.h"
#include "serial/com_port.h"
#include "serial/comm_serial_list.h"
#include "serial/controller_image.h"
#include "serial/report_reference.h"

namespace serial {

namespace {

using Controller = QVXController;

constexpr std::u16string_view kSource = u"QVXController";
constexpr std::size_t kChunkSize = 128;
// Images rejected in a row before the keypad is told the upload failed.
constexpr int kRetries = 3;

// The controller's own probe when it looks for the keypad, and the keypad's answer.
constexpr char16_t kProbe[] = u"\r\r\r>OK";
constexpr char16_t kProbeReply[] = u"\rCONNECTED";
constexpr const char16_t* kFindRates[] = {u"57600", u"38400", u"19200"};

struct ReplyCode {
    char code;
    eQVXController_CmdID reply;
};

constexpr ReplyCode kReplies[] = {
    {'E', QVXController_Error_ID},
    {'1', QVXController_Upload_ID},
    {'2', QVXController_Dnload_ID},
    {'G', QVXController_Ack_ID},
    {'P', QVXController_Proceed_ID},
};

struct CommandCode {
    eQVXController_CmdID command;
    char code;
    AwaitedAnswer awaited;
};

// The commands ProgramController accepts, each with its code on the wire and the arrivals that may
// end its wait. An image that ends the wait of an upload carries no reply value, so
// ProgramController then reports Unknown.
constexpr CommandCode kCommands[] = {
    {QVXController_Upload_ID, '1', AwaitedAnswer::Image},
    {QVXController_Dnload_ID, '2', AwaitedAnswer::Step},
    {QVXController_Ack_ID, 'G', AwaitedAnswer::AnyLine},
    {QVXController_Proceed_ID, 'P', AwaitedAnswer::AnyLine},
    {QVXController_Verify_ID, 'V', AwaitedAnswer::Verdict},
    {QVXController_Default_ID, '0', AwaitedAnswer::Verdict},
};

// The codes the controller sends on its own: refusing an image for good, asking for one,
// offering one, accepting one, and the verify request.
constexpr char kRefusedCode = 'E';
constexpr char kUploadCode = '1';
constexpr char kDownloadCode = '2';
constexpr char kAcceptCode = 'G';
constexpr char kVerifyCode = 'V';

// Whether what arrived can answer the request waited on.
bool CanAnswer(AwaitedAnswer awaited, bool isLine, eQVXController_CmdID reply) {
    // A Proceed line that arrives while a verify waits is no verdict and is dropped; the verify
    // goes on waiting for Ack or Error.
    const bool verdict = reply == QVXController_Ack_ID || reply == QVXController_Error_ID;
    switch (awaited) {
        case AwaitedAnswer::Nothing:
            return false;
        case AwaitedAnswer::Verdict:
            return verdict;
        case AwaitedAnswer::Step:
            return verdict || reply == QVXController_Proceed_ID;
        case AwaitedAnswer::Image:
            // Accepted, asked-again and refused images all come with `isLine` false, so each of
            // them wakes an upload request.
            return !isLine || verdict;
        case AwaitedAnswer::AnyLine:
            return isLine;
    }
    return false;
}

// The keypad answers every request but a single Ack or Proceed.
bool IsAnswered(AwaitedAnswer awaited) {
    return awaited != AwaitedAnswer::Nothing && awaited != AwaitedAnswer::AnyLine;
}

// Turns the serial object's events into controller events. Received text and images go to the
// controller's own handlers, which look for answers in them; the others go straight to the clients
// under their controller names. When ReferencedOwner gives null the event is dropped and S_OK is
// still returned; otherwise the local pointer holds its reference until the call is over.
class CQVXControllerSerialSink final
    : public CQVXControllerEventSink<_IQVXSerialEvents, Controller> {
  public:
    explicit CQVXControllerSerialSink(Controller& controller)
        : CQVXControllerEventSink(controller) {}

    HRESULT OnQVXSerialReadText(const BSTR& text, LONG count) override {
        if (const com::ComPtr<Controller> controller = ReferencedOwner()) {
            controller->OnSerialReadText(text, count);
        }
        return S_OK;
    }

    HRESULT OnQVXSerialReadBinary(const VARIANT& chunk, LONG count) override {
        if (const com::ComPtr<Controller> controller = ReferencedOwner()) {
            controller->OnSerialReadBinary(chunk, count);
        }
        return S_OK;
    }

    HRESULT OnQVXSerialError(const BSTR& text, eQVXCommError error) override {
        return PassOn(
            [&](_IQVXControllerEvents* sink) { return sink->OnQVXControllerError(text, error); });
    }

    HRESULT OnQVXSerialUpdate(const BSTR& text, eQVXCommState state) override {
        return PassOn(
            [&](_IQVXControllerEvents* sink) { return sink->OnQVXControllerUpdate(text, state); });
    }

    HRESULT OnQVXSerialWriteText(const BSTR& text, LONG count) override {
        return PassOn([&](_IQVXControllerEvents* sink) {
            return sink->OnQVXControllerWriteText(text, count);
        });
    }

    HRESULT OnQVXSerialWriteBinary(const VARIANT& bytes, LONG count) override {
        return PassOn([&](_IQVXControllerEvents* sink) {
            return sink->OnQVXControllerWriteBinary(bytes, count);
        });
    }

    HRESULT OnQVXSerialHeartbeat(const BSTR& text) override {
        return PassOn(
            [&](_IQVXControllerEvents* sink) { return sink->OnQVXControllerHeartbeat(text); });
    }

  private:
    template <typename Call>
    HRESULT PassOn(Call&& call) {
        if (const com::ComPtr<Controller> controller = ReferencedOwner()) {
            controller->PassOn(std::forward<Call>(call));
        }
        return S_OK;
    }
};

}  // namespace

eQVXController_CmdID ParseControllerReply(std::string_view line) {
    CQVXCommSerialList pieces;
    // "#.. PRGMWXC 1 G" gives four pieces and so Ack. The count is checked first because the
    // fourth piece is read below; as Parse drops empty pieces, front() then has a character to
    // return.
    if (pieces.Parse(line, " \t\r\n") <= 3) {
        return QVXController_Unknown_ID;
    }
    pieces.Reset();
    pieces.Next();
    if (pieces.GetNext() != "PRGMWXC") {
        return QVXController_Unknown_ID;
    }
    // GetNext has already moved on to the third piece, whose content does not matter here; this
    // step reaches the fourth.
    pieces.Next();
    const char code = pieces.Current().front();
    for (const ReplyCode& reply : kReplies) {
        if (reply.code == code) {
            return reply.reply;
        }
    }
    return QVXController_Unknown_ID;
}

QVXController::QVXController(platform::sync::Clock& clock, const Timing& timing)
    : QVXController(clock, clock, timing) {}

QVXController::QVXController(platform::sync::Clock& replyClock,
                             platform::sync::Clock& serialClock,
                             const Timing& timing)
    : m_clock(replyClock), m_timing(timing), m_serial(com::Make<QVXSerial>(serialClock, timing)) {
    // Connected in the body, once m_serial has been built by the initialiser list.
    m_listener.Connect<CQVXControllerSerialSink>(*m_serial, *this);
}

QVXController::~QVXController() = default;

// Defined in this file because its callers are here; code elsewhere that includes only the header
// would find no body to instantiate. The event is dropped when the ReportReference does not allow
// it.
template <typename Call>
void QVXController::PassOn(Call&& call) {
    const ReportReference reporting(*this);
    if (reporting.Allowed()) {
        Fire<_IQVXControllerEvents>(std::forward<Call>(call));
    }
}

// Stores the error for get_LastControllerError and also reports it as COM error information. The
// plain E_POINTER and E_NOTIMPL returns do not pass through here and leave the last error as it
// was.
HRESULT QVXController::Fail(eQVXCommError error) {
    m_lastError = error;
    const std::string_view text = CommErrorText(error);
    return com::ReportError(
        CommErrorToHResult(error), BSTR(text.begin(), text.end()), IQVXController::kIid, kSource);
}

// The waiting members ask this before they write anything: on the reader thread they would block
// the thread that their own answer has to come in on.
bool QVXController::OnReaderThread() const {
    return m_serial->OnReaderThread();
}

// Code 'G' goes out as "#.. PRGMWXC 1 G" with CR and LF, the same four-piece form that
// ParseControllerReply reads.
void QVXController::SendCommand(char code) {
    m_serial->writeText(u"#.. PRGMWXC 1 " + std::u16string(1, static_cast<char16_t>(code)) +
                        u"\r\n");
}

void QVXController::BeginRequest(AwaitedAnswer awaited) {
    std::unique_lock lock(m_replyMutex);
    // Written now, the request would take a late answer to the earlier one for its own, and
    // its own answer would then be taken for the next request's.
    while (m_owing && m_clock.Now() < m_owedUntil) {
        m_clock.WaitFor(lock, m_replyCv, m_owedUntil - m_clock.Now());
    }
    m_owing = false;
    // Clearing the old signal and naming the new request under one lock means that an answer
    // coming between the write and the call of Wait is already kept in m_signalled.
    m_signalled = false;
    m_awaited = awaited;
}

void QVXController::ForgetOwedAnswers() {
    std::lock_guard lock(m_replyMutex);
    m_owing = false;
}

// Called for each reply line and each image, whether or not a member is waiting. While an answer
// is owed, the arrival is used up as that late answer and wakes only a BeginRequest held back by
// it; otherwise it has to fit m_awaited to be kept.
void QVXController::Signal(Outcome outcome, std::string reply) {
    {
        std::lock_guard lock(m_replyMutex);
        if (m_owing) {
            if (outcome == Outcome::AskedAgain) {
                // An image asked for again is owed in its turn.
                m_owedUntil = std::max(m_owedUntil, m_clock.Now() + m_timing.replyWaitMs);
                return;
            }
            // The debt is paid and the text thrown away; the notification below lets the next
            // request be written without sitting out the deadline.
            m_owing = false;
        } else {
            const bool isLine = outcome == Outcome::Reply;
            if (!CanAnswer(m_awaited,
                           isLine,
                           isLine ? ParseControllerReply(reply) : QVXController_Unknown_ID)) {
                return;
            }
            m_outcome = outcome;
            // Only lines replace m_lastReply, so after an image outcome it still holds the text of
            // an earlier line. Callers must look at the outcome before they use the reply.
            if (isLine) {
                m_lastReply = std::move(reply);
            }
            m_signalled = true;
        }
    }
    m_replyCv.notify_all();
}

QVXController::Outcome QVXController::Wait(platform::sync::Tick ms, std::string* reply) {
    std::unique_lock lock(m_replyMutex);
    const bool signalled =
        platform::sync::WaitUntil(m_clock, lock, m_replyCv, ms, [this] { return m_signalled; });
    m_signalled = false;
    if (!signalled) {
        // Its answer may still come: it must not answer the next request.
        if (IsAnswered(m_awaited)) {
            // A wait of 500 ticks that runs out leaves its answer owed for 500 more. AnyLine
            // requests leave no debt, since the keypad may never answer them and the next request
            // would be held up for nothing.
            m_owing = true;
            m_owedUntil = m_clock.Now() + ms;
        }
        m_awaited = AwaitedAnswer::Nothing;
        return Outcome::None;
    }
    // After AskedAgain the request stays open, so the next image still passes CanAnswer although
    // SyncFromController does not call BeginRequest again.
    if (m_outcome != Outcome::AskedAgain) {
        m_awaited = AwaitedAnswer::Nothing;
    }
    if (reply) {
        *reply = m_lastReply;
    }
    return m_outcome;
}

// A time-out and the image outcomes all come back as Unknown; a caller that must tell them apart
// has to use Wait itself, as SyncFromController does.
eQVXController_CmdID QVXController::WaitForReply(platform::sync::Tick ms) {
    std::string reply;
    return Wait(ms, &reply) == Outcome::Reply ? ParseControllerReply(reply)
                                              : QVXController_Unknown_ID;
}

// Sends the upload request once and then waits round by round. Repeating the request after a
// rejected image is done by OnSerialReadBinary, so the loop only has to wait again. An Ack line
// also counts as success, without an image.
HRESULT QVXController::SyncFromController() {
    if (OnReaderThread()) {
        return Fail(QVXComm_ControllerErr);
    }
    BeginRequest(AwaitedAnswer::Image);
    SendCommand(kUploadCode);
    // Each image asked for again gets a wait of its own.
    for (;;) {
        std::string reply;
        switch (Wait(m_timing.replyWaitMs, &reply)) {
            case Outcome::Image:
                return S_OK;
            case Outcome::AskedAgain:
                continue;
            case Outcome::Refused:
                return Fail(QVXComm_BadPacketErr);
            case Outcome::Reply:
                if (ParseControllerReply(reply) == QVXController_Ack_ID) {
                    return S_OK;
                }
                return Fail(QVXComm_ControllerErr);
            case Outcome::None:
                return Fail(QVXComm_ControllerErr);
        }
    }
}

HRESULT QVXController::SyncToController(IQVXControllerPacket* packet) {
    if (OnReaderThread()) {
        return Fail(QVXComm_ControllerErr);
    }
    if (!packet) {
        return E_POINTER;
    }
    // `array` points into this variant, which therefore has to live until SendChunks has returned.
    VARIANT value;
    const com::SafeArray* array =
        SUCCEEDED(packet->get_SerialPacket(&value)) ? value.Get<com::SafeArray>() : nullptr;
    // The packet is checked before the request is written, so one of the wrong type or size never
    // starts a download at the keypad.
    if (!array || array->ElementType() != VT_UI1 || array->Count() != image::kSize) {
        return Fail(QVXComm_BadPacketErr);
    }
    BeginRequest(AwaitedAnswer::Step);
    SendCommand(kDownloadCode);
    switch (WaitForReply(m_timing.replyWaitMs)) {
        // Ack at this point ends the download with success and no chunk is sent; only Proceed
        // starts the chunks.
        case QVXController_Ack_ID:
            return S_OK;
        case QVXController_Proceed_ID:
            return SendChunks(array->Bytes());
        default:
            return Fail(QVXComm_ControllerErr);
    }
}

// Sends the image in steps of kChunkSize and waits after each one: 300 bytes would go as 128, 128
// and 44. The first answer that does not fit ends the transfer with an error, and the chunks
// already written are not taken back.
HRESULT QVXController::SendChunks(std::span<const std::uint8_t> bytes) {
    // A download is complete only when every byte went out: each chunk but the last is
    // answered by Proceed, the last by Proceed or Ack.
    for (std::size_t sent = 0; sent < bytes.size();) {
        const std::size_t count = std::min(kChunkSize, bytes.size() - sent);
        // Each chunk is a request of its own, which keeps the answer to one chunk from being
        // counted for the next.
        BeginRequest(AwaitedAnswer::Step);
        m_serial->writeBinary(bytes.data() + sent, static_cast<LONG>(count));
        const eQVXController_CmdID reply = WaitForReply(m_timing.chunkReplyWaitMs);
        sent += count;
        const bool last = sent == bytes.size();
        if (reply != QVXController_Proceed_ID && !(last && reply == QVXController_Ack_ID)) {
            return Fail(QVXComm_ControllerErr);
        }
    }
    return S_OK;
}

// S_OK says only that the command was handed on and the wait is over. When no reply line came,
// `response` stays Unknown, so callers must check it as well as the result.
HRESULT QVXController::ProgramController(eQVXController_CmdID cmd, eQVXController_CmdID* response) {
    if (!response) {
        return E_POINTER;
    }
    *response = QVXController_Unknown_ID;
    const auto* command = std::find_if(
        std::begin(kCommands), std::end(kCommands), [cmd](auto& c) { return c.command == cmd; });
    if (command == std::end(kCommands)) {
        return E_NOTIMPL;
    }
    if (OnReaderThread()) {
        return Fail(QVXComm_ControllerErr);
    }
    BeginRequest(command->awaited);
    SendCommand(command->code);
    *response = WaitForReply(m_timing.commandReplyWaitMs);
    return S_OK;
}

HRESULT QVXController::get_VerifyController(VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    if (OnReaderThread()) {
        return Fail(QVXComm_ControllerErr);
    }
    BeginRequest(AwaitedAnswer::Verdict);
    SendCommand(kVerifyCode);
    const eQVXController_CmdID reply = WaitForReply(m_timing.replyWaitMs);
    // A keypad in programming mode answers; Error is its answer in the factory state.
    const bool answered = reply == QVXController_Error_ID || reply == QVXController_Ack_ID;
    // Silence is a valid result here: the caller gets S_OK with a false value. The error is
    // therefore stored directly and not through Fail, which would return a failure.
    if (!answered) {
        m_lastError = QVXComm_ControllerErr;
    }
    *value = com::ToVariantBool(answered);
    return S_OK;
}

// Looks for the keypad on serial ports only, by handing the serial object the probe, the expected
// answer and the three rates of kFindRates.
HRESULT QVXController::Find(eQVXCommType commType, BSTR* openString) {
    if (commType != QVXComm_Serial) {
        return E_NOTIMPL;
    }
    const auto ports = com::Make<QVXComPort>();
    const auto rates = com::Make<QVXBaudRate>();
    for (const char16_t* rate : kFindRates) {
        rates->AddBaudRate(rate);
    }
    return m_serial->FindSerialPort(ports.Get(), rates.Get(), kProbe, kProbeReply, openString);
}

HRESULT QVXController::get_LastControllerError(eQVXCommError* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = m_lastError;
    return S_OK;
}

HRESULT QVXController::FireLastControllerError() {
    // Read once, so that the text and the code in the event agree even if another thread stores a
    // new error meanwhile.
    const eQVXCommError error = m_lastError;
    const std::string_view text = CommErrorText(error);
    const BSTR description(text.begin(), text.end());
    PassOn([&](_IQVXControllerEvents* sink) {
        return sink->OnQVXControllerError(description, error);
    });
    return S_OK;
}

void QVXController::OnSerialReadText(const BSTR& line, LONG count) {
    const ReportReference reporting(*this);
    if (!reporting.Allowed()) {
        return;
    }
    std::string narrow = WideToAnsi(line);
    // Parsed before Signal, because the text is moved away there while the value is still needed
    // for the response event.
    const eQVXController_CmdID reply = ParseControllerReply(narrow);
    if (reply != QVXController_Unknown_ID) {
        Signal(Outcome::Reply, std::move(narrow));
        Fire<_IQVXControllerEvents>(
            [&](_IQVXControllerEvents* sink) { return sink->OnQVXControllerResponse(reply); });
    }
    // Clients get each line in this event, including those already reported as a response.
    Fire<_IQVXControllerEvents>(
        [&](_IQVXControllerEvents* sink) { return sink->OnQVXControllerReadText(line, count); });
}

void QVXController::OnSerialReadBinary(const VARIANT& chunk, LONG count) {
    const ReportReference reporting(*this);
    if (!reporting.Allowed()) {
        return;
    }
    const com::SafeArray* array = chunk.Get<com::SafeArray>();
    // Both the array's size and the reported count must equal the image size before the content is
    // validated, so ValidateControllerImage sees only full-sized byte arrays.
    const bool accepted = array && array->ElementType() == VT_UI1 &&
                          array->Count() == image::kSize && count == image::kSize &&
                          image::ValidateControllerImage(array->Bytes());
    if (accepted) {
        SendCommand(kAcceptCode);
        // The client has the image before the upload that asked for it returns.
        Fire<_IQVXControllerEvents>([&](_IQVXControllerEvents* sink) {
            return sink->OnQVXControllerReadBinary(chunk, count);
        });
        Signal(Outcome::Image);
        return;
    }
    // Rejections are counted per controller: each keypad gets its own retries.
    bool refused;
    {
        std::lock_guard lock(m_replyMutex);
        // With kRetries at 3, rejections that find the count at 0, 1 and 2 ask for the image
        // again; one that finds 3 is refused and sets the count back to 0. The lock ends with this
        // block because Signal takes the same mutex, and locking it twice on one thread would
        // hang.
        refused = m_rejected >= kRetries;
        m_rejected = refused ? 0 : m_rejected + 1;
    }
    if (!refused) {
        SendCommand(kUploadCode);
        Signal(Outcome::AskedAgain);
        return;
    }
    m_lastError = QVXComm_BadPacketErr;
    SendCommand(kRefusedCode);
    const std::string_view text = CommErrorText(QVXComm_BadPacketErr);
    const BSTR description(text.begin(), text.end());
    Fire<_IQVXControllerEvents>([&](_IQVXControllerEvents* sink) {
        return sink->OnQVXControllerError(description, QVXComm_BadPacketErr);
    });
    // Signalled last, so the error event has been fired before SyncFromController returns its
    // failure.
    Signal(Outcome::Refused);
}

// Debts are dropped before opening, or the first request on the new connection could be held back
// for an answer to a request made on the old one.
HRESULT QVXController::Open(const BSTR& openString) {
    ForgetOwedAnswers();
    return m_serial->Open(openString);
}

HRESULT QVXController::Close(const BSTR& closeMsg) {
    return m_serial->Close(closeMsg);
}

// Goes round BeginRequest: a reply to a command written this way reaches the clients as events,
// but no programming member is set waiting for it.
HRESULT QVXController::writeText(const BSTR& str) {
    return m_serial->writeText(str);
}

HRESULT QVXController::CreateSerialConnection() {
    return m_serial->CreateSerialConnection();
}

HRESULT QVXController::DestroySerialConnection() {
    return m_serial->DestroySerialConnection();
}

HRESULT QVXController::FindSerialPort(IQVXComPort* ipComPorts,
                                      IQVXBaudRate* ipBaudRates,
                                      const BSTR& probe,
                                      const BSTR& probeReply,
                                      BSTR* openString) {
    return m_serial->FindSerialPort(ipComPorts, ipBaudRates, probe, probeReply, openString);
}

HRESULT QVXController::writeBinary(const std::uint8_t* buff, LONG size) {
    return m_serial->writeBinary(buff, size);
}

HRESULT QVXController::get_HeartbeatOn(VARIANT_BOOL* value) {
    return m_serial->get_HeartbeatOn(value);
}

HRESULT QVXController::put_HeartbeatOn(VARIANT_BOOL value) {
    return m_serial->put_HeartbeatOn(value);
}

HRESULT QVXController::get_heartbeat(BSTR* value) {
    return m_serial->get_heartbeat(value);
}

HRESULT QVXController::put_heartbeat(const BSTR& value) {
    return m_serial->put_heartbeat(value);
}

HRESULT QVXController::get_HasHeartbeat(VARIANT_BOOL* value) {
    return m_serial->get_HasHeartbeat(value);
}

HRESULT QVXController::WaitForHeartbeat(LONG timeToWait, VARIANT_BOOL* occurred) {
    return m_serial->WaitForHeartbeat(timeToWait, occurred);
}

// The serial object keeps its own last error. Failures of the forwarded members are found here and
// not in get_LastControllerError.
HRESULT QVXController::get_LastSerialConnectionError(eQVXCommError* value) {
    return m_serial->get_LastSerialConnectionError(value);
}

HRESULT QVXController::FireLastSerialConnectionError() {
    return m_serial->FireLastSerialConnectionError();
}

}  // namespace serial
