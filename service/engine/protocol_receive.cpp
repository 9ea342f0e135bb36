#include <algorithm>
#include <array>
#include <string>

#include "platform/text/code_page.h"
#include "service/codec/command_numbers.h"
#include "service/engine/protocol.h"
#include "service/engine/unit_error.h"
#include "service/link/timing.h"

using core::kTiming;
using platform::sync::Tick;

namespace {

// Beyond this fill level of the binary buffer, level and gate reports are dropped so that
// replies keep flowing.
constexpr std::size_t kReportDropFillPercent = 35;
// The port a RESET is rewritten to, so that it is never taken for a packet without a port.
constexpr std::uint16_t kResetPort = 512;
// Header flag bit 0 of a DID: the unit's own announcement, which nothing awaits.
constexpr std::uint8_t kFlagAnnouncement = 0x01;

// Sets that a unit echoes back as their answer.
constexpr std::array kEchoedCommands = {
    cmd::kCompress,
    cmd::kFilter,
    cmd::kGain,
    cmd::kMtrxLvl,
    cmd::kSigGen,
    cmd::kMmask,
    cmd::kPgpio,
    cmd::kPutGet,
    cmd::kAgcSet,
    cmd::kNcd,
    cmd::kMin,
    cmd::kMax,
    cmd::kMinMax,
    cmd::kPttThreshold,
};

bool IsEchoedCommand(std::uint16_t command) {
    return std::find(kEchoedCommands.begin(), kEchoedCommands.end(), command) !=
           kEchoedCommands.end();
}

}  // namespace

std::uint32_t CQVXProtocol::Receive(vt::CVComm& channel,
                                    const std::uint8_t* bytes,
                                    std::uint32_t length) {
    return OnReceive(channel, bytes, length);
}

std::uint32_t CQVXProtocol::OnReceive(vt::CVComm&,
                                      const std::uint8_t* bytes,
                                      std::uint32_t length) {
    if (m_abort) {
        return length;
    }
    if (m_textMode) {
        std::lock_guard lock(m_textMutex);
        const std::size_t n = std::min<std::size_t>(length, kTextBufferSize - m_text.size());
        m_text.append(reinterpret_cast<const char*>(bytes), n);
        return static_cast<std::uint32_t>(n);
    }
    // Framing always leaves less than one frame behind, so everything offered fits in turn.
    std::uint32_t consumed = 0;
    while (consumed < length) {
        const std::size_t n = m_frames.Append(bytes + consumed, length - consumed);
        consumed += static_cast<std::uint32_t>(n);
        ProcessFrames();
        if (n == 0) {
            break;
        }
    }
    return consumed;
}

void CQVXProtocol::ProcessFrames() {
    while (m_frames.Size() > 0) {
        m_lastReceive = Now();
        if (m_abort) {
            return;
        }
        const FrameBuffer::Item item = m_frames.Next();
        switch (item.kind) {
            case FrameBuffer::Item::Kind::None:
                return;
            case FrameBuffer::Item::Kind::UnitError: {
                std::lock_guard lock(m_unitErrorMutex);
                if (m_awaitingReply && item.code != 0) {
                    m_unitError = item.code;
                }
                break;
            }
            case FrameBuffer::Item::Kind::Frame:
                // Every complete frame is handled, however full the buffer is: what lies
                // behind the current frame may be the reply a sender waits for.
                HandleFrame(item.frame, item.length, m_frames.FillPercent());
                m_frames.DropFrame(item);
                break;
        }
    }
}

