#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sync/clock.h"
#include "service/codec/bin_packet.h"
#include "service/engine/expect_table.h"
#include "service/engine/frame_buffer.h"
#include "service/engine/protocol_site.h"
#include "service/engine/queue_handler.h"
#include "service/engine/recent_packets.h"
#include "service/engine/site_engine.h"
#include "service/link/comm.h"
#include "service/link/thread.h"

// The connection engine of one site: it keeps the site's single TCP connection to the units,
// logs in on their text service, switches the connection to binary packets, finds the units,
// sends packets and waits for their answers with retries, frames what the units send and hands
// it to the site, and closes the connection again, reporting every step to the site.
//
// Threads: Connect, Disconnect and SyncSendQVX run on the send queue's worker, one at a time
// (tests may call them directly on one thread instead). OnReceive and OnCommEvent run on the
// channel's receive thread. The site calls the remaining members from its own threads. The
// site and the clock must outlive the engine (or the site be detached with SetSite(nullptr)
// while no action runs); the engine must not be destroyed on its worker or receive thread.
class CQVXProtocol final : public vt::CVCommCallback, public ISiteEngine {
  public:
    // Makes the channel a connect opens; the engine becomes its callback.
    using ChannelFactory = std::function<std::unique_ptr<vt::CVComm>()>;

    static constexpr std::uint16_t kDefaultPort = 23;
    static constexpr std::size_t kTextBufferSize = 21756;
    // Most record bytes a PUTGET read assembles; a unit that announces more fails the read.
    static constexpr std::size_t kMaxBlockReadBytes = 16u << 20;
    // Sends of a packet besides the first before its unit is given up.
    static constexpr std::int32_t kMaxRetries = 3;
    // Failed sends in a row after which the next failure is reported as critical.
    static constexpr std::int32_t kCriticalRun = 5;
    // Refused logins after which the stored credentials are forgotten.
    static constexpr std::int32_t kMaxRefusals = 4;

    // Without a factory, connects open a vt::CVSocket on `clock`.
    explicit CQVXProtocol(platform::sync::Clock& clock = platform::sync::RealClock(),
                          ChannelFactory factory = {});
    ~CQVXProtocol() override;
    CQVXProtocol(const CQVXProtocol&) = delete;
    CQVXProtocol& operator=(const CQVXProtocol&) = delete;

    // The receiver of every report; null drops them. Not owned.
    void SetSite(IProtocolSite* site) override;
    // Stored for the next connect. The address is a host name or dotted IPv4 address and is
    // used whole.
    void SetConnectionParams(std::u16string address,
                             std::uint16_t port,
                             std::u16string user,
                             std::u16string password) override;

    // Queues a connect and starts the send queue's worker when none runs. Returns 0. A connect
    // with a disconnect queued behind it gives way to it (ASYNCFINISH_CANCELLED).
    std::int32_t StartConnect() override;
    // Waits (bounded) for the units to release their safety mutes, drops the waiting sends,
    // aborts what runs and queues a disconnect. Each request is answered with one
    // ASYNCFINISH_CLOSED, also when nothing was open. Called on the site's threads.
    void RequestDisconnect() override;
    // Queues a send at priority 0 to 3. True: the queue owns the packet. False (no queue, the
    // priority's list is full, or the packet was merged into a waiting one): the caller keeps it.
    bool SendQVX(std::unique_ptr<CQVXBinPacket>& packet, std::int32_t priority) override;

    bool IsConnected() const override { return m_connected.load(); }

    // True on the send queue's worker while it carries out an action.
    bool IsOwnThread() const override;

    // The level the login reported (eAuth) while connected; AUTH_ADMIN when not connected.
    std::int32_t GetAccessLevel() const override;

    // The first unit (device type, device id) that answered an identity query since the last
    // clear; a unit is noted only while none is.
    void RecordFirstUnitFound(std::uint8_t deviceType, std::uint8_t deviceId) override;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> GetFirstUnitFound() const override;
    void ClearFirstUnitFound() override;

    // The number of safety-mute replies still awaited before a disconnect.
    void SetPendingSafetyMutes(std::int32_t count) override { m_pendingSafetyMutes.store(count); }

    std::int32_t GetPendingSafetyMutes() const { return m_pendingSafetyMutes.load(); }

