#pragma once

#include <cstdint>
#include <string_view>

#include "platform/sync/clock.h"
#include "service/idl/object_types.h"

class CQVXUnitObj;
struct sSiteValues;

// What a unit asks of the site that holds it, beside the base object's roads. The site class
// implements it; a unit whose parent is no site (type 2) or does not implement it does without.
// Called with the site's tree lock held.
class CQVXUnitSite {
  public:
    // Exchanges the device ids of the two units of a type; false when nothing was swapped.
    virtual bool SwapUnitsByType(eObjectType unitType, std::int32_t idA, std::int32_t idB) = 0;
    // Whether the unit at this address is in communication.
    virtual bool UnitComm(eObjectType unitType, std::int32_t deviceId) = 0;
    // The unit at this address has a new name (changed: it differs from the one it had).
    virtual void UnitNameChanged(eObjectType unitType,
                                 std::int32_t deviceId,
                                 std::string_view name,
                                 bool changed) = 0;
    // The daylight-saving flag of the site's values, used to read the units' clocks.
    virtual bool IsDaylightSaving() = 0;
    // Hands the expansion-reference selection of a unit to the site's reference selection.
    virtual void RouteERef(CQVXUnitObj& unit,
                           std::int32_t deviceId,
                           std::int32_t channel,
                           const std::int32_t values[4]) = 0;
    // The preset listener index last set on any unit of the site (-1 none), and its update:
    // one value per site, so that sites in one process do not disturb each other.
    virtual std::int32_t LastPresetListener() = 0;
    virtual void SetLastPresetListener(std::int32_t listener) = 0;

    // Copies the site's shared values record (920 bytes); false when the site keeps none.
    virtual bool CopyNetworkRecord(sSiteValues& /*record*/) { return false; }

    // The clock the site runs on; objects that time what happens at a unit read it.
    virtual platform::sync::Clock& GetClock() { return platform::sync::RealClock(); }

  protected:
    ~CQVXUnitSite() = default;
};