void CQVXProtocol::HandleFrame(const std::uint8_t* frame,
                               std::size_t length,
                               std::size_t fillPercent) {
    auto packet = std::make_unique<CQVXBinPacket>();
    if (!packet->Parse(frame, length, true, false)) {
        return;
    }
    IProtocolSite* site = Site();
    const std::uint16_t command = packet->GetCommand();
    if (command == cmd::kSftyMute) {
        std::int32_t pending = m_pendingSafetyMutes.load();
        while (pending > 0 && !m_pendingSafetyMutes.compare_exchange_weak(pending, pending - 1)) {
        }
    }
    if (command == cmd::kReset) {
        packet->SetPort(kResetPort);
        if (site != nullptr && site->IsResetPending()) {
            site->ClearResetPending();
            ReportLoss(COMERR_REMOTEDISCONNECTFIRMWARE, u"User Initiated Disconnect");
        }
    }
    if (packet->GetPort() == 0) {
        return;
    }
    packet->SetDirection(PacketDirection::Received);
    if (fillPercent > kReportDropFillPercent && (command == cmd::kLvl || command == cmd::kGate)) {
        const Tick now = Now();
        if (m_lastRefreshWarning == kNever ||
            now - m_lastRefreshWarning > kTiming.refreshWarningGapMs) {
            ReportError(COMERR_DATAERROR, u"Unit(s) Refresh Rate is set too fast.");
            m_lastRefreshWarning = now;
        }
        return;
    }
    if (command == cmd::kError) {
        OnUnitError(packet->GetArg(1), packet->GetArgHigh16(0), *packet);
        return;
    }
    if (m_abort) {
        return;
    }
    const std::uint8_t flags = packet->GetFlags();
    if ((flags & kFlagFromUnit) != 0) {
        m_lastUnitFlag = Now();
    }
    if (command == cmd::kUid) {
        m_lastUid = Now();
    }
    if (command == cmd::kDid && (flags & kFlagAnnouncement) != 0) {
        return;
    }
    if (site != nullptr && !IsEchoOfSentSet(*packet) && !AnswersBlockRead(*packet)) {
        site->ReceivePacket(*packet);
    }
    m_received.PushFront(std::move(packet), Now());
    m_replyEvent.Set();
}

void CQVXProtocol::OnUnitError(std::uint32_t code,
                               std::uint16_t failedCommand,
                               const CQVXBinPacket& error) {
    {
        std::lock_guard lock(m_unitErrorMutex);
        if (m_awaitingReply) {
            m_unitError = code;  // the waiting sender reports it with its own packet
            return;
        }
    }
    std::u16string text = u"[ " + AnsiToWide(error.GetCommandName()) + u" ] failed command " +
                          AnsiToWide(std::to_string(failedCommand));
    FormatUnitError(code, text);
}

bool CQVXProtocol::IsEchoOfSentSet(const CQVXBinPacket& packet) const {
    const std::uint16_t command = packet.GetCommand();
    if (packet.IsQuery() || command == cmd::kPreset) {
        return false;
    }
    const Tick now = Now();
    const Tick window = command == cmd::kPutGet || command == cmd::kMmask
                            ? kTiming.blockEchoWindowMs
                            : kTiming.echoWindowMs;
    const bool found = m_sent.Any([&](const CQVXBinPacket& sent, Tick time) {
        if (sent.IsQuery() && sent.GetCommand() != cmd::kPutGet) {
            return false;
        }
        return sent.MatchesReply(packet) && now - time < window;
    });
    return found && IsEchoedCommand(command);
}

// The blocks of a record come one by one, each an answer to the read, which hands the whole
// record to the objects once it has them all. A block on its own is no record: an object given
// it would take a part of the record for the whole, and then the whole again. The read is
// matched as its wait matches the answers, so a read addressed to the unit at the other end
// (device 254) takes the answers of the unit's own address too.
bool CQVXProtocol::AnswersBlockRead(const CQVXBinPacket& packet) const {
    return packet.GetCommand() == cmd::kPutGet &&
           m_blockReads.Any(
               [&packet](const CQVXBinPacket& read, Tick) { return packet.MatchesReply(read); });
}

void CQVXProtocol::FormatUnitError(std::uint32_t code, std::u16string& text) {
    text += u", Unit Error: " + AnsiToWide(UnitErrorText(code));
    if (IsReportedUnitError(code)) {
        ReportError(COMERR_DEVICEERROR, text);
    }
}
