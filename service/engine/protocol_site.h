#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "service/idl/connection_codes.h"

class CQVXBinPacket;

// A unit in the site's table: its object type (50 to 55) and device id. Addresses outside the
// table (this unit -2, every unit -1, ids above 15) may be asked about too.
struct UnitAddress {
    std::int32_t type = 0;
    std::int32_t id = 0;

    friend bool operator==(const UnitAddress&, const UnitAddress&) = default;
};

// What a connection engine needs of the site that owns it. The engine calls it from its send
// queue's worker (connect, login, discovery, sends, disconnect), from the socket's receive
// thread (received packets, connection loss) and from the site's own threads (disconnect
// request, watchdog), never holding a lock of its own. The site must not wait in these calls
// for the engine's worker, and must outlive the engine or be detached from it first.
class IProtocolSite {
  public:
    // Events for the site's clients.
    virtual void FireAsyncUpdate(std::u16string_view text, std::int32_t percent) = 0;
    // `why`: for a connect that failed, what failed in words, with the address and port.
    virtual void FireAsyncFinish(eAsyncFinish code, std::u16string_view why) = 0;
    // An error of discovery or of a send (an eErrorCodes number); every one reaches the clients.
    virtual void FireAsyncError(std::int32_t code, std::u16string_view text) = 0;
    virtual void FireAnimateComm() = 0;
    // The units refused the login: the clients are asked for other credentials. Returns when
    // they have answered; GetCredentials then gives the answer.
    virtual void FireAsyncRequestUserPassword() = 0;

    // The credentials the site holds now; returns true (and leaves the arguments) when the
    // client cancelled the request.
    virtual bool GetCredentials(std::u16string& user, std::u16string& password) = 0;

    // The connection was lost (-111, -112): reaches the clients once until the site's next
    // connect attempt.
    virtual void ReportAsyncError(std::u16string_view text, std::int32_t code) = 0;

    // Takes the site's object tree online or offline.
    virtual void SetConnected(bool on) = 0;

    // The flag a client's RESET command sets, so that the loss that follows is expected.
    virtual bool IsResetPending() = 0;
    virtual void ClearResetPending() = 0;

    // Whether the unit is in communication; an address outside the table counts as such.
    virtual bool GetUnitComm(UnitAddress unit) = 0;
    virtual void SetUnitComm(UnitAddress unit, bool on) = 0;
    // Whether the site holds an object for the unit.
    virtual bool HasUnitAt(UnitAddress unit) = 0;
    // Tells the unit object that it is no longer (or again) connected; nothing without one.
    virtual void SetUnitConnectedFlag(UnitAddress unit, bool on) = 0;
    // The units in communication, in table order.
    virtual std::vector<UnitAddress> ListUnitsInComm() = 0;
    // When the unit's safety mute is on, tells the unit to turn it off and returns true.
    virtual bool ReleaseSafetyMute(UnitAddress unit) = 0;

    // Offers a received packet to the object tree. The packet stays the engine's.
    virtual void ReceivePacket(CQVXBinPacket& packet) = 0;

  protected:
    ~IProtocolSite() = default;
};
