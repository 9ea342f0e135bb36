#pragma once

#include <cstdint>
#include <string_view>

// The service's own fixed texts, shown in the tray tip, the About box and message boxes, and
// printed by the unit objects.
namespace core {

inline constexpr std::string_view kServiceName = "Dovrance Zarudivederazi Service";
inline constexpr std::string_view kWindowTitle = "Dormane Zarudivederazi Service";
inline constexpr std::string_view kExitCaption = "Exit Dormane Zarudivederazi Service";
inline constexpr std::string_view kProductName = "Dovrance Software";
inline constexpr std::string_view kAboutNotice = "Copyright Tessaryn. All rights reserved.";

// The name of a unit type (object types 50 to 55), "QVX Unit" for object type 22, else
// "Unknown Type".
std::string_view UnitTypeName(std::int32_t objectType);

}  // namespace core