    // The watchdog, once a second on the site's worker: reports a connection silent for too
    // long (-111, once until something arrives again) and raises AnimateComm when the queue
    // changed since the last tick.
    void CheckConnection() override;

    // Queue actions. Connect: true when logged in and online; a connect cut short by a
    // disconnect reports ASYNCFINISH_CANCELLED. Disconnect: always true; it closes what is open,
    // drops the waiting sends, and ends the worker unless a connect waits.
    bool Connect();
    bool Disconnect();
    // True: the engine has taken the packet over (sent, or finished with it, and deleted it).
    // False: the caller keeps it.
    bool SyncSendQVX(std::unique_ptr<CQVXBinPacket>& packet);

    // Channel callback.
    std::uint32_t Receive(vt::CVComm& channel,
                          const std::uint8_t* bytes,
                          std::uint32_t length) override;
    std::uint32_t OnReceive(vt::CVComm& channel,
                            const std::uint8_t* bytes,
                            std::uint32_t length) override;
    void OnStatus(vt::CVComm& channel, std::uint16_t code) override;
    void OnCommEvent(vt::CVComm& channel, std::uint16_t type, std::uint16_t code) override;

    // A connect still waiting for the units gives way to a disconnect or the engine's end.
    bool IsOpenAbandoned() override { return m_abort.load(); }

  private:
    class QueueClient;

    // The unit's log: the record of group U, channel 1, which a unit may answer with no data.
    static constexpr std::uint8_t kGroupUnit = 9;
    static constexpr std::uint8_t kChannelLog = 1;

    // Outcome of one send and its wait.
    enum class SendResult {
        Delivered,  // answered (or no answer awaited)
        Failed,     // given up, aborted or refused by the unit
        Skipped,    // not sent: the unit is offline; neither delivered nor failed
    };

    // A unit whose reply a transfer to every unit awaits; done once it is given up.
    struct ExpectedUnit {
        std::uint8_t deviceType = 0;
        std::uint8_t deviceId = 0;
        bool done = false;
    };

    struct SendTrace;
    enum class WaitResult { Reply, Abort, UnitError, Timeout };

    // How a login ended: an eAsyncFinish code, and for a failure why, in words.
    struct LoginOutcome {
        std::int32_t result = ASYNCFINISH_DEFAULT;
        std::u16string why;
    };

    // Login and discovery (text phase).
    LoginOutcome LoginWithRetry();
    std::int32_t Login();
    bool QueryUnits();
    bool SendText(std::string_view text);
    bool SendRaw(std::string_view bytes);
    // Runs every prompt that has arrived; returns the number of the last match (0: none).
    std::size_t MatchExpect();
    void ClearTextBuffer();
    // Polls `done` every `stepMs` until it is true, the abort flag is set or `limitMs` passed;
    // true when `done` became true.
    bool WaitUntil(platform::sync::Tick limitMs,
                   platform::sync::Tick stepMs,
                   const std::function<bool()>& done);

    // Receive path.
    void ProcessFrames();
    void HandleFrame(const std::uint8_t* frame, std::size_t length, std::size_t fillPercent);
    void OnUnitError(std::uint32_t code, std::uint16_t failedCommand, const CQVXBinPacket& error);
    bool IsEchoOfSentSet(const CQVXBinPacket& packet) const;
    // A PUTGET that answers the block read under way: the read's own, not the objects'.
    bool AnswersBlockRead(const CQVXBinPacket& packet) const;

