#pragma once

#include <array>
#include <string_view>

namespace shell {

// The limits a site obeys, and what each unit type the console adds weighs against them.
inline constexpr int kMaxUnitsPerSite = 32;
inline constexpr int kMicBudget = 64;

struct UnitTypeLimit {
    int type;
    int micWeight;  // counted against the site's microphone budget
    int maxUnits;   // units of this type in one site
    std::string_view fallbackName;
};

inline constexpr std::array<UnitTypeLimit, 6> kUnitTypeLimits{{
    {50, 4, 8, "DovranceMerq"},
    {51, 8, 8, "DovranceJyr"},
    {52, 0, 16, "DovrancePlux"},
    {53, 8, 8, "DovranceQZ"},
    {54, 8, 8, "DovranceSarn"},
    {55, 8, 8, "DovranceKasdre"},
}};

// The order in which the units of an opened document are taken over.
inline constexpr std::array<int, 6> kUnitLoadingOrder{51, 50, 52, 53, 54, 55};

// The limits of `type`; null for a type the console does not add.
constexpr const UnitTypeLimit* LimitOf(int type) {
    for (const UnitTypeLimit& limit : kUnitTypeLimits) {
        if (limit.type == type) {
            return &limit;
        }
    }
    return nullptr;
}

constexpr int MicWeightOfType(int type) {
    const UnitTypeLimit* limit = LimitOf(type);
    return limit ? limit->micWeight : 0;
}

}  // namespace shell
