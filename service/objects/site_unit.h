#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com/dispatch.h"
#include "service/idl/object_types.h"

class CQVXBaseObj;
class CQVXBinPacket;

// A unit object as its site holds it: the base part the tree works with, the dispatch
// interface clients get, and the few unit operations the site calls. The handle keeps the unit
// alive (besides the reference the site takes as its parent). Calls come with the site's tree
// lock held.
class SiteUnit {
  public:
    virtual ~SiteUnit() = default;

    virtual CQVXBaseObj& Base() = 0;
    // Not AddRef'ed.
    virtual IDispatch* Dispatch() = 0;

    // Sets the unit's model (once) and its device id; with notify the unit tells its clients.
    virtual void SetUnitType(eObjectType unitType) = 0;
    virtual void SetDeviceId(std::int32_t deviceId, bool notify) = 0;
    // The version of the service that saved or created the document.
    virtual void SetVersionText(std::string_view version) = 0;

    // Whether the unit holds this unit id, or holds none and has this device id.
    virtual bool MatchesUnit(std::uint32_t unitId, std::int32_t deviceId) = 0;
    virtual void SetUnitId(std::uint32_t unitId) = 0;

    // The safety mute the unit last reported (0 or 1).
    virtual std::int32_t GetSafetyMute() = 0;
    // A SFTYMUTE report of the unit: the unit stores the state (argument 0) as its own.
    virtual void ApplySafetyMuteReport(CQVXBinPacket& packet) = 0;
    // Tells the unit to turn its safety mute off; false when it was off.
    virtual bool ReleaseSafetyMute() = 0;
    // Puts the unit's Clock ("DD/MM/YYYY HH:MM:SS W"); the unit sends its own clock command.
    virtual bool SetClock(std::u16string_view clockText) = 0;
    // Sets the source of the unit's expansion reference `index`; false when it was refused.
    virtual bool SetERefValue(std::int32_t index, std::int32_t channel, std::int32_t group) = 0;
    // Hands a packet to the unit's macro recorder; false when it was not taken.
    virtual bool RecordIntoMacro(std::int32_t macro, const CQVXBinPacket& packet) = 0;
};

// Makes the unit object of a unit type (50 to 55); none when it cannot be made.
using SiteUnitFactory = std::function<std::unique_ptr<SiteUnit>(eObjectType unitType)>;
