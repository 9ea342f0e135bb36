/*
 * Carries packets to the units and decides how each send ended. SyncSendQVX picks one of three
 * paths: plain commands are gathered in m_heldWrites and written together, block transfers go
 * through SendBlock or ReadBlock, and the rest go straight to RetryOrFail. All waiting sends share
 * RetryOrFail, which writes, waits in WaitForReply, repeats on silence and has failures reported.
 * The receive side meets it through m_received, m_sent, m_blockReads, m_replyEvent and the unit
 * error state under m_unitErrorMutex. Held bytes must be flushed before any other write, or
 * commands would reach the units out of order.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "platform/text/code_page.h"
#include "service/codec/command_numbers.h"
#include "service/codec/text_packet.h"
#include "service/engine/protocol.h"
#include "service/idl/object_types.h"
#include "service/link/timing.h"

using core::kTiming;
using platform::sync::Tick;

namespace {

// A transfer of this address goes to every unit at once (firmware), each unit answering.
constexpr std::uint8_t kGroupFirmware = 15;
// Counts only together with kGroupFirmware; on this channel in another group a transfer expects a
// single answer.
constexpr std::uint8_t kChannelAllUnits = 3;
// Held packets are written at the latest once they fill this much.
constexpr std::size_t kHeldWriteLimit = 16384;

bool IsAddressed(const CQVXBinPacket& packet, std::uint8_t group, std::uint8_t channel) {
    return packet.GetCommand() == cmd::kPutGet && packet.GetGroup() == group &&
           packet.GetChannel() == channel;
}

// The site and the queue know units by object type, packets by device type, so an address is
// converted before either is asked.
UnitAddress UnitOf(std::uint8_t deviceType, std::uint8_t deviceId) {
    return {DeviceTypeToObjectType(deviceType), deviceId};
}

std::u16string Decimal(std::uint32_t value) {
    return AnsiToWide(std::to_string(value));
}

// The packet as a text command, for the messages that name it.
std::u16string TextForm(const CQVXBinPacket& packet) {
    CQVXTextPacket text;
    // A packet without a text form, or with an empty one, is named by its command alone.
    if (text.FromBinPacket(&packet, true)) {
        const std::string& line = text.Format();
        if (!line.empty()) {
            return AnsiToWide(line);
        }
    }
    return AnsiToWide(packet.GetCommandName());
}

}  // namespace

// What one send of a packet left behind for the failure reports.
struct CQVXProtocol::SendTrace {
    bool gaveUp = false;                    // this send gave the unit up (-106)
    std::optional<std::size_t> silentUnit;  // the expected unit it noted as silent
};

// Returns true when the packet is dealt with: held for writing, delivered, or dropped because its
// unit is offline; the pointer is then empty. On false the packet is still the caller's, also when
// the send was tried and failed.
bool CQVXProtocol::SyncSendQVX(std::unique_ptr<CQVXBinPacket>& packet) {
    if (m_abort || !packet || !packet->IsValid() || !m_connected) {
        return false;
    }
    const bool plain = packet->GetCommand() != cmd::kPutGet && !packet->GetWaitForReply();
    if (plain) {
        HoldWrite(*packet);
        packet.reset();
        // More items waiting for this worker may join the write; the queue running dry ends
        // the burst (QueueDrained).
        const CQueueHandler* queue = Queue();
        // The running item has already left the queue, so a count of zero means that nothing
        // follows it. Off the worker no next item can be counted on to carry the bytes along, so
        // they are written at once.
        if (queue == nullptr || !queue->OnWorker() || queue->GetTotalCount() == 0) {
            FlushHeldWrites();
        }
        return true;
    }
    // What was held goes out before this send waits for quiet or for its answer.
    FlushHeldWrites();
    SendResult result;
    if (packet->GetCommand() == cmd::kPutGet) {
        result = packet->IsQuery() ? ReadBlock(packet) : SendBlock(packet);
    } else {
        result = RetryOrFail(packet, nullptr, packet->GetTimeout(), 0, nullptr);
    }
    if (result == SendResult::Skipped) {
        packet.reset();  // dropped untouched: its unit is offline
        return true;
    }
    return result == SendResult::Delivered;
}

// Appends the packet's wire form to the shared buffer. The room for a packet that does not
// serialize is cut off again, so no stray bytes end up between its neighbours.
void CQVXProtocol::HoldWrite(CQVXBinPacket& packet) {
    const std::size_t size = packet.GetWireSize(false);
    const std::size_t at = m_heldWrites.size();
    m_heldWrites.resize(at + size);
    if (!packet.Serialize(m_heldWrites.data() + at, size)) {
        m_heldWrites.resize(at);
    }
    // Checked after appending, so a write may exceed the limit: 16380 bytes held plus a packet of
    // 20 go out as 16400.
    if (m_heldWrites.size() >= kHeldWriteLimit) {
        FlushHeldWrites();
    }
}

void CQVXProtocol::FlushHeldWrites() {
    if (m_heldWrites.empty()) {
        return;
    }
    if (m_socketOpen && m_channel) {
        m_channel->Write(m_heldWrites.data(), static_cast<std::uint32_t>(m_heldWrites.size()));
    }
    // Bytes held while the channel is closed are dropped too, and so cannot come out on a later
    // connection.
    m_heldWrites.clear();  // keeps its room for the next burst
}

bool CQVXProtocol::WriteWire(const std::vector<std::uint8_t>& wire) {
    FlushHeldWrites();
    if (wire.empty() || !m_socketOpen || !m_channel) {
        return false;
    }
    const auto length = static_cast<std::uint32_t>(wire.size());
    return m_channel->Write(wire.data(), length) == static_cast<std::int32_t>(length);
}

// Holds a send back until the gaps after the last UID and the last flagged unit packet have
// passed. Both waits are bounded and their outcome is not looked at: a unit that keeps reporting
// delays a send but cannot block it. Only an abort makes this return false.
bool CQVXProtocol::WaitForQuiet() {
    // Units answer badly right after they announced themselves or reported on their own.
    const auto quietSince = [this](const std::atomic<Tick>& stamp, Tick gap) {
        return [this, &stamp, gap] {
            // Read once, because the receive thread may change the stamp between the two tests.
            const Tick last = stamp.load();
            return last == kNever || Now() - last >= gap;
        };
    };
    WaitUntil(kTiming.quietWaitLimitMs,
              kTiming.pollStepMs,
              quietSince(m_lastUid, kTiming.quietAfterUidMs));
    WaitUntil(kTiming.quietWaitLimitMs,
              kTiming.pollStepMs,
              quietSince(m_lastUnitFlag, kTiming.quietAfterReportMs));
    return !m_abort;
}

// Sends one packet until it is answered, refused, skipped, aborted or given up. With
// expectedReplies above zero that many answers are collected, each from a different unit; with
// zero the first match is enough. The packet is consumed only on delivery and otherwise stays with
// the caller.
CQVXProtocol::SendResult CQVXProtocol::RetryOrFail(std::unique_ptr<CQVXBinPacket>& packet,
                                                   std::unique_ptr<CQVXBinPacket>* reply,
                                                   Tick timeoutMs,
                                                   std::int32_t expectedReplies,
                                                   std::vector<ExpectedUnit>* expectedUnits) {
    CQVXBinPacket& p = *packet;
    if (reply != nullptr) {
        reply->reset();
    }
    const bool isReset = p.GetCommand() == cmd::kReset;
    // A change of unit lengthens the wait. A DID neither gets the extra time nor changes
    // m_lastDeviceId, so a DID between two sends to the same unit does not lengthen the second.
    const bool otherUnit = p.GetDeviceId() != m_lastDeviceId && p.GetCommand() != cmd::kDid;
    if (otherUnit) {
        timeoutMs += kTiming.otherUnitExtraMs;
    }
    m_busy = true;
    IProtocolSite* site = Site();
    const UnitAddress unit = UnitOf(p.GetDeviceType(), p.GetDeviceId());
    std::vector<SendTrace> sends;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> answered;
    // This count and the answered list outlive a retry: with three units expected and two answers
    // before the timeout, missing stands at 1 and the repeat waits for the third unit only.
    std::int32_t missing = expectedReplies;
    std::uint32_t unitError = 0;
    SendResult result = SendResult::Failed;
    for (;;) {
        if (m_abort) {
            break;
        }
        // Asked again before each repeat, since the unit may have gone out of communication during
        // the wait.
        if (site != nullptr && !site->GetUnitComm(unit)) {
            result = SendResult::Skipped;
            break;
        }
        if (!WaitForQuiet()) {
            break;
        }
        const std::vector<std::uint8_t> wire = p.Serialize();
        auto copy = std::make_unique<CQVXBinPacket>();
        copy->Parse(wire.data(), wire.size(), false, false);
        // A late answer to an earlier send would otherwise be taken for the answer to this one.
        m_received.RemoveIf([&p](const CQVXBinPacket& r, Tick) { return r.MatchesReply(p); });
        // IsEchoOfSentSet compares incoming packets with this list, so the entry must be in place
        // before the write: the answer may arrive before WriteWire returns.
        const std::uint64_t entry = m_sent.PushFront(std::move(copy), Now());
        {
            // Cleared and armed before the write. From here on OnUnitError leaves its code for
            // this send instead of reporting it itself.
            std::lock_guard lock(m_unitErrorMutex);
            m_unitError = 0;
            m_awaitingReply = true;
        }
        const Tick sentAt = Now();
        WriteWire(wire);
        sends.emplace_back();
        WaitResult wait =
            WaitForReply(p, reply, sentAt, timeoutMs, missing, expectedUnits, answered);
        {
            std::lock_guard lock(m_unitErrorMutex);
            m_awaitingReply = false;
            unitError = m_unitError;
            m_unitError = 0;
        }
        m_sent.Remove(entry);
        // A RESET counts as delivered however the wait ended, even on silence.
        if (isReset || wait == WaitResult::Reply) {
            result = SendResult::Delivered;
            break;
        }
        if (wait != WaitResult::Timeout) {
            break;  // aborted or refused by the unit: no retry
        }
        std::uint8_t silentType = p.GetDeviceType();
        std::uint8_t silentId = p.GetDeviceId();
        // In a transfer to several units the packet's own address does not tell who was silent, so
        // the first unit neither done nor heard from is noted and, if it comes to that, given up.
        if (expectedUnits != nullptr && expectedReplies > 0) {
            for (std::size_t i = 0; i < expectedUnits->size(); ++i) {
                const ExpectedUnit& u = (*expectedUnits)[i];
                const bool replied =
                    std::find(answered.begin(),
                              answered.end(),
                              std::pair{u.deviceType, u.deviceId}) != answered.end();
                if (!u.done && !replied) {
                    sends.back().silentUnit = i;
                    silentType = u.deviceType;
                    silentId = u.deviceId;
                    break;
                }
            }
        }
        if (m_retryCount < kMaxRetries) {
            ++m_retryCount;
            continue;
        }
        m_retryCount = 0;
        GiveUpUnit(silentType, silentId);
        sends.back().gaveUp = true;
        break;
    }
    if (otherUnit) {
        m_lastDeviceId = p.GetDeviceId();
    }
    if (result == SendResult::Delivered && reply != nullptr && *reply) {
        (*reply)->MarkValueSet();
    }
    // The keep-alive VER failing is no error of the objects.
    const bool quietFailure = result == SendResult::Failed && p.GetCommand() == cmd::kVer;
    // A failed keep-alive still returns Failed and leaves the packet with the caller, but it
    // clears the run of errors and skips the reports. GiveUpUnit may already have taken the unit
    // offline by then.
    if (result == SendResult::Delivered || quietFailure) {
        p.NotifyOwnerQuality(QUALITY_CURRENT);
        m_successiveErrors = 0;
        m_busy = false;
        if (result == SendResult::Delivered) {
            packet.reset();
        }
        return result;
    }
    // An abort before the first write leaves sends empty, and then nothing is reported.
    if (result == SendResult::Failed) {
        ReportFailedSends(p, sends, expectedUnits, unitError);
    }
    m_busy = false;
    return result;
}

// Each round looks at the abort flag, then at a refusal, then at the replies, and at the clock
// last, so an answer that came in during the final step still counts.
CQVXProtocol::WaitResult CQVXProtocol::WaitForReply(
    const CQVXBinPacket& packet,
    std::unique_ptr<CQVXBinPacket>* reply,
    Tick sentAt,
    Tick timeoutMs,
    std::int32_t& missing,
    std::vector<ExpectedUnit>* expectedUnits,
    std::vector<std::pair<std::uint8_t, std::uint8_t>>& answered) {
    if (timeoutMs == 0) {
        return WaitResult::Reply;  // nothing is awaited
    }
    const auto matches = [&packet](const CQVXBinPacket& r, Tick) { return r.MatchesReply(packet); };
    // A reply of a unit still awaited in a transfer to several units.
    const auto awaited = [&](const CQVXBinPacket& r, Tick time) {
        // A repeat can make a unit answer twice; the second answer must not be counted in place of
        // a unit that is still silent.
        const std::pair address{r.GetDeviceType(), r.GetDeviceId()};
        if (!matches(r, time) ||
            std::find(answered.begin(), answered.end(), address) != answered.end()) {
            return false;
        }
        return expectedUnits == nullptr ||
               std::any_of(expectedUnits->begin(), expectedUnits->end(), [&](const auto& u) {
                   return !u.done && std::pair{u.deviceType, u.deviceId} == address;
               });
    };
    const bool collect = missing > 0;
    std::unique_ptr<CQVXBinPacket> last;
    for (;;) {
        if (m_abort) {
            return WaitResult::Abort;
        }
        {
            std::lock_guard lock(m_unitErrorMutex);
            if (m_unitError != 0) {
                return WaitResult::UnitError;
            }
        }
        if (!collect) {
            if (auto found = m_received.TakeFirst(matches)) {
                if (reply != nullptr) {
                    *reply = std::move(found);
                }
                return WaitResult::Reply;
            }
        } else {
            while (missing > 0) {
                auto found = m_received.TakeFirst(awaited);
                if (!found) {
                    break;
                }
                answered.emplace_back(found->GetDeviceType(), found->GetDeviceId());
                --missing;
                // Only the last answer is handed back; the earlier ones serve just to be counted.
                last = std::move(found);
            }
            if (missing == 0) {
                if (reply != nullptr) {
                    *reply = std::move(last);
                }
                return WaitResult::Reply;
            }
        }
        if (Now() - sentAt >= timeoutMs) {
            return WaitResult::Timeout;
        }
        // Waiting in steps lets an abort or the timeout be noticed without an answer. The reset
        // loses nothing: HandleFrame stores a packet before it sets the event, and the next round
        // searches the list before waiting again.
        if (m_replyEvent.Wait(kTiming.replyStepMs)) {
            m_replyEvent.Reset();
        }
    }
}

// Drops what still waits for the unit and marks it offline. Later packets for it then end as
// Skipped in RetryOrFail, without a write or a timeout, until the site has it in communication
// again.
void CQVXProtocol::GiveUpUnit(std::uint8_t deviceType, std::uint8_t deviceId) {
    const UnitAddress unit = UnitOf(deviceType, deviceId);
    if (CQueueHandler* queue = Queue()) {
        queue->PurgeDevice(unit.type, unit.id);
    }
    if (IProtocolSite* site = Site()) {
        site->SetUnitComm(unit, false);
        site->SetUnitConnectedFlag(unit, false);
    }
}

void CQVXProtocol::ReportFailedSends(CQVXBinPacket& p,
                                     const std::vector<SendTrace>& sends,
                                     std::vector<ExpectedUnit>* expectedUnits,
                                     std::uint32_t unitError) {
    IProtocolSite* site = Site();
    const UnitAddress unit = UnitOf(p.GetDeviceType(), p.GetDeviceId());
    const std::u16string text = TextForm(p);
    const bool toEveryUnit = IsAddressed(p, kGroupFirmware, kChannelAllUnits);
    // Once per send made, the last send first: a packet given up after four sends counts four
    // failures in a row.
    for (auto send = sends.rbegin(); send != sends.rend(); ++send) {
        // The run of errors spans packets and ends with a delivery. The count before this send
        // decides: below kCriticalRun the failure is an ordinary one, at kCriticalRun the critical
        // message goes out and counting starts afresh.
        const std::int32_t before = m_successiveErrors++;
        // SendBlock builds its list once per transfer, so this mark is what keeps later chunks
        // from waiting for the unit.
        if (toEveryUnit && expectedUnits != nullptr && send->silentUnit) {
            (*expectedUnits)[*send->silentUnit].done = true;
        }
        if (before < kCriticalRun) {
            // Sends that were repeated add to the run without a message of their own; the timeout
            // is told by the send that gave up.
            if (send->gaveUp) {
                ReportError(
                    COMERR_PACKTIMEOUT,
                    p.GetCommand() == cmd::kDid
                        ? u"Unit " + Decimal(p.GetDeviceId()) +
                              u" is not responding or does not exist."
                        : u"[ " + text + u" ] Timed out, unit not responding at this time.");
            }
        } else {
            ReportError(COMERR_ASYNCCRITICAL,
                        u"[ " + text + u" ] failed, Five or more successive errors have occurred.");
            m_successiveErrors = 0;
        }
        // Only the last send can have been refused by the unit, and it comes first here.
        if (unitError != 0) {
            std::u16string refused = u"[ " + text + u" ] Failed";
            FormatUnitError(unitError, refused);
            unitError = 0;
        }
        if (site == nullptr || site->HasUnitAt(unit)) {
            p.NotifyOwnerQuality(QUALITY_CURRENT_ERROR);
        }
    }
}

// Sends a record chunk by chunk, numbered from 1, and lets the next chunk go only when the one
// before has been settled. A record of no chunks fails before anything is written.
CQVXProtocol::SendResult CQVXProtocol::SendBlock(std::unique_ptr<CQVXBinPacket>& packet) {
    CQVXBinPacket& p = *packet;
    const std::uint32_t chunks = GetChunkCount(p.GetRawLength());
    if (chunks == 0) {
        return SendResult::Failed;
    }
    std::vector<ExpectedUnit> units;
    if (IsAddressed(p, kGroupFirmware, kChannelAllUnits)) {
        if (IProtocolSite* site = Site()) {
            for (const UnitAddress& u : site->ListUnitsInComm()) {
                units.push_back(
                    {ObjectTypeToDeviceType(u.type), static_cast<std::uint8_t>(u.id), false});
            }
        }
    }
    // Zero, for a transfer to one unit or with no unit in communication, makes RetryOrFail take
    // the first matching reply.
    auto expected = static_cast<std::int32_t>(units.size());
    for (std::uint32_t k = 1; k <= chunks; ++k) {
        std::unique_ptr<CQVXBinPacket> chunk = CreateBlockChunk(p, k);
        std::unique_ptr<CQVXBinPacket> reply;
        const SendResult result =
            RetryOrFail(chunk, &reply, p.GetTimeout(), expected, units.empty() ? nullptr : &units);
        if (result == SendResult::Skipped) {
            return result;
        }
        if (result == SendResult::Failed) {
            if (expected == 0) {
                p.NotifyOwnerQuality(QUALITY_CURRENT_ERROR);
                return result;
            }
            --expected;  // a silent unit was given up; the others go on
        }
    }
    p.NotifyOwnerQuality(QUALITY_CURRENT);
    packet.reset();
    return SendResult::Delivered;
}

// Registers a copy of the read while its blocks come in, which is how AnswersBlockRead keeps them
// from the objects. The entry goes whatever the outcome, or later answers that match it would be
// held back too.
CQVXProtocol::SendResult CQVXProtocol::ReadBlock(std::unique_ptr<CQVXBinPacket>& packet) {
    const std::vector<std::uint8_t> wire = packet->Serialize();
    auto read = std::make_unique<CQVXBinPacket>();
    read->Parse(wire.data(), wire.size(), false, false);
    const std::uint64_t entry = m_blockReads.PushFront(std::move(read), Now());
    const SendResult result = ReadBlocks(packet);
    m_blockReads.Remove(entry);
    return result;
}

CQVXProtocol::SendResult CQVXProtocol::ReadBlocks(std::unique_ptr<CQVXBinPacket>& packet) {
    CQVXBinPacket& p = *packet;
    const bool mayBeEmpty = IsAddressed(p, kGroupUnit, kChannelLog);
    constexpr std::uint32_t kMaxChunks = kMaxBlockReadBytes / kPutGetChunkSize;
    std::vector<std::uint8_t> data;
    bool ok = true;
    // Only a starting value, replaced by the count in each reply: a read that begins with 1 and is
    // answered with 3 goes on to ask for blocks 2 and 3.
    std::uint32_t count = p.GetArg(1);
    for (std::uint32_t k = 1; ok && k <= count; ++k) {
        // The unit names the number of chunks; a count no record reaches is refused before a
        // single further block is read.
        if (count > kMaxChunks) {
            ok = false;
            break;
        }
        std::unique_ptr<CQVXBinPacket> query =
            CreateBlockQueryPacket(p.GetChannel(), p.GetGroup(), k, count);
        query->SetDeviceType(p.GetDeviceType());
        query->SetDeviceId(p.GetDeviceId());
        query->SetFlags(p.GetFlags());
        std::unique_ptr<CQVXBinPacket> reply;
        const SendResult result = RetryOrFail(query, &reply, p.GetTimeout(), 0, nullptr);
        if (result == SendResult::Skipped) {
            return result;
        }
        // A send that awaits nothing is delivered without a reply, which is no use to a read.
        if (result == SendResult::Failed || !reply) {
            ok = false;
            break;
        }
        count = reply->GetArg(1);
        const std::vector<std::uint8_t>& raw = reply->GetRawData();
        const std::size_t length = std::min(raw.size(), kPutGetChunkSize);
        if (length == 0 && k == 1 && !mayBeEmpty) {
            // A unit that holds no record answers the first block without data: the owner gets
            // the read without data and decides when to ask again.
            break;
        }
        // An empty block after the first would leave a hole in the record, so it fails the read
        // unless the address is one that may be empty. The size is checked before the buffer
        // grows.
        if ((length == 0 && !mayBeEmpty) || data.size() + length > kMaxBlockReadBytes) {
            ok = false;
            break;
        }
        data.insert(data.end(), raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(length));
    }
    if (!ok) {
        // Blocks already read are discarded, so the owner never gets part of a record as the
        // whole.
        p.NotifyOwnerQuality(QUALITY_CURRENT_ERROR);
        p.ClearRawData();
        return SendResult::Failed;
    }
    // The whole record travels in the original read packet and goes to the site directly. The site
    // only borrows it, so it is released afterwards.
    p.SetData(data.data(), data.size());
    if (IProtocolSite* site = Site()) {
        site->ReceivePacket(p);
    }
    packet.reset();
    return SendResult::Delivered;
}
