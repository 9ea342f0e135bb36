#pragma once

#include "tests/sim/sim_unit.h"

// The simulated units most end-to-end tests use, by device type and device id on the wire.
namespace test {

inline constexpr sim::UnitAddress kJyr{1, 0};    // unit type 51, device id 0
inline constexpr sim::UnitAddress kMerq{3, 1};   // unit type 50, device id 1
inline constexpr sim::UnitAddress kMerq0{3, 0};  // unit type 50, device id 0
inline constexpr sim::UnitAddress kSarn{13, 0};  // unit type 54, device id 0

}  // namespace test