    // Send path.
    SendResult RetryOrFail(std::unique_ptr<CQVXBinPacket>& packet,
                           std::unique_ptr<CQVXBinPacket>* reply,
                           platform::sync::Tick timeoutMs,
                           std::int32_t expectedReplies,
                           std::vector<ExpectedUnit>* expectedUnits);
    WaitResult WaitForReply(const CQVXBinPacket& packet,
                            std::unique_ptr<CQVXBinPacket>* reply,
                            platform::sync::Tick sentAt,
                            platform::sync::Tick timeoutMs,
                            std::int32_t& missing,
                            std::vector<ExpectedUnit>* expectedUnits,
                            std::vector<std::pair<std::uint8_t, std::uint8_t>>& answered);
    bool WaitForQuiet();
    void GiveUpUnit(std::uint8_t deviceType, std::uint8_t deviceId);
    void ReportFailedSends(CQVXBinPacket& packet,
                           const std::vector<SendTrace>& sends,
                           std::vector<ExpectedUnit>* expectedUnits,
                           std::uint32_t unitError);
    SendResult SendBlock(std::unique_ptr<CQVXBinPacket>& packet);
    SendResult ReadBlock(std::unique_ptr<CQVXBinPacket>& packet);
    SendResult ReadBlocks(std::unique_ptr<CQVXBinPacket>& packet);
    // A packet that awaits no answer joins the bytes held for the socket. They are written
    // when nothing more waits in the queue, before any other write and before any wait, so the
    // units get the packets in the order the queue gave them, a burst of them in one write.
    void HoldWrite(CQVXBinPacket& packet);
    void FlushHeldWrites();
    bool WriteWire(const std::vector<std::uint8_t>& wire);
    // Appends the unit error's text to `text` and reports it (-108) unless it is an argument
    // error.
    void FormatUnitError(std::uint32_t code, std::u16string& text);

    // Reports; nothing without a site.
    void ReportProgress(std::int32_t percent, std::u16string_view text);
    // `why`: for a failed connect, what failed with the address and port.
    void NotifyFinish(eAsyncFinish code, std::u16string_view why = {});
    void ReportError(std::int32_t code, std::u16string_view text);
    void ReportLoss(std::int32_t code, std::u16string_view text);

    IProtocolSite* Site() const { return m_site.load(); }

    CQueueHandler& EnsureQueue();
    bool DisconnectWaiting() const;

    CQueueHandler* Queue() const { return m_queuePtr.load(); }

    platform::sync::Tick Now() const { return m_clock.Now(); }

    platform::sync::Clock& m_clock;
    ChannelFactory m_channelFactory;
    std::atomic<IProtocolSite*> m_site{nullptr};

    std::atomic<bool> m_ending{false};  // set by the destructor
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_socketOpen{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_siteOnline{false};
    std::atomic<bool> m_disconnecting{false};
    std::atomic<bool> m_textMode{false};
    std::atomic<std::int32_t> m_accessLevel{0};
    std::atomic<std::int32_t> m_pendingSafetyMutes{0};
    std::atomic<std::size_t> m_queueTotalSeen{0};

    mutable std::mutex m_paramsMutex;  // guards the connection parameters
    std::u16string m_address;
    std::uint16_t m_port = kDefaultPort;
    std::u16string m_user;
    std::u16string m_password;

    mutable std::mutex m_firstUnitMutex;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> m_firstUnit;

    // Time stamps of the clock; kNever until first set.
    static constexpr platform::sync::Tick kNever = std::numeric_limits<platform::sync::Tick>::min();
    std::atomic<platform::sync::Tick> m_lastReceive{kNever};
    std::atomic<platform::sync::Tick> m_lastUnitFlag{kNever};
    std::atomic<platform::sync::Tick> m_lastUid{kNever};
    platform::sync::Tick m_lastRefreshWarning = kNever;  // receive thread only

    // Worker only.
    std::uint8_t m_lastDeviceId = 0;
    std::int32_t m_retryCount = 0;
    std::int32_t m_successiveErrors = 0;
    ExpectTable m_expect;

    // A unit error reaches the sender that awaits a reply, or, when none does, the clients at
    // once: the two are decided under one lock so that an error is reported exactly once.
    std::mutex m_unitErrorMutex;
    bool m_awaitingReply = false;
    std::uint32_t m_unitError = 0;

    std::mutex m_textMutex;  // the text buffer: filled on the receive thread, read on the worker
    std::string m_text;
    FrameBuffer m_frames;  // receive thread only

    vt::CVEvent m_replyEvent;
    RecentPackets m_received;
    RecentPackets m_sent;
    // The block read under way, from its first block to the hand-over of the whole record (one
    // at most: the worker runs one send at a time).
    RecentPackets m_blockReads;

    std::unique_ptr<vt::CVComm> m_channel;   // worker only
    std::vector<std::uint8_t> m_heldWrites;  // worker only
    std::unique_ptr<QueueClient> m_queueClient;
    std::once_flag m_queueOnce;
    std::unique_ptr<CQueueHandler> m_queue;
    std::atomic<CQueueHandler*> m_queuePtr{nullptr};
};
