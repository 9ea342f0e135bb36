#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "service/engine/protocol_site.h"

class CQVXBinPacket;

// The connection engine as a site drives it: the members of CQVXProtocol that the site calls.
// The site owns one; CQVXProtocol (protocol.h) is the real one, tests put a capturing one in
// its place. Threads as for CQVXProtocol: callable from any of the site's threads.
class ISiteEngine {
  public:
    virtual ~ISiteEngine() = default;

    // The receiver of the engine's reports; null detaches the site.
    virtual void SetSite(IProtocolSite* site) = 0;
    virtual void SetConnectionParams(std::u16string address,
                                     std::uint16_t port,
                                     std::u16string user,
                                     std::u16string password) = 0;
    // Starts connecting; 0 when the connect was queued. Answered by one AsyncFinish.
    virtual std::int32_t StartConnect() = 0;
    // Bounded wait for the units' safety-mute replies, then queues the disconnect. Answered by
    // one ASYNCFINISH_CLOSED, also when nothing was open.
    virtual void RequestDisconnect() = 0;
    // True: the queue owns the packet. False: the caller keeps it.
    virtual bool SendQVX(std::unique_ptr<CQVXBinPacket>& packet, std::int32_t priority) = 0;
    virtual bool IsConnected() const = 0;
    // eAuth of the login while connected; AUTH_ADMIN otherwise.
    virtual std::int32_t GetAccessLevel() const = 0;
    // The first unit that answered an identity query since the last clear.
    virtual void RecordFirstUnitFound(std::uint8_t deviceType, std::uint8_t deviceId) = 0;
    virtual std::optional<std::pair<std::uint8_t, std::uint8_t>> GetFirstUnitFound() const = 0;
    virtual void ClearFirstUnitFound() = 0;
    virtual void SetPendingSafetyMutes(std::int32_t count) = 0;
    // The watchdog, once a second on the site's worker.
    virtual void CheckConnection() = 0;
    // Whether the calling thread is carrying out one of the engine's own actions (a send whose
    // packet owner hears of its quality, say): the engine cannot be destroyed there. Its receive
    // thread reaches the site only through IProtocolSite, where the site counts it itself.
    virtual bool IsOwnThread() const = 0;
};
