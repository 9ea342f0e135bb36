#pragma once

#include <cstdint>

// Enumerations of Locator's type library. Their numbers reach clients through the connection
// objects and events, so they are fixed.
namespace locator {

// The protocol family of a unit; only CFM_QVX2 units answer discovery.
enum eFamilyType : std::int32_t {
    CFM_QVX = 1,
    CFM_KYT = 2,
    CFM_QVX2 = 4,
};

// The link over which a unit was found; CONN_NONE as a filter matches either.
enum eConnectionType : std::int32_t {
    CONN_NONE = 0,
    CONN_ETH = 1,
    CONN_USB = 2,
};

// The device types that clients see for the unit models.
enum eObjectType : std::int32_t {
    ID_QVXNone = 0,
    ID_QVXTykUnit = 50,
    ID_QVXQarUnit = 51,
    ID_QVXWyzUnit = 52,
    ID_DovranceQZUnit = 53,
    ID_DovranceSarnUnit = 54,
    ID_DovranceMorkUnit = 55,
    ID_DovranceDulveUnit = 56,
    ID_DovranceHobriUnit = 57,
};

}  // namespace locator
